/*
 * Turns one loosely typed property-list value into a number or a yes-or-no answer by trying the
 * stored kinds in turn. The signed readers share exactInteger as their strict first step and
 * differ in what they do with the kinds it refuses. A null pointer is accepted throughout and
 * reads as absent, 0 or false, so the result of a failed lookup can be passed straight in.
 */
#include "CorvaneCore/system/PlistNumbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace corvane::plist_numbers {
namespace {

// 2^63 and 2^64 as doubles: the first values outside the integer ranges.
constexpr double kInt64Limit = 9223372036854775808.0;
constexpr double kUInt64Limit = 18446744073709551616.0;

// The plus sign is removed by hand because from_chars takes no sign for an unsigned result. The
// whole text must be consumed: "+42" gives 42, while "", "-1", "++42" and "42a" are absent, as is
// a number too large for 64 bits.
std::optional<std::uint64_t> decimalText(const std::string& text) {
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t result = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return result;
}

}  // namespace

std::optional<std::int64_t> exactInteger(const PlistValue* value) {
    if (value == nullptr) return std::nullopt;
    if (const auto* signedValue = value->get<std::int64_t>()) return *signedValue;
    if (const auto* unsignedValue = value->get<std::uint64_t>()) {
        // A larger value would turn negative in the cast below.
        if (*unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(*unsignedValue);
    }
    return std::nullopt;
}

std::optional<std::int64_t> accessibilityInteger(const PlistValue* value) {
    if (value == nullptr) return std::nullopt;
    if (auto integer = exactInteger(value)) return integer;
    if (const auto* fraction = value->get<double>()) {
        const double truncated = std::trunc(*fraction);
        // The limit itself is refused, since 2^63 is one more than the largest signed value;
        // casting it would be undefined.
        if (!std::isfinite(truncated) || std::abs(truncated) >= kInt64Limit) return std::nullopt;
        return static_cast<std::int64_t>(truncated);
    }
    if (const auto* flag = value->get<bool>()) return *flag ? 1 : 0;
    return std::nullopt;
}

std::int64_t truncatedInteger(const PlistValue* value) {
    if (auto integer = exactInteger(value)) return *integer;
    if (value == nullptr) return 0;
    if (const auto* fraction = value->get<double>()) {
        const double truncated = std::trunc(*fraction);
        // The lower bound is kept, because -2^63 is a valid signed value and exact as a double.
        if (!std::isfinite(truncated) || truncated >= kInt64Limit || truncated < -kInt64Limit) return 0;
        return static_cast<std::int64_t>(truncated);
    }
    return 0;
}

std::optional<std::uint64_t> uint64Value(const PlistValue* value) {
    if (value == nullptr) return std::nullopt;
    if (const auto* unsignedValue = value->get<std::uint64_t>()) return *unsignedValue;
    if (const auto* signedValue = value->get<std::int64_t>()) {
        if (*signedValue < 0) return std::nullopt;
        return static_cast<std::uint64_t>(*signedValue);
    }
    if (const auto* fraction = value->get<double>()) {
        const double truncated = std::trunc(*fraction);
        // The range is tested on the truncated value, before the cast: 3.9 gives 3, and 2^64 is
        // absent.
        if (!std::isfinite(truncated) || truncated < 0 || truncated >= kUInt64Limit) return std::nullopt;
        return static_cast<std::uint64_t>(truncated);
    }
    if (const auto* text = value->get<std::string>()) return decimalText(*text);
    return std::nullopt;
}

bool isTrue(const PlistValue* value) {
    if (value == nullptr) return false;
    if (const auto* flag = value->get<bool>()) return *flag;
    if (const auto* signedValue = value->get<std::int64_t>()) return *signedValue != 0;
    if (const auto* unsignedValue = value->get<std::uint64_t>()) return *unsignedValue != 0;
    if (const auto* fraction = value->get<double>()) return *fraction != 0;
    return false;
}

}  // namespace corvane::plist_numbers
