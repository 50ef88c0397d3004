/*
 * Checks when focus follows a window that enrollment has carried over from another Desktop's
 * model, and what is left behind when it does not. TransferFocusWorld sets up a state in which the
 * focus succeeds, and the tests then break one condition at a time. A condition broken before the
 * call means no execution, no trace and no transition. One broken while the executor runs means a
 * withheld trace, an ended transition and a model without the new focus.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/desktops/LayoutManagerSpaceTransferFocus.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "Support/presentation/RecordingFocusPresentationPublisher.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane::testing {
namespace {

using ::testing::HasSubstr;

// Desktop 1 is shown; "Notes" was tracked on Desktop 2 and the enrollment
// has just committed it into WorkArea 1 here, behind "Mail".
struct TransferFocusWorld : RestrictedCandidateWorld {
    TransferFocusWorld() {
        stack(1, {mailWindow, notes});
        // The focus needs this evidence to be committed: clearing it while the executor runs makes
        // the focus fail as superseded.
        visiblePresentation->evidenceBySpaceID[profile->nativeSpaceID()] = VisibleDesktopTargetEvidence{.space = space};
    }

    // Built from the world's present state on each call, so a fresh candidate matches the current
    // generation, Space and window identity. The entry under SPACE-2 marks the window as tracked
    // elsewhere; with that map empty, the window counts as new and gets no focus.
    RestrictedWindowCandidate candidate() const {
        return RestrictedWindowCandidate{.trackingID = notes->trackingID(),
                                         .activeSpaceDescriptor = space.key(),
                                         .activeSpaceID = space.id64,
                                         .spaceGeneration = spaceOwnership->currentGeneration(),
                                         .destinationWorkAreaID = 1,
                                         .nativeIdentity = notes->nativeWindowIdentity(),
                                         .foreignConflictTrackingIDsByProfile = {{"SPACE-2", {trackingIDNumber(77)}}}};
    }
    void focus(const RestrictedWindowCandidate& transferred) {
        // The lease and the closure intent revision are taken before the model queue is entered,
        // and handed over as the state the focus must still match. Without a lease the focus is
        // not attempted at all.
        const auto lease = operations.automaticOperationLease();
        const std::uint64_t revision = closure.knownIntentRevision();
        // The focus runs on the model's queue and this call waits for it, so a test can check the
        // outcome on the next line.
        modelRuntime->queue()->syncResult([&] {
            if (lease) focusing.focusCommittedSpaceTransferIfCurrent(transferred, *lease, revision);
            return 0;
        });
    }
    void focus() { focus(candidate()); }
    std::int64_t notesNumber() const { return notes->nativeWindowIdentity()->windowID; }
    // Puts the focused traces first and the withheld ones after them, whatever order they were
    // written in. The tests use it to show that neither kind was written.
    std::vector<std::string> transferTraces() const {
        auto all = traces("space.transfer.focused");
        for (auto& withheld : traces("space.transfer.focus-withheld")) all.push_back(withheld);
        return all;
    }

    std::shared_ptr<ManagedWindow> mailWindow = openOnDesktop("Inbox");
    std::shared_ptr<ManagedWindow> notes = openOnDesktop("Notes", Rect(100, 100, 400, 300), "Notes");
    std::shared_ptr<FakeWorkspaceFocusExecutor> executor = std::make_shared<FakeWorkspaceFocusExecutor>();
    std::shared_ptr<RecordingFocusPresentationPublisher> visiblePresentation = std::make_shared<RecordingFocusPresentationPublisher>();
    // This member has to stay below the executor and the presentation, since its initialiser
    // copies both pointers. The closure coordinator belongs to the world, so it is passed as an
    // aliasing shared_ptr with an empty owner, which points at it without ever deleting it.
    LayoutManagerSpaceTransferFocus focusing{{.manager = manager,
                                              .runtime = modelRuntime,
                                              .operations = operations,
                                              .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &closure),
                                              .spaceOwnership = spaceOwnership,
                                              .managementState = managementState,
                                              .desktopTracking = *desktopTracking,
                                              .membership = membership,
                                              .executor = executor,
                                              .presentation = visiblePresentation,
                                              .presentationChecks = presentationChecks,
                                              .log = log}};
};

TEST(SpaceTransferFocus, aWindowCarriedFromAnotherDesktopsModelIsFocusedAndRecordedThere) {
    TransferFocusWorld world;
    world.focus();

    ASSERT_EQ(world.executor->executions.size(), 1u);
    EXPECT_EQ(world.executor->executions.front().title, "Notes");
    EXPECT_EQ(world.executor->executions.front().context, "complete native Space transfer");
    EXPECT_EQ(world.executor->executions.front().restoration, WindowFocusRestoration::onApplicationActivation);
    // The model records the window together with its WorkArea, here the candidate's destination,
    // 1.
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.notes->trackingID());
    EXPECT_EQ(world.profile->focusedWorkAreaID(), std::optional<std::int64_t>(1));
    EXPECT_EQ(world.visiblePresentation->observed.size(), 1u);
    const auto focused = world.traces("space.transfer.focused");
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_THAT(focused.front(), HasSubstr("windowID=" + std::to_string(world.notesNumber())));
    EXPECT_THAT(focused.front(), HasSubstr("profileID=\"" + world.profile->nativeSpaceID() + "\""));
    EXPECT_TRUE(world.traces("space.transfer.focus-withheld").empty());
    EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "the transition ends with the focus";
}

TEST(SpaceTransferFocus, nothingIsFocusedOrTracedWhenTheTransferIsNotPlainlyCurrent) {
    struct Case {
        const char* name;
        // Receives the world and the candidate, so a case can make either side outdated.
        std::function<void(TransferFocusWorld&, RestrictedWindowCandidate&)> arrange;
    };
    // Each case breaks one thing and leaves the rest as in the successful test. For instance,
    // adding 1 to the candidate's generation puts it ahead of the current one, and adding Space 9
    // to the membership makes the window's place ambiguous.
    const std::vector<Case> cases{
        {"a new window no other Desktop tracked", [](auto&, auto& c) { c.foreignConflictTrackingIDsByProfile.clear(); }},
        {"a focus hot key began an explicit operation", [](auto& w, auto&) { ASSERT_TRUE(w.operations.beginExplicitOperation()); }},
        {"the window is on several Spaces", [](auto& w, auto&) { w.membership->spacesByWindow[w.windowNumbers.at("Notes")] = {w.space.id64, 9}; }},
        {"the window left its WorkArea's stack", [](auto& w, auto&) { w.stack(1, {w.mailWindow}); }},
        {"Space ownership moved on", [](auto&, auto& c) { ++c.spaceGeneration; }},
        {"the Desktop is no longer the active one", [](auto& w, auto&) { w.desktopTracking->activeNativeSpaceID = "elsewhere"; }},
        {"the record is another window", [](auto& w, auto& c) { c.nativeIdentity = w.mailWindow->nativeWindowIdentity(); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TransferFocusWorld world;
        // Taken before arrange, so a change to the world leaves this candidate describing the
        // earlier state.
        auto transferred = world.candidate();
        testCase.arrange(world, transferred);
        world.focus(transferred);
        EXPECT_TRUE(world.executor->executions.empty());
        EXPECT_TRUE(world.transferTraces().empty());
        // A transition that began and failed would leave a completed trace, as the failure test
        // below shows. Its absence, with no current transition, means that none was started.
        EXPECT_TRUE(world.traces("transition.completed").empty());
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
        EXPECT_NE(world.profile->focusedWindowTrackingID(), world.notes->trackingID());
    }
}

TEST(SpaceTransferFocus, aCurrentTransitionIsNeverDisplaced) {
    TransferFocusWorld world;
    // Stands for a focus that is already under way. The transfer gives way to it without a trace,
    // and the same id must still be current afterwards.
    const FocusTransitionID userFocus = world.makeFocusTransitionCurrent(5);
    world.focus();
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), userFocus);
    EXPECT_TRUE(world.executor->executions.empty());
    EXPECT_TRUE(world.transferTraces().empty());
}

TEST(SpaceTransferFocus, aFailureWhileFocusingWithholdsTheFocusAndEndsTheTransition) {
    struct Case {
        const char* name;
        // Runs inside the executor, after the checks made before focusing have passed and before
        // anything is committed. It therefore reaches the checks that are repeated after the
        // execution.
        std::function<void(TransferFocusWorld&)> duringFocus;
        std::string reason;
    };
    // Being on Space 2 and having no membership entry at all give the same reason, a changed
    // active Space. Missing evidence gives the superseded reason, just like the executor's own
    // error.
    const std::vector<Case> cases{
        {"the window left the Space", [](auto& w) { w.membership->spacesByWindow[w.windowNumbers.at("Notes")] = {2}; },
         DesktopProfileError::activeSpaceChangedDuringObservation().description()},
        {"the window no longer shows", [](auto& w) { w.membership->spacesByWindow.erase(w.windowNumbers.at("Notes")); },
         DesktopProfileError::activeSpaceChangedDuringObservation().description()},
        {"the executor fails", [](auto& w) { w.executor->error = std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded()); },
         DesktopProfileError::focusTransitionSuperseded().description()},
        {"the Desktop's evidence is gone", [](auto& w) { w.visiblePresentation->evidenceBySpaceID.clear(); },
         DesktopProfileError::focusTransitionSuperseded().description()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TransferFocusWorld world;
        // The executor case sets its error from within this hook, so the fake has to look at the
        // error after calling the hook. The captured references stay valid because the focus
        // finishes within this loop pass.
        world.executor->onExecute = [&](const ManagedWindow&) { testCase.duringFocus(world); };
        world.focus();

        const auto withheld = world.traces("space.transfer.focus-withheld");
        ASSERT_EQ(withheld.size(), 1u);
        EXPECT_THAT(withheld.front(), HasSubstr("windowID=" + std::to_string(world.notesNumber())));
        EXPECT_THAT(withheld.front(), HasSubstr(testCase.reason));
        EXPECT_TRUE(world.traces("space.transfer.focused").empty());
        // Exactly one completion shows that the transition was begun and also ended on the failure
        // path; left current, it would block later transfers.
        EXPECT_EQ(world.traces("transition.completed").size(), 1u);
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
        EXPECT_NE(world.profile->focusedWindowTrackingID(), world.notes->trackingID()) << "nothing was committed";
        EXPECT_TRUE(world.visiblePresentation->observed.empty());
    }
}

}  // namespace
}  // namespace corvane::testing
