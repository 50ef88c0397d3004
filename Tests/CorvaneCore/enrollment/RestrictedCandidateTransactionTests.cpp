/*
 * Runs whole enrollment attempts on a simulated desktop and checks what remains in the Desktop
 * model, the window's frame, the provisional intents, the traces and the pass requests. A single
 * attempt stops at an eligible candidate and keeps its entries, while settledAttempt carries on to
 * a final outcome and lets a callback change the desktop before the commit. That outcome is a
 * result value, or an exception when the commit was made and its effects then failed. Later tests
 * change the world once the window reaches its target frame, which places the change after the
 * write, where the model may have to be rolled back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "RestrictedCandidateWorld.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/focus/FakeFocusedWindowLocating.hpp"
#include "Support/layers/FakeDesktopLayerEnrollmentOperations.hpp"
#include "Support/restore/FakeRestartRestore.hpp"
#include "Support/retirement/FakeWindowPlacementMemory.hpp"

namespace corvane::testing {
namespace {

using Result = RestrictedCandidateExecutionResult;
using Rejection = RestrictedCandidateRejection;
using ExecutionError = AutomaticEffectExecutor::ExecutionError;

// The frame the window starts with. Checks that nothing was written compare against it, and the
// clamp in the compensation test is built from its x of 100.
const Rect kInbox(100, 100, 400, 300);

// The Space membership a test can make depend on the moment it is asked.
class LiveWindowSpaceMembership final : public WindowSpaceMembershipProviding {
public:
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const override { return answer(windowID); }
    // Has to be set before the first query, because calling an empty std::function throws.
    std::function<std::optional<std::set<std::uint64_t>>(std::int64_t)> answer;
};

// Returns nothing when the body finishes normally, so comparing with a particular error also fails
// if no error was raised. Other exceptions, such as WindowError, pass through to the caller.
std::optional<ExecutionError> executionError(const std::function<void()>& body) {
    try {
        body();
    } catch (const AutomaticEffectExecutor::Failure& failure) {
        return failure.error();
    }
    return std::nullopt;
}

struct TransactionWorld : RestrictedCandidateWorld {
    TransactionWorld() {
        window = openOnDesktop("Inbox", kInbox);
        desktop.frontmost("Mail");
    }

    std::int64_t number() const { return windowNumbers.at("Inbox"); }
    // The common end of the commit and repair messages: window 7 on Desktop 3 gives "7 on Desktop
    // 3."
    std::string messageTail() const { return std::to_string(number()) + " on Desktop " + std::to_string(profile->id()) + "."; }
    // From the moment the window sits at the frame, the window server puts it on a second Space too.
    void onSecondSpaceOnceAt(const Rect& frame, const std::function<void()>& alsoThen = {}) { onceAt(frame, true, alsoThen); }
    // From the moment the window sits at the frame, `then` runs at every
    // read of its Space membership; with `secondSpace` the window server
    // also puts it on a second Space.
    void onceAt(const Rect& frame, bool secondSpace, const std::function<void()>& then) {
        auto live = std::make_shared<LiveWindowSpaceMembership>();
        // The lambda keeps a pointer to this world but copies the frame and the callback, so the
        // arguments may be temporaries while the world must outlive the provider.
        live->answer = [this, frame, secondSpace, then](std::int64_t windowID) -> std::optional<std::set<std::uint64_t>> {
            // Other windows, and this window at any other frame, belong to the home Space alone.
            // Before the write the membership therefore looks ordinary and the attempt can get as
            // far as the commit.
            if (windowID != number() || frameOf("Inbox") != frame) return std::set<std::uint64_t>{space.id64};
            // Runs before the answer is returned, so whatever it changes is already in force when
            // the reader goes on. It may run several times and must tolerate that.
            if (then) then();
            if (!secondSpace) return std::set<std::uint64_t>{space.id64};
            // A set drops duplicates, so this means two Spaces only as long as the home Space's ID
            // is not 2.
            return std::set<std::uint64_t>{space.id64, 2};
        };
        // The services are handed over as one struct, and a member left out would be
        // default-initialized. The world's own fakes are therefore passed again beside the new
        // membership provider.
        manager->setEnrollmentServices({.windowSpaceMembershipProvider = live, .placementMemory = placementMemory, .layers = layers,
                                        .restartRestore = restartRestore, .focusLocation = focusLocation, .requestLifecycleRefresh = {},
                                        .uuids = intentUuids});
        liveMembership = live;
    }

    // The provisional intent a new Inbox window is enrolled under, bound for WorkArea 1.
    void addIntentForWorkArea1() {
        AutomaticEnrollmentIntent intent;
        intent.profileID = profile->nativeSpaceID();
        intent.activeSpaceID = space.id64;
        intent.spaceGeneration = spaceOwnership->currentGeneration();
        // The process ID and launch date together name the process. The tests later ask for
        // remaining intents with the same pair, so both must match the window's.
        intent.pid = mail();
        intent.processLaunchDate = window->processLaunchDate();
        intent.destinationWorkAreaID = 1;
        intent.firstObservedAtUptime = now();
        enrollmentController().addProvisionalIntent(intent);
    }

    std::shared_ptr<ManagedWindow> window;
    std::shared_ptr<LiveWindowSpaceMembership> liveMembership;
};

TEST(RestrictedCandidateTransaction, ANewWindowIsCommittedWrittenFocusedAndItsIntentCompleted) {
    TransactionWorld world;

    const auto result = world.settledAttempt();

    const auto* committed = result.as<Result::Committed>();
    ASSERT_TRUE(committed) << result.value.index();
    EXPECT_EQ(committed->message, "Committed event-driven enrollment for window " + world.messageTail());
    // The expected frame is taken from the destination the candidate names, so frame, model and
    // candidate must agree with one another.
    EXPECT_EQ(world.frameOf("Inbox"), world.target(committed->candidate.destinationWorkAreaID));
    EXPECT_EQ(world.assignedWorkArea(*world.window), committed->candidate.destinationWorkAreaID);
    ASSERT_EQ(world.publisher->calls.size(), 1u);
    // The model was published while the authority for the change was still held.
    EXPECT_TRUE(world.publisher->calls[0].authorityHeld);
    EXPECT_EQ(world.publisher->calls[0].source, "automatic-restricted-enrollment");
    // A finished attempt gives its entries back; an entry left behind would still be held when the
    // next attempt starts.
    EXPECT_FALSE(world.holdsRestrictedEntries());
    const auto details = world.automatic->details();
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->committedMutations.empty());
    ASSERT_EQ(details->effects.size(), 2u);
    EXPECT_EQ(details->effects[1].outcome, AutomaticEffectRecord::Outcome::succeeded);
}

TEST(RestrictedCandidateTransaction, AnUnsettledObservationKeepsItsEntriesAndChangesNothing) {
    TransactionWorld world;
    const auto hint = world.hintFor(world.windowEvent());

    // One attempt with one capture is not enough to commit. The candidate is merely eligible, and
    // its entries stay held, unlike after a settled attempt.
    const auto result = world.attempt(hint, world.capture(hint));

    ASSERT_TRUE(result.as<Result::CandidateEligible>());
    EXPECT_TRUE(world.holdsRestrictedEntries());
    EXPECT_EQ(world.assignedWorkArea(*world.window), std::nullopt);
    EXPECT_EQ(world.frameOf("Inbox"), kInbox);
}

// A drift of exactly 18 points, from x = 100 to 118, still commits, while 19 is rejected as a
// geometry mismatch. The limit itself is allowed.
TEST(RestrictedCandidateTransaction, AWindowMatchedByFrameMustNotDriftBetweenItsTwoCaptures) {
    for (const double drift : {18.0, 19.0}) {
        TransactionWorld world;
        // Applied to captures as they are taken, so the window is known by its frame and not by
        // its number. The frame is then the evidence that both captures show the same window.
        world.capturing->adjust = [&world](AutomaticWorkspaceCapture& capture) { bindByFrameOnly(capture, world.number()); };

        // The callback moves the window after the first capture and before the second, which is
        // what makes the two differ.
        const auto result = world.settledAttempt(ManagedWindowEventKind::windowCreated, [&] {
            world.world().moveWindow(world.number(), Rect(kInbox.minX() + drift, kInbox.minY(), kInbox.width(), kInbox.height()));
        });

        if (drift > 18) {
            EXPECT_EQ(result, Result{Result::Rejected{Rejection::geometryMismatch}});
            EXPECT_EQ(world.assignedWorkArea(*world.window), std::nullopt);
        } else {
            EXPECT_TRUE(result.as<Result::Committed>()) << result.value.index();
        }
        EXPECT_FALSE(world.holdsRestrictedEntries()) << drift;
    }
}

TEST(RestrictedCandidateTransaction, ACommitTheClosureArbiterRefusesLeavesTheModels) {
    TransactionWorld world;
    const auto revision = world.profile->revision();

    // The focus owner appears before the commit, so the attempt ends as a plain rejection and
    // there is nothing to undo.
    const auto result = world.settledAttempt(ManagedWindowEventKind::windowCreated, [&] { world.closure.setFocusOwner(world.profile->nativeSpaceID(), true); });

    EXPECT_EQ(result, Result{Result::Rejected{Rejection::focusTransition}});
    // An unchanged revision shows that nothing was published at all, which a commit followed by a
    // rollback would not satisfy.
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_EQ(world.assignedWorkArea(*world.window), std::nullopt);
    EXPECT_EQ(world.frameOf("Inbox"), kInbox);
    EXPECT_FALSE(world.holdsRestrictedEntries());
}

TEST(RestrictedCandidateTransaction, ManyWindowsMovingAtOnceWithholdTheWriteAndTheCommitIsUndone) {
    TransactionWorld world;
    // Four windows of another application start at x = 600, 610, 620 and 630, clear of the Inbox
    // window.
    for (int index = 0; index < 4; ++index) world.openOnDesktop("Note " + std::to_string(index), Rect(600 + 10 * index, 500, 200, 150), "Notes");
    // Read after the extra windows are open, so that opening them cannot account for a later
    // change.
    const auto revision = world.profile->revision();

    const auto error = executionError([&] {
        world.settledAttempt(ManagedWindowEventKind::windowCreated, [&] {
            // Moves all four to x = 0 between the captures, a shift of 600 to 630 points each.
            for (int index = 0; index < 4; ++index) world.world().moveWindow(world.windowNumbers.at("Note " + std::to_string(index)), Rect(0, 500, 200, 150));
        });
    });

    EXPECT_EQ(error, ExecutionError::withheld);
    EXPECT_EQ(world.assignedWorkArea(*world.window), std::nullopt);
    EXPECT_NE(world.profile->revision(), revision);  // the rollback is a publication of its own
    EXPECT_EQ(world.frameOf("Inbox"), kInbox);
    // This trace marks a rollback that could not be carried out. Here the rollback succeeded, so
    // it must be absent.
    EXPECT_TRUE(world.traces("autotile.restricted.rollback.withheld").empty());
    const auto details = world.automatic->details();
    ASSERT_TRUE(details);
    // A commit that was undone is not reported as a mutation, and the withheld write leaves no
    // effect record.
    EXPECT_TRUE(details->committedMutations.empty());
    EXPECT_TRUE(details->effects.empty());
}

TEST(RestrictedCandidateTransaction, ARepairCompletesNoIntentWhileAnEnrollmentDoes) {
    for (const bool repair : {false, true}) {
        TransactionWorld world;
        // The model already places the window in WorkArea 1 while its frame is still the starting
        // one. That makes the attempt a frame repair and not an enrollment.
        if (repair) world.stack(1, {world.record(world.number())});
        world.addIntentForWorkArea1();

        const auto result = world.settledAttempt(repair ? ManagedWindowEventKind::manualFrameSettled : ManagedWindowEventKind::windowCreated);

        const auto* committed = result.as<Result::Committed>();
        ASSERT_TRUE(committed) << repair << " " << result.value.index();
        EXPECT_EQ(committed->message, (repair ? "Repaired frame drift for window " : "Committed event-driven enrollment for window ") + world.messageTail());
        EXPECT_EQ(world.frameOf("Inbox"), world.target(1));
        // The intent is present in both rounds. An enrollment uses it up, while a repair leaves it
        // for later, so the expected value equals the repair flag.
        EXPECT_EQ(world.enrollmentController().hasProvisionalIntents(world.mail(), world.window->processLaunchDate()), repair) << repair;
    }
}

TEST(RestrictedCandidateTransaction, AWindowThatCameOverFromAnotherDesktopTakesItsRecordAlongAndIsFocusedOnlyForATransfer) {
    for (const auto kind : {ManagedWindowEventKind::spaceTransferDiscovered, ManagedWindowEventKind::windowCreated}) {
        TransactionWorld world;
        const auto home = world.modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", world.displayIdentifier));
        shape(*home, halves());
        home->setInitialized(true);
        // The other Desktop holds the same window under a different record. The commit must clear
        // that record as well, or the window would be placed on two Desktops.
        home->setPlacement(WindowPlacement::assigned(home->nativeSpaceID(), 2), otherWrapperOf(*world.window, 61));

        const auto result = world.settledAttempt(kind);

        ASSERT_TRUE(result.as<Result::Committed>()) << result.value.index();
        EXPECT_TRUE(home->allWindows().empty());
        // Both kinds of event move the record, but only the discovered transfer asks for focus.
        EXPECT_EQ(world.transfer->focused.size(), kind == ManagedWindowEventKind::spaceTransferDiscovered ? 1u : 0u);
    }
}

// Compensation on the simulated desktop.

TEST(RestrictedCandidateCompensation, ARefusedWriteProvenRolledBackIsHeldUnassignedWhileAnUnprovenOneIsTracedAndPassedOn) {
    for (const double clampOffset : {1.5, 3.0}) {
        TransactionWorld world;
        // The application keeps the window right of x = 100 + offset: the
        // target is refused and the rollback lands that far from where it was.
        world.world().configureWindow(world.number(), [&](SimWindow& window) { window.clampArea = Rect(100 + clampOffset, 0, 1340 - clampOffset, 900); });

        // Stays empty when the attempt throws, so the first branch also fails if an exception came
        // instead of a result.
        std::optional<Result> result;
        bool refused = false;
        try {
            result = world.settledAttempt();
        } catch (const WindowError&) {
            refused = true;
        }

        const auto traces = world.traces("autotile.restricted.rollback.withheld");
        const auto windows = world.profile->allWindows();
        if (clampOffset < 2) {
            // Proven back where it was: a verified constraint, held unassigned.
            EXPECT_EQ(result, Result{Result::Rejected{Rejection::destinationUnavailable}});
            EXPECT_TRUE(traces.empty());
            EXPECT_TRUE(world.passRequests.empty());
            // The window stays in the model without a WorkArea. The recorded reason tells this
            // apart from a window that was never enrolled.
            ASSERT_EQ(windows.size(), 1u);
            const auto placement = world.profile->placementByTrackingID().at(windows[0]->trackingID());
            ASSERT_TRUE(placement.isUnassigned());
            EXPECT_EQ(placement.asUnassigned()->reason, UnassignedReason::frameConstraint);
        } else {
            EXPECT_TRUE(refused);
            ASSERT_EQ(traces.size(), 1u);
            EXPECT_NE(traces[0].find("reason=partial-frame-write-unknown"), std::string::npos) << traces[0];
            // The window's real frame is unknown at this point, so a broad pass is requested to
            // look at the desktop again.
            EXPECT_EQ(world.passRequests, std::vector{WorkspaceEventKind::windowServer});
            EXPECT_EQ(world.assignedWorkArea(*world.window), std::nullopt);
        }
    }
}

TEST(RestrictedCandidateCompensation, ASpaceChangeAfterTheWriteUndoesTheModelButLeavesTheFrame) {
    TransactionWorld world;
    // The second Space appears once the window is at its target, so the checks before the write
    // see one Space and the check after it sees two.
    world.onSecondSpaceOnceAt(world.target(1));

    const auto error = executionError([&] { world.settledAttempt(); });

    EXPECT_EQ(error, ExecutionError::leaseChanged);
    EXPECT_EQ(world.assignedWorkArea(*world.window), std::nullopt);
    // The window is left where the write put it: with its Space in doubt, the frame is not written
    // back, although the model is undone.
    EXPECT_EQ(world.frameOf("Inbox"), world.target(1));
    const auto traces = world.traces("autotile.restricted.rollback.withheld");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("reason=lease-or-space-changed"), std::string::npos) << traces[0];
    EXPECT_EQ(world.passRequests, std::vector{WorkspaceEventKind::windowServer});
    EXPECT_FALSE(world.holdsRestrictedEntries());
}

// The window manager activates a window as it maps it: the focus
// transition that follows is a newer owner of the Desktop, and it may begin
// while the enrollment writes the window's frame. It refuses the rollback
// and keeps the enrollment, which is then reported as one, with its intent
// completed, whether the window was also seen on a second Space or not.
TEST(RestrictedCandidateCompensation, AnEnrollmentANewerOwnerKeepsIsReportedCommittedWithItsIntentCompleted) {
    for (const bool secondSpace : {false, true}) {
        TransactionWorld world;
        world.addIntentForWorkArea1();
        // Sets the same focus owner that leads to a rejection when it appears before the commit.
        // Here it arrives after the frame is written, so the enrollment stands.
        world.onceAt(world.target(1), secondSpace, [&world] { world.closure.setFocusOwner(world.profile->nativeSpaceID(), true); });

        const auto result = world.settledAttempt();

        const auto* committed = result.as<Result::Committed>();
        ASSERT_TRUE(committed) << secondSpace << " " << result.value.index();
        EXPECT_EQ(committed->message, "Committed event-driven enrollment for window " + world.messageTail());
        EXPECT_EQ(world.assignedWorkArea(*world.window), 1) << secondSpace;
        EXPECT_EQ(world.frameOf("Inbox"), world.target(1)) << secondSpace;
        EXPECT_FALSE(world.enrollmentController().hasProvisionalIntents(world.mail(), world.window->processLaunchDate())) << secondSpace;
        const auto traces = world.traces("autotile.restricted.rollback.withheld");
        ASSERT_EQ(traces.size(), 1u) << secondSpace;
        // The refused rollback is still traced and followed by a broad pass, even though the
        // caller gets a normal committed result.
        EXPECT_NE(traces[0].find("reason=rollback-refused"), std::string::npos) << traces[0];
        EXPECT_EQ(world.passRequests, std::vector{WorkspaceEventKind::windowServer}) << secondSpace;
        const auto details = world.automatic->details();
        ASSERT_TRUE(details);
        // Unlike after a successful rollback, the mutation stays on record, because the model
        // still holds it.
        EXPECT_FALSE(details->committedMutations.empty());
        EXPECT_FALSE(world.holdsRestrictedEntries()) << secondSpace;
    }
}

}  // namespace
}  // namespace corvane::testing
