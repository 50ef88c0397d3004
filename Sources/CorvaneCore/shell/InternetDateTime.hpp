#pragma once

// ISO 8601 internet date-time text ("2026-03-01T09:15:02.481Z"), the form
// persisted records use where a readable date is wanted.

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// UTC with exactly three fractional digits; `secondsSince1970` is truncated
// to the millisecond.
std::string formatInternetDateTimeWithMilliseconds(double secondsSince1970);

// Accepts "YYYY-MM-DDTHH:MM:SS", optional fractional seconds, and "Z" or a
// "+HH:MM"/"-HH:MM" offset. Seconds since 1970, or nothing.
std::optional<double> parseInternetDateTime(std::string_view text);

}  // namespace corvane
