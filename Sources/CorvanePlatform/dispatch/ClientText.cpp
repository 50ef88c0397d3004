/*
 * Turns client bytes that may not be valid UTF-8 into valid text, shortened for the log. One
 * function measures the sequence at the front of the text, and the other two step through the
 * input by its answer, taking a single byte when it is 0. Both must step alike, so that the
 * characters counted match those written.
 */
#include "CorvanePlatform/dispatch/ClientText.hpp"

namespace corvane {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes a sequence led by `lead` takes, 0 for a byte that leads none;
// the allowed range of its second byte rules out overlong forms,
// surrogates and code points beyond U+10FFFF.
struct SequenceShape {
    std::size_t length;
    unsigned char secondMin;
    unsigned char secondMax;
};

SequenceShape shapeOf(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::size_t wellFormedUTF8Length(std::string_view text) {
    if (text.empty()) return 0;
    const SequenceShape shape = shapeOf(static_cast<unsigned char>(text[0]));
    // Settles ASCII (1) and bytes that cannot lead a sequence (0) without looking at a second
    // byte.
    if (shape.length <= 1) return shape.length;
    if (text.size() < shape.length) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < shape.secondMin || second > shape.secondMax) return 0;
    for (std::size_t index = 2; index < shape.length; ++index) {
        if (!isContinuation(static_cast<unsigned char>(text[index]))) return 0;
    }
    return shape.length;
}

void appendValidUTF8(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = wellFormedUTF8Length(text);
        if (length == 0) {
            out += kReplacementCharacter;
            // Skips only the bad byte, so valid text right after it survives: E2 82 41 gives two
            // replacement characters, then "A".
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
}

std::string clientTextForLog(std::string_view text) {
    std::string kept;
    std::size_t characters = 0;
    std::size_t keptBytes = 0;
    // Runs to the end even past the limit, because the suffix reports the full count. Whole
    // sequences are added to keptBytes, so the cut never splits a character.
    for (std::string_view rest = text; !rest.empty(); ++characters) {
        const std::size_t length = wellFormedUTF8Length(rest);
        const std::size_t taken = length == 0 ? 1 : length;
        if (characters < kLoggedClientTextCharacters) keptBytes += taken;
        rest.remove_prefix(taken);
    }
    appendValidUTF8(kept, text.substr(0, keptBytes));
    // Text of exactly the limit is kept whole, without a suffix.
    if (characters > kLoggedClientTextCharacters) {
        kept += kEllipsis;
        kept += " (" + std::to_string(characters) + " characters)";
    }
    return kept;
}

}  // namespace corvane
