#pragma once

#include <QByteArray>
#include <QString>
#include <QtTest>

#include <memory>

#include "mainwindow/Tformmain.h"
#include "support/Fixture.h"
#include "support/Hivefixture.h"
#include "support/Messagerecorder.h"

// The main window in one language over a temporary directory of its own that
// holds one long path, for tests that look at every window's texts.
struct LanguageWindows {
    QByteArray SavedTmpdir = qgetenv("TMPDIR");
    FixtureTree Temp;
    HiveFixture Hive;
    MessageRecorder Messages;
    std::unique_ptr<TFormMain> Main;

    explicit LanguageWindows(qint32 language) {
        qputenv("TMPDIR", QByteArray::fromStdString(Temp.Root()));
        Temp.File("a-directory-with-a-long-name/and-a-file-with-a-long-name-too.tmp", "x");
        Main = std::make_unique<TFormMain>();
        Main->TimerStartup.stop();
        Main->Language = language;
        Main->ApplyLanguage();
        Main->RefreshFileList();
    }
    ~LanguageWindows() {
        Main.reset();
        qputenv("TMPDIR", SavedTmpdir);
    }
};

// Rows "window" and "language" for each of the three windows in English and German.
inline void AddWindowLanguageRows() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("language");
    for (const char* window : {"main", "setup", "configuration"}) {
        QTest::addRow("%s, English", window) << QString::fromLatin1(window) << 0;
        QTest::addRow("%s, German", window) << QString::fromLatin1(window) << 1;
    }
}
