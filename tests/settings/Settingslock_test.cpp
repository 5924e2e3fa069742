#include <QtTest>

#include <unistd.h>

#include "settings/Settingslock.h"
#include "settings/Tregistrywrapper.h"
#include "support/Hivefixture.h"
#include "support/Messagerecorder.h"

using platform::ShowMessage;

// Two copies of the program adding to the same total at the same moment: with
// the read and the write held together under the settings lock, no addition
// is lost. The test program starts copies of itself to play the two copies.

namespace {

const QString SettingsKey = QStringLiteral("\\Software\\Vellimor");
constexpr int Additions = 150;

int AddingChild() {
    alarm(120);  // a lock that waited for itself would hang here
    TRegistryWrapper store(nullptr);
    store.SetKeyPath(SettingsKey);
    for (int i = 0; i < Additions; ++i) {
        const SettingsLock lock;
        const qint32 total = store.ReadInteger("DeletedFiles");
        if (!store.WriteInteger("DeletedFiles", total + 1)) return 1;
    }
    return 0;
}

}  // namespace

class SettingslockTest : public QObject {
    Q_OBJECT

private slots:
    void twoCopiesAddingAtOnceLoseNothing() {
        const HiveFixture fixture;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        QVERIFY(store.WriteInteger("DeletedFiles", 0));
        QProcess first, second;
        for (QProcess* copy : {&first, &second}) copy->start(QCoreApplication::applicationFilePath(), {"--child-add"});
        for (QProcess* copy : {&first, &second}) {
            QVERIFY(copy->waitForFinished(180000));
            QCOMPARE(copy->exitCode(), 0);
        }
        QCOMPARE(store.ReadInteger("DeletedFiles"), 2 * Additions);
    }

    // Messages shown under the lock wait for its release, also when a second
    // lock was taken inside the first.
    void messagesWaitForTheOutermostRelease() {
        const HiveFixture fixture;
        QVERIFY(QDir().mkpath(fixture.VellimorDirectory()));
        const MessageRecorder messages;
        {
            const SettingsLock outer;
            {
                const SettingsLock inner;
                ShowMessage("first");
            }
            ShowMessage("second");
            QCOMPARE(messages.Texts(), QStringList());
        }
        QCOMPARE(messages.Texts(), QStringList({"first", "second"}));
        ShowMessage("third");
        QCOMPARE(messages.Texts().size(), 3);
    }
};

int main(int argc, char* argv[]) {
    if (argc > 1 && QByteArray(argv[1]) == "--child-add") return AddingChild();
    QCoreApplication application(argc, argv);
    SettingslockTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "Settingslock_test.moc"
