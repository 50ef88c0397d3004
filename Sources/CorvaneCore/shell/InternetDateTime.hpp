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

// UTC in whole seconds, "2026-03-01T09:15:02Z"; the fraction is dropped
// (rounded down), so a date written and read back is the whole second it
// began in.
std::string formatInternetDateTimeWholeSeconds(double secondsSince1970);

// Exactly the whole-seconds form above; nothing for any other text.
std::optional<double> parseInternetDateTimeWholeSeconds(std::string_view text);

// Accepts "YYYY-MM-DDTHH:MM:SS", optional fractional seconds, and "Z" or a
// "+HH:MM"/"-HH:MM" offset. Seconds since 1970, or nothing.
std::optional<double> parseInternetDateTime(std::string_view text);

}  // namespace corvane
