/*
 * Runs the enrollment of one focused window whose candidate has been seen stable, and checks that
 * it either happens completely or leaves the window unassigned. ConfirmedEnrollmentWorld takes the
 * steps that must come first: activation, arming, candidate, two observations and both leases. A
 * test then disturbs one condition and calls enroll, which compares the held leases and candidate
 * with the present state. Outcomes are read from the profile, the publisher and the withheld
 * traces. The last test needs no world and checks the proposal built from a candidate.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/autotile/FastEnrollmentRejection.hpp"
#include "CorvaneCore/desktops/ConfirmedFocusedEnrollmentProposal.hpp"
#include "CorvaneCore/desktops/LayoutManagerFastEnrollment.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane::testing {
namespace {

// The shown Desktop 1 (halves, initialised) with Mail's focused window
// "Inbox", an activation of Mail armed for the fast path and its candidate
// observed twice, 0.1 s apart, so that Space ownership leases it.
struct ConfirmedEnrollmentWorld : RestrictedCandidateWorld {
    // The order matters: the window has to be focused before the candidate is built, and the
    // activation armed before it is observed. The base class is constructed first, so its manager
    // and ownership objects can be used here.
    ConfirmedEnrollmentWorld() {
        inbox = openOnDesktop("Inbox", Rect(100, 100, 400, 300));
        world().focusWindow(windowNumbers.at("Inbox"));
        activation = *spaceOwnership->noteApplicationActivation(space, runtime.uptime());
        EXPECT_TRUE(spaceOwnership->armFastPath(activation, mail()));
        const auto built = manager->fastEnrollment().confirmedEnrollmentCandidate(activation, mail());
        EXPECT_TRUE(std::holds_alternative<ConfirmedEnrollmentCandidate>(built));
        candidate = std::get<ConfirmedEnrollmentCandidate>(built);
        const std::string signature = LayoutManagerFastEnrollment::confirmedEnrollmentSignature(candidate, activation);
        // The first sighting gives no lease. The second, 0.1 s later with the same candidate,
        // signature and generation, does; a changed signature would mean the window was not seen
        // stable.
        EXPECT_FALSE(spaceOwnership->observeFastCandidate(activation, candidate, signature, runtime.uptime(), operations.currentGeneration()));
        runtime.advance(0.1);
        lease = *spaceOwnership->observeFastCandidate(activation, candidate, signature, runtime.uptime(), operations.currentGeneration());
        // Taken last, so an explicit operation begun by a test afterwards makes this lease stale.
        operationLease = *operations.automaticOperationLease();
    }

    // Runs the body on the model queue and waits for its result. Candidate and leases are those
    // from construction, while the intent revision is read at the time of the call, so changes a
    // test makes in between are measured against the old leases.
    std::optional<std::string> enroll() {
        return modelRuntime->queue()->syncResult([&] {
            return manager->fastEnrollment().executeConfirmedFocusedEnrollment(activation, mail(), workspaceEvent(), candidate, lease, operationLease,
                                                              arbitration.knownIntentRevision());
        });
    }
    std::vector<std::string> withheldReasons() const {
        std::vector<std::string> reasons;
        for (const auto& line : traces("autotile.fast.transaction-withheld")) {
            // " reason=" has 8 characters, so the value starts 8 past the match. If the reason
            // ends the line, find returns npos and substr stops at the end of the string. Each of
            // these lines must carry the field for the arithmetic to hold.
            const auto start = line.find(" reason=") + 8;
            reasons.push_back(line.substr(start, line.find(' ', start) - start));
        }
        return reasons;
    }

    std::shared_ptr<ManagedWindow> inbox;
    AutomaticActivationToken activation;
    ConfirmedEnrollmentCandidate candidate;
    AutomaticSpaceOwnershipLease lease;
    AutomaticWorkspaceOperationLease operationLease;
};

TEST(ConfirmedFocusedEnrollment, theFocusedWindowIsPlacedFramedFocusedAndPublished) {
    ConfirmedEnrollmentWorld world;
    const auto revision = world.profile->revision();

    EXPECT_EQ(world.enroll(), "Fast-enrolled one focused window on Desktop 1.");

    EXPECT_EQ(world.assignedWorkArea(*world.inbox), world.candidate.destinationWorkAreaID);
    EXPECT_EQ(world.world().accessibilityFrame(world.windowNumbers.at("Inbox")), world.candidate.targetFrame);
    // Compared for inequality, so the test does not depend on how far one enrollment moves the
    // revision.
    EXPECT_NE(world.profile->revision(), revision);
    ASSERT_EQ(world.publisher->calls.size(), 1u);
    EXPECT_EQ(world.publisher->calls[0].source, "automatic-confirmed-focused-enrollment");
    EXPECT_TRUE(world.publisher->calls[0].authorityHeld);
    EXPECT_TRUE(world.withheldReasons().empty());
}

TEST(ConfirmedFocusedEnrollment, eachStaleCheckWithholdsWithItsReasonAndLeavesTheModel) {
    struct Case {
        const char* name;
        std::function<void(ConfirmedEnrollmentWorld&)> change;
        std::string reason;
    };
    // Each change makes one check fail while the ones before it still pass, so the reason names
    // that check. A shift of a single point, from x = 100 to 101, is already enough to lose
    // stability.
    const std::vector<Case> cases{
        {"an explicit operation began while the body waited", [](ConfirmedEnrollmentWorld& w) { (void)w.operations.beginExplicitOperation(); },
         "operationLeaseBeforeCommit"},
        {"management was paused", [](ConfirmedEnrollmentWorld& w) { w.managementState->setPaused(true); }, "managementUnavailable"},
        {"the active layer changed", [](ConfirmedEnrollmentWorld& w) { w.spaceOwnership->noteActiveLayerDidChange(); }, "spaceLease"},
        {"focus moved to another window of the application",
         [](ConfirmedEnrollmentWorld& w) {
             // The application stays the same and only its focused window differs, so this shows
             // that the window itself is compared and not just the application.
             w.openOnDesktop("Drafts", Rect(150, 150, 400, 300));
             w.world().focusWindow(w.windowNumbers.at("Drafts"));
         },
         "candidateWindowChanged"},
        {"the window moved since it was seen stable",
         [](ConfirmedEnrollmentWorld& w) { w.world().moveWindow(w.windowNumbers.at("Inbox"), Rect(101, 100, 400, 300)); }, "stability"},
        {"the displays were rearranged", [](ConfirmedEnrollmentWorld& w) { w.geometryGate.latchSystemLayoutChange(); }, "geometryLease"},
    };
    for (const auto& c : cases) {
        ConfirmedEnrollmentWorld world;
        const auto revision = world.profile->revision();
        c.change(world);
        EXPECT_EQ(world.enroll(), std::nullopt) << c.name;
        // Comparing the whole vector also proves that withholding is traced once and stops at the
        // first failing check.
        EXPECT_EQ(world.withheldReasons(), std::vector<std::string>{c.reason}) << c.name;
        EXPECT_EQ(world.profile->revision(), revision) << c.name;
        EXPECT_EQ(world.assignedWorkArea(*world.inbox), std::nullopt) << c.name;
        EXPECT_TRUE(world.publisher->calls.empty()) << c.name;
    }
}

TEST(ConfirmedFocusedEnrollment, aRefusedCommitWithholdsClosureCommitArbitration) {
    ConfirmedEnrollmentWorld world;
    // A newer known intent than the one the driver read refuses the commit.
    const auto revision = world.arbitration.knownIntentRevision();
    const auto result = world.modelRuntime->queue()->syncResult([&] {
        // All arguments but the last are the world's own and still valid, so the checks before the
        // commit pass. The revision is one above what the arbitration holds: with 4 there, the
        // body would be given 5.
        return world.manager->fastEnrollment().executeConfirmedFocusedEnrollment(world.activation, world.mail(), world.workspaceEvent(), world.candidate, world.lease,
                                                                world.operationLease, revision + 1);
    });
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(world.withheldReasons(), std::vector<std::string>{"closureCommitArbitration"});
    EXPECT_EQ(world.assignedWorkArea(*world.inbox), std::nullopt);
}

TEST(ConfirmedFocusedEnrollment, aWindowThatVerifiablyRefusesItsFrameIsRolledBackAndKeptUnassignedQuietly) {
    ConfirmedEnrollmentWorld world;
    // The application keeps the window right of x = 101.5: the target is
    // refused and the window stays where it was, a verified constraint.
    world.world().configureWindow(world.windowNumbers.at("Inbox"), [](SimWindow& window) { window.clampArea = Rect(101.5, 0, 1338.5, 900); });
    const auto binding = world.inbox->cgBinding();

    EXPECT_EQ(world.enroll(), std::nullopt);

    EXPECT_EQ(world.assignedWorkArea(*world.inbox), std::nullopt);
    // The rollback takes back the assignment but leaves the window's binding as it was.
    EXPECT_EQ(world.inbox->cgBinding(), binding);
    const auto windows = world.profile->allWindows();
    // Unlike a withheld enrollment, the window is recorded in the profile, as unassigned with the
    // frame constraint as its reason.
    ASSERT_EQ(windows.size(), 1u);
    const auto placement = world.profile->placementByTrackingID().at(windows[0]->trackingID());
    ASSERT_TRUE(placement.isUnassigned());
    EXPECT_EQ(placement.asUnassigned()->reason, UnassignedReason::frameConstraint);
    const auto details = world.automatic->details();
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->committedMutations.empty()) << "the commit was rolled back";
    // Effects are present although no mutation remains, which shows the attempt went past the
    // commit before it was undone.
    EXPECT_FALSE(details->effects.empty());
    EXPECT_TRUE(world.publisher->calls.empty());
}

// The window number is what binding names the window by: the guard stands
// after the pre-write boundary, which already refuses a candidate without a
// number, so the proposal is where the reason is decided.
TEST(ConfirmedFocusedEnrollment, theProposalBindsOnlyAWindowThatNeedsItAndWithholdsOneWithoutItsNumber) {
    struct Case {
        const char* name;
        bool requiresBinding;
        std::optional<std::int64_t> windowID;
        std::vector<std::string> kinds;
        std::optional<std::string> withheld;
    };
    // A withheld proposal carries no mutations at all, not even the placement. Where binding is
    // needed it comes first, ahead of the steps that place, frame and focus the window.
    const std::vector<Case> cases{
        {"unbound with its number", true, 88, {"bindIdentity", "place", "writeFrame", "setFocused"}, std::nullopt},
        {"already bound", false, 88, {"place", "writeFrame", "setFocused"}, std::nullopt},
        {"unbound without a number", true, std::nullopt, {}, "resolvedWindowIDMissing"},
    };
    for (const auto& c : cases) {
        ConfirmedEnrollmentCandidate candidate;
        candidate.key = {412, c.windowID};
        candidate.trackingID = RandomUuidGenerator{}.makeUuid();
        candidate.destinationWorkAreaID = 2;
        candidate.targetFrame = Rect(0, 25, 720, 875);
        candidate.requiresIdentityBinding = c.requiresBinding;

        const AutomaticUpdateProposal proposal = confirmedFocusedEnrollmentProposal(9, candidate, "display:1|space-uuid:A");

        EXPECT_EQ(proposal.eventID, 9u) << c.name;
        EXPECT_EQ(proposal.spaceDescriptor, "display:1|space-uuid:A") << c.name;
        EXPECT_EQ(proposal.withholdingReason, c.withheld) << c.name;
        std::vector<std::string> kinds;
        for (const auto& mutation : proposal.mutations) kinds.push_back(std::string(mutation.caseName()));
        EXPECT_EQ(kinds, c.kinds) << c.name;
        // True for the first row alone: the second needs no binding and the third has no number,
        // so its mutation list is empty and front() must not be called on it.
        if (c.requiresBinding && c.windowID) {
            EXPECT_EQ(proposal.mutations.front(), AutomaticMutation::bindIdentity(candidate.trackingID, 412, 88)) << c.name;
        }
    }
}

}  // namespace
}  // namespace corvane::testing
