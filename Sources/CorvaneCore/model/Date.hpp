#pragma once

// A point in wall-clock time, kept as seconds since 2001-01-01 00:00:00 UTC,
// the form the settings files write. Process launch dates are compared to the
// last bit, so every producer converts from the Unix epoch the same way.

#include <compare>
#include <cstddef>
#include <functional>

namespace corvane {

struct Date {
    // Seconds from 1970-01-01 00:00:00 UTC to 2001-01-01 00:00:00 UTC.
    static constexpr double kReferenceDateSince1970 = 978'307'200.0;

    double secondsSinceReferenceDate = 0;

    static constexpr Date fromSecondsSinceReferenceDate(double seconds) { return Date{seconds}; }
    static constexpr Date fromSecondsSince1970(double seconds) { return Date{seconds - kReferenceDateSince1970}; }
    constexpr double secondsSince1970() const { return secondsSinceReferenceDate + kReferenceDateSince1970; }

    friend constexpr bool operator==(const Date&, const Date&) = default;
    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::Date> {
    std::size_t operator()(const corvane::Date& date) const noexcept {
        // +0 and -0 are equal dates and must hash alike.
        const double seconds = date.secondsSinceReferenceDate == 0 ? 0.0 : date.secondsSinceReferenceDate;
        return std::hash<double>{}(seconds);
    }
};
