/*
 * Exercises the short-lived marks that window rules put on windows, the rule state that is
 * replaced as a whole, and the replaceable sources a restart restore reads for idle time and
 * process identity. Each test builds its own LayoutWorld, so no mark or provider carries over.
 * Time moves through runtime.advance, which lets the three-second limits be probed to a hundredth
 * of a second without waiting. Marks are noted and asked for through manager->windowRules(), while
 * placements set on the manager are read back from the enrollment controller.
 */
#include <gtest/gtest.h>

#include "LayoutTestWorld.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// Process and start date are fixed, so two identities made here differ in the window ID alone.
NativeWindowIdentity identity(std::int64_t windowID) { return {ProcessInstanceIdentity{100, Date{1000}}, windowID}; }

TEST(WindowRuleMarks, ANewWindowIsTakenOnceAndOnlyWithinThreeSecondsOfBeingNoted) {
    // The world's automatic ownership clock is its uptime.
    LayoutWorld world;
    world.manager->windowRules().noteWindowRuleNewWindow(identity(1));
    world.manager->windowRules().noteWindowRuleNewWindow(identity(2));
    // Noting no identity is allowed and must leave the two marks above as they are.
    world.manager->windowRules().noteWindowRuleNewWindow(std::nullopt);
    // Both windows were noted at 0, so this is exactly the limit: 3.0 seconds still counts, 3.01
    // below does not.
    world.runtime.advance(3.0);
    EXPECT_TRUE(world.manager->windowRules().takeWindowRuleNewWindow(identity(1)));
    EXPECT_FALSE(world.manager->windowRules().takeWindowRuleNewWindow(identity(1))) << "taken twice";
    world.runtime.advance(0.01);
    EXPECT_FALSE(world.manager->windowRules().takeWindowRuleNewWindow(identity(2))) << "taken after its lifetime";
    EXPECT_FALSE(world.manager->windowRules().takeWindowRuleNewWindow(identity(3))) << "never noted";
}

TEST(WindowRuleMarks, ALayerFollowIsKeptUnlessRemovedAndTheLiveTestEndsThreeSecondsAfterTheLastRequest) {
    LayoutWorld world;
    auto& manager = *world.manager;
    EXPECT_FALSE(manager.windowRules().hasLivePendingRuleLayerFollows());

    // Window 1 is noted at 0 and window 2 at 2.0. The live test is then made at 4.5, which is 2.5
    // after the last request, and at 5.1, which is 3.1 after it.
    manager.windowRules().notePendingRuleLayerFollow(identity(1));
    world.runtime.advance(2.0);
    manager.windowRules().notePendingRuleLayerFollow(identity(2));
    // The second argument decides whether the mark is removed: false looks and keeps it, true
    // takes it, so the third call finds nothing.
    EXPECT_TRUE(manager.windowRules().hasPendingRuleLayerFollow(identity(1), false));
    EXPECT_TRUE(manager.windowRules().hasPendingRuleLayerFollow(identity(1), true)) << "a look without removing keeps the mark";
    EXPECT_FALSE(manager.windowRules().hasPendingRuleLayerFollow(identity(1), true));

    world.runtime.advance(2.5);
    // 4.5 seconds have passed since the first request, so a limit counted from that one would
    // already have ended.
    EXPECT_TRUE(manager.windowRules().hasLivePendingRuleLayerFollows());
    world.runtime.advance(0.6);
    EXPECT_FALSE(manager.windowRules().hasLivePendingRuleLayerFollows());
    EXPECT_FALSE(manager.windowRules().hasPendingRuleLayerFollow(identity(2), false));
}

TEST(WindowRuleMarks, ReleasedPlacementsAndEnrollmentStateAreReplacedWhole) {
    LayoutWorld world;
    world.manager->windowRules().setRuleReleasedPlacements({{identity(1), {"display:any|space-uuid:A", 2}}});
    // The second call names another window. A merge would leave both entries, and the comparison
    // below accepts just the second.
    world.manager->windowRules().setRuleReleasedPlacements({{identity(2), {"display:any|space-uuid:B", 3}}});
    EXPECT_EQ(world.manager->windowRules().ruleReleasedPlacements(),
              (LayoutManagerWindowRules::ReleasedRulePlacements{{identity(2), {"display:any|space-uuid:B", 3}}}));

    const Uuid trackingID = testing::trackingIDs({5})[0];
    std::map<Uuid, AutomaticWindowPlacementRecord> placements;
    // The record holds no window, which is enough here because the checks look at the map's size
    // and its tracking ID key.
    placements.emplace(trackingID, AutomaticWindowPlacementRecord{.window = nullptr, .placement = WindowPlacement::assigned("A", 1)});
    world.manager->setAutomaticWindowPlacements(placements);
    EXPECT_EQ(world.enrollmentController().placements().size(), 1u);
    EXPECT_TRUE(world.enrollmentController().placements().contains(trackingID));
}

TEST(RestartRestoreProviders, DefaultsReadThePlatformAndReplacementsAnswerInstead) {
    LayoutWorld world;
    const auto restore = std::make_shared<LayoutManagerRestartRestore>(LayoutManagerRestartRestore::Services{
        .manager = world.manager,
        .runtime = world.runtime,
        .log = world.log,
        .journal = nullptr,
        .journalDirectory = {},
        .windowServer = world.platform.windowServer,
        .applications = world.platform.applications,
    });
    world.runtime.advance(7.0);
    // The default is compared with the simulated input's own reading, so both must come from the
    // same source.
    EXPECT_DOUBLE_EQ(restore->restartRestoreInputIdleTime(), world.input->secondsSinceLastInputEvent());

    world.desktop.app("Mail");
    const auto pid = world.desktop.pid("Mail");
    EXPECT_EQ(restore->restartRestoreProcessIdentity(pid), ProcessInstanceIdentity::current(pid, *world.platform.processServices));
    EXPECT_TRUE(restore->restartRestoreProcessIdentity(pid));
    EXPECT_FALSE(restore->restartRestoreProcessIdentity(0));
    // The same pid had an identity a moment ago. Once its process has quit the answer is empty, as
    // it is for pid 0.
    world.world().quitApplication(pid);
    EXPECT_FALSE(restore->restartRestoreProcessIdentity(pid)) << "a process that has exited";

    restore->setRestartRestoreInputIdleTime([] { return 42.0; });
    // The replacement answers for pid 3 although the test starts no such process, so an answer
    // shows that the platform is no longer asked.
    restore->setRestartRestoreProcessIdentity([](std::int32_t pid) { return ProcessInstanceIdentity{pid, Date{5}}; });
    EXPECT_EQ(restore->restartRestoreInputIdleTime(), 42.0);
    EXPECT_EQ(restore->restartRestoreProcessIdentity(3), (ProcessInstanceIdentity{3, Date{5}}));
}

TEST(WindowRuleMarks, BeforeWindowRulesStartNoRulePlacesOrRecoversAWindow) {
    // Focus and layer paths ask these before the start-up reaches window rules.
    LayoutWorld world;
    const auto window = world.open("Mail", "Inbox");
    // A null destination means that no rule applies, for placement and for recovery alike, even
    // with a real open window.
    EXPECT_EQ(world.manager->windowRules().windowRulePlacementDestination(*window, *world.profile), nullptr);
    EXPECT_EQ(world.manager->windowRules().windowRuleRecoveryDestination(*window, *world.profile), nullptr);
    EXPECT_FALSE(world.manager->windowRules().isBackLayerRulePlacement(identity(1)));
}

}  // namespace
}  // namespace corvane
