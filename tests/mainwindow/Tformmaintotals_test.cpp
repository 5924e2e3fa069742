// The clearing's totals step: the stored totals are read and written under
// the settings lock, and what the store has to say meanwhile is shown only
// once the lock is released, so that another running copy never waits on a
// message box. A settings file that cannot be used is named in the main
// window's language. The test program starts a copy of itself as a first
// copy of the program whose message box stays open until the test answers.
#include "Mainwindowtesting.h"

#include "localisation/Settingsfiletexts.h"
#include "mainwindow/Programidentity.h"
#include "support/Programsandbox.h"

#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

using platform::CurrentMessageSink;
using platform::HiveProblem;
using platform::MessageSink;
using platform::SetMessageSink;

namespace {

const QByteArray TotalThatCannotBeRead = "\"DeletedFiles\"=\"abcd\"\n\"DeletedDirectories\"=dword:00000002\n";
const QString TotalNotRead = QStringLiteral("[ERW012] Konnte Daten für 'DeletedFiles' nicht holen");

void Say(const QString& line) {
    std::cout << line.toStdString() << std::endl;  // one write per line, flushed
}

// Whether another copy could take the settings lock now.
bool SettingsLockIsFree(const HiveFixture& fixture) {
    const int descriptor = open(QFile::encodeName(fixture.HivePath() + ".lock").constData(), O_RDWR | O_CLOEXEC);
    const bool free = descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (descriptor >= 0) close(descriptor);
    return free;
}

// Role: a copy of the program that clears its temporary directory; each
// message it shows stays open until a line arrives on standard input.
int FirstCopyChild(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TFormMain window;
    window.TimerStartup.stop();
    SetMessageSink([](const QString& text) {
        Say("message " + text);
        std::string answer;
        std::getline(std::cin, answer);
    });
    window.RefreshFileList();
    window.ClearListedFiles();
    Say("done");
    return 0;
}

// Role: a copy of the program whose application is told to quit just before
// it clears; its totals step has something to say from the worker thread.
int QuitBeforeClearingChild(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TFormMain window;
    window.TimerStartup.stop();
    SetMessageSink([](const QString& text) { Say("message " + text); });
    window.RefreshFileList();
    QCoreApplication::exit(0);
    window.ClearListedFiles();
    Say("done");
    return 0;
}

// The environment of a child copy, with the sandbox's places.
QProcessEnvironment ChildEnvironment(const ProgramSandbox& sandbox) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(sandbox.Temp()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(sandbox.Tree().Path("config")));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(sandbox.Tree().Path("runtime")));
    return environment;
}

void WaitForLine(QProcess& child, const QByteArray& text, QByteArray& output) {
    while (!output.contains(text) && child.waitForReadyRead(60000)) output += child.readAllStandardOutput();
}

}  // namespace

class TformmaintotalsTest : public QObject {
    Q_OBJECT

private slots:
    void failedReadIsShownOnceTheLockIsReleased() {
        MainWindowFixture f;
        f.Hive.WriteHive(HiveWith(TotalThatCannotBeRead));
        f.Temp.File("a");
        const MessageSink recorder = CurrentMessageSink();
        QList<bool> lockFree;
        SetMessageSink([&](const QString& text) {
            lockFree << SettingsLockIsFree(f.Hive);
            recorder(text);
        });
        f.Window->RefreshFileList();
        f.Window->ClearListedFiles();
        SetMessageSink(recorder);
        QCOMPARE(f.Messages.Texts(), QStringList{TotalNotRead});
        QCOMPARE(lockFree, QList<bool>{true});
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), 1);  // counted from 0
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedDirectories"), 2);
    }

    // The first copy's message box is open while the second copy runs: the
    // second clears, stores its totals and ends all the same.
    void secondCopyIsNotHeldByTheFirstCopysMessage() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic + TotalThatCannotBeRead.toStdString());
        sandbox.Tree().File("tmp/first", "x");
        QProcess first;
        first.setProcessEnvironment(ChildEnvironment(sandbox));
        first.start(QCoreApplication::applicationFilePath(), {"--child-first-copy"});
        QByteArray output;
        WaitForLine(first, "\n", output);
        QCOMPARE(output, ("message " + TotalNotRead + "\n").toUtf8());

        const auto second = sandbox.Start();
        const bool secondFinished = second->WaitFinished(ProgramTimeoutMs / 2);
        const bool firstStillShowing = first.state() == QProcess::Running;
        first.write("OK\n");
        QVERIFY(first.waitForFinished(60000));
        QVERIFY2(secondFinished, "the second copy waited for the first copy's message");
        QVERIFY(firstStillShowing);
        QCOMPARE(second->ExitCode(), 0);
        QVERIFY2(IsOnlyTheClearingSummary(second->Output()), second->Output().constData());
        QCOMPARE(output + first.readAllStandardOutput(), ("message " + TotalNotRead + "\ndone\n").toUtf8());
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedFiles").value_or(-1), 1);
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedDirectories").value_or(-1), 2);
    }

    // After the application was told to quit, a clearing still ends, and the
    // totals step's message from the worker thread is still shown.
    void aQuitBeforeTheClearingStillShowsItsMessages() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(TotalThatCannotBeRead.toStdString());
        sandbox.Tree().File("tmp/a", "x");
        QProcess child;
        child.setProcessEnvironment(ChildEnvironment(sandbox));
        child.start(QCoreApplication::applicationFilePath(), {"--child-quit-before-clearing"});
        QVERIFY2(child.waitForFinished(60000), "the clearing did not end");
        QCOMPARE(child.readAllStandardOutput(), ("message " + TotalNotRead + "\ndone\n").toUtf8());
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedFiles").value_or(-1), 1);
    }

    void brokenFileIsNamedInTheWindowsLanguage_data() {
        QTest::addColumn<qint32>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }
    void brokenFileIsNamedInTheWindowsLanguage() {
        QFETCH(qint32, language);
        MainWindowFixture f;
        f.Hive.WriteHive(HiveWith("\"AutoClear\"=dword:1\n"));
        f.Window->Language = language;
        QVERIFY(!f.Window->Registry->ReadBool("AutoClear"));
        QCOMPARE(f.Messages.Texts(),
                 QStringList({SettingsFileTexts::Refusal(f.Hive.HivePath(), 4, HiveProblem::BadData, language),
                              "[ERW001] Cannot get registry information!"}));
    }
};

int main(int argc, char* argv[]) {
    if (argc > 1 && QByteArray(argv[1]) == "--child-first-copy") return FirstCopyChild(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child-quit-before-clearing") return QuitBeforeClearingChild(argc, argv);
    QApplication application(argc, argv);
    TformmaintotalsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "Tformmaintotals_test.moc"
