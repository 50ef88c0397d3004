// Native Desktops in the running program: the user's Desktop shortcuts are
// read from the system preferences at start-up and again when the keyboard
// layout changes, and display and Space changes reach the automatic side's
// Space reactions.

#include "StartupHarness.hpp"

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

// One display with two Desktops in halves: Editor - Draft on Desktop 1,
// Viewer - Notes and Viewer - Log on Desktop 2's halves. Desktop 2 was
// visited once, and the user is back on Desktop 1.
struct ShortcutRoundTrip {
    explicit ShortcutRoundTrip(StartupHarness& app) {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        first = app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-1"});
        second = app.world()->addSpace(display, {.uuid = "NATIVE-DESKTOP-2"});
        auto preferences = std::make_shared<SimSystemPreferences>();
        preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey,
                              PlistValue(PlistMap{{"118", nativeDesktopControlDigit(1, 18)}, {"119", nativeDesktopControlDigit(2, 19)}}));
        app.platform().systemPreferences = preferences;
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(40, 60, 600, 700), .spaces = {first}, .focused = true});
        const ProcessID viewer = app.world()->launchApplication({.bundleIdentifier = "com.example.viewer", .name = "Viewer"});
        notes = app.world()->openWindow({.pid = viewer, .title = "Notes", .frame = Rect(40, 60, 600, 700), .spaces = {second}, .focused = false});
        log = app.world()->openWindow({.pid = viewer, .title = "Log", .frame = Rect(760, 60, 600, 700), .spaces = {second}, .focused = false});
        std::filesystem::create_directories(app.settingsFolder());
        writeFile(app.settingsFolder() / "layouts.json",
                  std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                              R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
        app.at(1, [&app, this] { app.world()->showSpace(second); });
        app.at(2, [&app, this] { app.world()->showSpace(first); });
    }
    SpaceID first = 0;
    SpaceID second = 0;
    WindowNumber draft = 0;
    WindowNumber notes = 0;
    WindowNumber log = 0;
};

// The index of the first line of `all` holding `text`; the size when none does.
std::size_t firstLineWith(const std::vector<std::string>& all, const std::string& text) {
    return static_cast<std::size_t>(std::ranges::find_if(all, [&](const std::string& line) { return line.find(text) != std::string::npos; }) - all.begin());
}

// Control+2 is the user's own shortcut: the system shows Desktop 2 a moment
// after the key-down, and Option+L follows, pressed before or after Desktop
// 2 shows. The key waits for the shortcut's focus route and acts on Desktop
// 2 from its restored WorkArea; the trip back to Desktop 1 is visited. Where
// the watch of Desktop shortcuts sees the focus key's key-down too (as on
// X11), that input ends the shortcut's own routing: the switch is then
// visited as any Space change, and the key waits for that visit instead.
TEST(NativeDesktopStartup, AFocusKeyPressedRightAfterTheUsersDesktopShortcutActsOnTheDesktopItShowed) {
    struct Case {
        double shownAfter;
        double keyAfter;
        bool watchSeesTheKey = false;
    };
    for (const Case timing : {Case{0.005, 0.01}, Case{0.005, 0.05}, Case{0.005, 0.2}, Case{0.03, 0.01}, Case{0.3, 0.01}, Case{0.03, 0.01, true},
                              Case{0.005, 0.01, true}}) {
        SCOPED_TRACE("Desktop 2 shown " + std::to_string(timing.shownAfter) + " s and Option+L pressed " + std::to_string(timing.keyAfter) +
                     " s after Control+2" + (timing.watchSeesTheKey ? ", its key-down seen by the shortcut watch" : ""));
        StartupHarness app;
        ShortcutRoundTrip scene(app);
        auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
        app.at(3, [&] { app.input().keyDown(19, kNativeDesktopControl); });
        app.at(3 + timing.shownAfter, [&] { app.world()->showSpace(scene.second); });
        app.at(3 + timing.keyAfter, [&] {
            if (timing.watchSeesTheKey) app.input().keyDown(37, modifier_flag::kOption);
            EXPECT_TRUE(hotKeys->press(37, 0x800));
        });
        std::optional<WindowNumber> keyboardOnDesktop2;
        std::optional<WindowNumber> keyboardBack;
        const auto keyboard = [&] {
            const auto frontmost = app.world()->frontmostPID();
            return frontmost ? app.world()->focusedWindow(*frontmost) : std::nullopt;
        };
        app.at(5, [&] {
            keyboardOnDesktop2 = keyboard();
            app.world()->showSpace(scene.first);
        });
        app.at(6, [&] { keyboardBack = keyboard(); });
        app.quitAt(7);
        app.run();

        const std::vector<std::string> all = app.allMessages();
        // Taken in by the shortcut's route, by the visit, or as the switch the cancelled route had claimed.
        const std::size_t arrival = timing.watchSeesTheKey ? std::min(firstLineWith(all, "Visited Desktop 2"), firstLineWith(all, "configured-desktop-route.space-converged"))
                                                           : firstLineWith(all, "desktop-shortcut-intent.accepted");
        EXPECT_EQ(app.traces("workspace.desktop-shortcut-intent.accepted").size(), timing.watchSeesTheKey ? 0u : 1u);
        EXPECT_TRUE(app.traces("workspace.desktop-shortcut-intent.focus-failed").empty());
        EXPECT_LT(arrival, firstLineWith(all, "hotkey.command-start")) << "the key acts once Desktop 2 was taken in";
        std::vector<std::string> steps;
        std::ranges::copy_if(app.messages("hotkey"), std::back_inserter(steps), [](const std::string& line) { return line.starts_with("[hotkey] "); });
        EXPECT_THAT(steps, ::testing::ElementsAre("[hotkey] Focused Desktop 2, WorkArea 2: Viewer - Log."));
        EXPECT_EQ(keyboardOnDesktop2, std::optional<WindowNumber>(scene.log));
        EXPECT_THAT(app.messages("desktop"), ::testing::Contains(HasSubstr("Visited Desktop 1; saved fronts restored. Focused Desktop 1, WorkArea 1: Editor - Draft.")).Times(2));
        EXPECT_EQ(keyboardBack, std::optional<WindowNumber>(scene.draft));
    }
}

