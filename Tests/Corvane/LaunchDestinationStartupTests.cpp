// Launch arbitration in the running program: a focus hot key that lands in
// a WorkArea publishes it as the launch destination, with the window that
// had focus as its source, and switching Desktops afterwards leaves that
// destination no longer current.

#include "StartupHarness.hpp"

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace corvane::testing {
namespace {

// Option+L, the default "Focus WorkArea right".
constexpr std::uint32_t kLaunchFocusRightKey = 37;
constexpr std::uint32_t kLaunchFocusModifier = 0x800;

// Whether the destination still proves its WorkArea, asked on the model queue.
bool startedDestinationIsCurrent(CorvaneAppSession& session, const WorkAreaLaunchDestination& destination) {
    // The lambda captures by reference, which works because syncResult hands its bool back before
    // this function returns, while session and destination are still alive.
    auto& c = session.components();
    return c.modelRuntime->queue()->syncResult([&] {
        const auto& profiles = c.profileStore->profilesBySpaceID();
        const auto profile = profiles.find(destination.nativeSpaceID);
        // A Desktop without a profile counts as not current; returning here also keeps the end
        // iterator from being dereferenced below.
        if (profile == profiles.end()) return false;
        // The snapshot is taken anew on each call, so the same destination can be current in one
        // call and outdated in the next once another Desktop is shown.
        const NativeSpaceSnapshot snapshot = c.skyLight->spaceSnapshot();
        const auto space = std::ranges::find_if(snapshot.allSpaces, [&](const NativeSpaceInfo& info) { return info.key() == destination.nativeSpaceID; });
        // The end check must come first, since the right-hand side dereferences space.
        return space != snapshot.allSpaces.end() && c.launchArbiter->workAreaLaunchDestinationIsCurrent(destination, *profile->second, *space);
    });
}

// The press comes at 1 s, the first check and the Desktop switch at 2 s, the second check at 3 s.
// The callbacks fill locals by reference during run(), and the expectations read them afterwards.
TEST(LaunchDestinationStartup, theFocusRightHotKeyPublishesItsWorkAreaAndADesktopSwitchOutdatesIt) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000052A1")});
    const SpaceID second = app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000052A2")});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    // Draft spans x 40 to 640, inside the left half that ends at 0.5 * 1440 = 720, so moving the
    // focus right leads to WorkArea 2, which holds no window.
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(40, 60, 600, 700), .focused = true});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "layouts.json",
              std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                          R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);

    std::optional<WorkAreaLaunchDestination> destination;
    // Both flags start at the opposite of what is expected, so a check that was skipped fails the
    // test.
    bool currentBeforeSwitch = false;
    bool currentAfterSwitch = true;
    app.at(1, [&] { EXPECT_TRUE(hotKeys->press(kLaunchFocusRightKey, kLaunchFocusModifier)); });
    app.at(2, [&] {
        destination = app.session()->components().launchArbiter->currentDestination();
        // This has to run before showSpace in the same callback, or the destination would be
        // judged after the switch.
        if (destination) currentBeforeSwitch = startedDestinationIsCurrent(*app.session(), *destination);
        app.world()->showSpace(second);
    });
    app.at(3, [&] {
        // The destination kept from 2 s is asked about again, not whatever the arbiter holds by
        // now.
        if (destination) currentAfterSwitch = startedDestinationIsCurrent(*app.session(), *destination);
    });
    app.quitAt(4);
    app.run();

    const auto published = app.traces("workspace.launch-destination.published");
    ASSERT_FALSE(published.empty());
    const std::string& last = published.back();
    // The spaces around the field make the match exact: 2 does not also match 20.
    EXPECT_NE(last.find(" destinationWorkArea=2 "), std::string::npos) << last;
    EXPECT_NE(last.find(" sourceProof=post-focus-window "), std::string::npos) << last;
    EXPECT_NE(last.find(" sourceBundleIdentifier=com.example.editor "), std::string::npos) << last;
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->workAreaID, 2);
    EXPECT_TRUE(currentBeforeSwitch);
    EXPECT_FALSE(currentAfterSwitch);
}

}  // namespace
}  // namespace corvane::testing
