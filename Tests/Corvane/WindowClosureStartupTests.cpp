// Window closure in the running program: the auto-tile controller hands a
// destroyed window that did not have focus to the layout manager's closure
// facet, which retires it from its Desktop once window retirement accepts
// that it is gone, without moving focus.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace corvane::testing {
namespace {

// The window numbers every WorkArea stack of the shown Desktop's active layer holds.
std::set<std::int64_t> stackedWindowNumbers(CorvaneAppSession& session) {
    auto& c = session.components();
    return c.modelRuntime->queue()->syncResult([&] {
        std::set<std::int64_t> numbers;
        for (const auto& [key, profile] : c.profileStore->profilesBySpaceID()) {
            const auto& registry = *profile->activeLayer()->runtimeWindowRegistry();
            for (const auto& [id, area] : profile->workAreas()) {
                for (const auto& window : registry.windows(id)) {
                    if (const auto identity = window->nativeWindowIdentity()) numbers.insert(identity->windowID);
                }
            }
        }
        return numbers;
    });
}

TEST(WindowClosureStartup, anUnfocusedWindowOfARunningApplicationThatClosesLeavesItsStackInTheBackground) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "CLOSURE-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    const WindowNumber background = app.world()->openWindow({.pid = notes, .title = "Background", .frame = Rect(100, 100, 600, 500)});
    const WindowNumber front = app.world()->openWindow({.pid = notes, .title = "Front", .frame = Rect(300, 150, 600, 500)});
    std::set<std::int64_t> before;
    std::set<std::int64_t> after;
    app.at(2, [&] {
        before = stackedWindowNumbers(*app.session());
        app.world()->closeWindow(background);
    });
    app.at(5, [&] { after = stackedWindowNumbers(*app.session()); });
    app.quitAt(6);

    app.run();

    ASSERT_TRUE(before.contains(background)) << "the model tracked the window before it closed";
    const auto committed = app.traces("workspace.window-retirement.visible-profile-committed");
    ASSERT_EQ(committed.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(committed[0].find("windowID=" + std::to_string(background)), std::string::npos) << committed[0];
    EXPECT_NE(committed[0].find("pid=" + std::to_string(notes)), std::string::npos) << committed[0];
    // The details of a waiting closure, under its own reservation.
    for (const char* key : {"reservationID=", "processEpoch=", "trackingID=", "profileID=", "profileRevision=", "workAreaID=", "operationGeneration=",
                            "knownIntentRevision=", "currentUptime=", "reservationDeadlineUptime="}) {
        EXPECT_NE(committed[0].find(std::string(" ") + key), std::string::npos) << key << " in " << committed[0];
    }
    EXPECT_EQ(committed[0].find("reservationID=none"), std::string::npos) << committed[0];
    EXPECT_FALSE(after.contains(background)) << "the closed window left its stack";
    EXPECT_TRUE(after.contains(front)) << "the focused window stays";
    EXPECT_TRUE(app.traces("workspace.window-closure.claimed").empty()) << "nobody steered focus";
}

}  // namespace
}  // namespace corvane::testing
