/*
 * Exercises the layout manager's handling of Space changes: rewriting window frames on a visit,
 * requesting stabilization, validating the lease on the visible Space and publishing notices. The
 * fixture places windows away from their WorkAreas so that a refresh has to write, and can
 * interrupt it between two writes. Final frames and recorded update requests then show the
 * outcome: a superseded visit keeps what it wrote, while another error rolls back or, if that is
 * refused, asks for a repair.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// Left half: "Left"; right half: "Right"; both away from their WorkAreas,
// so a refresh writes both.
struct VisitWorld : LayoutWorld {
    VisitWorld() {
        layout(testing::halves());
        left = open("Notes", "Left", Rect(600, 300, 300, 200));
        right = open("Mail", "Right", Rect(100, 100, 300, 200));
        stack(1, {left});
        stack(2, {right});
        // Requests are only recorded, not carried out, so no follow-up update can alter the frames
        // a test is about to compare.
        manager->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
        // Must come last: interruptAfterFirstWrite() takes a non-empty effect list to mean that
        // the refresh has written, so effects left from the setup would fire it too early.
        world().clearEffects();
    }

    // Refreshes inside an explicit operation under a visit transition of its own.
    void refresh() {
        // Beginning a transition makes this visit the newest one; a later begin() supersedes it.
        visit = focusTransitions.begin(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, {}, {}).id;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            // The capability is lent to the callback, so the work is waited for inside it. An
            // error thrown by the refresh also travels back through here to the test that called
            // refresh().
            modelRuntime->queue()->sync([&] { manager->spaceChanges().refreshVisibleLayoutOnVisitTransactionally(profile, visit, capability); });
        });
    }
    // Runs `interrupt` at the lease check that follows the first write.
    void interruptAfterFirstWrite(std::function<void()> interrupt) {
        desktopTracking->beforeLeaseCheck = [this, interrupt = std::move(interrupt)](int) {
            // Lease checks before the first write find no effects and pass. With two windows to
            // write, the first check that finds one falls after Left's write and before Right's.
            if (!interrupted && world().effects().size() > 0) {
                // Set before the call because the interruption may throw, and a later lease check
                // must not run it a second time.
                interrupted = true;
                interrupt();
            }
        };
    }
    // Uses accessibility coordinates, the same ones frameOf() is compared in.
    Rect workAreaFrame(std::int64_t id) const { return applier().accessibilityFrameForWorkArea(*workArea(id), displayIdentifier); }

    std::shared_ptr<ManagedWindow> left, right;
    FocusTransitionID visit{};
    bool interrupted = false;
    std::vector<WorkspaceEventKind> updateRequests;
};

TEST(VisitRefresh, WritesEveryWorkAreaOfTheVisitedDesktop) {
    VisitWorld world;
    world.refresh();
    EXPECT_EQ(world.frameOf("Left"), world.workAreaFrame(1));
    EXPECT_EQ(world.frameOf("Right"), world.workAreaFrame(2));
}

TEST(VisitRefresh, ANewerTransitionStopsItAtTheNextWriteAndLeavesTheFramesWritten) {
    VisitWorld world;
    world.interruptAfterFirstWrite([&] { world.focusTransitions.begin(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, {}, {}); });
    // A try block instead of EXPECT_THROW, because the error's code has to be checked as well as
    // its type.
    try {
        world.refresh();
        ADD_FAILURE() << "no error";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(error.code(), DesktopProfileError::Code::focusTransitionSuperseded);
    }
    EXPECT_EQ(world.frameOf("Left"), world.workAreaFrame(1)) << "left where the refresh put it";
    EXPECT_EQ(world.frameOf("Right"), Rect(100, 100, 300, 200)) << "never written";
    // Being superseded asks for no repair even though only one of the two windows was moved,
    // unlike the refused rollback in the next test.
    EXPECT_TRUE(world.updateRequests.empty());
}

TEST(VisitRefresh, AnotherErrorRestoresTheFramesOrAsksForARepairWhenThatIsRefused) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "compensation refused" : "compensation authorised");
        VisitWorld world;
        world.interruptAfterFirstWrite([&] {
            // Invalidating just before the throw withdraws the authority to compensate, so the
            // frame already written cannot be put back.
            if (refused) world.closure.invalidateForKnownIntent(std::nullopt);
            throw std::runtime_error("window server went away");
        });
        EXPECT_THROW(world.refresh(), std::runtime_error);
        // Left is back at its opening frame only when compensation was allowed: refused = false
        // expects the frames to be equal, refused = true expects them to differ.
        EXPECT_EQ(world.frameOf("Left") == Rect(600, 300, 300, 200), !refused);
        // A repair is requested only when the rollback was refused; after a successful one there
        // is nothing left to mend.
        EXPECT_EQ(world.updateRequests, refused ? std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer} : std::vector<WorkspaceEventKind>{});
    }
}

TEST(VisibleDesktop, StabilizationAsksOnlyForTheSelectedDesktop) {
    VisitWorld world;
    const NativeSpaceInfo other = testing::nativeSpace(5, "SPACE-5", "SECOND-DISPLAY");
    NativeSpaceSnapshot snapshot = world.spaces->spaceSnapshot();
    // The second display's Space is current too, so its Desktop is visible without being the
    // selected one. Being visible alone must not lead to a request.
    snapshot.currentSpaces.push_back(other);
    world.spaces->setSnapshot(snapshot);
    const auto otherProfile = world.modelRuntime->components().profileStore->profile(other);
    world.modelRuntime->queue()->sync([&] {
        world.manager->spaceChanges().scheduleLayoutStabilization(*otherProfile);
        world.manager->spaceChanges().scheduleLayoutStabilization(*world.profile);
    });
    // Two calls, one request: the one for otherProfile is dropped.
    EXPECT_EQ(world.updateRequests, std::vector<WorkspaceEventKind>{WorkspaceEventKind::accessibility});
}

TEST(VisibleDesktop, TheVisibleSpaceLeaseIgnoresLetterCaseAndRefusesAPausedDesktop) {
    struct Case {
        std::string name;
        std::function<void(VisitWorld&)> arrange;
        // A safety pause set by this source does not block the lease, and nullopt exempts none.
        // With "settings-import" ignored, a pause from that source is accepted but one from
        // kLayouts is still refused.
        std::optional<std::string> ignoredSource;
        bool accepted;
    };
    const Case cases[] = {
        {"shown, display named in other case", [](VisitWorld&) {}, std::nullopt, true},
        {"user pause", [](VisitWorld& w) { w.managementState->setPaused(true); }, std::nullopt, false},
        {"another source's safety pause", [](VisitWorld& w) { w.managementState->setSafetyPause(safety_pause_source::kLayouts, "damaged"); },
         "settings-import", false},
        {"the ignored source's safety pause",
         [](VisitWorld& w) { w.managementState->setSafetyPause(safety_pause_source::kSettingsImport, "importing"); }, "settings-import", true},
        {"no longer shown", [](VisitWorld& w) { w.spaces->show(testing::nativeSpace(2, "SPACE-2", w.displayIdentifier)); }, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisitWorld world;
        c.arrange(world);
        NativeSpaceInfo expected = world.space;
        // Lowercased in every row: the first row proves that the spelling alone is accepted, so a
        // refusal in a later row comes from what that row arranged.
        expected.displayIdentifier = lowercased(expected.displayIdentifier);
        if (c.accepted) {
            EXPECT_NO_THROW(world.manager->spaceChanges().validateVisibleSpaceLease(*world.profile, expected, c.ignoredSource));
        } else {
            EXPECT_THROW(world.manager->spaceChanges().validateVisibleSpaceLease(*world.profile, expected, c.ignoredSource), DesktopProfileError);
        }
    }
}

TEST(VisibleDesktop, ANoticeIsShownOnlyForAWorkAreaOfTheActiveDesktop) {
    VisitWorld world;
    std::vector<WorkspaceNoticeState> notices;
    world.manager->setWorkspaceNoticeHandler([&](const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization&) { notices.push_back(notice); });
    // This Space is on the same display but is not the one shown, so sharing the display is not
    // enough for its notice to appear.
    const auto otherProfile = world.modelRuntime->components().profileStore->profile(testing::nativeSpace(2, "SPACE-2", world.displayIdentifier));
    world.modelRuntime->queue()->sync([&] {
        world.manager->spaceChanges().publishWorkspaceNotice("Elsewhere.", *otherProfile->workAreas().begin()->second, *otherProfile);
        world.manager->spaceChanges().publishWorkspaceNotice("Resized.", *world.workArea(2), *world.profile);
    });
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, "Resized.");
    // Notices carry AppKit coordinates, whose vertical axis runs upward from the bottom, unlike
    // the accessibility frames used for windows above.
    EXPECT_EQ(notices[0].frame, world.applier().appKitFrameForWorkArea(*world.workArea(2), world.displayIdentifier));
}

}  // namespace
}  // namespace corvane
