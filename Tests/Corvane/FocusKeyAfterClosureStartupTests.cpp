// A focus key pressed right after the focused window closed: the closure's
// focus is a reaction to the close, the key is the user's latest action, so
// the key is served (after the closure's focus or instead of it) and never
// lost to it; a key that finds nothing to do (no WorkArea that way, no
// window to move) leaves the closure's focus as it would be without a key:
// the closure's successor keeps the keyboard.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Option+L, Option+H and Option+K, the default "Focus WorkArea right",
// "left" and "up"; with Shift, H is "Move focused window to WorkArea left";
// Option+N is "Focus next window in active WorkArea".
constexpr std::uint32_t kFocusRightAfterCloseKey = 37;
constexpr std::uint32_t kFocusLeftAfterCloseKey = 4;
constexpr std::uint32_t kFocusUpAfterCloseKey = 40;
constexpr std::uint32_t kCycleNextAfterCloseKey = 45;
constexpr std::uint32_t kFocusAfterCloseModifier = 0x800;
constexpr std::uint32_t kMoveAfterCloseModifier = 0x800 | 0x200;

// The window the model has focused on the shown Desktop.
std::optional<std::int64_t> modelFocusedWindowAfterClose(CorvaneAppSession& session) {
    auto& c = session.components();
    return c.modelRuntime->queue()->syncResult([&]() -> std::optional<std::int64_t> {
        for (const auto& [key, profile] : c.profileStore->profilesBySpaceID()) {
            const auto trackingID = profile->focusedWindowTrackingID();
            if (!trackingID) continue;
            const auto window = profile->activeLayer()->runtimeWindowRegistry()->runtimeWindow(*trackingID);
            if (window && window->nativeWindowIdentity()) return window->nativeWindowIdentity()->windowID;
        }
        return std::nullopt;
    });
}

struct KeyAfterCloseOutcome {
    std::optional<WindowNumber> systemFocus;
    std::optional<std::int64_t> modelFocus;
    std::vector<std::string> hotKeyMessages;
    std::string log;
};

struct KeyAfterCloseScene {
    WindowNumber kept = 0;
    WindowNumber other = 0;
};

// Two columns: the first holds "Kept" and "Closing", the second "Other".
// "Closing" has the keyboard and closes at 2 s; "Kept", focused before it,
// is the closure's successor. Of one application, the system falls back to
// "Kept" at once; each of its own application, the window manager falls
// back to "Other" a moment after the close, as openbox does. With
// `keyAfter` the user presses `key` with `modifier` that long after the close.
KeyAfterCloseOutcome closeTheFocusedWindow(bool windowManagerFallsBackToOtherColumn, std::optional<double> keyAfter, std::uint64_t seed,
                                           KeyAfterCloseScene& scene, std::uint32_t key = kFocusRightAfterCloseKey,
                                           std::uint32_t modifier = kFocusAfterCloseModifier) {
    StartupHarness app({.seed = seed});
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "FOCUS-KEY-AFTER-CLOSE"});
    std::filesystem::create_directories(app.settingsFolder());
    std::ofstream(app.settingsFolder() / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
           R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
    const auto launch = [&](const std::string& name) {
        return app.world()->launchApplication({.bundleIdentifier = "com.example." + name, .name = name, .activates = true});
    };
    const ProcessID notes = launch("notes");
    const ProcessID otherApp = windowManagerFallsBackToOtherColumn ? launch("other") : notes;
    const ProcessID keptApp = windowManagerFallsBackToOtherColumn ? launch("kept") : notes;
    const ProcessID closingApp = windowManagerFallsBackToOtherColumn ? launch("closing") : notes;
    scene.other = app.world()->openWindow({.pid = otherApp, .title = "Other", .frame = Rect(800, 80, 500, 500)});
    scene.kept = app.world()->openWindow({.pid = keptApp, .title = "Kept", .frame = Rect(60, 80, 500, 500)});
    const WindowNumber closing = app.world()->openWindow({.pid = closingApp, .title = "Closing", .frame = Rect(120, 120, 500, 500)});
    if (windowManagerFallsBackToOtherColumn) app.at(2.07, [&] { app.world()->focusWindow(scene.other); });
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);

    app.at(2, [&] {
        app.world()->closeWindow(closing);
        if (keyAfter == 0.0) EXPECT_TRUE(hotKeys->press(key, modifier));
    });
    if (keyAfter && *keyAfter > 0) app.at(2 + *keyAfter, [&] { EXPECT_TRUE(hotKeys->press(key, modifier)); });
    KeyAfterCloseOutcome outcome;
    app.at(5, [&] {
        if (const auto frontmost = app.world()->frontmostPID()) outcome.systemFocus = app.world()->focusedWindow(*frontmost);
        outcome.modelFocus = modelFocusedWindowAfterClose(*app.session());
    });
    app.quitAt(6);
    app.run();

    outcome.hotKeyMessages = app.messages("hotkey");
    std::erase_if(outcome.hotKeyMessages, [](const std::string& message) { return !message.starts_with("[hotkey] "); });
    for (const std::string& message : app.allMessages()) outcome.log += message + "\n";
    return outcome;
}

