// The window manager's keys for Desktop N, read from Openbox's rc.xml as
// the user writes it, and what is not a binding to a numbered Desktop.

#include "CorvanePlatform/x11/OpenboxDesktopKeyBindings.hpp"

#include "CorvanePlatform/Input.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Digits and F3 on an ANSI keyboard, by their X symbol names.
std::optional<std::uint32_t> ansiKeyOf(std::string_view symbol) {
    if (symbol == "1") return 18;
    if (symbol == "2") return 19;
    if (symbol == "F3") return 99;
    // Stands for a key the keyboard does not have, which is how Home is treated in the tests
    // below.
    return std::nullopt;
}

// Wraps the bindings in a complete document, so a case writes only its keybind elements. An
// element left open there makes the whole document malformed.
std::string keyboard(std::string_view bindings) { return "<?xml version=\"1.0\"?><openbox_config><keyboard>" + std::string(bindings) + "</keyboard></openbox_config>"; }

TEST(OpenboxDesktopKeyBindings, TheKeysOfNumberedDesktopsAreRead) {
    // The expected map goes from Desktop number to the chord as it is written in the file. The
    // chord is not interpreted at this stage, so W-F3 comes back as that same text.
    struct Case {
        std::string name;
        std::string configuration;
        std::map<int, std::string> expected;
    };
    const std::vector<Case> cases{
        {"the usual form",
         keyboard(R"(<keybind key="C-1"><action name="GoToDesktop"><to>1</to></action></keybind>)"
                  R"(<keybind key="C-2"><action name="GoToDesktop"><to> 2 </to></action></keybind>)"),
         {{1, "C-1"}, {2, "C-2"}}},
        {"the older action name and element", keyboard(R"(<keybind key="W-F3"><action name="Desktop"><desktop>3</desktop></action></keybind>)"), {{3, "W-F3"}}},
        {"relative moves and other actions", keyboard(R"(<keybind key="C-Right"><action name="GoToDesktop"><to>right</to></action></keybind>)"
                                                      R"(<keybind key="A-1"><action name="Execute"><to>1</to></action></keybind>)"),
         {}},
        {"a chain's inner binding", keyboard(R"(<keybind key="C-a"><keybind key="1"><action name="GoToDesktop"><to>1</to></action></keybind></keybind>)"), {}},
        {"a Desktop beyond 16 or below 1", keyboard(R"(<keybind key="C-1"><action name="GoToDesktop"><to>17</to></action></keybind>)"
                                                    R"(<keybind key="C-2"><action name="GoToDesktop"><to>0</to></action></keybind>)"),
         {}},
        {"the first binding of a Desktop", keyboard(R"(<keybind key="C-1"><action name="GoToDesktop"><to>1</to></action></keybind>)"
                                                    R"(<keybind key="W-1"><action name="GoToDesktop"><to>1</to></action></keybind>)"),
         {{1, "C-1"}}},
        {"text that is not well-formed", keyboard(R"(<keybind key="C-1"><action name="GoToDesktop"><to>1</to></action>)"), {}},
        {"no configuration at all", "", {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Whatever cannot be used leaves no entry, and a configuration that cannot be parsed gives
        // an empty map instead of an error.
        EXPECT_EQ(openboxDesktopKeyBindings(testCase.configuration), testCase.expected);
    }
}

// The last part of a chord is the key and the parts before it are modifiers. W-S-F3 becomes key
// code 99 with the Command and Shift flags; W and Mod4 both stand for Command.
TEST(OpenboxDesktopKeyBindings, ChordsBecomeKeyCodesAndModifierFlags) {
    struct Case {
        std::string written;
        std::optional<DesktopKeyChord> expected;
    };
    const std::vector<Case> cases{
        {"C-2", DesktopKeyChord{19, modifier_flag::kControl}},
        {"W-S-F3", DesktopKeyChord{99, modifier_flag::kCommand | modifier_flag::kShift}},
        {"A-1", DesktopKeyChord{18, modifier_flag::kOption}},
        {"Mod4-1", DesktopKeyChord{18, modifier_flag::kCommand}},
        // No modifier, an unknown one, or a key this keyboard lacks.
        {"2", std::nullopt},
        {"H-2", std::nullopt},
        {"C-Home", std::nullopt},
        {"C-", std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.written);
        // The keyboard is passed in as a function, so the result does not depend on the machine's
        // own layout.
        EXPECT_EQ(openboxKeyChord(testCase.written, ansiKeyOf), testCase.expected);
    }
}

// Joins the two steps above: each chord is turned into a key code and flags, and a binding whose
// chord gives none is dropped. Desktop 3 is bound to Home, which this keyboard lacks, so one entry
// is left of two.
TEST(OpenboxDesktopKeyBindings, UsableBindingsBecomeTheSymbolicHotKeysOfTheirDesktops) {
    const PlistMap hotKeys = desktopKeyBindingsAsSymbolicHotKeys({{2, "C-2"}, {3, "C-Home"}}, ansiKeyOf);
    ASSERT_EQ(hotKeys.size(), 1u);
    // Entries are keyed by a number written as text, and Desktop 2 has 119.
    const auto entry = hotKeys.find("119");
    // Has to stop the test when the entry is missing, because the next check dereferences the
    // iterator.
    ASSERT_NE(entry, hotKeys.end());
    // The second and third parameters are the chord C-2 translated: key code 19 and the Control
    // flag.
    EXPECT_EQ(entry->second, PlistValue::map({{"enabled", true},
                                              {"value", PlistValue::map({{"type", "standard"},
                                                                         {"parameters", PlistValue::list({PlistValue(std::uint64_t{65535}), PlistValue(std::uint64_t{19}),
                                                                                                          PlistValue(modifier_flag::kControl)})}})}}));
}

}  // namespace
}  // namespace corvane
