#include "CorvaneCore/palette/CommandPaletteSearchRanking.hpp"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace corvane {
namespace {

// Turkic languages fold the dotted and dotless i apart; everywhere else the
// default folding holds, and plain ASCII folds to its lower case.
struct PaletteSearchLocale {
    std::uint32_t foldOptions = U_FOLD_CASE_DEFAULT;
    bool asciiFoldsToLowerCase = true;
};

const PaletteSearchLocale& paletteSearchLocale() {
    static const PaletteSearchLocale locale = [] {
        const std::string_view language = icu::Locale::getDefault().getLanguage();
        const bool turkic = language == "tr" || language == "az";
        return PaletteSearchLocale{turkic ? static_cast<std::uint32_t>(U_FOLD_CASE_EXCLUDE_SPECIAL_I) : static_cast<std::uint32_t>(U_FOLD_CASE_DEFAULT),
                                   !turkic};
    }();
    return locale;
}

// Case folded, decomposed and stripped of combining marks, as UTF-8.
std::string paletteSearchFolded(icu::UnicodeString text) {
    text.foldCase(paletteSearchLocale().foldOptions);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status) && nfd) {
        icu::UnicodeString decomposed = nfd->normalize(text, status);
        if (U_SUCCESS(status)) text = std::move(decomposed);
    }
    icu::UnicodeString kept;
    for (std::int32_t offset = 0; offset < text.length(); offset = text.moveIndex32(offset, 1)) {
        const UChar32 codePoint = text.char32At(offset);
        if (u_charType(codePoint) != U_NON_SPACING_MARK) kept.append(codePoint);
    }
    std::string utf8;
    kept.toUTF8String(utf8);
    return utf8;
}

bool paletteSearchIsASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text folded for searching, with where each of its user-perceived
// characters starts in the folded bytes (a character that folds to
// nothing shares its start with the next one).
struct PaletteFoldedText {
    std::string folded;
    std::vector<std::size_t> characterStarts;

    // The characters before a match at that offset, or none when the offset
    // is inside a character.
    std::optional<std::int64_t> characterIndex(std::size_t offset) const {
        const auto after = std::upper_bound(characterStarts.begin(), characterStarts.end(), offset);
        if (after == characterStarts.begin() || *(after - 1) != offset) return std::nullopt;
        return static_cast<std::int64_t>(after - characterStarts.begin()) - 1;
    }
    bool isBoundary(std::size_t offset) const { return offset == folded.size() || characterIndex(offset).has_value(); }

    // The characters before the term's first occurrence that starts and
    // ends on character boundaries.
    std::optional<std::int64_t> find(const std::string& term) const {
        if (term.empty()) return 0;
        for (std::size_t from = 0;;) {
            const std::size_t found = folded.find(term, from);
            if (found == std::string::npos) return std::nullopt;
            if (const auto index = characterIndex(found); index && isBoundary(found + term.size())) return index;
            from = found + 1;
        }
    }
};

PaletteFoldedText paletteFoldedASCII(std::string_view text) {
    PaletteFoldedText result;
    result.folded.reserve(text.size());
    result.characterStarts.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        // A carriage return and a line feed are one character.
        if (!(offset > 0 && text[offset] == '\n' && text[offset - 1] == '\r')) result.characterStarts.push_back(offset);
        const char c = text[offset];
        result.folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return result;
}

icu::BreakIterator* paletteCharacterBreaks() {
    // Rows are ranked on the main thread only; one iterator per thread
    // spares building the break rules for every row.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

// Appends the user-perceived characters of a stretch of text that ICU must
// break and fold.
void paletteAppendFoldedCharacters(PaletteFoldedText& result, std::string_view stretch) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(stretch.data(), static_cast<std::int32_t>(stretch.size())));
    const bool asciiFolds = paletteSearchLocale().asciiFoldsToLowerCase;
    const auto appendCharacter = [&](std::int32_t start, std::int32_t end) {
        result.characterStarts.push_back(result.folded.size());
        const char16_t first = unicode.charAt(start);
        if (asciiFolds && end == start + 1 && first < 0x80) {
            result.folded.push_back(first >= u'A' && first <= u'Z' ? static_cast<char>(first - u'A' + 'a') : static_cast<char>(first));
            return;
        }
        result.folded += paletteSearchFolded(unicode.tempSubStringBetween(start, end));
    };
    icu::BreakIterator* breaks = paletteCharacterBreaks();
    if (!breaks) {
        for (std::int32_t offset = 0; offset < unicode.length(); offset = unicode.moveIndex32(offset, 1)) appendCharacter(offset, unicode.moveIndex32(offset, 1));
        return;
    }
    breaks->setText(unicode);
    std::int32_t start = breaks->first();
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) appendCharacter(start, end);
}

