#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "PlannedRetirementWorld.hpp"
#include "PlannedUpdateWorld.hpp"
#include "Support/retirement/RecordingWindowRetirementCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutWorldCollaborators.hpp"

namespace corvane::testing {
namespace {

using M = AutomaticMutation;

// Two updates a fifth of a second apart corroborate the destruction; the
// second retires the window, and a repair it would have made waits for the
// next update, since a retirement travels alone.
TEST(PlannedUpdateRetirement, ACorroboratedDestructionRetiresTheWindowInATransactionOfItsOwn) {
    PlannedRetirementWorld world;
    world.close();
    world.update();
    ASSERT_TRUE(world.tracks(world.gone)) << "one sample proves nothing yet";
    // Kept reads 3 points off its WorkArea (the window list, which the
    // corroboration compares, stays as it was).
    const Rect keptTarget = world.target(2);
    const Rect drifted(keptTarget.minX() + 3, keptTarget.minY(), keptTarget.width(), keptTarget.height());
    world.capturing->adjust = [&](AutomaticWorkspaceCapture& capture) {
        for (const auto& visible : capture.visibleWindows) {
            if (visible->element() == world.kept->element()) capture.axFramesByTrackingID[visible->trackingID()] = drifted;
        }
        capture.axFramesByTrackingID[world.kept->trackingID()] = drifted;
    };

    world.update();

    EXPECT_EQ(world.retirementsProposed(), 1u) << ::testing::PrintToString(world.traces("window.retirement.withheld"));
    EXPECT_EQ(world.proposed().size(), 1u) << "only the retirement is proposed";
    EXPECT_FALSE(world.tracks(world.gone));
    EXPECT_FALSE(world.traces("window.retirement.authorized").empty());

    EXPECT_EQ(world.update(), "Repaired frame drift for 1 window(s) on Desktop " + std::to_string(world.profile->id()) + ".") << "the next update repairs";
}

// Closure work reserved the window's destruction: every update withholds
// the retirement with that reason, and the window stays in the model.
TEST(PlannedUpdateRetirement, AReservedDestructionIsWithheldOnEveryUpdate) {
    PlannedRetirementWorld world;
    world.close();
    world.closure.reserveDestruction(world.goneIdentity, false, world.now(), world.operations.currentGeneration(), std::nullopt, {}, {});

    for (int update = 0; update < 3; ++update) world.update();

    EXPECT_TRUE(world.tracks(world.gone));
    const auto withheld = world.traces("window.retirement.withheld");
    const auto reserved = std::ranges::count_if(withheld, [](const std::string& line) { return line.find("closure-preflight-reserved") != std::string::npos; });
    EXPECT_EQ(reserved, 2) << "once per update with an authorisation: " << ::testing::PrintToString(withheld);
    EXPECT_EQ(world.retirementsProposed(), 0u);
}

// "Gone" leaves the window list (minimised) while its Accessibility element
// stops answering, its destruction noted: two updates retire it and leave
// a tombstone of WorkArea 1.
void retireGoneLeavingATombstone(PlannedRetirementWorld& world) {
    const auto number = world.windowNumbers.at("Gone");
    world.world().setWindowMinimized(number, true);
    world.world().injectWindowFault(number, SimAXFault{.error = AXError::invalidUIElement});
    world.noteDestroyed(world.goneIdentity);
    world.update();
    world.update();
    ASSERT_FALSE(world.tracks(world.gone)) << ::testing::PrintToString(world.traces("window.retirement.withheld"));
    ASSERT_TRUE(world.judge->tombstone(world.goneIdentity, world.profile->nativeSpaceID(), world.now()));
}

// The window comes back under its old identity while another WorkArea is
// selected: it takes its old tracking id and WorkArea, and the tombstone is
// used up once the return is committed.
TEST(PlannedUpdateRetirement, AWindowReturningUnderARetiredIdentityGoesBackToItsWorkArea) {
    PlannedRetirementWorld world;
    retireGoneLeavingATombstone(world);
    const auto number = world.windowNumbers.at("Gone");
    world.world().configureWindow(number, [](SimWindow& window) { window.faults.clear(); });
    world.world().setWindowMinimized(number, false);
    world.profile->setSelectedWorkAreaID(2);

    const auto message = world.update();

    ASSERT_TRUE(message.has_value()) << ::testing::PrintToString(world.traces("automatic.proposal.withheld"));
    EXPECT_TRUE(world.tracks(world.gone)) << "the old tracking id is back";
    const auto placement = world.profile->placementByTrackingID().find(world.gone->trackingID());
    ASSERT_NE(placement, world.profile->placementByTrackingID().end());
    ASSERT_TRUE(placement->second.asAssigned());
    EXPECT_EQ(placement->second.asAssigned()->workAreaID, 1);
    EXPECT_EQ(world.frameOf("Gone"), world.target(1));
    EXPECT_EQ(world.traces("window.retirement.tombstone-restored").size(), 1u);
    EXPECT_FALSE(world.judge->tombstone(world.goneIdentity, world.profile->nativeSpaceID(), world.now()));
}

// Both windows are closed and their destruction corroborated; what the
// commit boundary then finds decides. With the same signed window list and
// the same Desktop both retire. With the tracked Desktop no longer the shown
// one, each retirement is withheld with its own trace. With a list that can
// no longer be signed (a window without size appeared), the validations
// carry a partial capture and the judge refuses the commit.
TEST(PlannedUpdateRetirement, RetirementsCommitOnlyWhileTheCommitBoundaryStillProvesThem) {
    enum class Change { none, desktop, unsignedList };
    struct Case {
        Change change;
        std::string event;
        std::string detail;
        long traced;
    };
    for (const auto& c : {Case{Change::none, "window.retirement.committed", "", 2},
                          Case{Change::desktop, "window.retirement.withheld", "withholdingReason=commit-boundary-revalidation-failed", 2},
                          Case{Change::unsignedList, "automatic.proposal.withheld", "failureCode=closure-commit-arbitration-failed", 1}}) {
        PlannedRetirementWorld world;
        // Something stays listed, so the window list is not empty.
        world.stackedWindow("Remaining", 2, 0, "Notes");
        world.close();
        const auto keptIdentity = *world.kept->nativeWindowIdentity();
        world.world().closeWindow(world.windowNumbers.at("Kept"));
        world.noteDestroyed(keptIdentity);
        world.update();
        world.capturing->adjust = [&](AutomaticWorkspaceCapture&) {
            // The capture is taken: what changes now only the commit boundary sees.
            if (c.change == Change::desktop) world.desktopTracking->activeNativeSpaceID = "SPACE-2";
            if (c.change == Change::unsignedList && !world.windowNumbers.contains("Sliver")) {
                world.open("Notes", "Sliver", Rect(900, 500, 0, 0));
                ASSERT_FALSE(WindowRetirementSnapshotSignature::fromSnapshots(DebugWindows::snapshots(*world.platform.windowServer)));
            }
        };

        world.update();

        const bool committed = c.change == Change::none;
        EXPECT_NE(world.tracks(world.gone), committed) << c.event;
        EXPECT_NE(world.tracks(world.kept), committed) << c.event;
        const auto traces = world.traces(c.event);
        const auto matching = std::ranges::count_if(traces, [&](const std::string& line) { return line.find(c.detail) != std::string::npos; });
        EXPECT_EQ(matching, c.traced) << ::testing::PrintToString(traces);
        if (!committed) {
            EXPECT_TRUE(world.traces("window.retirement.committed").empty());
        }
    }
}

// The planned update over a retirement judge whose verdicts the test
// scripts: "Inbox" is shown, but the model holds it under a stale
// Accessibility wrapper in WorkArea 1 (an ownership recovery's current
// conflict); "Draft" is tracked in WorkArea 2 as it should be.
struct ScriptedRetirementWorld : PlannedUpdateWorld {
    explicit ScriptedRetirementWorld(AppConfiguration configuration = {}) : PlannedUpdateWorld(std::move(configuration)) {
        planThrough(scripted, scriptedRuntime);
        openOnDesktop("Inbox", target(1));
        stale = otherWrapperOf(*record(windowNumbers.at("Inbox")), 50);
        stack(1, {stale});
        draft = stackedWindow("Draft", 2, 0);
    }
    // The judge authorises the retirement of `window` and nothing else.
    void authorize(const std::shared_ptr<ManagedWindow>& window) {
        judge->script([window](const RecordingWindowRetirementCoordinator::Call& call) {
            using Disposition = WindowRetirementObservationDisposition;
            std::vector<Disposition> dispositions;
            for (const auto& observation : call.observations) {
                if (observation.trackingID != window->trackingID()) {
                    dispositions.push_back({Disposition::Recovered{WindowRetirementRecoveryReason::retainedAXWrapperValid}});
                    continue;
                }
                dispositions.push_back({Disposition::Authorized{
                    {.trackingID = observation.trackingID, .nativeIdentity = observation.nativeIdentity, .profileID = observation.profileID,
                     .workAreaID = observation.workAreaID, .reason = WindowRetirementReason::destroyedAndCorroborated}}});
            }
            return dispositions;
        });
    }
    bool tracks(const std::shared_ptr<ManagedWindow>& window) const {
        return std::ranges::any_of(profile->allWindows(), [&](const auto& held) { return held->trackingID() == window->trackingID(); });
    }

