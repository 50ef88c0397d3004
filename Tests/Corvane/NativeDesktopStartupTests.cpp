// Native Desktops in the running program: the user's Desktop shortcuts are
// read from the system preferences at start-up and again when the keyboard
// layout changes, and display and Space changes reach the automatic side's
// Space reactions.

#include "StartupHarness.hpp"

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using ::testing::HasSubstr;

constexpr std::uint64_t kNativeDesktopControl = 0x40000;

PlistValue nativeDesktopControlDigit(int desktop, int keyCode) {
    return PlistValue::map({{"enabled", true},
                            {"value", PlistValue::map({{"type", "standard"},
                                                       {"parameters", PlistValue::list({48 + desktop, keyCode, kNativeDesktopControl})}})}});
}

TEST(NativeDesktopStartup, DesktopShortcutsAreReadAtStartupAndAgainOnALayoutChange) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-1"});
    auto preferences = std::make_shared<SimSystemPreferences>();
    preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey,
                          PlistValue(PlistMap{{"118", nativeDesktopControlDigit(1, 18)}}));
    app.platform().systemPreferences = preferences;
    std::optional<std::string> revisionAtStart;
    std::optional<std::string> revisionAfterLayoutChange;
    std::optional<ConfiguredDesktopShortcutIntent> intent;
    app.at(1, [&] {
        auto& resolver = *app.session()->components().desktopShortcutIntents;
        revisionAtStart = resolver.nativeResolver().cachedConfiguration().revision;
        intent = resolver.intent({.keyCode = 18, .modifierFlagsRawValue = kNativeDesktopControl, .timestamp = 1, .eventSequence = 1});
        preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey,
                              PlistValue(PlistMap{{"118", nativeDesktopControlDigit(1, 18)}, {"119", nativeDesktopControlDigit(2, 19)}}));
        app.platform().distributedNotifications->post(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged));
    });
    app.at(2, [&] {
        revisionAfterLayoutChange = app.session()->components().desktopShortcutIntents->nativeResolver().cachedConfiguration().revision;
    });
    app.quitAt(3);

    app.run();

    EXPECT_EQ(revisionAtStart, "1:18:262144");
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->desktopNumber, 1);
    EXPECT_THAT(app.traces("workspace.desktop-shortcut-intent.evaluated"), ::testing::ElementsAre(HasSubstr("result=matched-desktop-1")));
    EXPECT_EQ(revisionAfterLayoutChange, "1:18:262144|2:19:262144");
}

TEST(NativeDesktopStartup, AStagedDisplayChangeReachesTheSpaceReactions) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-1"});
    std::optional<std::uint64_t> routeGenerationBefore;
    std::optional<std::uint64_t> routeGenerationAfter;
    std::optional<bool> latchedAfter;
    app.at(1, [&] {
        routeGenerationBefore = app.session()->components().desktopShortcuts->generation();
        const DisplayID second = app.world()->addDisplay({.bounds = Rect(1440, 0, 1280, 800)});
        app.world()->addSpace(second, {.uuid = "NATIVE-DESKTOP-2"});
    });
    app.at(2, [&] {
        routeGenerationAfter = app.session()->components().desktopShortcuts->generation();
        latchedAfter = app.session()->components().geometryGate->state().systemLayoutChangeLatched;
    });
    app.quitAt(3);

    app.run();

    const auto changes = app.traces("display.topology.changed");
    ASSERT_FALSE(changes.empty());
    EXPECT_THAT(changes.front(), HasSubstr("spaceUUID=NATIVE-DESKTOP-1"));
    EXPECT_THAT(changes.front(), HasSubstr("geometryGeneration="));
    ASSERT_TRUE(routeGenerationBefore && routeGenerationAfter);
    EXPECT_GT(*routeGenerationAfter, *routeGenerationBefore);
    EXPECT_EQ(latchedAfter, true);
}

TEST(NativeDesktopStartup, AnActiveSpaceChangeAdvancesTheOwnershipAndRouteGenerations) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-1"});
    const SpaceID second = app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-2"});
    std::uint64_t ownershipBefore = 0;
    std::uint64_t routeBefore = 0;
    std::uint64_t ownershipAfter = 0;
    std::uint64_t routeAfter = 0;
    app.at(1, [&] {
        ownershipBefore = app.session()->components().spaceOwnership->currentGeneration();
        routeBefore = app.session()->components().desktopShortcuts->generation();
        app.world()->showSpace(second);
    });
    app.at(2, [&] {
        ownershipAfter = app.session()->components().spaceOwnership->currentGeneration();
        routeAfter = app.session()->components().desktopShortcuts->generation();
    });
    app.quitAt(3);

    app.run();

    EXPECT_GT(ownershipAfter, ownershipBefore);
    // Neither a launch destination nor a logical focus: the route generation moves.
    EXPECT_EQ(routeAfter, routeBefore + 1);
}

TEST(NativeDesktopStartup, AControlDigitPressAndTheSwitchItCausesAreRoutedToTheDestination) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-1"});
    const SpaceID second = app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-2"});
    auto preferences = std::make_shared<SimSystemPreferences>();
    preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey,
                          PlistValue(PlistMap{{"118", nativeDesktopControlDigit(1, 18)}, {"119", nativeDesktopControlDigit(2, 19)}}));
    app.platform().systemPreferences = preferences;
    // Control+2, then the system shows Desktop 2 as it would for that shortcut.
    app.at(1, [&] { app.input().keyDown(19, kNativeDesktopControl); });
    app.at(1.1, [&] { app.world()->showSpace(second); });
    app.quitAt(3);

    app.run();

    EXPECT_THAT(app.traces("workspace.desktop-shortcut-intent.awaiting-native-switch"), ::testing::ElementsAre(HasSubstr("desktopNumber=2")));
    EXPECT_THAT(app.traces("workspace.desktop-shortcut-intent.native-switch-confirmed"), ::testing::ElementsAre(HasSubstr("desktopNumber=2")));
    EXPECT_THAT(app.traces("workspace.desktop-shortcut-intent.accepted"), ::testing::ElementsAre(HasSubstr("desktopNumber=2")));
    EXPECT_TRUE(app.traces("workspace.desktop-shortcut-intent.focus-failed").empty());
}

}  // namespace
}  // namespace corvane::testing
