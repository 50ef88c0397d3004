/*
 * Posts synthetic key events and checks that the simulated desktop switches spaces as the stored
 * shortcuts say. The input object records an event and hands it to the handler installed by the
 * fixture, which passes it to the desktop together with the preferences. The desktop shown
 * afterwards is the result.
 */
#include "SimDesktopFixture.hpp"

#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"

#include <gmock/gmock.h>

namespace corvane::testing {
namespace {

constexpr std::uint64_t kControl = modifier_flag::kControl;

// The first parameter is the character code of the digit, 48 + desktop: desktop 1 gives 49, the
// code of "1". That holds for one digit only, so desktop must stay within 0 to 9.
PlistValue controlDigit(int desktop, int keyCode, bool enabled = true) {
    return PlistValue::map({{"enabled", enabled},
                            {"value", PlistValue::map({{"type", "standard"},
                                                       {"parameters", PlistValue::list({48 + desktop, keyCode, static_cast<std::int64_t>(kControl)})}})}});
}

// The user's shortcuts: Control+1 and Control+2, and a disabled Control+3.
class SimDesktopShortcutTest : public SimDesktopTest {
protected:
    SimDesktopShortcutTest() {
        preferences.setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey,
                             PlistValue(PlistMap{{"118", controlDigit(1, 18)}, {"119", controlDigit(2, 19)}, {"120", controlDigit(3, 20, false)}}));
        // The preferences are handed over with every event, so the handler works on their current
        // content.
        input.setPostedKeyboardEventHandler([this](const SyntheticKeyboardEvent& event) { world().typeDesktopShortcut(event, preferences); });
    }
    // Four events as from a real keyboard: modifier down, key down, key up, modifier up. The last
    // one carries no flags, because the modifier is released by then.
    void postChord(std::uint16_t key, std::uint64_t modifiers, std::uint16_t modifierKey = 59) {
        input.postKeyboardEvent({modifierKey, true, modifiers, 1});
        input.postKeyboardEvent({key, true, modifiers, 1});
        input.postKeyboardEvent({key, false, modifiers, 1});
        input.postKeyboardEvent({modifierKey, false, 0, 1});
    }
    SpaceID shownSpace() { return world().snapshot().displays.front().currentSpace; }

    SimSystemPreferences preferences;
    SimInput input{runtime};
};

TEST_F(SimDesktopShortcutTest, aPostedChordOfTheUsersShortcutSwitchesDesktopAndIsRecorded) {
    postChord(19, kControl);
    EXPECT_EQ(shownSpace(), desktop.desktop(2));
    EXPECT_EQ(input.postedKeyboardEvents().size(), 4u);
    // Index 1 is the key press itself, after the modifier's own press.
    EXPECT_EQ(input.postedKeyboardEvents()[1], (SyntheticKeyboardEvent{19, true, kControl, 1}));

    postChord(18, kControl | modifier_flag::kCapsLock);
    EXPECT_EQ(shownSpace(), desktop.desktop(1)) << "Caps Lock does not change the chord";
}

TEST_F(SimDesktopShortcutTest, otherChordsSwitchNothing) {
    // Each chord misses for a different reason: the shortcut is disabled, the modifier is another
    // one, or Shift is held in addition to Control.
    postChord(20, kControl);
    postChord(19, modifier_flag::kOption, 58);
    postChord(19, kControl | modifier_flag::kShift);
    EXPECT_EQ(shownSpace(), desktop.desktop(1));
}

TEST_F(SimDesktopShortcutTest, anEventThatCannotBePostedIsNeitherRecordedNorActedOn) {
    input.setKeyboardEventPostingFails(true);
    // The same key press would switch to Desktop 2 if it could be posted, so staying on Desktop 1
    // shows that the handler did not act on it.
    EXPECT_FALSE(input.postKeyboardEvent({19, true, kControl, 1}));
    EXPECT_TRUE(input.postedKeyboardEvents().empty());
    EXPECT_EQ(shownSpace(), desktop.desktop(1));
}

}  // namespace
}  // namespace corvane::testing
