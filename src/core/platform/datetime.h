// Local date and time, the program's text forms of them, and day numbers counted from 30 December 1899.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kk::platform {

struct LocalDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    friend bool operator==(const LocalDateTime &, const LocalDateTime &) = default;
};

// The current local time; tests may replace the clock.
LocalDateTime now_local();
// Replaces the clock that now_local() reads (an empty function restores the system clock).
void set_clock_for_tests(std::function<LocalDateTime()> clock);

// Seconds since the epoch to local time and back.
LocalDateTime local_from_unix(std::int64_t seconds);
std::int64_t unix_from_local(const LocalDateTime &t);

// "dd.mm.yyyy hh:nn:ss"
std::string format_datetime(const LocalDateTime &t);
// "dd.mm.yyyy"
std::string format_date(const LocalDateTime &t);
// "yyyymmddhhnnsszzz"
std::string format_compact_millis(const LocalDateTime &t);
// Parses "dd.mm.yyyy" with an optional " hh:nn[:ss]"; nullopt when it is no valid date.
std::optional<LocalDateTime> parse_datetime(std::string_view text);

// Whole days since 30 December 1899 (day 0), and back.
std::int64_t day_number(int year, int month, int day);
LocalDateTime from_day_number(std::int64_t days);
// Days plus the fraction of the day: the time stamp form that dates are compared in.
double to_day_value(const LocalDateTime &t);
LocalDateTime from_day_value(double value);

bool is_valid_date(int year, int month, int day);

} // namespace kk::platform
