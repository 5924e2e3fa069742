/*
 * Checks, row by row, which directory TFunctionsWindows::GetTempDirectory reports for a given
 * TMPDIR. An unset, empty or relative value gives /tmp/. An absolute value comes back with exactly
 * one closing slash, whether it names a directory, a file or nothing. Each row builds a fresh
 * fixture tree holding a file and a directory, sets TMPDIR from the row with "<fixture>" replaced
 * by the tree's root, asks once, and restores TMPDIR.
 */
#include <QtTest>

#include "filesystem/Tfunctionswindows.h"
#include "support/Fixture.h"

class TfunctionswindowsTest : public QObject {
    Q_OBJECT

private slots:
    void temporaryDirectory_data() {
        QTest::addColumn<QByteArray>("value");  // "<fixture>" stands for an existing directory
        QTest::addColumn<QByteArray>("expected");
        const QByteArray fallback = QByteArray("/") + "tmp/";
        QTest::newRow("unset") << QByteArray() << fallback;
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("relative") << QByteArray("relative/dir") << fallback;
        // An absolute path names the directory the user wants, usable or not: never another one in its place.
        QTest::newRow("missing") << QByteArray("/no/such/directory") << QByteArray("/no/such/directory/");
        QTest::newRow("a file") << QByteArray("<fixture>file") << QByteArray("<fixture>file/");
        QTest::newRow("existing") << QByteArray("<fixture>dir") << QByteArray("<fixture>dir/");
        QTest::newRow("existing with slash") << QByteArray("<fixture>dir/") << QByteArray("<fixture>dir/");
    }
    void temporaryDirectory() {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, expected);
        FixtureTree t;
        t.File("file");
        t.Directory("dir");
        const QByteArray root = QByteArray::fromStdString(t.Root());
        const QByteArray saved = qgetenv("TMPDIR");
        if (value.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", value.replace("<fixture>", root));
        const std::string actual = TFunctionsWindows(nullptr).GetTempDirectory();
        // TMPDIR is restored before QCOMPARE, because a failing comparison returns from the
        // function and would otherwise leave the row's value in place for later rows.
        qputenv("TMPDIR", saved);
        QCOMPARE(QByteArray::fromStdString(actual), expected.replace("<fixture>", root));
    }
};

QTEST_GUILESS_MAIN(TfunctionswindowsTest)
#include "Tfunctionswindows_test.moc"
