/*
 * Checks DateTimeNumber, which turns a date and time into days since 1899-12-30, with the time of
 * day as a fraction. It also checks that the zone is ignored and that CurrentDateTimeNumber reads
 * the local clock.
 */
#include <QtTest>

#include "platform/Datetime.h"

using platform::CurrentDateTimeNumber;
using platform::DateTimeNumber;

class DatetimeTest : public QObject {
    Q_OBJECT

private slots:
    void number_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<double>("expected");
        const auto at = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
        };
        QTest::newRow("epoch") << at(1899, 12, 30, 0, 0) << 0.0;
        QTest::newRow("next day") << at(1899, 12, 31, 0, 0) << 1.0;
        QTest::newRow("noon 2000") << at(2000, 1, 1, 12, 0) << 36526.5;
        // From 1899-12-30, 1900-01-01 is day 2, and 31 January days plus 28 February days give 61
        // for 1 March. So there is no 29 February 1900 in the count.
        QTest::newRow("leap day 1900 does not exist") << at(1900, 3, 1, 0, 0) << 61.0;
        // 06:00 is 6/24 = 0.25 of a day, added to day 45351.
        QTest::newRow("quarter past six") << at(2024, 2, 29, 6, 0) << 45351.25;
        // A millisecond is 1/86,400,000 of a day, and the comparison expects exactly that
        // fraction.
        QTest::newRow("one millisecond") << at(2000, 1, 1, 0, 0, 0, 1) << 36526.0 + 1.0 / 86'400'000.0;
        QTest::newRow("last millisecond") << at(2000, 1, 1, 23, 59, 59, 999) << 36526.0 + 86'399'999.0 / 86'400'000.0;
    }
    void number() {
        QFETCH(QDateTime, moment);
        QFETCH(double, expected);
        QCOMPARE(DateTimeNumber(moment), expected);
    }

    void theClockOfTheDayIsTakenAsItStands() {
        // No time-zone shift: 09:00 local is 0.375 of the day whatever the zone.
        const QDateTime local(QDate(2021, 6, 1), QTime(9, 0), Qt::LocalTime);
        const QDateTime utc(QDate(2021, 6, 1), QTime(9, 0), Qt::UTC);
        QCOMPARE(DateTimeNumber(local), 44348.375);
        QCOMPARE(DateTimeNumber(utc), 44348.375);
    }

    void currentIsTheLocalClock() {
        const double before = DateTimeNumber(QDateTime::currentDateTime());
        const double now = CurrentDateTimeNumber();
        const double after = DateTimeNumber(QDateTime::currentDateTime());
        // The two readings of the clock bracket the call, so the check holds even when the clock
        // ticks between them.
        QVERIFY(before <= now && now <= after);
    }
};

QTEST_GUILESS_MAIN(DatetimeTest)
#include "Datetime_test.moc"
