#include "CorvaneCore/model/UserText.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace corvane {
namespace {

// White space and line breaks: the Unicode separators (space, line and
// paragraph) and the control characters tab, line feed, vertical tab, form
// feed, carriage return and next line.
bool isWhitespaceOrNewline(UChar32 codePoint) {
    if (codePoint == 0x09 || (codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85) return true;
    const auto category = u_charType(codePoint);
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

// Reads the code point at `offset` and returns it with the offset after it.
// Malformed bytes read as a negative code point, which is never white space.
std::pair<UChar32, std::int32_t> codePointAt(std::string_view text, std::int32_t offset) {
    UChar32 codePoint = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset, static_cast<std::int32_t>(text.size()), codePoint);
    return {codePoint, offset};
}

}  // namespace

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        const auto [codePoint, next] = codePointAt(text, begin);
        if (!isWhitespaceOrNewline(codePoint)) break;
        begin = next;
    }
    // The end of the kept text is the end of its last code point that is not white space.
    std::int32_t end = begin;
    for (std::int32_t offset = begin; offset < length;) {
        const auto [codePoint, next] = codePointAt(text, offset);
        if (!isWhitespaceOrNewline(codePoint)) end = next;
        offset = next;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::size_t userPerceivedCharacterCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (U_FAILURE(status) || !iterator) {
        // Without break rules, count code points: never fewer characters than a person sees.
        return static_cast<std::size_t>(unicode.countChar32());
    }
    iterator->setText(unicode);
    std::size_t count = 0;
    for (auto boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) ++count;
    return count;
}

std::vector<std::string> userPerceivedCharacters(std::string_view text) {
    std::vector<std::string> characters;
    if (text.empty()) return characters;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    const auto append = [&](std::int32_t start, std::int32_t end) {
        std::string character;
        unicode.tempSubStringBetween(start, end).toUTF8String(character);
        characters.push_back(std::move(character));
    };
    if (U_FAILURE(status) || !iterator) {
        for (std::int32_t offset = 0; offset < unicode.length(); offset = unicode.moveIndex32(offset, 1)) {
            append(offset, unicode.moveIndex32(offset, 1));
        }
        return characters;
    }
    iterator->setText(unicode);
    std::int32_t start = iterator->first();
    for (auto boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) {
        append(start, boundary);
        start = boundary;
    }
    return characters;
}

std::string normalizedNFC(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) return std::string(text);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    const icu::UnicodeString normalized = normalizer->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

namespace {

// The text through one ICU case mapping, back as UTF-8.
template <class CaseMapping>
std::string userTextCaseMapped(std::string_view text, CaseMapping mapping) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    mapping(unicode);
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

}  // namespace

std::string caseFolded(std::string_view text) {
    return userTextCaseMapped(text, [](icu::UnicodeString& unicode) { unicode.foldCase(U_FOLD_CASE_DEFAULT); });
}

std::string uppercased(std::string_view text) {
    return userTextCaseMapped(text, [](icu::UnicodeString& unicode) { unicode.toUpper(icu::Locale::getRoot()); });
}

std::string lowercased(std::string_view text) {
    return userTextCaseMapped(text, [](icu::UnicodeString& unicode) { unicode.toLower(icu::Locale::getRoot()); });
}

}  // namespace corvane