TEST(FocusKeyAfterClosureStartup, withoutAKeyTheClosuresSuccessorInTheClosedWindowsColumnHasTheKeyboard) {
    KeyAfterCloseScene scene;
    for (const bool windowManagerFallsBackToOtherColumn : {false, true}) {
        SCOPED_TRACE(windowManagerFallsBackToOtherColumn ? "the window manager falls back to the other column" : "the system falls back to the successor");
        const KeyAfterCloseOutcome outcome = closeTheFocusedWindow(windowManagerFallsBackToOtherColumn, std::nullopt, 0, scene);
        EXPECT_EQ(outcome.systemFocus, scene.kept) << outcome.log;
        EXPECT_EQ(outcome.modelFocus, scene.kept);
    }
}

// However soon after the close the key comes, and however the queues
// interleave, it reaches the other column: with the successor as the
// system's own fallback, and with the window manager's fallback to the
// other column still to come, or come (at 0.07 s) before the closure
// claimed the close: the key starts from the closed window's column, where
// the user was, not from the fallback's.
TEST(FocusKeyAfterClosureStartup, aFocusKeyPressedRightAfterTheCloseIsServedAndNotLostToTheClosuresFocus) {
    struct Case {
        bool windowManagerFallsBackToOtherColumn;
        std::vector<double> keysAfter;
    };
    const std::vector<Case> cases{{false, {0.0, 0.001, 0.01, 0.03, 0.06, 0.1, 0.2, 0.4, 0.8}}, {true, {0.0, 0.001, 0.01, 0.03, 0.06, 0.075, 0.08, 0.09, 0.1, 0.12, 0.15, 0.2, 0.4, 0.8}}};
    for (const Case& c : cases) {
        for (const double keyAfter : c.keysAfter) {
            for (const std::uint64_t seed : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
                SCOPED_TRACE(std::string(c.windowManagerFallsBackToOtherColumn ? "late fallback to the other column, " : "fallback to the successor, ") +
                             "key " + std::to_string(keyAfter) + " s after the close, seed " + std::to_string(seed));
                KeyAfterCloseScene scene;
                const KeyAfterCloseOutcome outcome = closeTheFocusedWindow(c.windowManagerFallsBackToOtherColumn, keyAfter, seed, scene);
                EXPECT_EQ(outcome.systemFocus, scene.other) << ::testing::PrintToString(outcome.hotKeyMessages) << "\n" << outcome.log;
                EXPECT_EQ(outcome.modelFocus, scene.other);
                ASSERT_EQ(outcome.hotKeyMessages.size(), 1u) << ::testing::PrintToString(outcome.hotKeyMessages);
                EXPECT_TRUE(outcome.hotKeyMessages[0].starts_with("[hotkey] Focused Desktop 1, WorkArea 2: ")) << outcome.hotKeyMessages[0] << "\n"
                                                                                                               << outcome.log;
            }
        }
    }
}

