#include "CorvaneCore/settings/ShortcutDisplayTitle.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ShortcutDisplayTitle, ShowsStoredShortcutsAsTheButtonsShowThem) {
    const struct {
        const char* name;
        std::optional<std::string> display;
        std::string shown;
    } cases[] = {
        {"no shortcut", std::nullopt, "Unassigned"},
        {"empty text is not unassigned", std::string(), ""},
        {"modifiers only", std::string("Option+Shift"), "\u2325 \u21E7"},
        {"function key", std::string("Fn+F1"), "fn F1"},
        {"doubled separator drops the gap", std::string("Command++"), "\u2318"},
        {"lower case is not a modifier", std::string("option"), "option"},
        {"key named by its code", std::string("KeyCode 53"), "KeyCode 53"},
        {"every modifier", std::string("Command+Control+Option+Shift+H"), "\u2318 \u2303 \u2325 \u21E7 H"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortcutDisplayTitle(c.display), c.shown) << c.name;
}

}  // namespace
}  // namespace corvane