// Desktop 2 is shown, and Option+L is heard at once, before Corvane has
// taken the Space change in: either the user's Control+2 reaches the
// shortcut watch only after the grabbed focus key (two chords typed within
// a millisecond come by two ways on X11), or a pager showed Desktop 2 and
// no Desktop key was typed at all. The key acts on Desktop 2, and the visit
// of Desktop 2 does not bring its saved front back over the key's choice.
TEST(NativeDesktopStartup, AFocusKeyHeardBeforeTheShownDesktopIsTakenInActsThereAndItsChoiceStands) {
    for (const bool desktopKeyHeardLate : {true, false}) {
        SCOPED_TRACE(desktopKeyHeardLate ? "Control+2 heard by the shortcut watch after Option+L" : "Desktop 2 shown by a pager");
        StartupHarness app;
        ShortcutRoundTrip scene(app);
        auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
        // Desktop 2 reads as shown at once, its change is told 10 ms later,
        // and the key's activation takes 50 ms, as a window manager's does.
        app.at(3, [&] {
            app.world()->configure([](SimDesktopState& state) {
                state.spaceChangeNoticeDelay = 0.01;
                for (SimApplication& application : state.applications) application.activationDelay = 0.05;
            });
            app.world()->showSpace(scene.second);
            EXPECT_TRUE(hotKeys->press(37, 0x800));
        });
        if (desktopKeyHeardLate) {
            app.at(3.001, [&] { app.input().keyDown(19, kNativeDesktopControl); });
            app.at(3.002, [&] { app.input().keyDown(37, modifier_flag::kOption); });
        }
        std::optional<WindowNumber> keyboardOnDesktop2;
        app.at(5, [&] {
            const auto frontmost = app.world()->frontmostPID();
            keyboardOnDesktop2 = frontmost ? app.world()->focusedWindow(*frontmost) : std::nullopt;
        });
        app.quitAt(6);
        app.run();

        std::vector<std::string> steps;
        std::ranges::copy_if(app.messages("hotkey"), std::back_inserter(steps), [](const std::string& line) { return line.starts_with("[hotkey] "); });
        EXPECT_THAT(steps, ::testing::ElementsAre("[hotkey] Focused Desktop 2, WorkArea 2: Viewer - Log."));
        EXPECT_EQ(keyboardOnDesktop2, std::optional<WindowNumber>(scene.log)) << "the saved front came back over the key's choice";
    }
}

}  // namespace
}  // namespace corvane::testing
