/*
 * Puts a window back at the frame its application insists on, and takes a new window with such a
 * frame out of its work area. A constraint is first recorded as confirmed against one target
 * frame; later calls look it up by window and target and act only if that lookup succeeds. Writes
 * made under a focus transition also depend on that transition being current, while finalisation
 * depends on an automatic lease and a known-intent revision. Every test builds its own world, so
 * recorded constraints, logs and leases do not carry over.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "FrameRejectionTestSupport.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "Support/focus/RecordingFocusModelLayoutOperations.hpp"

namespace corvane {
namespace {

using testing::constraintRefusal;
using testing::LayoutWorld;

const Rect kConstrained{300, 100, 400, 300};

// Notes keeps "Draft" at a frame of its own instead of the left half; the
// constraint is confirmed.
struct ConstraintWorld : LayoutWorld {
    // The default frame lies four points right of kConstrained (304 against 300), one more than
    // the tolerance of three, so preserving it has to write. Pass a closer frame to get the case
    // without a write.
    explicit ConstraintWorld(Rect draftFrame = Rect(304, 100, 400, 300)) {
        layout(testing::halves());
        window = open("Notes", "Draft", draftFrame);
        stack(1, {window});
        // Asked of the applier instead of written as a literal, because a confirmed constraint is
        // found again by its target frame and has to match the frame of work area 1.
        target = applier().accessibilityFrameForWorkArea(*workArea(1), displayIdentifier);
        refusal = constraintRefusal(target, kConstrained);
        // The true flag confirms the constraint on this first observation; with false it would
        // take a second, matching one.
        manager->recordAutomaticFrameRejection(window, refusal, true);
        // Emptied last, so that later checks of writes and log lines see the effects of the tested
        // call and not those of the setup.
        world().clearEffects();
        systemLog.clear();
    }

    bool preserve(std::optional<FocusTransitionID> transactionID = std::nullopt, std::optional<FocusTransitionOwnerMode> owner = std::nullopt,
                  std::set<std::string> profiles = {}) {
        // Passes the same refusal that was recorded, so its target matches the confirmed one. The
        // empty braces leave out the callback through which a test can intercept the write.
        return manager->preserveConfirmedConstrainedFrame(window, refusal, transactionID, std::nullopt, {}, owner, profiles);
    }
    void makeCurrent(FocusTransitionID id) {
        // The id is registered in two places, here and with windows, so that both agree on which
        // transition is current.
        makeFocusTransitionCurrent(id.rawValue);
        windows.beginFocusTransition(id);
    }

    std::shared_ptr<ManagedWindow> window;
    Rect target;
    std::exception_ptr refusal;
};

// The offsets from kConstrained are 3, -3, 2 and 0 points, so the limit is inclusive and applies
// to each value separately. True means here that the window is where it belongs, not that
// something was written.
TEST(ConfirmedFrameConstraints, AWindowAlreadyWithinThreePointsOfItsConstrainedFrameIsLeftAlone) {
    ConstraintWorld world(Rect(303, 97, 402, 300));
    EXPECT_TRUE(world.preserve());
    EXPECT_TRUE(world.writeOrder().empty());
    EXPECT_TRUE(world.traces("confirmed-frame-constraint.preserved").empty());
}

TEST(ConfirmedFrameConstraints, AWindowFourPointsAwayIsPutBackAtItsConstrainedFrame) {
    ConstraintWorld world;
    EXPECT_TRUE(world.preserve());
    EXPECT_EQ(world.frameOf("Draft"), kConstrained);
    // Compared as a whole line, so the order of the fields matters too. There is no transaction
    // field because no transition was passed.
    EXPECT_EQ(world.traces("confirmed-frame-constraint.preserved"),
              (std::vector<std::string>{"event=confirmed-frame-constraint.preserved constrainedFrame=\"{{300, 100}, {400, 300}}\" targetPID=" +
                                        std::to_string(world.window->pid()) + " trackingID=" + world.window->trackingID().uuidString()}));
}

// The tested call names transition 5 in each case. The first two cases have 5 current and drop one
// argument each; the next two pass both arguments but have no current transition, or 6. Each
// refusal therefore has a single cause.
TEST(ConfirmedFrameConstraints, AWriteUnderAFocusTransitionNeedsAnOwnerAffectedDesktopsAndTheCurrentTransition) {
    const std::string superseded = "A newer focus transition superseded this operation.";
    struct Case {
        std::string name;
        std::optional<FocusTransitionOwnerMode> owner;
        std::set<std::string> profiles;
        std::optional<FocusTransitionID> current;
        bool preserved;
    };
    const auto ownDesktop = [] { return std::set<std::string>{"display:any|space-uuid:SPACE-1"}; };
    const std::vector<Case> cases{
        {"no owner", std::nullopt, ownDesktop(), FocusTransitionID{5}, false},
        {"no affected Desktop", FocusTransitionOwnerMode::automatic({}), {}, FocusTransitionID{5}, false},
        {"no current transition", FocusTransitionOwnerMode::automatic({}), ownDesktop(), std::nullopt, false},
        {"a newer transition", FocusTransitionOwnerMode::automatic({}), ownDesktop(), FocusTransitionID{6}, false},
        {"the current transition with its owner", FocusTransitionOwnerMode::automatic({}), ownDesktop(), FocusTransitionID{5}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ConstraintWorld world;
        if (testCase.current) world.makeCurrent(*testCase.current);

        EXPECT_EQ(world.preserve(FocusTransitionID{5}, testCase.owner, testCase.profiles), testCase.preserved);

        if (testCase.preserved) {
            EXPECT_EQ(world.frameOf("Draft"), kConstrained);
            // The write runs under one lease, requested with the transition id and the Desktop set
            // exactly as the caller passed them.
            ASSERT_EQ(world.focusModel.leaseRequests.size(), 1u);
            EXPECT_EQ(world.focusModel.leaseRequests[0].transactionID, FocusTransitionID{5});
            EXPECT_EQ(world.focusModel.leaseRequests[0].affectedProfileIDs, testCase.profiles);
            // The space after the 5 keeps a longer id such as 51 from matching.
            EXPECT_NE(world.traces("confirmed-frame-constraint.preserved").at(0).find("event=confirmed-frame-constraint.preserved transaction=5 "),
                      std::string::npos);
        } else {
            EXPECT_TRUE(world.writeOrder().empty());
            EXPECT_TRUE(world.focusModel.leaseRequests.empty());
            // The four refusals share this message, even where the owner or the Desktops are
            // missing, so the log line does not tell which condition failed.
            EXPECT_EQ(world.layoutErrors(), (std::vector<std::string>{"[layout] Could not preserve confirmed constrained frame for " +
                                                                      world.window->trackingID().uuidString() + ": " + superseded}));
        }
    }
}

// The window does hold a confirmed constraint for world.target, so each refusal is due to the
// error passed in. The third error is a proper constraint for a target without a record; the
// fourth matches the record but has a width of 0.
TEST(ConfirmedFrameConstraints, OnlyAVerifiedConfirmedConstraintWithARealFrameIsPreserved) {
    struct Case {
        std::string name;
        std::function<std::exception_ptr(const Rect& target)> error;
    };
    const std::vector<Case> cases{
        {"another error", [](const Rect&) { return std::make_exception_ptr(std::runtime_error("gone")); }},
        {"a plain refusal", [](const Rect& target) { return testing::plainRefusal(target); }},
        {"a constraint for a target never confirmed", [](const Rect&) { return constraintRefusal({900, 32, 500, 500}, kConstrained); }},
        {"an empty constrained frame", [](const Rect& target) { return constraintRefusal(target, {300, 100, 0, 300}); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ConstraintWorld world;
        EXPECT_FALSE(world.manager->preserveConfirmedConstrainedFrame(world.window, testCase.error(world.target), std::nullopt));
        EXPECT_TRUE(world.writeOrder().empty());
    }
    // The first observation without immediate confirmation confirms nothing.
    ConstraintWorld world;
    const auto fresh = world.open("Notes", "Fresh", Rect(304, 100, 400, 300));
    const auto refusal = constraintRefusal(world.target, kConstrained);
    // Confirmation belongs to one window: "Draft" is confirmed for this very target, which does
    // not help "Fresh".
    world.manager->recordAutomaticFrameRejection(fresh, refusal, false);
    EXPECT_FALSE(world.manager->preserveConfirmedConstrainedFrame(fresh, refusal, std::nullopt));
}

TEST(ConfirmedFrameConstraints, AFailedPreservationWriteIsLoggedAndReportedAsNotPreserved) {
    ConstraintWorld world;
    // The callback throws without calling the function it is handed. The exception does not reach
    // the caller: it becomes the false result, and its text ends the log line.
    const bool preserved = world.manager->preserveConfirmedConstrainedFrame(
        world.window, world.refusal, std::nullopt, std::nullopt,
        [](const std::shared_ptr<ManagedWindow>&, const Rect&, const std::function<void()>&) { throw std::runtime_error("gate closed"); });
    EXPECT_FALSE(preserved);
    EXPECT_EQ(world.layoutErrors(),
              (std::vector<std::string>{"[layout] Could not preserve confirmed constrained frame for " + world.window->trackingID().uuidString() +
                                        ": gate closed"}));
}

TEST(ConfirmedFrameConstraints, ANewWindowWithAConfirmedConstraintIsKeptUnassignedInOneCommit) {
    ConstraintWorld world;
    const auto revision = world.profile->revision();
    const auto lease = *world.operations.automaticOperationLease();

    // The last argument is the known-intent revision the caller expects, which is 0 in this world.
    EXPECT_TRUE(world.manager->finalizeAutomaticEnrollmentFrameConstraint(world.window, world.target, world.profile, lease, 0));

    EXPECT_TRUE(world.workArea(1)->windows().empty());
    EXPECT_EQ(world.profile->runtimeWindowRegistry()->unassignedWindows(), std::vector<std::shared_ptr<ManagedWindow>>{world.window});
    EXPECT_EQ(world.profile->placementByTrackingID().at(world.window->trackingID()),
              WindowPlacement::unassigned(UnassignedReason::frameConstraint));
    // Leaving the stack and receiving the unassigned placement raise the sequence by one together,
    // so no revision exists that shows one without the other.
    EXPECT_EQ(world.profile->revision().sequence, revision.sequence + 1);
}

TEST(ConfirmedFrameConstraints, FinalisationCommitsNothingWithoutAConfirmedConstraintOrOnceAnExplicitOperationBegan) {
    {
        ConstraintWorld world;
        const auto revision = world.profile->revision();
        const auto lease = *world.operations.automaticOperationLease();
        // Has to come after the lease is taken: the case is a lease that was valid until an
        // explicit operation began.
        const auto token = world.operations.beginExplicitOperation();
        EXPECT_FALSE(world.manager->finalizeAutomaticEnrollmentFrameConstraint(world.window, world.target, world.profile, lease, 0));
        EXPECT_EQ(world.profile->revision(), revision);
        EXPECT_EQ(world.workArea(1)->windows(), std::vector<std::shared_ptr<ManagedWindow>>{world.window});
        world.operations.endExplicitOperation(*token);
    }
    ConstraintWorld world;
    const auto lease = *world.operations.automaticOperationLease();
    // Lease and revision are both good here; the refusal comes from the target, which has no
    // confirmed constraint.
    EXPECT_FALSE(world.manager->finalizeAutomaticEnrollmentFrameConstraint(world.window, Rect(900, 32, 500, 500), world.profile, lease, 0));
    // A stale known-intent revision is refused by the arbitration.
    EXPECT_FALSE(world.manager->finalizeAutomaticEnrollmentFrameConstraint(world.window, world.target, world.profile, lease, 41));
    EXPECT_EQ(world.workArea(1)->windows(), std::vector<std::shared_ptr<ManagedWindow>>{world.window});
}

// The constraint for area 2 is recorded last, so picking the newest record would give the wrong
// area. Clearing world.target drops the record for area 1 alone, clearing with nullopt drops the
// rest, and the answer is then null.
TEST(ConfirmedFrameConstraints, TheSourceWorkAreaIsTheLowestIdWithAConfirmedConstraint) {
    ConstraintWorld world;
    const Rect right = world.applier().accessibilityFrameForWorkArea(*world.workArea(2), world.displayIdentifier);
    world.manager->recordAutomaticFrameRejection(world.window, constraintRefusal(right, kConstrained), true);
    EXPECT_EQ(world.manager->confirmedFrameConstraintSourceWorkArea(*world.window, *world.profile), world.workArea(1));

    world.manager->clearAutomaticFrameRejection(*world.window, world.target);
    EXPECT_EQ(world.manager->confirmedFrameConstraintSourceWorkArea(*world.window, *world.profile), world.workArea(2));

    world.manager->clearAutomaticFrameRejection(*world.window, std::nullopt);
    EXPECT_EQ(world.manager->confirmedFrameConstraintSourceWorkArea(*world.window, *world.profile), nullptr);
}

}  // namespace
}  // namespace corvane
