// Desktop management and Space changes in the running program: a resume
// left pending by an earlier run is finished at start-up, and a change of
// the active Space reaches the layout manager.

#include "StartupHarness.hpp"
#include "Support/DeterministicTest.hpp"

#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace corvane::testing {
namespace {

const std::string kSpaceChangeFirstUUID = "6F1C1A2E-0000-4000-8000-00000000E001";
const std::string kSpaceChangeSecondUUID = "6F1C1A2E-0000-4000-8000-00000000E002";

std::string spaceChangeKey(const std::string& uuid) { return "display:any|space-uuid:" + uuid; }

bool spaceChangeHasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The resume runs the bootstrap's automatic update before step 17 decides
// on the start-up bootstrap. Until planned automatic updates build a
// pending Desktop's model, the Desktop stays pending; once they do, the
// resume is reported and the mark is gone.
TEST(SpaceChangeStartup, APendingResumeOfTheActiveDesktopIsTriedFirstAtStartup) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = kSpaceChangeFirstUUID});
    const std::filesystem::path path = DesktopManagementStore::defaultFileURL(app.platform().applicationSupportDirectory);
    std::filesystem::create_directories(path.parent_path());
    const Bytes file = DesktopManagementStore::encodeEnvelope({}, {spaceChangeKey(kSpaceChangeFirstUUID)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::optional<bool> pendingAfterStartup;
    app.at(1, [&] {
        pendingAfterStartup = app.session()->components().desktopManagementStore->requiresReconciliation(spaceChangeKey(kSpaceChangeFirstUUID));
    });
    app.quitAt(2);

    app.run();

    const std::vector<std::string> lines = app.allMessages();
    const auto firstCapture = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.find("event=autotile.capture") != std::string::npos; });
    const auto resolved = std::find(lines.begin(), lines.end(), "Native Space resolved as Desktop 1.");
    ASSERT_NE(resolved, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_LT(firstCapture, resolved) << "the resume's update runs first in step 17";
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Deferred Desktop resume failed"); }));
    const bool reconciled = spaceChangeHasLine(app.messages("app"), "Deferred Desktop resume reconciled at startup.");
    EXPECT_EQ(pendingAfterStartup, !reconciled);
    EXPECT_EQ(app.traces("desktop-management.enabled").size(), reconciled ? 1u : 0u);
}

TEST(SpaceChangeStartup, AnActiveSpaceChangeReachesTheLayoutManager) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = kSpaceChangeFirstUUID});
    const SpaceID second = app.world()->addSpace(display, {.uuid = kSpaceChangeSecondUUID});
    std::optional<std::string> lastObserved;
    app.at(1, [&] { app.world()->showSpace(second); });
    app.at(2, [&] { lastObserved = app.session()->components().layoutManager->spaceChanges().lastObservedSpaceDescriptor(); });
    app.quitAt(3);

    app.run();

    const std::vector<std::string> changes = app.traces("space.did-change");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NE(changes[0].find("destinationSpace=\"" + spaceChangeKey(kSpaceChangeSecondUUID) + "\""), std::string::npos) << changes[0];
    EXPECT_NE(changes[0].find("sourceSpace=\"" + spaceChangeKey(kSpaceChangeFirstUUID) + "\""), std::string::npos) << changes[0];
    EXPECT_EQ(lastObserved, spaceChangeKey(kSpaceChangeSecondUUID));
}

// Hot keys follow the Desktop: suspended on an unmanaged one, back on the
// managed one.
TEST(SpaceChangeStartup, HotKeysAreSuspendedOnAnUnmanagedDesktopAndComeBackOnAManagedOne) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const SpaceID first = app.world()->addSpace(display, {.uuid = kSpaceChangeFirstUUID});
    const SpaceID second = app.world()->addSpace(display, {.uuid = kSpaceChangeSecondUUID});
    const std::filesystem::path path = DesktopManagementStore::defaultFileURL(app.platform().applicationSupportDirectory);
    std::filesystem::create_directories(path.parent_path());
    const Bytes file = DesktopManagementStore::encodeEnvelope({{spaceChangeKey(kSpaceChangeSecondUUID), DesktopManagementMode::unmanaged}}, {});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    std::size_t onManaged = 0, onUnmanaged = 0, backOnManaged = 0;
    app.at(1, [&] {
        onManaged = hotKeys->registrations().size();
        app.world()->showSpace(second);
    });
    app.at(2, [&] {
        onUnmanaged = hotKeys->registrations().size();
        app.world()->showSpace(first);
    });
    app.at(3, [&] { backOnManaged = hotKeys->registrations().size(); });
    app.quitAt(4);

    app.run();

    EXPECT_EQ(onManaged, 15u);
    EXPECT_LT(onUnmanaged, onManaged);
    EXPECT_EQ(backOnManaged, onManaged);
    EXPECT_EQ(app.traces("desktop-management.hotkeys-suspended").size(), 1u);
    // Once at start-up, once on the return.
    EXPECT_EQ(app.traces("desktop-management.hotkeys-restored").size(), 2u);
}

