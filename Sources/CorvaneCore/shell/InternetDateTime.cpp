/*
 * Converts between seconds since 1970 and date-time text, using the chrono calendar and no locale
 * or time zone data. The two formatters split an instant into whole days and a time of day,
 * rounding down so that times before 1970 work too. The parser reads fixed columns first, then
 * walks the optional fraction and the zone, and must end exactly at the end of the text. The
 * strict whole-seconds parser only checks the shape and leaves the rest to the general one.
 */
#include "CorvaneCore/shell/InternetDateTime.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace corvane {

namespace {

// Reads exactly count ASCII digits; a sign, a space or a text that ends too early gives nothing.
// The range check here is what lets callers index the columns before a field that was read.
std::optional<int> digits(std::string_view text, std::size_t position, std::size_t count) {
    if (position + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isValidCalendarDate(int year, int month, int day) {
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    return date.ok();
}

// Expects a date that isValidCalendarDate has accepted; chrono would otherwise carry 30 February
// over into March without complaint.
double daysSince1970(int year, int month, int day) {
    const std::chrono::sys_days days{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                                     std::chrono::day(static_cast<unsigned>(day))};
    return static_cast<double>(days.time_since_epoch().count());
}

}  // namespace

std::string formatInternetDateTimeWithMilliseconds(double secondsSince1970) {
    // Rounded to the microsecond first, so that a time stored as 9.481 but
    // held as 9.48099999 still formats as .481.
    const long long totalMicroseconds = std::llround(secondsSince1970 * 1'000'000);
    // Integer division rounds toward zero, so a negative remainder takes one more off: -1500
    // microseconds become -2 milliseconds, not -1.
    const long long totalMilliseconds = totalMicroseconds / 1000 - (totalMicroseconds % 1000 < 0 ? 1 : 0);
    // Brings the remainder into 0 to 999. For -2 milliseconds it is 998, which leaves -1 whole
    // second, and the text reads 1969-12-31T23:59:59.998Z.
    const long long milliseconds = ((totalMilliseconds % 1000) + 1000) % 1000;
    const long long wholeSeconds = (totalMilliseconds - milliseconds) / 1000;
    const std::chrono::sys_seconds instant{std::chrono::seconds(wholeSeconds)};
    const auto days = std::chrono::floor<std::chrono::days>(instant);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss time{instant - days};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lld.%03lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                  static_cast<long>(time.minutes().count()), static_cast<long long>(time.seconds().count()), milliseconds);
    return text;
}

std::string formatInternetDateTimeWholeSeconds(double secondsSince1970) {
    // floor, unlike a plain cast, takes -0.5 to -1, the second in which that instant lies.
    const std::chrono::sys_seconds instant{std::chrono::seconds(static_cast<long long>(std::floor(secondsSince1970)))};
    const auto days = std::chrono::floor<std::chrono::days>(instant);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss time{instant - days};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

std::optional<double> parseInternetDateTimeWholeSeconds(std::string_view text) {
    // With 20 characters and a Z in the last place there is no room for a fraction or a numeric
    // offset. Lower-case "t" and "z", which the general parser accepts, are refused here.
    if (text.size() != 20 || text[19] != 'Z' || text[10] != 'T') return std::nullopt;
    return parseInternetDateTime(text);
}

std::optional<double> parseInternetDateTime(std::string_view text) {
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // The seconds field was read, so the text has at least 19 characters and these positions
    // exist.
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':') return std::nullopt;
    // Second 60 is let through for leap seconds and counts on into the next minute: 23:59:60 gives
    // the same number as 00:00:00 of the following day.
    if (!isValidCalendarDate(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;

    std::size_t position = 19;
    double fraction = 0;
    if (position < text.size() && text[position] == '.') {
        ++position;
        double scale = 0.1;
        const std::size_t first = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            fraction += (text[position] - '0') * scale;
            scale /= 10;
            ++position;
        }
        // A point must be followed by at least one digit.
        if (position == first) return std::nullopt;
    }

    double offsetSeconds = 0;
    if (position < text.size() && (text[position] == 'Z' || text[position] == 'z')) {
        ++position;
    } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        const auto offsetHours = digits(text, position + 1, 2);
        const auto offsetMinutes = digits(text, position + 4, 2);
        // The colon is looked at only after both numbers were read, which proves that the text
        // reaches that far.
        if (!offsetHours || !offsetMinutes || text[position + 3] != ':' || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offsetSeconds = (text[position] == '+' ? 1 : -1) * (*offsetHours * 3600.0 + *offsetMinutes * 60.0);
        position += 6;
    } else {
        return std::nullopt;
    }
    if (position != text.size()) return std::nullopt;

    // The offset is subtracted because local time runs ahead of UTC by it:
    // 1970-01-01T02:00:00+02:00 gives 7200 - 7200 = 0.
    return daysSince1970(*year, *month, *day) * 86400 + *hour * 3600.0 + *minute * 60.0 + *second + fraction - offsetSeconds;
}

}  // namespace corvane
