#pragma once

// Text that other programs choose (window titles, classes, application
// names) as it may enter a log line. Such text can hold any bytes and be of
// any length: a log line keeps it valid UTF-8 and short enough to read.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// How many characters of one such text a log line keeps.
inline constexpr std::size_t kLoggedClientTextCharacters = 256;

// The length of the well-formed UTF-8 sequence at the start of `text`
// (1 to 4 bytes), or 0 when its first byte starts none: a stray
// continuation byte, an overlong form, a surrogate, a code point beyond
// U+10FFFF or a sequence cut short.
std::size_t wellFormedUTF8Length(std::string_view text);

// Appends `text` to `out` with each byte that starts no well-formed
// sequence replaced by U+FFFD.
void appendValidUTF8(std::string& out, std::string_view text);

// The text, valid UTF-8, cut after kLoggedClientTextCharacters characters
// with its whole length said: "abc… (70000 characters)".
std::string clientTextForLog(std::string_view text);

}  // namespace corvane