    std::shared_ptr<RecordingWindowRetirementCoordinator> judge = std::make_shared<RecordingWindowRetirementCoordinator>();
    std::shared_ptr<WorkspaceModelRuntime> scriptedRuntime = std::make_shared<WorkspaceModelRuntime>(runtime, [this] {
        auto components = modelRuntime->components();
        components.windowRetirementCoordinator = judge;
        return components;
    }());
    std::shared_ptr<LayoutManager> scripted = std::make_shared<LayoutManager>(managerCollaborators(scriptedRuntime));
    std::shared_ptr<ManagedWindow> stale;
    std::shared_ptr<ManagedWindow> draft;
};

// A retirement of the record an ownership recovery is about to replace
// plans nothing: the recovery replaces the stale record in the same
// transaction. The same authorisation for Draft is planned, travels alone,
// and is then found stale at the commit boundary.
TEST(PlannedUpdateRetirement, TheRetirementOfACurrentConflictPlansNothing) {
    for (const bool conflict : {true, false}) {
        AppConfiguration configuration;
        configuration.canonicalIdentityEnabled = false;
        ScriptedRetirementWorld world(configuration);
        world.authorize(conflict ? world.stale : world.draft);

        const auto message = world.update();

        const auto withheld = world.traces("window.retirement.withheld");
        if (conflict) {
            EXPECT_TRUE(message.has_value()) << ::testing::PrintToString(world.traces("automatic.proposal.withheld"));
            EXPECT_EQ(world.proposedCount<M::RetireTracked>(), 0u);
            EXPECT_EQ(world.proposedCount<M::RemoveTracked>(), 1u);
            EXPECT_TRUE(withheld.empty()) << ::testing::PrintToString(withheld);
            EXPECT_FALSE(world.tracks(world.stale));
            EXPECT_EQ(world.assignedWorkArea(*world.record(world.windowNumbers.at("Inbox"))), 1);
            continue;
        }
        EXPECT_EQ(message, std::nullopt);
        ASSERT_EQ(withheld.size(), 1u);
        EXPECT_NE(withheld[0].find("trackingID=" + world.draft->trackingID().uuidString()), std::string::npos) << withheld[0];
        EXPECT_TRUE(world.tracks(world.stale)) << "the recovery waited behind the retirement";
        EXPECT_TRUE(world.tracks(world.draft));
    }
}

// Mail quit and a new Mail runs under the same process id. Whether the old
// record's process shows signs of life: not from a process that lists no
// window under that id; the window list names processes by id only, so any
// normal-layer window listed under it counts, and a window above that layer
// (a panel, a menu) does not.
TEST(PlannedUpdateRetirement, ARelaunchedProcessHasNoTargetEvidenceUnlessAWindowIsStillListedUnderItsID) {
    struct Case {
        bool relaunched;
        bool listsWindow;
        bool evidence;
        std::int64_t listedLayer = 0;
    };
    for (const auto& c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}, Case{true, true, false, 3}}) {
        ScriptedRetirementWorld world;
        const auto pid = world.mail();
        if (c.relaunched) {
            world.world().quitApplication(pid);
            world.runtime.advance(5);
            world.world().launchApplication({.pid = pid, .name = "Mail"});
            if (c.listsWindow) world.world().openWindow({.pid = pid, .title = "Fresh", .frame = Rect(200, 200, 300, 200), .layer = c.listedLayer});
        }

        world.update();

        ASSERT_FALSE(world.judge->calls().empty());
        const auto& observations = world.judge->calls().back().observations;
        const auto draft = std::ranges::find_if(observations, [&](const auto& o) { return o.trackingID == world.draft->trackingID(); });
        ASSERT_NE(draft, observations.end());
        EXPECT_EQ(draft->targetProcessEvidenceIsPresent, c.evidence) << c.relaunched << c.listsWindow << " layer " << c.listedLayer;
    }
}

}  // namespace
}  // namespace corvane::testing
