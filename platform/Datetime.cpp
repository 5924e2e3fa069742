/*
 * Converts a moment to the stored day number; for example, 31 December 1899 at 18:00 gives 1 +
 * 64,800,000 / 86,400,000 = 1.75.
 */
#include "platform/Datetime.h"

namespace platform {

namespace {

constexpr double MillisecondsPerDay = 86'400'000.0;

QDate DateTimeEpoch() {
    return QDate(1899, 12, 30);
}

}  // namespace

double DateTimeNumber(const QDateTime& moment) {
    const qint64 days = DateTimeEpoch().daysTo(moment.date());
    return static_cast<double>(days) + moment.time().msecsSinceStartOfDay() / MillisecondsPerDay;
}

double CurrentDateTimeNumber() {
    return DateTimeNumber(QDateTime::currentDateTime());
}

}  // namespace platform
