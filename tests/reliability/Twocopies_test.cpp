// Three copies of the built program started at the same moment in automatic
// mode, on the same settings and the same temporary directory: all end well,
// what may go is gone once, nothing outside is touched and the hive keeps
// every value it held. Each copy counts only what it deleted itself, so the
// stored totals grow by exactly what went.
#include <QtTest>

#include "platform/registry/Hivetext.h"
#include "support/Hostiletree.h"
#include "support/Programsandbox.h"
#include "support/Treelisting.h"

using platform::HiveKey;
using platform::RegistryValue;
namespace HiveText = platform::HiveText;

namespace {

const QStringList SettingsKeyPath = {QStringLiteral("Software"), QStringLiteral("Vellimor")};

const std::string StoredValues = std::string(ConfirmedAutomatic) +
                            "\"ProgramLanguage\"=dword:00000001\n"
                            "\"ConfirmedDate\"=hex:00,00,00,00,80,e9,e6,40\n"
                            "\"ConfirmedUser\"=\"K\xc3\xb6nig \\\"root\\\"\"\n"
                            "\"DeletedFiles\"=dword:00000007\n"
                            "\"DeletedDirectories\"=dword:00000003\n";

// Three copies share the cores: they get more time than one run, within what
// QtTest gives a test function (300 s, the tree's making included). It only stops a hang.
constexpr int CopiesTimeoutMs = std::max(ProgramTimeoutMs, 220000);

bool IsTotal(const QString& name) {
    return name == QLatin1String("DeletedFiles") || name == QLatin1String("DeletedDirectories");
}

}  // namespace

class TwocopiesTest : public QObject {
    Q_OBJECT

private slots:
    void threeCopiesClearTogether() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(StoredValues);
        const auto hiveBefore = HiveText::Read(sandbox.Hive());
        QVERIFY(hiveBefore);
        const HostileTree hostile(sandbox);
        QVERIFY(hostile.Ready());
        const QByteArray outside = TreeChecksum(sandbox.Outside());
        const auto entriesBefore = ListTree(sandbox.Temp());

        StartGate gate;
        ChildSetup setup;
        setup.PermissionBitsApply = CanApplyPermissionBits();
        setup.Gate = &gate;
        std::vector<std::unique_ptr<ProgramProcess>> copies;
        for (int copy = 0; copy < 3; ++copy) copies.push_back(sandbox.Start(setup));
        gate.Open();
        for (const auto& copy : copies) QVERIFY2(copy->WaitFinished(CopiesTimeoutMs), "a copy did not end in time");
        for (const auto& copy : copies) {
            QVERIFY2(copy->ExitCode() == 0, copy->Output().constData());
            // Each copy keeps what the others hold at that moment, so only the kind of lines is known.
            QVERIFY2(IsTheClearingSummaryWithKeptLines(copy->Output()), copy->Output().constData());
        }

        const auto entriesAfter = ListTree(sandbox.Temp());
        const std::string difference = DescribeDifference(Paths(entriesAfter), hostile.Remains());
        QVERIFY2(difference.empty(), difference.c_str());
        QCOMPARE(TreeChecksum(sandbox.Outside()), outside);

        const QByteArray hive = sandbox.Hive();
        const auto hiveAfter = HiveText::Read(hive);
        QVERIFY2(hiveAfter, hive.constData());
        const HiveKey* after = hiveAfter->FindKey(SettingsKeyPath);
        QVERIFY(after);
        for (const RegistryValue& value : hiveBefore->FindKey(SettingsKeyPath)->Values) {
            const RegistryValue* kept = after->FindValue(value.Name);
            QVERIFY2(kept && kept->Type == value.Type, qPrintable(value.Name));
            if (!IsTotal(value.Name)) QCOMPARE(kept->Data, value.Data);
        }
        // The copies' counts add up to what went: a file another copy deleted first is not counted.
        const qint32 filesGone = qint32(entriesBefore.size() - CountDirectories(entriesBefore))
                                 - qint32(entriesAfter.size() - CountDirectories(entriesAfter));
        const qint32 directoriesGone = qint32(CountDirectories(entriesBefore) - CountDirectories(entriesAfter));
        const QByteArray expected = "DeletedFiles " + QByteArray::number(7 + filesGone) + " and DeletedDirectories "
                                    + QByteArray::number(3 + directoriesGone) + " expected in:\n" + hive;
        QVERIFY2(HiveInteger(hive, "DeletedFiles") == 7 + filesGone, expected.constData());
        QVERIFY2(HiveInteger(hive, "DeletedDirectories") == 3 + directoriesGone, expected.constData());
    }
};

QTEST_GUILESS_MAIN(TwocopiesTest)
#include "Twocopies_test.moc"
