/*
 * Tests clientTextForLog with two tables: one for bytes that are not well-formed UTF-8, one for
 * text longer than 256 characters. Each row is compared with an exact expected string, and the
 * result is then checked to be valid UTF-8 as a whole.
 */
#include "CorvanePlatform/dispatch/ClientText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Every byte of the text belongs to a well-formed sequence.
bool isValidUTF8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = wellFormedUTF8Length(text);
        // Must return before remove_prefix: removing 0 bytes would loop forever. For "a\x80" the
        // first pass removes 1 byte and the second returns false. Empty text counts as valid.
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index) text += piece;
    return text;
}

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(ClientTextForLog, ReplacesEveryByteThatStartsNoWellFormedSequence) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Replacement goes byte by byte, not once per broken sequence. In "\xE0\x80\xAF", E0 cannot be
    // followed by 80, and the two bytes left are stray continuations, which makes three
    // replacements. The nul row passes a length of 3 because a plain literal would end at the nul.
    const std::vector<Case> cases{
        {"text of every script stays", "Fen\xC3\xAAtre \xE2\x9C\x93 \xF0\x9F\x98\x80", "Fen\xC3\xAAtre \xE2\x9C\x93 \xF0\x9F\x98\x80"},
        {"a byte of Latin-1", "caf\xE9!", "caf" + kReplacement + "!"},
        {"a stray continuation byte", "a\x80z", "a" + kReplacement + "z"},
        {"an overlong slash", "\xC0\xAF", kReplacement + kReplacement},
        {"an overlong three-byte form", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
        {"a surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", repeated(kReplacement, 4)},
        {"a sequence cut short at the end", "ok\xE2\x82", "ok" + kReplacement + kReplacement},
        {"a sequence cut short by another character", "\xE2\x82z", kReplacement + kReplacement + "z"},
        {"a nul and control characters are left to the line's escaping", std::string("a\0\x1B", 3), std::string("a\0\x1B", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string logged = clientTextForLog(c.text);
        EXPECT_EQ(logged, c.expected);
        EXPECT_TRUE(isValidUTF8(logged));
    }
}

TEST(ClientTextForLog, CutsLongTextAtWholeCharactersAndSaysItsLength) {
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The limit counts characters, not bytes: 300 two-byte characters are 600 bytes, and 256 of
    // them stay. The ellipsis and the count come on top of those 256, and the count covers the
    // whole text. In the last row the two broken bytes fall past the cut, so they show only in the
    // total, 256 + 2 = 258.
    const std::vector<Case> cases{
        {"256 characters stay whole", std::string(256, 't'), std::string(256, 't')},
        {"257 are cut", std::string(257, 't'), std::string(256, 't') + ellipsis + " (257 characters)"},
        {"a title of 128 KB", std::string(128 * 1024, 'x'), std::string(256, 'x') + ellipsis + " (131072 characters)"},
        {"two-byte characters are counted as characters", repeated("\xC3\xA9", 300), repeated("\xC3\xA9", 256) + ellipsis + " (300 characters)"},
        {"each invalid byte counts as the character replacing it", std::string(300, '\xFF'),
         repeated(kReplacement, 256) + ellipsis + " (300 characters)"},
        {"a cut before a sequence cut short", std::string(256, 'a') + "\xE2\x82", std::string(256, 'a') + ellipsis + " (258 characters)"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message. EXPECT does not stop the loop, so one failing row
        // does not hide the others.
        SCOPED_TRACE(c.name);
        const std::string logged = clientTextForLog(c.text);
        EXPECT_EQ(logged, c.expected);
        EXPECT_TRUE(isValidUTF8(logged));
    }
}

}  // namespace
}  // namespace corvane
