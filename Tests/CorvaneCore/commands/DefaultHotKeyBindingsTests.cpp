/*
 * Pins down hot key bindings as plain values: which numbers name a command, which defaults a
 * keyboard layout yields, and which older bindings still count as defaults. Resolving takes a
 * function that looks up a character, so the tests pass in layout tables and need no real
 * keyboard. The map it returns is then what a single default is picked from, checked against the
 * shortcuts already in use. No state is shared between the tests.
 */
#include "CorvaneCore/commands/DefaultHotKeyBindings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Support/commands/KeyboardLayoutTables.hpp"

namespace corvane {
namespace {

// The numbers in use have gaps, so a range check could not stand in for the lookup: 12 names a
// command, while 11 and 30 name none.
TEST(HotKeyCommand, OnlyTheNineteenCommandNumbersNameACommand) {
    for (const std::uint32_t unknown : {0u, 2u, 5u, 11u, 30u, 44u, 0x40000000u}) {
        EXPECT_FALSE(hotKeyCommandFromRawValue(unknown)) << unknown;
    }
    EXPECT_EQ(hotKeyCommandFromRawValue(12), HotKeyCommand::focusWorkAreaDown);
    const auto all = hot_key_commands::all();
    EXPECT_EQ(all.front(), HotKeyCommand::showCommandPalette);
    EXPECT_EQ(all.back(), HotKeyCommand::findLayer);
    for (const HotKeyCommand command : all) EXPECT_EQ(hotKeyCommandFromRawValue(hotKeyCommandID(command)), command);
}

// The layout supplies only the key code; modifiers and text come from the default. H is key 4 in
// the US table and 38 in the Dvorak one, yet both show Option+H. In the masks 0x800 is Option and
// 0x200 Shift, so 0xA00 is both.
TEST(DefaultHotKeyBindings, DefaultsFollowTheCharacterOnTheCurrentLayout) {
    const HotKeyBindings ansi = default_hot_key_bindings::resolve(testing::tableResolver(SimKeyboardLayout::usKeys()));
    EXPECT_EQ(ansi.size(), 15u);
    EXPECT_EQ(ansi.at(HotKeyCommand::focusWorkAreaLeft), (HotKeyBinding{4, 0x800, "Option+H", "H"}));
    EXPECT_EQ(ansi.at(HotKeyCommand::assignWorkAreaLeft), (HotKeyBinding{4, 0xA00, "Option+Shift+H", "H"}));
    EXPECT_EQ(ansi.at(HotKeyCommand::showCommandPalette), (HotKeyBinding{44, 0x100, "Command+/", "/"}));
    EXPECT_FALSE(ansi.contains(HotKeyCommand::nextLayer));

    const HotKeyBindings dvorak = default_hot_key_bindings::resolve(testing::tableResolver(testing::dvorakKeys()));
    EXPECT_EQ(dvorak.at(HotKeyCommand::focusWorkAreaLeft), (HotKeyBinding{38, 0x800, "Option+H", "H"}));
    EXPECT_EQ(dvorak.at(HotKeyCommand::showCommandPalette).keyCode, 33u);

    // A character the resolver does not deliver leaves its command out of the map; it is not moved
    // to another key. Callers therefore have to expect missing commands, even an empty map.
    const HotKeyBindings shiftedSlash = default_hot_key_bindings::resolve(testing::tableResolver(testing::shiftedSlashKeys()));
    EXPECT_FALSE(shiftedSlash.contains(HotKeyCommand::showCommandPalette));
    EXPECT_TRUE(default_hot_key_bindings::resolve([](const std::string&) { return std::nullopt; }).empty());
}

// The order of the names is not that of the bits: Command (0x100) comes first, then Control
// (0x1000), Option (0x800) and Shift (0x200). The extra bit 0x1 leaves no trace in the text.
TEST(DefaultHotKeyBindings, DisplayTextNamesModifiersInAFixedOrder) {
    EXPECT_EQ(hotKeyDisplayText(0x1A00, "K"), "Control+Option+Shift+K");
    EXPECT_EQ(hotKeyDisplayText(0x1B00 | 0x1, "T"), "Command+Control+Option+Shift+T");
    EXPECT_EQ(hotKeyDisplayText(0, "F"), "F");
}

TEST(DefaultHotKeyBindings, TellsOutOfDateDefaultsFromChosenShortcuts) {
    struct Case {
        HotKeyCommand command;
        HotKeyBinding binding;
        bool retired;
        bool legacy;
    };
    // The retired match needs a semantic key and ignores its case ("p" counts); the legacy match
    // also accepts a binding without one. Changed modifiers, as 0x900 for 0x800, defeat both.
    const std::vector<Case> cases{
        {HotKeyCommand::showCommandPalette, {35, 0x800, "Option+P", "p"}, true, true},
        {HotKeyCommand::showCommandPalette, {35, 0x900, "Command+Option+P", "P"}, false, false},
        {HotKeyCommand::showCommandPalette, {35, 0x800, "Option+P", std::nullopt}, false, true},
        {HotKeyCommand::focusNextActiveWorkArea, {45, 0x1200, "Control+Shift+N", "N"}, true, true},
        {HotKeyCommand::focusPreviousActiveWorkArea, {40, 0x1800, "Control+Option+K", std::nullopt}, false, true},
        {HotKeyCommand::reorderStackEarlier, {4, 0x1800, "Control+Option+H", "H"}, true, true},
        {HotKeyCommand::reorderStackLater, {16, 0x1800, "Control+Option+Y", std::nullopt}, false, false},
        {HotKeyCommand::findWindow, {3, 0x800, "Option+F", std::nullopt}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hotKeyCommandCaseName(c.command) + " " + c.binding.display);
        EXPECT_EQ(default_hot_key_bindings::matchesRetiredSemanticDefault(c.command, c.binding), c.retired);
        EXPECT_EQ(default_hot_key_bindings::matchesLegacyPhysicalDefault(c.command, c.binding), c.legacy);
    }
}

TEST(DefaultHotKeyBindings, ADefaultNeverTakesACombinationAnotherCommandOrLayoutUses) {
    const HotKeyBindings defaults = default_hot_key_bindings::resolve(testing::tableResolver(SimKeyboardLayout::usKeys()));
    const HotKeyBinding optionF{3, 0x800, "Option+F", std::nullopt};
    EXPECT_FALSE(default_hot_key_bindings::nonConflictingBinding(HotKeyCommand::findWindow, defaults,
                                                                 {{HotKeyCommand::focusWorkAreaLeft, optionF}}, {}));
    // A command does not conflict with its own binding, and what comes back is the resolved
    // default, not the binding passed in.
    EXPECT_EQ(default_hot_key_bindings::nonConflictingBinding(HotKeyCommand::findWindow, defaults, {{HotKeyCommand::findWindow, optionF}}, {}),
              defaults.at(HotKeyCommand::findWindow));
    EXPECT_FALSE(default_hot_key_bindings::nonConflictingBinding(HotKeyCommand::findWindow, defaults, {}, {{"full", optionF}}));
    EXPECT_FALSE(default_hot_key_bindings::nonConflictingBinding(HotKeyCommand::nextLayer, defaults, {}, {}));
}

TEST(HotKeyBinding, JSONFormWritesTheSemanticKeyOnlyWhenPresentAndRejectsBadNumbers) {
    const HotKeyBinding recorded{16, 0x1800, "Control+Option+Y", std::nullopt};
    const nlohmann::json json = recorded;
    EXPECT_FALSE(json.contains("semanticKey"));
    EXPECT_EQ(json.get<HotKeyBinding>(), recorded);
    const HotKeyBinding semantic{4, 0x800, "Option+H", "H"};
    EXPECT_EQ(nlohmann::json(semantic).get<HotKeyBinding>(), semantic);
    // One missing field, then -1, 2^32 and 4.5: nlohmann's plain number conversion would cast
    // these numbers silently, so reading a binding has to check them itself.
    for (const char* bad : {R"({"keyCode": 4, "display": "H"})", R"({"keyCode": -1, "modifiers": 0, "display": "H"})",
                            R"({"keyCode": 4294967296, "modifiers": 0, "display": "H"})", R"({"keyCode": 4.5, "modifiers": 0, "display": "H"})"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<HotKeyBinding>()) << bad;
    }
}

}  // namespace
}  // namespace corvane
