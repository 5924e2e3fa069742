/*
 * Checks where ShowMessage sends its text. With no sink it goes to standard error, with one line
 * per message. A sink set through SetMessageSink takes every thread's messages, and one set
 * through SetThreadMessageSink takes only that thread's messages. A MessageRecorder installs
 * itself and puts back the sink it replaced. cleanup clears the global sink after every slot so
 * that a failing case cannot pass its sink on to the next one.
 */
#include <QtTest>

#include "platform/Showmessage.h"
#include "support/Messagerecorder.h"
#include "support/Standarderrorcapture.h"

#include <QThread>

#include <atomic>
#include <thread>

using platform::CurrentMessageSink;
using platform::SetMessageSink;
using platform::SetThreadMessageSink;
using platform::ShowMessage;

class ShowmessageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetMessageSink({}); }

    void withoutASinkTheTextGoesToStandardErrorAsOneLine() {
        StandardErrorCapture capture;
        ShowMessage("[ERW002] Ungültiger Datentyp für 'AutoClear'");
        ShowMessage("");
        // The text is written as UTF-8, and the empty message still gives a line of its own.
        QCOMPARE(capture.Text(), QByteArray("[ERW002] Ung\xc3\xbcltiger Datentyp f\xc3\xbcr 'AutoClear'\n\n"));
    }

    void anInstalledSinkTakesEveryTextUntilItIsRemoved() {
        QStringList shown;
        StandardErrorCapture capture;
        SetMessageSink([&](const QString& text) { shown << text; });
        QVERIFY(CurrentMessageSink());
        ShowMessage("one");
        ShowMessage("two");
        SetMessageSink({});
        QVERIFY(!CurrentMessageSink());
        ShowMessage("three");
        QCOMPARE(shown, QStringList({"one", "two"}));
        QCOMPARE(capture.Text(), QByteArray("three\n"));
    }

    void recorderPutsBackTheSinkThatWasThere() {
        QStringList outer;
        SetMessageSink([&](const QString& text) { outer << text; });
        {
            // Recorders nest. The inner one gets only "b", the outer one gets "a" and "c", and the
            // sink set before them gets only "d", after both have gone.
            const MessageRecorder recorder;
            ShowMessage("a");
            {
                const MessageRecorder inner;
                ShowMessage("b");
                QCOMPARE(inner.Texts(), QStringList{"b"});
            }
            ShowMessage("c");
            QCOMPARE(recorder.Texts(), QStringList({"a", "c"}));
        }
        ShowMessage("d");
        QCOMPARE(outer, QStringList{"d"});
        SetMessageSink({});
        { const MessageRecorder recorder; }
        QVERIFY(!CurrentMessageSink());
    }

    void aSinkMayRemoveItselfWhileItRuns() {
        QStringList shown;
        // The sink clears itself during its own call, so ShowMessage has to keep the callable and
        // its captures alive until the call returns. Later messages go to standard error.
        SetMessageSink([&shown](const QString& text) {
            SetMessageSink({});
            shown << text;  // the sink's captures must still be there
        });
        StandardErrorCapture capture;
        ShowMessage("first");
        ShowMessage("second");
        QCOMPARE(shown, QStringList{"first"});
        QCOMPARE(capture.Text(), QByteArray("second\n"));
    }

    // A worker's message is shown by the application's thread (message boxes
    // live there), and the worker goes on only once it has been shown.
    void anotherThreadsMessageIsShownByTheApplicationsThread() {
        QList<QThread*> shownOn;
        SetMessageSink([&](const QString& text) {
            QCOMPARE(text, QStringLiteral("from a worker"));
            shownOn << QThread::currentThread();
        });
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            ShowMessage("from a worker");
            returned = true;
        });
        // QTRY_VERIFY runs the event loop while it waits; without that, the application thread
        // could never show the worker's message, and the worker would never return.
        QTRY_VERIFY(returned);
        worker.join();
        QCOMPARE(shownOn, QList<QThread*>{QThread::currentThread()});
    }

    // A thread's own sink holds that thread's messages only, and gives back the one before.
    void aThreadsOwnSinkHoldsOnlyItsMessages() {
        QStringList shown, held, heldInWorker;
        SetMessageSink([&](const QString& text) { shown << text; });
        // The first thread sink on this thread replaces nothing, so the sink it returns is empty.
        const platform::MessageSink before = SetThreadMessageSink([&](const QString& text) { held << text; });
        QVERIFY(!before);
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            // The main thread's own sink does not apply in the worker, so this message reaches the
            // global sink.
            ShowMessage("worker");
            SetThreadMessageSink([&](const QString& text) { heldInWorker << text; });
            ShowMessage("held in the worker");
            returned = true;
        });
        ShowMessage("held here");
        QTRY_VERIFY(returned);
        worker.join();
        // Putting back the empty sink returns the one it replaces, which is non-empty. After that,
        // messages from this thread reach the global sink again.
        QVERIFY(SetThreadMessageSink(before));
        ShowMessage("shown again");
        QCOMPARE(held, QStringList{"held here"});
        QCOMPARE(heldInWorker, QStringList{"held in the worker"});
        QCOMPARE(shown, QStringList({"worker", "shown again"}));
    }
};

QTEST_GUILESS_MAIN(ShowmessageTest)
#include "Showmessage_test.moc"
