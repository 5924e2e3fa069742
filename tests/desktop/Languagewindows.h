#pragma once

#include <QString>
#include <QtTest>

#include "mainwindow/Mainwindowtesting.h"

// The main window in one language over a temporary directory of its own that
// holds one long path, for tests that look at every window's texts.
struct LanguageWindows : MainWindowFixture {
    explicit LanguageWindows(qint32 language) : MainWindowFixture(language) {
        Temp.File("a-directory-with-a-long-name/and-a-file-with-a-long-name-too.tmp", "x");
        Window->RefreshFileList();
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
