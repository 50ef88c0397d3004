#include "CorvaneCore/shell/Base64URL.hpp"

#include <glib.h>

#include <string>

namespace corvane {

namespace {

bool isBase64URLCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::optional<Bytes> Base64URL::decode(std::string_view text) {
    for (char c : text) {
        if (!isBase64URLCharacter(c)) return std::nullopt;
    }
    if (text.size() % 4 == 1) return std::nullopt;

    std::string standard(text);
    for (char& c : standard) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    const std::size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');
    if (standard.empty()) return Bytes{};

    // Every character is of the alphabet and the padding stands only at the
    // end, so the lenient decoder has nothing to skip; like any base64
    // decoder it ignores the unused low bits of a last partial group.
    // The decoder asks for three bytes of room beyond the whole groups.
    Bytes decoded(standard.size() / 4 * 3 + 3);
    gint state = 0;
    guint save = 0;
    decoded.resize(g_base64_decode_step(standard.data(), standard.size(), decoded.data(), &state, &save));
    return decoded;
}

}  // namespace corvane
