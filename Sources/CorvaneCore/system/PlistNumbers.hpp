#pragma once

// The number rules by which this layer reads the loosely typed answers of
// the window server and the Space framework. Each rule is as lenient or as
// strict as the answer it reads: a window-list row without an integer window
// number is unusable, while a bounds value that is a fraction still places
// the window.

#include "CorvanePlatform/PropertyList.hpp"

#include <cstdint>
#include <optional>

namespace corvane::plist_numbers {

// A signed or unsigned integer that fits a signed 64-bit value; any other
// kind, fractions included, is absent.
std::optional<std::int64_t> exactInteger(const PlistValue* value);

// An integer as is, a fraction truncated toward zero; anything else, and a
// fraction that is not finite or outside the 64-bit range, reads as 0.
std::int64_t truncatedInteger(const PlistValue* value);

// An integer as Accessibility hands numbers out: an integer as is, a
// fraction truncated toward zero, a Boolean as 0 or 1; anything else, and a
// fraction that is not finite or outside the 64-bit range, is absent.
std::optional<std::int64_t> accessibilityInteger(const PlistValue* value);

// An unsigned integer as is; a signed one when not negative; a fraction that
// is finite, not negative and in range, truncated; a text of decimal digits
// with an optional leading plus sign that fits 64 bits. Anything else, and a
// missing value, is absent.
std::optional<std::uint64_t> uint64Value(const PlistValue* value);

// Whether the value says yes: a Boolean true or a non-zero number.
bool isTrue(const PlistValue* value);

}  // namespace corvane::plist_numbers
