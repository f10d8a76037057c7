/*
 * Checks the calendar helpers: whole days counted from 30.12.1899 as day 0, text forms in
 * day.month.year order, lenient parsing, fractional day values and conversion between local time
 * and Unix time, plus the replaceable clock that now_local reads.
 */
#include <gtest/gtest.h>

#include "platform/datetime.h"

using namespace kk::platform;

TEST(DateTime, DayNumbersFrom1899) {
    EXPECT_EQ(day_number(1899, 12, 30), 0);
    // 30.12.1899 is 0 and 31.12.1899 is 1, so 1.1.1900 is 2.
    EXPECT_EQ(day_number(1900, 1, 1), 2);
    EXPECT_EQ(day_number(1970, 1, 1), 25569);
    EXPECT_EQ(day_number(2024, 3, 7), 45358);
    EXPECT_EQ(from_day_number(45358), (LocalDateTime{2024, 3, 7, 0, 0, 0, 0}));
    // Day numbers below zero run backwards in the calendar, so -1 is 29.12.1899.
    EXPECT_EQ(from_day_number(-1).day, 29);
}

TEST(DateTime, TextForms) {
    LocalDateTime t{2022, 12, 30, 15, 30, 12, 345};
    EXPECT_EQ(format_datetime(t), "30.12.2022 15:30:12");
    EXPECT_EQ(format_date(t), "30.12.2022");
    EXPECT_EQ(format_compact_millis(t), "20221230153012345");
    EXPECT_EQ(format_datetime({2024, 3, 7, 9, 5, 0, 0}), "07.03.2024 09:05:00");
}

TEST(DateTime, Parsing) {
    EXPECT_EQ(parse_datetime("07.03.2024 09:05:00"), (LocalDateTime{2024, 3, 7, 9, 5, 0, 0}));
    EXPECT_EQ(parse_datetime("7.3.2024"), (LocalDateTime{2024, 3, 7, 0, 0, 0, 0}));
    EXPECT_EQ(parse_datetime("07.03.2024 9:05"), (LocalDateTime{2024, 3, 7, 9, 5, 0, 0}));
    for (const char *bad : {"", "31.02.2024", "07.03.2024 25:00", "07-03-2024", "07.03.2024 09:05:00x", "a.b.c"})
        EXPECT_FALSE(parse_datetime(bad).has_value()) << bad;
}

TEST(DateTime, DayValueRoundTrip) {
    LocalDateTime t{2024, 3, 7, 9, 5, 7, 250};
    double v = to_day_value(t);
    // The fraction is the seconds of the day over 86400: 9:05:07.25 is 32707.25 s, about 0.379 of
    // a day.
    EXPECT_NEAR(v, 45358.0 + (9 * 3600 + 5 * 60 + 7.25) / 86400.0, 1e-9);
    // Converting back must restore all 250 milliseconds exactly.
    EXPECT_EQ(from_day_value(v), t);
}

TEST(DateTime, LocalUnixRoundTripAndTestClock) {
    LocalDateTime t{2023, 6, 1, 12, 0, 0, 0};
    EXPECT_EQ(local_from_unix(unix_from_local(t)), t);
    set_clock_for_tests([] { return LocalDateTime{2000, 1, 2, 3, 4, 5, 6}; });
    EXPECT_EQ(now_local(), (LocalDateTime{2000, 1, 2, 3, 4, 5, 6}));
    // An empty function brings back the real clock, so the fixed year 2000 no longer appears.
    set_clock_for_tests({});
    EXPECT_GE(now_local().year, 2024);
}