// Switching the active Desktop itself to unmanaged and back, as a settings
// import does: the hot keys go with its management and come back with it.
TEST(SpaceChangeStartup, TheActiveDesktopsManagementSwitchTakesTheHotKeysAlong) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = kSpaceChangeFirstUUID});
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    std::size_t managed = 0, unmanaged = 0, managedAgain = 0;
    const auto switchTo = [&](DesktopManagementMode mode) { app.session()->components().layoutManager->desktopManagement().setActiveDesktopManagementMode(mode); };
    app.at(1, [&] {
        managed = hotKeys->registrations().size();
        switchTo(DesktopManagementMode::unmanaged);
    });
    app.at(2, [&] {
        unmanaged = hotKeys->registrations().size();
        switchTo(DesktopManagementMode::managed);
    });
    app.at(3, [&] { managedAgain = hotKeys->registrations().size(); });
    app.quitAt(4);

    app.run();

    EXPECT_EQ(managed, 15u);
    EXPECT_LT(unmanaged, managed);
    EXPECT_EQ(managedAgain, managed);
}

// A return to a Desktop whose selected WorkArea no longer exists focuses
// its primary WorkArea; when that one is gone too, the visit says so. The
// second Desktop holds no window, so no outside focus is adopted and the
// visit always ends in its preferred WorkArea.
TEST(SpaceChangeStartup, AVisitFallsBackFromAMissingSelectedWorkAreaToThePrimaryOne) {
    struct Case {
        const char* name;
        bool primaryMissing;
        const char* focused;
    };
    const Case cases[] = {
        {"selected WorkArea missing", false, "Selected Desktop 2, empty WorkArea 1."},
        {"selected and primary WorkArea missing", true, "No focusable window found in WorkArea 98."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        StartupHarness app;
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        const SpaceID first = app.world()->addSpace(display, {.uuid = kSpaceChangeFirstUUID});
        const SpaceID second = app.world()->addSpace(display, {.uuid = kSpaceChangeSecondUUID});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        std::shared_ptr<DesktopProfile> secondProfile;
        std::optional<std::int64_t> selectedAfterVisit;
        app.at(1, [&] { app.world()->showSpace(second); });
        app.at(2, [&] { app.world()->showSpace(first); });
        app.at(3, [&] {
            const auto& components = app.session()->components();
            components.layoutManager->timedModelSync("test.visit-fallback", [&] {
                const auto& profiles = components.modelRuntime->components().profileStore->profilesBySpaceID();
                const auto found = profiles.find(spaceChangeKey(kSpaceChangeSecondUUID));
                ASSERT_NE(found, profiles.end());
                secondProfile = found->second;
                const auto layer = secondProfile->activeLayer();
                layer->setSelectedWorkAreaID(99);
                if (row.primaryMissing) layer->setPrimaryWorkAreaID(98);
            });
            app.world()->showSpace(second);
        });
        app.at(4, [&] {
            if (!secondProfile) return;
            app.session()->components().layoutManager->timedModelSync(
                "test.visit-fallback-read", [&] { selectedAfterVisit = secondProfile->activeLayer()->selectedWorkAreaID(); });
        });
        app.quitAt(5);

        app.run();

        const std::string visit = std::string("[desktop] Visited Desktop 2; saved fronts restored. ") + row.focused;
        EXPECT_TRUE(spaceChangeHasLine(app.messages("desktop"), visit)) << ::testing::PrintToString(app.messages("desktop"));
        EXPECT_EQ(selectedAfterVisit, row.primaryMissing ? 99 : 1);
    }
}

// A Desktop visit held on its queue while the quit comes: it goes on as the
// quit runs, at whatever point the interleaving gives it, and meets a layout
// manager that is shutting down. The quit still ends in order: the visit is
// the quit's to end, not an error; the release waits for it; and what it
// queued for the main thread, after the session and its log are gone,
// never runs.
TEST(SpaceChangeStartup, AQuitThatMeetsAHeldDesktopVisitEndsInOrderWithNoErrorLine) {
    forEachSeed(4, [](std::uint64_t seed) {
        StartupHarness app({.seed = seed});
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = kSpaceChangeFirstUUID});
        const SpaceID second = app.world()->addSpace(display, {.uuid = kSpaceChangeSecondUUID});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        app.world()->openWindow({.pid = mail, .title = "Outbox", .frame = Rect(300, 200, 600, 500), .spaces = {second}, .focused = false});
        const auto visits = app.holdableQueue("corvane.space-visit");
        std::size_t heldAtQuit = 0;
        std::weak_ptr<LayoutManager> layoutManager;
        app.at(1, [&] {
            layoutManager = app.session()->components().layoutManager;
            visits->hold();
            app.world()->showSpace(second);
        });
        app.at(2, [&] {
            heldAtQuit = visits->waiting();
            visits->release();
            app.platform().defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate));
        });

        EXPECT_EQ(app.run(), 0);

        EXPECT_EQ(heldAtQuit, 1u) << "the visit waited on its queue as the quit came";
        EXPECT_EQ(app.messages("app").back(), "Corvane stopped.");
        for (const LogEntry& entry : app.runtime().logEntries()) {
            EXPECT_LT(entry.level, LogLevel::error) << entry.category << ": " << entry.message;
        }
        EXPECT_TRUE(layoutManager.expired()) << "the release waited for the visit, then let the layout manager go";
        EXPECT_TRUE(app.runtime().runUntilIdle(60));
        EXPECT_TRUE(app.runtime().faults().empty()) << ::testing::PrintToString(app.runtime().faults());
    });
}

}  // namespace
}  // namespace corvane::testing
