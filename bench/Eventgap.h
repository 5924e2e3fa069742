#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace bench {

// How long the calling thread's event loop went without handling its events
// while it was measuring: the gaps between the ticks of a zero-interval timer,
// which runs whenever the loop is free.
class EventGap {
public:
    EventGap() {
        Ticker.setInterval(0);
        QObject::connect(&Ticker, &QTimer::timeout, [this] { Gaps.push_back(SinceTick.restart()); });
    }

    void Start() {
        Gaps.clear();
        SinceTick.start();
        Ticker.start();
    }

    void Stop() {
        Ticker.stop();
        Gaps.push_back(SinceTick.elapsed());
    }

    // In milliseconds.
    double Longest() const { return static_cast<double>(*std::max_element(Gaps.begin(), Gaps.end())); }
    int Over(qint64 milliseconds) const {
        return static_cast<int>(
            std::count_if(Gaps.begin(), Gaps.end(), [&](qint64 gap) { return gap > milliseconds; }));
    }

    // The reference: the same loop with nothing else to do, for as long. On a
    // shared or virtual machine it too misses ticks now and then.
    void MeasureIdle(qint64 milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        Start();
        loop.exec();
        Stop();
    }

private:
    QTimer Ticker;
    QElapsedTimer SinceTick;
    std::vector<qint64> Gaps;
};

}  // namespace bench
