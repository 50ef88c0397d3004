#pragma once

// Display identifiers are UUID texts or display numbers; different sources
// write the UUID's hex digits in different cases, so ASCII case is the only
// case there is to ignore when two of them are compared.

#include <algorithm>
#include <string_view>

namespace corvane {

inline bool sameDisplayIdentifier(std::string_view first, std::string_view second) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(first, second, [&](unsigned char a, unsigned char b) { return lower(a) == lower(b); });
}

}  // namespace corvane