bool paletteIsASCIIByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Where the stretch that holds non-ASCII text starting at `from` ends: at
// the first ASCII character that neither a combining mark can follow nor a
// prepended mark precedes.
std::size_t paletteComplexStretchEnd(std::string_view text, std::size_t from) {
    std::size_t offset = from;
    for (;;) {
        while (offset < text.size() && !paletteIsASCIIByte(text[offset])) ++offset;
        if (offset >= text.size()) return text.size();
        // The last code point before the ASCII byte: a prepended mark binds to it.
        std::int32_t previous = static_cast<std::int32_t>(offset);
        UChar32 codePoint = 0;
        U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, previous, codePoint);
        const bool prepends = codePoint >= 0 && u_getIntPropertyValue(codePoint, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
        const bool combinesWithNext = offset + 1 < text.size() && !paletteIsASCIIByte(text[offset + 1]);
        if (!prepends && !combinesWithNext) return offset;
        ++offset;
    }
}

PaletteFoldedText paletteFoldedText(std::string_view text) {
    const bool asciiFolds = paletteSearchLocale().asciiFoldsToLowerCase;
    if (asciiFolds && paletteSearchIsASCII(text)) return paletteFoldedASCII(text);
    PaletteFoldedText result;
    if (!asciiFolds) {
        paletteAppendFoldedCharacters(result, text);
        return result;
    }
    // ASCII characters stand alone unless a combining mark follows them, so
    // only the stretches around other text go through ICU.
    for (std::size_t offset = 0; offset < text.size();) {
        const bool simple = paletteIsASCIIByte(text[offset]) && (offset + 1 == text.size() || paletteIsASCIIByte(text[offset + 1]));
        if (simple) {
            const bool crlf = text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n';
            result.characterStarts.push_back(result.folded.size());
            const std::size_t length = crlf ? 2 : 1;
            for (std::size_t i = offset; i < offset + length; ++i) {
                const char c = text[i];
                result.folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            }
            offset += length;
            continue;
        }
        const std::size_t end = paletteComplexStretchEnd(text, offset + 1);
        paletteAppendFoldedCharacters(result, text.substr(offset, end - offset));
        offset = end;
    }
    return result;
}

std::string paletteFoldedTerm(const std::string& term) {
    if (paletteSearchLocale().asciiFoldsToLowerCase && paletteSearchIsASCII(term)) return paletteFoldedASCII(term).folded;
    return paletteSearchFolded(icu::UnicodeString::fromUTF8(icu::StringPiece(term.data(), static_cast<std::int32_t>(term.size()))));
}

}  // namespace

std::vector<std::string> CommandPaletteSearchRanking::terms(std::string_view query) {
    std::vector<std::string> result;
    std::string current;
    const auto length = static_cast<std::int32_t>(query.size());
    for (std::int32_t offset = 0; offset < length;) {
        const std::int32_t start = offset;
        UChar32 codePoint = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(query.data()), offset, length, codePoint);
        if (codePoint >= 0 && u_isUWhiteSpace(codePoint)) {
            if (!current.empty()) result.push_back(std::move(current));
            current.clear();
        } else {
            current.append(query.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
        }
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

std::optional<CommandPaletteSearchRanking::Rank> CommandPaletteSearchRanking::rank(const std::vector<std::string>& terms, std::string_view primary,
                                                                                   std::string_view secondary) {
    return Matcher(terms).rank(primary, secondary);
}

CommandPaletteSearchRanking::Matcher::Matcher(const std::vector<std::string>& terms) {
    foldedTerms_.reserve(terms.size());
    for (const auto& term : terms) foldedTerms_.push_back(paletteFoldedTerm(term));
}

std::optional<CommandPaletteSearchRanking::Rank> CommandPaletteSearchRanking::Matcher::rank(std::string_view primary, std::string_view secondary) const {
    if (foldedTerms_.empty()) return Rank{};
    const PaletteFoldedText title = paletteFoldedText(primary);
    std::optional<PaletteFoldedText> searchText;
    std::optional<Rank> best;
    for (const auto& term : foldedTerms_) {
        std::optional<Rank> termRank;
        if (const auto position = title.find(term)) {
            termRank = Rank{0, *position};
        } else {
            if (!searchText) searchText = paletteFoldedText(secondary);
            if (const auto secondaryPosition = searchText->find(term)) termRank = Rank{1, *secondaryPosition};
        }
        if (!termRank) return std::nullopt;
        if (!best || *termRank < *best) best = termRank;
    }
    return best;
}

}  // namespace corvane
