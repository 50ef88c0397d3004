#pragma once

// Text that users type (layer names, layout titles) is judged the way a
// person reads it: length in user-perceived characters (extended grapheme
// clusters), case folded by Unicode's lower-case mapping, and white space
// and line breaks of every script trimmed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The text without white space and line breaks at either end.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// How many user-perceived characters the UTF-8 text holds: "é" written as
// e plus a combining accent, a flag or a family emoji each count once.
std::size_t userPerceivedCharacterCount(std::string_view text);

// The Unicode lower-case form of the UTF-8 text, independent of locale.
std::string lowercased(std::string_view text);

// The Unicode upper-case form of the UTF-8 text, independent of locale.
std::string uppercased(std::string_view text);

// The user-perceived characters of the UTF-8 text, in order.
std::vector<std::string> userPerceivedCharacters(std::string_view text);

// The text in Unicode Normalization Form C (canonical composition), so that
// "é" typed as e plus a combining accent equals the precomposed letter.
std::string normalizedNFC(std::string_view text);

// Unicode's default case folding, the same in every locale.
std::string caseFolded(std::string_view text);

}  // namespace corvane
