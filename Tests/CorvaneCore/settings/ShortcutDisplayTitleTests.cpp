/*
 * Checks how stored shortcut text such as "Option+Shift+H" is shown, with the default KeyNames and
 * with those for X11. For titles the default turns modifiers into symbols separated by spaces,
 * while X11 keeps words and plus signs.
 */
#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ShortcutDisplayTitle, ShowsStoredShortcutsWithEachPlatformsKeyNames) {
    // "Command++" splits into Command and two empty parts; the empty ones are dropped, so no stray
    // separator is left. Names match by exact case, so "option" passes through unchanged.
    const struct {
        const char* name;
        std::optional<std::string> display;
        std::string simulated;
        std::string x11;
    } cases[] = {
        {"no shortcut", std::nullopt, "Unassigned", "Unassigned"},
        {"empty text is not unassigned", std::string(), "", ""},
        {"modifiers only", std::string("Option+Shift"), "\u2325 \u21E7", "Alt+Shift"},
        {"function key", std::string("Fn+F1"), "fn F1", "Fn+F1"},
        {"doubled separator drops the gap", std::string("Command++"), "\u2318", "Super"},
        {"lower case is not a modifier", std::string("option"), "option", "option"},
        {"key named by its code", std::string("KeyCode 53"), "KeyCode 53", "KeyCode 53"},
        {"every modifier, in stored order", std::string("Command+Control+Option+Shift+H"), "\u2318 \u2303 \u2325 \u21E7 H", "Super+Ctrl+Alt+Shift+H"},
        {"a Desktop switch", std::string("Control+Option+1"), "\u2303 \u2325 1", "Ctrl+Alt+1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortcutDisplayTitle(c.display, KeyNames{}), c.simulated) << c.name;
        EXPECT_EQ(shortcutDisplayTitle(c.display, KeyNames::x11()), c.x11) << c.name;
    }
}

TEST(ShortcutDisplayTitle, SentencesNameTheKeysAsEachPlatformWritesThem) {
    // Inside sentences the default writes words joined by hyphens, not symbols.
    EXPECT_EQ(KeyNames{}.shortcutText("Option+Shift+H"), "Option-Shift-H");
    EXPECT_EQ(KeyNames::x11().shortcutText("Option+Shift+H"), "Alt+Shift+H");
    EXPECT_EQ(KeyNames::x11().shortcutText("Command+/"), "Super+/");
}

}  // namespace
}  // namespace corvane
