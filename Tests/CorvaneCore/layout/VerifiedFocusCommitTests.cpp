/*
 * Tests how a verified focus enters the workspace model and the recorded focus baseline, and which
 * owners may put it there. An owner pairs a kind of authority with an optional explicit
 * capability; the commit calls compare it with operation generations, closure state and the
 * current focus transition. A refused commit must leave model and revision as they were, while an
 * accepted one updates the model and the baseline together. Commits run on the model queue, and
 * the last test races them against explicit effects and automatic commits over many seeds.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "Support/DeterministicTest.hpp"

#include <atomic>
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane {
namespace {

using testing::FocusModelWorld;

// Shared by the tests as the closure transaction's ID. It carries authority only after a test
// files it with setCurrentClosureAuthorityIDs().
const Uuid kCommitClosureTransaction = Uuid::fromString("CCCC0000-0000-4000-8000-0000000000C1").value();

// Lets the test tables name an owner before a world exists; CommitWorld::owner() later builds the
// matching authority in that world.
enum class CommitOwner { automatic, pointer, explicitOperation, closureTransaction, ordinary, terminal };

// WorkArea 1 holds "Editor - Draft" (1) and "Mail - Inbox" (2); WorkArea 2
// holds 3; nothing is focused.
struct CommitWorld : FocusModelWorld {
    // Window 1 is added by hand before the stacks are filled, so that it carries the names
    // "Editor" and "Draft" that later show up in the messages. The seed goes to the base world,
    // which the racing test uses to vary its runs.
    explicit CommitWorld(std::uint64_t seed = 0) : FocusModelWorld({}, seed) {
        pool.add({.number = 1, .windowID = 1001, .appName = "Editor", .title = "Draft"});
        testing::fill(*profile->activeLayer(), pool, 1, {1, 2});
        testing::fill(*profile->activeLayer(), pool, 2, {3});
        profile->setInitialized(true);
    }
    // Begins an explicit operation and returns its capability. The order matters: the authority
    // comes from the new token, the closure side is then told of that intent, and only afterwards
    // is it asked for the second half of the capability. Calling this twice gives two different
    // capabilities.
    ExplicitWorkspaceOperationCapability beginExplicit() {
        const auto token = *operations.beginExplicitOperation();
        const auto authority = *operations.explicitAuthority(token);
        closure.invalidateForKnownIntent(WindowClosureFocusCoordinator::KnownIntentBinding{authority, closure.knownIntentRevision()});
        return {authority, *closure.explicitIntentAuthority(authority)};
    }
    // Carries the capability beside the kind, because commits take both. It is filled only for the
    // explicit operation; other owners pass none.
    struct Owner {
        FocusMutationOwnerKind kind;
        std::optional<ExplicitWorkspaceOperationCapability> capability;
    };
    // Builds real authority for the given kind and changes the world while doing so: it may begin
    // an operation, file a closure ID or install a suppression. Call it before reading a
    // generation or revision that the test will compare.
    Owner owner(CommitOwner kind) {
        switch (kind) {
            case CommitOwner::automatic:
                // Bound to the generation and intent revision of this moment, so a later explicit
                // operation makes it out of date.
                return {FocusMutationOwnerKind::automaticObservation(operations.currentGeneration(), closure.knownIntentRevision()), std::nullopt};
            case CommitOwner::pointer: {
                // A pointer proof is only for the Desktop's suppressed fallback.
                closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
                    // The suppression names window 1, this Desktop and its present revision. The
                    // proof requested below uses the same three values, so the profile must not
                    // change in between. The intent revision is read straight from the state,
                    // which is already locked here.
                    state.passiveFallbackSuppressionsByProfileID[profile->nativeSpaceID()] =
                        PassiveFallbackSuppression{.fallbackNativeIdentity = FocusModelWorld::identityOf(1),
                                                   .sourceProfileID = profile->nativeSpaceID(),
                                                   .sourceProfileRevision = profile->revision(),
                                                   .admittedIntentRevision = state.knownIntentRevision};
                });
                return {FocusMutationOwnerKind::exactPointerIntent(
                            *closure.exactPointerFocusAuthority(profile->nativeSpaceID(), profile->revision(), FocusModelWorld::identityOf(1))),
                        std::nullopt};
            }
            case CommitOwner::explicitOperation: {
                // The kind and the capability must come from the same operation; a pair from two
                // operations is refused a token.
                const auto capability = beginExplicit();
                return {FocusMutationOwnerKind::verifiedUserIntent(capability.workspaceOperation), capability};
            }
            case CommitOwner::closureTransaction:
                // Filing the ID is what gives the transaction its authority. The kind alone is
                // refused, as a later case shows.
                closure.setCurrentClosureAuthorityIDs({kCommitClosureTransaction});
                return {FocusMutationOwnerKind::closureTransaction(kCommitClosureTransaction), std::nullopt};
            case CommitOwner::ordinary:
                return {FocusMutationOwnerKind::ordinaryObservation(), std::nullopt};
            case CommitOwner::terminal: {
                const WindowClosureTerminalReconciliationToken token{.id = kCommitClosureTransaction, .profileID = profile->nativeSpaceID(),
                                                                     .knownIntentRevision = closure.knownIntentRevision(),
                                                                     .knownSuccessorTrackingID = pool(1)->trackingID(),
                                                                     .knownSuccessorNativeIdentity = FocusModelWorld::identityOf(1)};
                closure.setCurrentClosureAuthorityIDs({kCommitClosureTransaction});
                return {FocusMutationOwnerKind::terminalReconciliation(token), std::nullopt};
            }
        }
        // Every enumerator returns above, so this only serves a value outside the enumeration and
        // gives the function a result on each path.
        return {FocusMutationOwnerKind::ordinaryObservation(), std::nullopt};
    }
    // The index is the window's zero-based place in the WorkArea's stack: window 2 is at index 1
    // of WorkArea 1, window 3 at index 0 of WorkArea 2.
    FocusedWindowLocation location(std::int64_t workAreaID, int index) { return {workAreaID, workArea(workAreaID), index}; }
    // Runs the commit on the model queue and returns its outcome. The defaults fit window 1; other
    // windows need their own WorkArea and index.
    VerifiedFocusCommitOutcome record(std::uint32_t number, const Owner& owner, std::int64_t workAreaID = 1, int index = 0) {
        return onModelQueue(
            [&] { return model->focusCommits().recordVerifiedFocus(pool(number), location(workAreaID, index), profile, true, true, owner.kind, owner.capability); });
    }
    // Returns a copy made under the lock, so the test can look at it after the lock is released.
    // Empty means that no baseline is recorded.
    std::optional<WindowClosureFocusBaselineSnapshot> recordedBaseline() {
        return closure.state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.focusBaseline; });
    }
};

// For each owner the table says whether a token is issued with and without a native window
// identity, and whether the owner's generation survives the start of another explicit operation.
TEST(VerifiedFocusCommit, TokensAndGenerationCurrencyFollowTheOwnerKind) {
    const struct {
        const char* name;
        CommitOwner owner;
        bool tokenWithIdentity;
        bool tokenWithoutIdentity;
        bool currentAfterExplicitBegins;
    } cases[] = {
        {"automatic observation", CommitOwner::automatic, true, true, false},
        {"exact pointer intent", CommitOwner::pointer, true, false, false},
        {"verified user intent", CommitOwner::explicitOperation, true, true, true},
        {"closure transaction", CommitOwner::closureTransaction, true, true, true},
        {"ordinary observation", CommitOwner::ordinary, true, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CommitWorld world;
        const auto owner = world.owner(testCase.owner);
        // Read after owner(), which may itself begin an explicit operation.
        const std::uint64_t generation = world.model->focusCommits().focusMutationGeneration(owner.kind);
        const auto issue = [&](std::optional<NativeWindowIdentity> identity) {
            return world.model->focusCommits()
                .issueFocusMutationToken(owner.kind, *world.profile, world.profile->revision(), generation, identity, std::nullopt, owner.capability)
                .has_value();
        };
        EXPECT_EQ(issue(FocusModelWorld::identityOf(1)), testCase.tokenWithIdentity);
        EXPECT_EQ(issue(std::nullopt), testCase.tokenWithoutIdentity);
        // Checked once before the new operation begins, so that a false result afterwards can only
        // come from that operation.
        EXPECT_TRUE(world.model->focusCommits().focusMutationGenerationIsCurrent(owner.kind, generation));
        world.operations.beginExplicitOperation();
        EXPECT_EQ(world.model->focusCommits().focusMutationGenerationIsCurrent(owner.kind, generation), testCase.currentAfterExplicitBegins);
    }
}

// Each case hands over a request with one part that does not fit. The tokens must be refused when
// they are issued, before any commit is tried.
TEST(VerifiedFocusCommit, RefusesTokensToOwnersWithoutAuthority) {
    const struct {
        const char* name;
        std::function<std::optional<OwnedFocusMutationToken>(CommitWorld&)> issue;
    } cases[] = {
        {"an automatic kind of another generation",
         [](CommitWorld& w) {
             const auto kind = FocusMutationOwnerKind::automaticObservation(w.operations.currentGeneration(), w.closure.knownIntentRevision());
             // The kind holds the current generation while the request claims the next one, so the
             // two disagree.
             return w.model->focusCommits().issueFocusMutationToken(kind, *w.profile, w.profile->revision(), w.operations.currentGeneration() + 1,
                                                     FocusModelWorld::identityOf(1), std::nullopt, std::nullopt);
         }},
        {"the capability of another explicit operation",
         [](CommitWorld& w) {
             const auto first = w.beginExplicit();
             const auto second = w.beginExplicit();
             // The kind names the first operation and the capability belongs to the second. Each
             // is genuine, but they don't belong together.
             return w.model->focusCommits().issueFocusMutationToken(FocusMutationOwnerKind::verifiedUserIntent(first.workspaceOperation), *w.profile, w.profile->revision(),
                                                     0, FocusModelWorld::identityOf(1), std::nullopt, second);
         }},
        {"a closure transaction no longer filed",
         [](CommitWorld& w) {
             // No closure ID was filed in this world, so the transaction has no authority behind
             // it.
             return w.model->focusCommits().issueFocusMutationToken(FocusMutationOwnerKind::closureTransaction(kCommitClosureTransaction), *w.profile,
                                                     w.profile->revision(), 0, FocusModelWorld::identityOf(1), std::nullopt, std::nullopt);
         }},
        {"an observation while closure work owns the Desktop's focus",
         [](CommitWorld& w) {
             // While closure work owns this Desktop's focus, an ordinary observation may not
             // change it, even with the right revision and generation.
             w.closure.setFocusOwner(w.profile->nativeSpaceID(), true);
             return w.model->focusCommits().issueFocusMutationToken(FocusMutationOwnerKind::ordinaryObservation(), *w.profile, w.profile->revision(),
                                                     w.operations.currentGeneration(), FocusModelWorld::identityOf(1), std::nullopt, std::nullopt);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CommitWorld world;
        EXPECT_FALSE(testCase.issue(world));
    }
}

TEST(VerifiedFocusCommit, AnExplicitOperationBegunBeforeTheCommitFailsOnlyTheAutomaticObservation) {
    const struct {
        CommitOwner owner;
        VerifiedFocusCommitOutcome outcome;
    } cases[] = {
        {CommitOwner::automatic, VerifiedFocusCommitOutcome::exactObservationRejected},
        {CommitOwner::explicitOperation, VerifiedFocusCommitOutcome::modelAndBaselineCommitted},
        {CommitOwner::closureTransaction, VerifiedFocusCommitOutcome::modelAndBaselineCommitted},
    };
    for (const auto& testCase : cases) {
        CommitWorld world;
        const auto owner = world.owner(testCase.owner);
        const auto before = world.profile->revision();
        // The hook runs inside the commit, after the owner was built and just before the
        // closure-sensitive step. This stands for an operation that begins while a commit is
        // already under way.
        world.closure.beforeClosureSensitiveCommit = [&] { world.operations.beginExplicitOperation(); };
        EXPECT_EQ(world.record(1, owner), testCase.outcome);
        // The revision must move exactly when the commit is accepted. A rejection that still
        // advanced it would fail here.
        EXPECT_EQ(world.profile->revision() != before, testCase.outcome != VerifiedFocusCommitOutcome::exactObservationRejected);
    }
}

TEST(VerifiedFocusCommit, ReportsWhetherTheModelChangedAndRecordsTheBaselineEitherWay) {
    CommitWorld world;
    EXPECT_EQ(world.record(1, world.owner(CommitOwner::ordinary)), VerifiedFocusCommitOutcome::modelAndBaselineCommitted);
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.pool(1)->trackingID());
    const auto committedRevision = world.profile->revision();
    // Clears the baseline so that the one found later can only come from the second record.
    world.closure.state().withLock([](WindowClosureFocusCoordinator::State& state) { state.focusBaseline.reset(); });

    // The model already shows window 1, so the second record leaves the revision alone and says so
    // in its outcome. It still writes the baseline, now with that unchanged revision.
    EXPECT_EQ(world.record(1, world.owner(CommitOwner::ordinary)), VerifiedFocusCommitOutcome::exactObservationVerifiedModelAlreadyCurrent);
    EXPECT_EQ(world.profile->revision(), committedRevision);
    const auto baseline = world.recordedBaseline();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->focusedTrackingID, world.pool(1)->trackingID());
    EXPECT_EQ(baseline->profileRevision, committedRevision);
}

TEST(VerifiedFocusCommit, AWindowWithoutIdentityLeavesTheModelWhole) {
    CommitWorld world;
    // With no window ID the window has no native identity to verify. It sits behind window 3,
    // hence index 1 in the call below.
    world.pool.add({.number = 4, .windowID = std::nullopt});
    testing::fill(*world.profile->activeLayer(), world.pool, 2, {3, 4});
    // The fingerprint covers more than the focused window, so a change made before the refusal and
    // left behind would show up.
    const auto before = world.onModelQueue([&] { return WorkspaceStateStore::mutationFingerprint(*world.profile); });
    const auto revision = world.profile->revision();

    EXPECT_EQ(world.record(4, world.owner(CommitOwner::ordinary), 2, 1), VerifiedFocusCommitOutcome::exactObservationRejected);
    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_FALSE(world.recordedBaseline());
}

// The first case replaces the transition before the commit is called; the second begins an
// explicit operation from the hook within the commit. Both must end as if nothing had been staged.
TEST(VerifiedFocusCommit, ARefusedStagedCommitLeavesTheSourceModelAndRevision) {
    const struct {
        const char* name;
        std::function<void(CommitWorld&)> betweenCaptureAndCommit;
    } cases[] = {
        {"the transition was superseded", [](CommitWorld& w) { w.makeFocusTransitionCurrent(2); }},
        {"the arbiter refuses the commit", [](CommitWorld& w) { w.closure.beforeClosureSensitiveCommit = [&w] { w.operations.beginExplicitOperation(); }; }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CommitWorld world;
        const auto transition = world.makeFocusTransitionCurrent(1);
        // The owner and the source snapshot are taken before the interference, so both are valid
        // when captured and out of date only at the commit.
        const auto owner = FocusTransitionOwnerMode::automatic({*world.operations.automaticOperationLease(), world.closure.knownIntentRevision()});
        const auto source = world.model->focusCommits().captureFocusExecutionSnapshot(*world.profile);
        const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
        testCase.betweenCaptureAndCommit(world);

        const auto outcome = world.onModelQueue(
            [&] { return world.model->focusCommits().commitStagedVerifiedFocus(world.pool(3), world.location(2, 0), world.profile, source, true, owner, transition); });

        EXPECT_EQ(outcome, VerifiedFocusCommitOutcome::exactObservationRejected);
        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
        // Compared with the revision stored in the snapshot, which is the one the staged work
        // started from.
        EXPECT_EQ(world.profile->revision(), source.sourceRevision);
    }
}

TEST(VerifiedFocusCommit, AStagedCommitUnderTheCurrentTransitionPublishesOnce) {
    CommitWorld world;
    const auto transition = world.makeFocusTransitionCurrent(1);
    const auto source = world.model->focusCommits().captureFocusExecutionSnapshot(*world.profile);
    // The lease and intent revision both come from the snapshot, so the owner describes the same
    // moment as the source model.
    const auto owner = FocusTransitionOwnerMode::automatic({*source.operationLease, source.knownIntentRevision});

    const auto outcome = world.onModelQueue(
        [&] { return world.model->focusCommits().commitStagedVerifiedFocus(world.pool(3), world.location(2, 0), world.profile, source, true, owner, transition); });

    EXPECT_EQ(outcome, VerifiedFocusCommitOutcome::modelAndBaselineCommitted);
    // Focusing window 3 also involves another WorkArea, yet the sequence advances by exactly one.
    // Publishing in two steps would give + 2.
    EXPECT_EQ(world.profile->revision().sequence, source.sourceRevision.sequence + 1);
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.pool(3)->trackingID());
    EXPECT_EQ(world.recordedBaseline()->workAreaID, 2);
}

TEST(VerifiedFocusCommit, ASelectionCommitNeedsALeaseForAnObservationOwner) {
    CommitWorld world;
    const auto transition = world.makeFocusTransitionCurrent(1);
    // While an explicit operation is open the snapshot gets no automatic lease. The assertion
    // below confirms that precondition, as the test would otherwise prove nothing.
    world.beginExplicit();
    const auto source = world.model->focusCommits().captureFocusExecutionSnapshot(*world.profile);
    ASSERT_FALSE(source.operationLease);
    // The new selection is set on the profile before the commit. After the refusal the profile
    // must be at WorkArea 1 again with the source revision, so the staged selection does not stay
    // behind.
    world.profile->setSelectedWorkAreaID(2);

    EXPECT_FALSE(world.onModelQueue(
        [&] { return world.model->focusCommits().commitStagedFocusSelection(world.profile, source, FocusTransitionOwnerMode::ordinaryObservation(), transition); }));
    EXPECT_EQ(world.profile->activeWorkAreaID(), 1);
    EXPECT_EQ(world.profile->revision(), source.sourceRevision);
}

TEST(VerifiedFocusCommit, AnObservedFocusSaysVerifiedWhenTheModelShowedItAndNothingWhenRefused) {
    CommitWorld world;
    const auto transition = world.makeFocusTransitionCurrent(1);
    // Returns the message for the user when the focus is accepted and nothing when it is refused.
    // Every call uses the same transition, which must still be current.
    const auto observe = [&](std::uint32_t number, std::int64_t workAreaID, int index) {
        return world.onModelQueue([&] {
            return world.model->focusCommits().recordObservedExternalFocus(world.pool(number), world.location(workAreaID, index), world.profile, true, true,
                                                            FocusMutationOwnerKind::ordinaryObservation(), std::nullopt, {}, transition);
        });
    };
    const std::string desktop = std::to_string(world.profile->id());

    // The first call changes the model and says "Observed". The identical second call finds the
    // focus already there and says "Verified", but it is traced and presented too, which makes
    // both counts 2.
    EXPECT_EQ(observe(1, 1, 0), "Observed external focus in Desktop " + desktop + ", WorkArea 1: Editor - Draft.");
    EXPECT_EQ(observe(1, 1, 0), "Verified external focus in Desktop " + desktop + ", WorkArea 1: Editor - Draft.");
    EXPECT_EQ(world.traces("model.focus.committed").size(), 2u);
    EXPECT_EQ(world.presentation->observed.size(), 2u);

    world.closure.setFocusOwner(world.profile->nativeSpaceID(), true);
    // Refused because closure work owns the Desktop's focus, although the transition is still
    // current.
    EXPECT_FALSE(observe(3, 2, 0));
    world.closure.setFocusOwner(world.profile->nativeSpaceID(), false);
    // With closure ownership released again, only the ended transition can explain the next
    // refusal. The counts staying at 2 show that refusals are neither traced nor presented.
    world.endCurrentFocusTransition();
    EXPECT_FALSE(observe(3, 2, 0));
    EXPECT_EQ(world.traces("model.focus.committed").size(), 2u);
    EXPECT_EQ(world.presentation->observed.size(), 2u);
}

TEST(VerifiedFocusCommit, TheTerminalFocusNeedsTheWindowsApplicationFrontmost) {
    CommitWorld world;
    // The window is opened in the simulated world, not taken from the pool, because the check
    // depends on which application is really frontmost there.
    const auto draft = world.open("Editor", "Draft");
    world.stack(1, {draft});
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    // The token names the expected successor by tracking ID and native identity, and also holds
    // the Desktop and the intent revision of this moment.
    const WindowClosureTerminalReconciliationToken token{.id = kCommitClosureTransaction, .profileID = world.profile->nativeSpaceID(),
                                                         .knownIntentRevision = world.closure.knownIntentRevision(),
                                                         .knownSuccessorTrackingID = draft->trackingID(),
                                                         .knownSuccessorNativeIdentity = draft->nativeWindowIdentity()};
    world.closure.setCurrentClosureAuthorityIDs({kCommitClosureTransaction});
    const auto reconcile = [&] { return world.onModelQueue([&] { return world.model->focusCommits().recordTerminalReconciledFocus(draft, world.location(1, 0), world.profile, token); }); };

    world.open("Mail", "Inbox");
    // Focusing "Inbox" brings Mail to the front, while the model location and the token still fit
    // "Draft".
    world.world().focusWindow(world.windowNumbers.at("Inbox"));
    EXPECT_FALSE(reconcile()) << "another application is frontmost";
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    // The same token works once Editor is frontmost again, so the earlier refusal did not use it
    // up.
    EXPECT_TRUE(reconcile());
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), draft->trackingID());
}

TEST(VerifiedFocusCommit, AClearIsPresentedOnlyOnceCommitted) {
    CommitWorld world;
    // Gives the clear something to remove; without a focus the later check for none would pass by
    // itself.
    world.focusInModel(1, 1);
    world.closure.setFocusOwner(world.profile->nativeSpaceID(), true);
    // Used twice with the same arguments, so only the closure ownership switched in between
    // decides the result.
    const auto clear = [&] {
        return world.onModelQueue(
            [&] { return world.model->focusCommits().clearAcceptedFocusIfAuthorized(world.profile, FocusMutationOwnerKind::ordinaryObservation(), std::nullopt); });
    };
    EXPECT_FALSE(clear());
    EXPECT_TRUE(world.presentation->clears.empty());
    world.closure.setFocusOwner(world.profile->nativeSpaceID(), false);
    EXPECT_TRUE(clear());
    EXPECT_FALSE(world.profile->focusedWindowTrackingID());
    // Exactly one entry is expected: the refused attempt added none, and the accepted one names
    // this Desktop.
    EXPECT_EQ(world.presentation->clears, std::vector<std::string>{world.profile->nativeSpaceID()});
}

TEST(VerifiedFocusCommit, TheClosureEmptyStateNeedsWindowAndLocationTogether) {
    CommitWorld world;
    world.focusInModel(1, 1);
    world.closure.setCurrentClosureAuthorityIDs({kCommitClosureTransaction});
    // The fixed 2 is the WorkArea to select as empty. Window and location are passed separately so
    // that a test can give one without the other.
    const auto record = [&](std::shared_ptr<ManagedWindow> window, std::optional<FocusedWindowLocation> location) {
        return world.onModelQueue(
            [&] { return world.model->focusCommits().recordClosureOwnedSelectedEmptyState(window, location, 2, world.profile, kCommitClosureTransaction); });
    };
    // A window without its location is half a successor and is refused.
    EXPECT_FALSE(record(world.pool(1), std::nullopt));
    // Giving neither means that there is no successor. Focus is cleared, WorkArea 2 becomes active
    // and its restoration state is set to empty, although the setup stacked window 3 there.
    EXPECT_TRUE(record(nullptr, std::nullopt));
    EXPECT_FALSE(world.profile->focusedWindowTrackingID());
    EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
    EXPECT_EQ(world.profile->restorationState(2), WorkAreaRestorationState::empty);
}

// Explicit effects from the main queue, staged focus commits on the model
// queue and automatic commits entering it from a concurrent queue: nothing
// deadlocks or breaks the lock order, and no commit is left half done.
TEST(VerifiedFocusCommit, StagedCommitsRacingExplicitEffectsAndAutomaticCommitsNeverDeadlock) {
    // Each seed gets a world of its own and so a different interleaving; a failure in one run does
    // not carry over into the next.
    forEachSeed(24, [](std::uint64_t seed) {
        CommitWorld world(seed);
        // The controller gets a mutex made by the runtime, so explicit operations hold a real lock
        // while they reach into the model. That lock is what the lock order is tested against.
        world.explicitController->serializing = world.runtime.makeMutex("corvane.explicit-operation-gate");
        const std::set<std::string> desktop{world.profile->nativeSpaceID()};
        std::atomic<int> explicitEffects{0};
        const auto explicitRounds = [&] {
            for (int round = 0; round < 3; ++round) {
                world.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                    const auto began = world.model->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt);
                    try {
                        world.model->modelFocusTransitions().withFocusTransitionLease(began.id, FocusTransitionOwnerMode::explicitOperation(capability), desktop, [&] { ++explicitEffects; });
                    } catch (const DesktopProfileError&) {
                    }
                    world.model->modelFocusTransitions().finishFocusTransition(began.id);
                });
            }
        };
        const auto stagedRounds = [&] {
            // The order 1, 3, 2 moves the focus from WorkArea 1 to 2 and back, so successive
            // commits change the WorkArea as well as the window.
            for (std::uint32_t number : {1u, 3u, 2u}) {
                const auto began = world.model->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt);
                const auto source = world.model->focusCommits().captureFocusExecutionSnapshot(*world.profile);
                // There is no lease while an explicit operation is open. The round then skips its
                // commit but still finishes the transition it began.
                if (source.operationLease) {
                    const auto owner = FocusTransitionOwnerMode::automatic({*source.operationLease, source.knownIntentRevision});
                    // Follows the stacks of the setup: window 1 gives WorkArea 1 index 0, window 2
                    // gives WorkArea 1 index 1, and window 3 gives WorkArea 2 index 0.
                    const std::int64_t workAreaID = number == 3 ? 2 : 1;
                    const int index = number == 2 ? 1 : 0;
                    // The outcome is ignored on purpose, since either acceptance or rejection is
                    // right depending on what ran in between.
                    world.model->focusCommits().commitStagedVerifiedFocus(world.pool(number), world.location(workAreaID, index), world.profile, source, true, owner, began.id);
                }
                world.model->modelFocusTransitions().finishFocusTransition(began.id);
            }
        };
        const auto automaticRounds = [&] {
            for (int round = 0; round < 3; ++round) {
                // The work starts on a concurrent queue and enters the model queue from there, so
                // it competes with the staged rounds already using that queue.
                world.onModelQueue([&] {
                    const auto lease = world.operations.automaticOperationLease();
                    if (!lease) return;
                    const auto revision = world.profile->revision();
                    // The first two callbacks say whether the lease and the revision still hold,
                    // the third does the work and the last does nothing. The work only reads the
                    // baseline again and changes no focus, so it takes part in the arbitration
                    // without altering the model.
                    const WorkspaceAutomaticCommitOperation<std::monostate> operation(
                        [&] { return world.operations.isCurrent(*lease); }, [&] { return world.profile->revision() == revision; },
                        [&] {
                            auto baseline = world.model->focusBaselines().currentFocusBaselineSnapshot(*world.profile);
                            // Decided before the baseline is moved into the result. With no
                            // baseline to store, the commit asks for the recorded one to be
                            // cleared.
                            const bool clear = !baseline;
                            return WorkspaceAutomaticCommitResult<std::monostate>{{}, world.profile->revision(), std::move(baseline), clear};
                        },
                        [] {});
                    // The request repeats the revision and generation that the callbacks compare,
                    // so both describe the same starting point.
                    world.arbitration.commitMutationIfAuthorized(
                        ModelCommitRequest{.profileID = world.profile->nativeSpaceID(), .affectedProfileIDs = desktop, .sourceProfileRevision = revision,
                                           .operationGeneration = lease->generation, .expectedKnownIntentRevision = world.closure.knownIntentRevision()},
                        operation);
                });
            }
        };
        world.runtime.mainQueue()->async(explicitRounds);
        world.focusRuntime->queue()->async(stagedRounds);
        world.runtime.makeConcurrentQueue("focus-commit-workers", 2, QualityOfService::userInteractive)->async(automaticRounds);
        // A deadlock would keep the runtime from becoming idle. The assertion ends this seed's run
        // at once, because the checks below only make sense after all work has finished.
        ASSERT_TRUE(world.runtime.runUntilIdle(60));
        EXPECT_TRUE(world.runtime.faults().empty());
        // Every round finishes the transition it began, even when its commit was skipped or
        // refused, so none may be left current.
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
        // Whatever won, the model is whole: its focus is one of its windows or none.
        const auto& focused = world.profile->focusedWindowTrackingID();
        EXPECT_TRUE(!focused || world.profile->runtimeWindowRegistry()->runtimeWindow(*focused));
    });
}

}  // namespace
}  // namespace corvane
