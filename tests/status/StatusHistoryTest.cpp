/*
 * Checks the lines that StatusHistory::post adds to the history window, driven by a settable
 * clock. Each message gets a time-stamped line, with a date line before it only when the message
 * falls on a later day than the one last remembered.
 */
#include "status/StatusHistory.h"

#include <gtest/gtest.h>

namespace {

// A clock whose time the test sets directly before each post.
struct SetClock : Clock {
    QDateTime t;
    QDateTime now() const override { return t; }
};

QDateTime at(int day, const char* time) {
    return QDateTime(QDate(2024, 12, day),
                     QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss")));
}

TEST(StatusHistoryTest, DateLineOnlyBeforeTheFirstMessageOfALaterDay) {
    struct Step {
        QDateTime time;
        bool windowExists;
        QStringList lines;
    };
    const Step steps[] = {
        {at(30, "23:59:00"), false, {}}, // start-up: bar only, but the day is remembered
        {at(30, "23:59:58"), true, {QStringLiteral("23:59:58: b")}},
        {at(31, "00:00:01"), true, {QStringLiteral("31.12.2024"), QStringLiteral("00:00:01: c")}},
        {at(31, "07:05:09"), true, {QStringLiteral("07:05:09: d")}},
        {QDateTime(QDate(2025, 1, 2), QTime(13, 0)),
         true,
         {QStringLiteral("02.01.2025"), QStringLiteral("13:00:00: e")}},
        {QDateTime(QDate(2025, 1, 3), QTime(1, 0)), false, {}}, // detached at shut-down
    };
    SetClock clock;
    StatusHistory history(clock);
    char text = 'a';
    for (const Step& s : steps) {
        SCOPED_TRACE(text);
        clock.t = s.time;
        // While the window is absent post returns nothing, yet the day is still taken in, so the
        // 23:59:58 message on the same day gets no date line.
        EXPECT_EQ(history.post(QString(QLatin1Char(text++)), s.windowExists), s.lines);
    }
}

TEST(StatusHistoryTest, FirstMessageAfterMidnightStartHasNoDateLine) {
    SetClock clock;
    clock.t = at(5, "00:00:00");
    StatusHistory history(clock);
    // The very first message gets no date line even at midnight, since no earlier day is known.
    EXPECT_EQ(history.post(QStringLiteral("first"), true), QStringList{QStringLiteral("00:00:00: first")});
    // The history window opened on a later day than the first message: a date line.
    SetClock clock2;
    clock2.t = at(5, "23:00:00");
    StatusHistory h2(clock2);
    h2.post(QStringLiteral("start-up"), false);
    clock2.t = at(6, "08:00:00");
    EXPECT_EQ(h2.post(QStringLiteral("x"), true),
              (QStringList{QStringLiteral("06.12.2024"), QStringLiteral("08:00:00: x")}));
}

} // namespace
