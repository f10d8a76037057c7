/*
 * Converts between local calendar time, seconds since the Unix epoch and day numbers counted from
 * 1899-12-30, and writes and reads the dotted dd.mm.yyyy text form. Day numbers come from pure
 * calendar arithmetic (days_from_civil and civil_from_days, shifted by 25569 days), so they ignore
 * time zones. The Unix conversions go through the C library and the process's time zone. now_local
 * reads the system clock unless a test clock was installed under clock_mutex. The day-value pair
 * adds the time of day as a fraction of 86400000 ms.
 */
#include "platform/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace kk::platform {
namespace {

// Guards test_clock; while test_clock is empty, now_local reads the system clock.
std::mutex clock_mutex;
std::function<LocalDateTime()> test_clock;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so February and its leap day end the shifted year, and era is
    // the 400-year cycle of 146097 days, floored for negative years. Example 1970-01-01: y becomes
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil. Example z = 0: z becomes 719468, era 4, doe 135080, yoe 369, doy
// 306, mp 10, so d = 1, m = 1 and y = 369+1600+1 = 1970.
void civil_from_days(std::int64_t z, int &y, int &m, int &d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// 1970-01-01 as a day number when 1899-12-30 is day 0.
constexpr std::int64_t kDaysFrom1899To1970 = 25569;

// Reads at most max_digits decimal digits starting at i and leaves i behind them. It returns -1
// when not one digit is there. Callers allow four digits at most, so v cannot overflow. Example:
// "2024x" with 4 gives 2024, with i on the 'x'.
int parse_int(std::string_view s, std::size_t &i, int max_digits) {
    int v = 0, n = 0;
    while (i < s.size() && n < max_digits && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    return n == 0 ? -1 : v;
}

} // namespace

LocalDateTime local_from_unix(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0; millisecond is always 0 here.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

std::int64_t unix_from_local(const LocalDateTime &t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // With -1, mktime works out itself whether daylight saving applies. It also normalises
    // out-of-range fields, so day 32 of January becomes 1 February.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

LocalDateTime now_local() {
    {
        // The test clock runs while the lock is held; the lock is released before the system clock
        // is read.
        std::lock_guard lock(clock_mutex);
        if (test_clock)
            return test_clock();
    }
    auto now = std::chrono::system_clock::now();
    // Example: 1700000000123 ms gives 1700000000 seconds for the local conversion and millisecond
    // 123.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    LocalDateTime t = local_from_unix(ms / 1000);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

void set_clock_for_tests(std::function<LocalDateTime()> clock) {
    std::lock_guard lock(clock_mutex);
    test_clock = std::move(clock);
}

std::string format_datetime(const LocalDateTime &t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute, t.second);
    return buf;
}

std::string format_date(const LocalDateTime &t) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
    return buf;
}

std::string format_compact_millis(const LocalDateTime &t) {
    char buf[40];
    // Example: 1970-01-01 00:00:00 with millisecond 500 gives "19700101000000500".
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                  t.millisecond);
    return buf;
}

bool is_valid_date(int year, int month, int day) {
    // Years are limited to 1..9999, which is what a four-digit year field can hold.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int dim = kDays[month - 1];
    // Gregorian leap years: 2000 is one, 1900 is not.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        dim = 29;
    return day <= dim;
}

std::optional<LocalDateTime> parse_datetime(std::string_view s) {
    // Leading spaces are skipped. Day and month take one or two digits and the year up to four, so
    // "1.1.70" means year 70. The date is checked before any time is read. Whatever is left after
    // the date and its spaces must be a time, or parsing fails. Seconds are optional, trailing
    // spaces are allowed, and fields that are not given stay 0.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    LocalDateTime t;
    t.day = parse_int(s, i, 2);
    if (t.day < 0 || i >= s.size() || s[i++] != '.')
        return std::nullopt;
    t.month = parse_int(s, i, 2);
    if (t.month < 0 || i >= s.size() || s[i++] != '.')
        return std::nullopt;
    t.year = parse_int(s, i, 4);
    if (t.year < 0 || !is_valid_date(t.year, t.month, t.day))
        return std::nullopt;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size()) {
        t.hour = parse_int(s, i, 2);
        if (t.hour < 0 || t.hour > 23 || i >= s.size() || s[i++] != ':')
            return std::nullopt;
        t.minute = parse_int(s, i, 2);
        if (t.minute < 0 || t.minute > 59)
            return std::nullopt;
        if (i < s.size() && s[i] == ':') {
            ++i;
            t.second = parse_int(s, i, 2);
            if (t.second < 0 || t.second > 59)
                return std::nullopt;
        }
        while (i < s.size() && s[i] == ' ')
            ++i;
        if (i != s.size())
            return std::nullopt;
    }
    return t;
}

std::int64_t day_number(int year, int month, int day) {
    // Example: day_number(1970, 1, 1) = 0 + 25569, and 1899-12-30 gives 0.
    return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysFrom1899To1970;
}

LocalDateTime from_day_number(std::int64_t days) {
    LocalDateTime t;
    // Negative day numbers give dates before 1899-12-30.
    civil_from_days(days - kDaysFrom1899To1970, t.year, t.month, t.day);
    return t;
}

double to_day_value(const LocalDateTime &t) {
    // Example: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    double frac = (t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.millisecond) / 86400000.0;
    return static_cast<double>(day_number(t.year, t.month, t.day)) + frac;
}

LocalDateTime from_day_value(double value) {
    // floor keeps the time of day positive for negative values: -0.25 gives day -1 (1899-12-29) at
    // 18:00.
    double days = std::floor(value);
    LocalDateTime t = from_day_number(static_cast<std::int64_t>(days));
    auto ms = static_cast<std::int64_t>(std::llround((value - days) * 86400000.0));
    // Rounding can reach a whole day, e.g. a fraction of 0.9999999999 gives 86400000 ms; the clamp
    // yields 23:59:59.999 instead of hour 24.
    if (ms >= 86400000)
        ms = 86399999;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

} // namespace kk::platform
