/*
 * Checks which focus LayoutManagerTerminalReconciliationModel settles on once a window closure has
 * ended with its successor unverified. The world walks a fake coordinator through a whole closure
 * to obtain a token, then removes both the model's focus and the coordinator's baseline, so that a
 * case adds back just the state its rule looks at. Profile, layer and coordinator are shared by
 * all steps, so order matters: stacks first, then the closure, then the case's arrangement, then
 * reconcile on the model queue. The answer is either a terminal focus or a string with the reason
 * to retry. The revision test skips the closure and hands in bare tokens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/closure/LayoutManagerTerminalReconciliationModel.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"

namespace corvane::testing {
namespace {

// "Closing" and "Successor" of one editor share WorkArea 1, "Other" of the
// same editor sits in WorkArea 2. "Closing" had the accepted focus and
// closed; the system fell back to "Other", which the closure withheld; the
// closure ended with "Successor" chosen but unverified, so the coordinator
// holds a terminal reconciliation of it. The model has dropped "Closing".
struct ReconciliationModelWorld : LayoutWorld {
    ReconciliationModelWorld() {
        layout(halves());
        closing = open("Editor", "Closing", Rect(80, 80, 400, 300));
        successor = open("Editor", "Successor", Rect(100, 100, 400, 300));
        other = open("Editor", "Other", Rect(900, 100, 400, 300));
        stack(1, {closing, successor});
        stack(2, {other});
        // The coordinator is a member of the base world, so the model gets a shared_ptr with an
        // empty owner, which points at closure and never deletes it. This works because the
        // members of this struct, model included, are destroyed before those of the base.
        // closureTargetIsCurrent answers true throughout, so no case here turns on that check.
        model = std::make_shared<LayoutManagerTerminalReconciliationModel>(LayoutManagerTerminalReconciliationModel::Collaborators{
            .layoutManager = manager,
            .runtime = modelRuntime,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<WindowClosureFocusCoordinator>{}, &closure),
            .presentationSnapshots = presentationSnapshots,
            .visibleAuthorizations = nullptr,
            .accessibility = windows,
            .closureTargetIsCurrent = [](const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&) { return true; },
            .requestAutomaticUpdate = {}});
    }

    // The window must have a native identity, because the result is dereferenced without a check.
    static NativeWindowIdentity identity(const std::shared_ptr<ManagedWindow>& window) { return *window->nativeWindowIdentity(); }
    // Builds the focus record as the coordinator would hold it at this moment: the revision is
    // read from the profile now, so a later model change leaves the record behind. All three
    // windows count as canonical, whichever of them is focused, and the known set is a copy of the
    // same set.
    WindowClosureFocusBaselineSnapshot baseline(const std::shared_ptr<ManagedWindow>& focused, std::int64_t workAreaID) const {
        WindowClosureFocusBaselineSnapshot accepted{.profileID = profile->nativeSpaceID(),
                                                    .profileRevision = profile->revision(),
                                                    .focusedTrackingID = focused->trackingID(),
                                                    .focusedNativeIdentity = identity(focused),
                                                    .workAreaID = workAreaID};
        for (const auto& window : {closing, successor, other}) accepted.canonicalNativeIdentities.insert(identity(window));
        accepted.knownCanonicalNativeIdentities = accepted.canonicalNativeIdentities;
        return accepted;
    }
    // Writes the baseline straight into the coordinator's state under its lock, past the
    // coordinator's own acceptance steps. An empty optional removes the accepted focus.
    void acceptInCoordinator(std::optional<WindowClosureFocusBaselineSnapshot> accepted) {
        closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) { state.focusBaseline = std::move(accepted); });
    }
    // The model's own focus: a window of the active layer, or none.
    void focusInModel(const std::shared_ptr<ManagedWindow>& window, std::optional<std::int64_t> workAreaID) {
        // The tracking ID belongs to the profile and the WorkArea to the active layer, so both are
        // set together. A null window clears the first, and the caller passes no WorkArea to clear
        // the second.
        profile->setFocusedWindowTrackingID(window ? std::optional(window->trackingID()) : std::nullopt);
        profile->activeLayer()->setFocusedWorkAreaID(workAreaID);
    }

    // Runs "Closing"'s closure to its end as described above.
    void closeWithUnverifiedSuccessor() {
        // Model and coordinator must agree on "Closing" before the destruction is reserved, since
        // the closure starts from the accepted focus. The ASSERT macros need a function returning
        // void, which is why the result is left in the token member.
        focusInModel(closing, 1);
        acceptInCoordinator(baseline(closing, 1));
        // One instant and one operation generation are taken here and passed to every later step
        // that asks for them, so the reservation, the callback, the authorization and the lease
        // describe the same moment.
        const double at = now();
        const std::uint64_t generation = operations.currentGeneration();
        const auto claim = closure.reserveDestruction(identity(closing), false, at, generation, std::nullopt, [] {},
                                                      [](const WindowClosureTerminalReconciliationToken&) {});
        ASSERT_TRUE(claim.isOwner);
        // The event, the freshly read global focus and the frontmost process all name "Other", and
        // the candidate ID ties the callback to the reservation just made. That makes it the
        // fallback this closure holds back, which case (d) relies on later.
        const auto withheld = closure.preflightCallbackDisposition({.eventNativeIdentity = identity(other),
                                                                    .eventProcessIdentity = identity(other).process,
                                                                    .freshGlobalNativeIdentity = identity(other),
                                                                    .freshFrontmostPID = other->pid(),
                                                                    .operationGeneration = generation,
                                                                    .observedAtUptime = at,
                                                                    .fallbackIsEligible = true,
                                                                    .reservationCandidateID = claim.reservation.id,
                                                                    .callbackProfileRevision = profile->revision()});
        ASSERT_EQ(withheld.kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        const auto authorization = closure.authorization(closing->trackingID(), identity(closing), profile->nativeSpaceID(), 1, true, at, generation);
        ASSERT_TRUE(authorization);
        // The lease joins what the earlier steps produced: the reservation proves who owns the
        // destruction, the authorization covers "Closing" in WorkArea 1, and "Successor" is the
        // one window offered to return to.
        const auto lease = closure.claimLeaseInternal({.profileID = profile->nativeSpaceID(),
                                                       .sourceProfileRevision = profile->revision(),
                                                       .workAreaID = 1,
                                                       .operationGeneration = generation,
                                                       .authorization = authorization,
                                                       .reservation = claim.reservation,
                                                       .destroyedTrackingID = closing->trackingID(),
                                                       .destroyedNativeIdentity = identity(closing),
                                                       .returnCandidateTrackingIDs = {successor->trackingID()},
                                                       .startedAtUptime = at});
        ASSERT_TRUE(lease);
        ASSERT_TRUE(closure.registerTransaction(*lease, FocusTransitionID{5}, [](WindowClosureTerminalReason) {}));
        ASSERT_TRUE(closure.setSuccessor(lease->transactionID, successor->trackingID(), identity(successor), successor->pid(),
                                         ClosureSuccessorReadinessProof::exactWindowServerPresence));
        // Passing false ends the transaction although a successor is set. Here the result then
        // carries a terminal reconciliation, and its token is copied out before the result goes
        // away.
        const auto finished = closure.finish(lease->transactionID, false);
        ASSERT_TRUE(finished && finished->terminalReconciliation);
        token = *finished->terminalReconciliation;
        ASSERT_TRUE(closure.hasTerminalReconciliation(token));
        // The world's arbiter admits closure owners by their ids.
        closure.setCurrentClosureAuthorityIDs({token.id});
        // After the end, the stack loses "Closing" and both sides forget their focus. A case that
        // arranges nothing on top would therefore find no accepted focus in the model or the
        // coordinator, and whatever a case adds is what decides its rule.
        stack(1, {successor});
        focusInModel(nullptr, std::nullopt);
        acceptInCoordinator(std::nullopt);
    }

    std::variant<WindowClosureTerminalFocus, std::string> reconcile(const WindowClosureTerminalReconciliationToken& reconciled) {
        // Runs on the model queue and blocks until the answer is there, so the test thread can
        // read the profile right afterwards.
        return modelRuntime->queue()->syncResult([&] { return model->reconcileTerminalFocus(reconciled); });
    }

    std::shared_ptr<ManagedWindow> closing, successor, other;
    WindowClosureTerminalReconciliationToken token;
    RecordingParkedFrontRestoration parked;
    // Takes parked and the inherited coordinator, so parked is declared above it: members are
    // built in declaration order and destroyed in reverse. The initializer runs before the
    // constructor body, which passes the finished object to the model.
    std::shared_ptr<WorkspacePresentationSnapshots> presentationSnapshots = std::make_shared<WorkspacePresentationSnapshots>(
        WorkspacePresentationSnapshots::Collaborators{applier(), closure, parked, [](const Uuid&) { return false; }});
    std::shared_ptr<LayoutManagerTerminalReconciliationModel> model;
};

TEST(TerminalReconciliationModel, theDesktopMayHaveMovedOneStepPastTheTokensRevisionAndNoFurther) {
    ReconciliationModelWorld world;
    // Sequence 7 leaves room for two earlier steps: the tokens below carry 7, 6 and 5 in the same
    // incarnation.
    world.profile->setRevision({world.profile->revision().incarnation, 7});
    const auto now = world.profile->revision();
    // Gives the retry reason, or nothing if the model settled a focus. The token is made by hand
    // and unknown to the coordinator, so the accepted revisions are checked just for not giving
    // the mismatch reason, whatever else the model answers.
    const auto reason = [&](const WorkspaceProfileRevision& source) -> std::optional<std::string> {
        const auto answer = world.reconcile({.profileID = world.profile->nativeSpaceID(), .sourceProfileRevision = source, .workAreaID = 1});
        if (const auto* retry = std::get_if<std::string>(&answer)) return *retry;
        return std::nullopt;
    };
    const WorkspaceProfileRevision oneBehind{now.incarnation, now.sequence - 1};
    const WorkspaceProfileRevision twoBehind{now.incarnation, now.sequence - 2};
    // Same sequence 7 under another incarnation: the sequence alone does not make two revisions
    // comparable.
    const WorkspaceProfileRevision otherIncarnation{Uuid::fromString("22222222-2222-4222-8222-222222222222").value(), now.sequence};
    EXPECT_NE(reason(now), "profile-or-space-mismatch");
    EXPECT_NE(reason(oneBehind), "profile-or-space-mismatch") << "the reconciliation's own step";
    EXPECT_EQ(reason(twoBehind), "profile-or-space-mismatch");
    EXPECT_EQ(reason(otherIncarnation), "profile-or-space-mismatch");
}

// Which focus the model ends with: the first rule that applies wins.
TEST(TerminalReconciliationModel, theModelAcceptsTheSuccessorAnAcceptedClearTheSuccessorReallyFocusedOrClearsItself) {
    using World = ReconciliationModelWorld;
    enum class Accepted { successor, clear };
    struct Case {
        const char* name;
        std::function<void(World&)> arrange;
        Accepted accepted;
        // Whether the reconciliation itself moves the profile to another revision. It separates
        // rules that find a focus already accepted, (a) and (b), from those that write one, (c)
        // and (d).
        bool modelChanges;
        std::optional<std::uint64_t> focusedWindowOfModel;  // 1: the successor, 0: none
        // Whether the answer carries something to draw. A clear has none, and a successor in an
        // unfocused WorkArea has none yet.
        bool content;
    };
    // The model is focused first and the baseline built second, so that the baseline carries the
    // revision the profile has by then.
    const auto successorAtBaseline = [](World& w) {
        w.focusInModel(w.successor, 1);
        w.acceptInCoordinator(w.baseline(w.successor, 1));
    };
    const std::vector<Case> cases{
        {"(a) the model already holds the successor at the coordinator's baseline", successorAtBaseline, Accepted::successor, false, 1, true},
        {"(a) ... in a WorkArea left unfocused: no highlight yet",
         [&](World& w) {
             successorAtBaseline(w);
             w.profile->activeLayer()->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1);
         },
         Accepted::successor, false, 1, false},
        {"(b) a clear already accepted for the Desktop",
         [](World& w) {
             // The clear is keyed by the Desktop and holds its current revision. The system's
             // focus sits on "Other" just as in (d), yet the revision must stay as it is, which
             // shows that the stored clear is used and no second one is made.
             w.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
                 state.acceptedFocusClearBaselinesByProfileID[w.profile->nativeSpaceID()] = {w.profile->nativeSpaceID(), w.profile->revision()};
             });
             w.world().focusWindow(w.windowNumbers.at("Other"));
         },
         Accepted::clear, false, 0, false},
        {"(c) the successor really has the system's focus", [](World& w) { w.world().focusWindow(w.windowNumbers.at("Successor")); }, Accepted::successor,
         true, 1, true},
        {"(d) the withheld fallback has the system's focus: a clear of its own",
         [](World& w) {
             // The model has followed the system to "Other" in WorkArea 2. The expected result is
             // no focus at all, so the window withheld during the closure is not accepted through
             // the back door.
             w.focusInModel(w.other, 2);
             w.world().focusWindow(w.windowNumbers.at("Other"));
         },
         Accepted::clear, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, because the reconciliation may change the profile and the
        // coordinator.
        World world;
        world.closeWithUnverifiedSuccessor();
        c.arrange(world);
        // Read after the arrangement, so that only changes made by the reconciliation count.
        const auto revision = world.profile->revision();

        const auto answer = world.reconcile(world.token);
        const auto* focus = std::get_if<WindowClosureTerminalFocus>(&answer);
        // The message is evaluated only on failure, when the variant holds the string; reading it
        // at any other time would throw.
        ASSERT_TRUE(focus) << std::get<std::string>(answer);
        EXPECT_EQ(focus->acceptedNativeIdentity,
                  c.accepted == Accepted::successor ? std::optional(World::identity(world.successor)) : std::nullopt);
        // Compared with the revision after the run: if the reconciliation took a step, the answer
        // must carry the new revision and not the token's.
        EXPECT_EQ(focus->profileRevision, world.profile->revision());
        EXPECT_EQ(world.profile->revision() != revision, c.modelChanges);
        // Just the value 1 stands for a window. Any other value, 0 included, expects the model to
        // end without focus.
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), c.focusedWindowOfModel == 1u ? std::optional(world.successor->trackingID()) : std::nullopt);
        EXPECT_EQ(focus->content.has_value(), c.content);
        if (focus->content) {
            EXPECT_EQ(focus->content->activeWorkAreaID(), 1);
        }
    }
}

}  // namespace
}  // namespace corvane::testing