// A key that does nothing (a focus step or a window move toward no
// WorkArea, a cycle of a WorkArea whose only window is the successor) must
// not undo the closure's work: however soon after the close it comes,
// before or after the window manager's fallback to the other column, the
// successor in the closed window's column ends with the keyboard and is the
// model's focused window, and the key says what it found.
TEST(FocusKeyAfterClosureStartup, aKeyThatDoesNothingRightAfterTheCloseLeavesTheClosuresSuccessorFocused) {
    struct Case {
        std::string name;
        std::uint32_t key;
        std::uint32_t modifier;
        bool windowManagerFallsBackToOtherColumn;
        std::vector<double> keysAfter;
        std::string message;
    };
    const std::string noneLeft = "[hotkey] No visible WorkArea left of Desktop 1, WorkArea 1.";
    const std::string noneUp = "[hotkey] No visible WorkArea up of Desktop 1, WorkArea 1.";
    const std::string noFocusedWindow = "[hotkey] No focused window was found.";
    const std::vector<double> successorFallbackKeys{0.0, 0.01, 0.05, 0.075, 0.1, 0.2};
    // Before the window manager's fallback no window has the keyboard.
    const std::vector<double> keysBeforeOtherColumnFallback{0.0, 0.01, 0.05, 0.06};
    const std::vector<double> keysAfterOtherColumnFallback{0.075, 0.08, 0.1, 0.2, 0.4};
    const std::vector<double> otherColumnFallbackKeys{0.0, 0.01, 0.05, 0.06, 0.075, 0.08, 0.1, 0.2, 0.4};
    const std::vector<Case> cases{
        {"focus left", kFocusLeftAfterCloseKey, kFocusAfterCloseModifier, false, successorFallbackKeys, noneLeft},
        {"focus left", kFocusLeftAfterCloseKey, kFocusAfterCloseModifier, true, otherColumnFallbackKeys, noneLeft},
        {"focus up", kFocusUpAfterCloseKey, kFocusAfterCloseModifier, true, {0.05, 0.075}, noneUp},
        {"move left", kFocusLeftAfterCloseKey, kMoveAfterCloseModifier, false, successorFallbackKeys, noneLeft},
        {"move left", kFocusLeftAfterCloseKey, kMoveAfterCloseModifier, true, keysBeforeOtherColumnFallback, noFocusedWindow},
        {"move left", kFocusLeftAfterCloseKey, kMoveAfterCloseModifier, true, keysAfterOtherColumnFallback, noneLeft},
        {"cycle next", kCycleNextAfterCloseKey, kFocusAfterCloseModifier, false, successorFallbackKeys,
         "[hotkey] Focused notes - Kept in Desktop 1, WorkArea 1."},
        {"cycle next", kCycleNextAfterCloseKey, kFocusAfterCloseModifier, true, keysAfterOtherColumnFallback,
         "[hotkey] Focused kept - Kept in Desktop 1, WorkArea 1."}};
    for (const Case& c : cases) {
        for (const double keyAfter : c.keysAfter) {
            for (const std::uint64_t seed : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
                SCOPED_TRACE(c.name + ", " + (c.windowManagerFallsBackToOtherColumn ? "late fallback to the other column, " : "fallback to the successor, ") +
                             "key " + std::to_string(keyAfter) + " s after the close, seed " + std::to_string(seed));
                KeyAfterCloseScene scene;
                const KeyAfterCloseOutcome outcome =
                    closeTheFocusedWindow(c.windowManagerFallsBackToOtherColumn, keyAfter, seed, scene, c.key, c.modifier);
                EXPECT_EQ(outcome.systemFocus, scene.kept) << ::testing::PrintToString(outcome.hotKeyMessages) << "\n" << outcome.log;
                EXPECT_EQ(outcome.modelFocus, scene.kept) << ::testing::PrintToString(outcome.hotKeyMessages);
                ASSERT_EQ(outcome.hotKeyMessages.size(), 1u) << ::testing::PrintToString(outcome.hotKeyMessages);
                EXPECT_EQ(outcome.hotKeyMessages[0], c.message);
            }
        }
    }
}

}  // namespace
}  // namespace corvane::testing
