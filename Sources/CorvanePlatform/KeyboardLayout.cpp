#include "CorvanePlatform/KeyboardLayout.hpp"

namespace corvane {

namespace {

// Decodes well-formed UTF-8; absent on any malformed sequence.
std::optional<std::u32string> keyboardDecodedUTF8(std::string_view text) {
    std::u32string decoded;
    for (std::size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || index + length > text.size()) return std::nullopt;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[index + next]);
            if ((byte & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (byte & 0x3F);
        }
        decoded.push_back(point);
        index += length;
    }
    return decoded;
}

char32_t keyboardLowerCase(char32_t point) {
    const auto inRange = [point](char32_t first, char32_t last) { return point >= first && point <= last; };
    if (inRange(U'A', U'Z') || (inRange(0xC0, 0xDE) && point != 0xD7)) return point + 0x20;
    // Latin Extended-A pairs its capitals with the next code point (with
    // the dotted capital I and the long s as exceptions).
    if (inRange(0x100, 0x137) || inRange(0x14A, 0x177)) return point | 1u;
    if (inRange(0x139, 0x148) || inRange(0x179, 0x17E)) return (point & 1u) ? point + 1 : point;
    if (point == 0x178) return 0xFF;
    if (inRange(0x391, 0x3A9) && point != 0x3A2) return point + 0x20;
    if (inRange(0x410, 0x42F)) return point + 0x20;
    if (inRange(0x400, 0x40F)) return point + 0x50;
    return point;
}

}  // namespace

std::optional<std::u32string> lowerCasedCharacter(std::string_view text) {
    auto decoded = keyboardDecodedUTF8(text);
    if (!decoded || decoded->size() != 1) return std::nullopt;
    return std::u32string(1, keyboardLowerCase(decoded->front()));
}

std::optional<std::uint32_t> KeyboardLayout::keyCode(std::string_view character) {
    const auto wanted = lowerCasedCharacter(character);
    if (!wanted) return std::nullopt;
    for (std::uint32_t code = 0; code < kTranslatedKeyCodeCount; ++code) {
        const auto typed = characters(code);
        if (!typed || typed->empty()) continue;
        // A key may type more than one character; those never match one.
        auto decoded = keyboardDecodedUTF8(*typed);
        if (!decoded || decoded->size() != 1) continue;
        if (keyboardLowerCase(decoded->front()) == wanted->front()) return code;
    }
    return std::nullopt;
}

}  // namespace corvane
