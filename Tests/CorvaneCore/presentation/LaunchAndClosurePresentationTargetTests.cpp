// The visible presentation target of a transition that focuses a launched
// window or runs closure work, and the currency of their owners.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"
#include "Support/launch/FakeLogicalLaunchFocusTransactions.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

using Owner = VisibleTargetPresentationOwner;

// Transition 5 runs on the shown Desktop with "Draft" focused; what it
// focuses (a launched window, closure work) files its lease against the
// screen as it is now.
struct LaunchAndClosureTargetWorld {
    // The world is left with "Draft" holding the system focus, the window that `ownerIsCurrent`
    // later names in its claim.
    LaunchAndClosureTargetWorld() {
        draft = world.open("Editor", "Draft");
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        transition = world.makeFocusTransitionCurrent(5);
    }
    // Builds a lease that agrees with the world at the moment of the call: both generations, the
    // topology and the geometry are read afresh. Called twice in an unchanged world, it gives the
    // same claim, since the IDs come from fixed seeds. Tests rely on this to change a single
    // field. The Desktop must be managed and its geometry known, because those results are
    // dereferenced directly.
    LogicalLaunchFocusTransactionLease launchLease() const {
        const auto spaces = world.spaces->spaceSnapshot();
        const std::uint64_t spaceGeneration = world.desktopShortcutAuthority->generation();
        const std::uint64_t geometryGeneration = world.geometryGate.systemLayoutGeneration();
        return {.targetSpace = world.space,
                .topology = spaces,
                .focus = {.nativeSpaceID = world.space.key(),
                          .displayIdentifier = world.displayIdentifier,
                          .workAreaID = 1,
                          .spaceGeneration = spaceGeneration,
                          .geometryGeneration = geometryGeneration},
                .launchClaim = {.id = uuid(1), .sessionID = uuid(2), .sessionDeadlineUptime = 3.0, .destination = {.revision = uuid(3)}},
                .managementLease = *world.managementStore->acquireManagedLease(*world.space.desktopManagementKey()),
                .geometry = *world.geometry->geometry(world.displayIdentifier),
                .presentationAttempt = 1};
    }
    // Files the lease under the world's transition and not under whichever one is current, so a
    // later transition does not take it over.
    void fileLaunch(const LogicalLaunchFocusTransactionLease& lease) { launches->set(transition, {.lease = lease}); }
    // `profileID` is a parameter so that a test can name another Desktop. The visible target is
    // still captured from the world's own profile, which leaves the Desktop's ID as the one thing
    // that sets such a lease apart.
    WindowClosureLease closureLease(const std::string& profileID) {
        return {.transactionID = uuid(4),
                .profileID = profileID,
                .workAreaID = 1,
                .operationGeneration = world.operations.currentGeneration(),
                .deadlineUptime = world.now() + 1.25,
                .visibleTarget = targets->capture(*world.profile)};
    }
    // Unlike `closureLease`, this is fixed to the world's own Desktop. Its ID comes from seed 5
    // and the closure transaction's from seed 4, so the two owners cannot be mistaken for each
    // other.
    WindowClosurePreflightFocusPlanToken preflightToken() {
        return {.id = uuid(5),
                .profileID = world.profile->nativeSpaceID(),
                .workAreaID = 1,
                .operationGeneration = world.operations.currentGeneration(),
                .deadlineUptime = world.now() + 1.5,
                .visibleTarget = targets->capture(*world.profile)};
    }
    // Replaces the list of closure transactions with this single one. Filing a changed lease
    // therefore swaps the earlier one out, and filing the original again restores it.
    void fileClosureTransaction(WindowClosureLease lease) {
        world.closure.setClosureTransactions({{.lease = std::move(lease), .focusTransitionID = transition}});
    }
    // Replaces the list of plans in the same way. The plan is filed without a terminal signal; the
    // test of an ended plan sets that flag by hand.
    void filePreflightPlan(WindowClosurePreflightFocusPlanToken token) {
        world.closure.setPreflightPlans({{.token = std::move(token), .transitionID = transition}});
    }
    void fileExplicitLease() {
        // Dereferenced without a check, so the manager must be able to capture a lease for this
        // Desktop when it is called.
        explicitLeases->set(transition, *world.manager->captureExplicitUndoTransactionLease({{world.profile->nativeSpaceID(), world.profile}}));
    }

    // Points at `world.closure` without owning it: built on an empty owner, the pointer never
    // deletes the coordinator and does not keep it alive either. It must not outlive this world.
    std::shared_ptr<const WindowClosureFocusCoordinator> closure() { return {std::shared_ptr<void>{}, &world.closure}; }
    // Builds a new lookup for each call. It holds the shared stores themselves, so it sees the
    // leases as they stand, and a test can change them between two calls. Explicit leases count as
    // current here without a question, so an explicit lease stops yielding a target once it is
    // removed from the store.
    VisiblePresentationTargets lookup() {
        return VisiblePresentationTargets{{.targets = targets,
                                           .explicitVisibleProfileFocusTransactions = explicitLeases,
                                           .explicitUndoCaptureLeaseIsCurrent = [](const ExplicitUndoTransactionLease&) { return true; },
                                           .logicalLaunchFocusTransactions = launches,
                                           .closureFocus = closure()}};
    }
    // Asks for the world's transition even after a test has made another one current, because
    // `transition` keeps the value set in the constructor.
    std::optional<VisiblePresentationTarget> target() { return lookup().visiblePresentationTarget(*world.profile, transition); }
    // Whether `owner` still owns a presentation of `target` showing Draft.
    bool ownerIsCurrent(const Owner& owner, const VisibleDesktopTargetEvidence& target) {
        // The owner check gets the same stores as the lookup, including a fresh copy of the lookup
        // itself, so both answer from the same state. The closure coordinator is again passed
        // without ownership.
        const VisibleTargetPresentationCurrency checks{{
            .targets = targets,
            .accessibility = world.windows,
            .windowSpaceMembership = nullptr,
            .logicalWorkAreaFocus = world.logicalFocus,
            .operations = world.operations,
            .focusTransitions = world.focusTransitions,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &world.closure),
            .transitionTargets = std::make_shared<VisiblePresentationTargets>(lookup()),
            .logicalLaunchFocusTransactions = launches,
        }};
        // The profile's revision and Draft's identity are read at the call and so match the world.
        // That leaves the owner, the target and the state of their sources to decide the answer.
        return checks.visibleTargetPresentationOwnerIsCurrent(
            {Uuid(), target, world.profile->revision(),
             VisibleTargetPresentationClaim::FocusedWindow{draft->trackingID(), *draft->nativeWindowIdentity(), 1}, owner, Uuid()});
    }
    // Starts a new generator each time, so the result depends on the seed alone: `uuid(1)` names
    // the same claim in every lease, and `uuid(9)`, a seed no lease uses, stands for a different
    // one.
    static Uuid uuid(int seed) { return SeededUuidGenerator(static_cast<std::uint64_t>(seed)).makeUuid(); }

    testing::LayoutWorld world;
    // Declared after `world` because its initialiser uses it. Both the captures in the leases and
    // the lookup go through this one currency.
    std::shared_ptr<VisibleDesktopTargetCurrency> targets = testing::visibleTargetCurrency(world);
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> explicitLeases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    std::shared_ptr<testing::FakeLogicalLaunchFocusTransactions> launches = std::make_shared<testing::FakeLogicalLaunchFocusTransactions>();
    std::shared_ptr<ManagedWindow> draft;
    FocusTransitionID transition{};
};

TEST(LaunchPresentationTarget, ALaunchPresentsOnItsLeasesTargetOwnedByItsClaimWhileTheLeaseIsCurrent) {
    LaunchAndClosureTargetWorld w;
    const auto lease = w.launchLease();
    w.fileLaunch(lease);
    const auto target = w.target();
    ASSERT_TRUE(target.has_value());
    // The target is derived from the lease itself, so what is presented stays tied to the screen
    // as the launch recorded it.
    EXPECT_EQ(target->evidence, VisiblePresentationTargets::logicalLaunchLeaseEvidence(lease));
    const Owner owner = Owner::LogicalLaunch{.transactionID = w.transition,
                                             .claimID = lease.launchClaim.id,
                                             .sessionID = lease.launchClaim.sessionID,
                                             .destinationRevision = lease.launchClaim.destination.revision};
    EXPECT_EQ(target->owner, owner);
    EXPECT_TRUE(w.ownerIsCurrent(owner, target->evidence));
    // The exact list shows that the two checks ask different things: finding the target asks
    // whether the lease still holds the focus, and checking the owner asks whether the
    // presentation may continue. This has to stay before the next `target()` call, which would ask
    // the first question again.
    EXPECT_EQ(w.launches->questions(), (std::vector<std::string>{"logicalLaunchFocusLeaseIsCurrent " + w.world.profile->nativeSpaceID(),
                                                                 "logicalLaunchPresentationContinuationIsCurrent"}));

    w.launches->setFocusLeaseIsCurrent(w.transition, false);
    EXPECT_FALSE(w.target()) << "a launch focus that no longer holds the Desktop gives no target";
}

TEST(LaunchPresentationTarget, ALaunchOwnerGoesStale) {
    // `change` may alter the world, the owner's claim or the target, since a launch owner can go
    // stale from each of these sides.
    struct Case {
        const char* name;
        std::function<void(LaunchAndClosureTargetWorld&, Owner::LogicalLaunch&, VisibleDesktopTargetEvidence&)> change;
    };
    const std::vector<Case> cases = {
        {"another transition is current", [](auto& w, auto&, auto&) { w.world.makeFocusTransitionCurrent(6); }},
        {"another claim", [](auto&, auto& owner, auto&) { owner.claimID = LaunchAndClosureTargetWorld::uuid(9); }},
        {"another session", [](auto&, auto& owner, auto&) { owner.sessionID = LaunchAndClosureTargetWorld::uuid(9); }},
        {"the destination was revised",
         [](auto& w, auto&, auto&) {
             // The lease filed now carries the destination revision of seed 9 while the owner
             // still holds that of seed 3. Everything else in the two leases agrees.
             auto revised = w.launchLease();
             revised.launchClaim.destination.revision = LaunchAndClosureTargetWorld::uuid(9);
             w.fileLaunch(revised);
         }},
        {"its presentation attempt is no longer current", [](auto& w, auto&, auto&) { w.launches->setContinuationIsCurrent(w.transition, false); }},
        {"another target", [](auto&, auto&, auto& target) { target.spaceGeneration += 1; }},
        {"the launch focus ended", [](auto& w, auto&, auto&) { w.launches->removeLease(w.transition); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a new world, because a change such as a newer transition or a removed
        // lease would spoil the rows after it.
        LaunchAndClosureTargetWorld w;
        const auto lease = w.launchLease();
        w.fileLaunch(lease);
        Owner::LogicalLaunch owner{w.transition, lease.launchClaim.id, lease.launchClaim.sessionID, lease.launchClaim.destination.revision};
        auto target = VisiblePresentationTargets::logicalLaunchLeaseEvidence(lease);
        // Shows that the owner was current before the change, so the refusal below can be put down
        // to the change alone. A failure here ends the whole test, not just this row.
        ASSERT_TRUE(w.ownerIsCurrent(owner, target));
        row.change(w, owner, target);
        EXPECT_FALSE(w.ownerIsCurrent(owner, target));
    }
}

TEST(ClosurePresentationTarget, AClosureTransactionPresentsOnItsRecordedTargetWhileItRunsUnderTheTransition) {
    LaunchAndClosureTargetWorld w;
    const auto lease = w.closureLease(w.world.profile->nativeSpaceID());
    w.fileClosureTransaction(lease);
    // The closure's own word counts in addition to the lease: the same owner and target are
    // refused below as soon as this is switched off.
    w.world.closure.setClosureVisiblePresentationIsCurrent(true);
    const auto target = w.target();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->evidence, *lease.visibleTarget);
    const Owner owner = Owner::ClosureTransaction{lease.transactionID};
    EXPECT_EQ(target->owner, owner);
    EXPECT_TRUE(w.ownerIsCurrent(owner, target->evidence));

    w.world.closure.setClosureVisiblePresentationIsCurrent(false);
    EXPECT_FALSE(w.ownerIsCurrent(owner, target->evidence)) << "the closure work no longer authorizes it";
    // Switched back on, so that the next refusal comes from the generation and not from this flag.
    w.world.closure.setClosureVisiblePresentationIsCurrent(true);

    auto older = lease;
    // Shifts the lease instead of the counter: if the coordinator stands at generation G, the
    // lease now says G + 1. The two differ, just as they would if an operation had begun after the
    // lease was taken.
    older.operationGeneration += 1;
    w.fileClosureTransaction(older);
    EXPECT_FALSE(w.ownerIsCurrent(owner, target->evidence)) << "an explicit operation began since";
    // Puts the matching lease back, which leaves the newer transition as the sole reason for the
    // last refusal.
    w.fileClosureTransaction(lease);

    // The closure transaction stays filed under transition 5, so its owner loses its claim
    // although its lease is unchanged.
    w.world.makeFocusTransitionCurrent(6);
    EXPECT_FALSE(w.ownerIsCurrent(owner, target->evidence)) << "another transition runs";
}

TEST(ClosurePresentationTarget, AnotherDesktopsOrStaleClosureLeaseLeavesItToThePreflightPlan) {
    LaunchAndClosureTargetWorld w;
    const auto token = w.preflightToken();
    w.filePreflightPlan(token);
    w.world.closure.setClosureVisiblePresentationIsCurrent(true);
    const Owner preflight = Owner::ClosurePreflight{token.id};

    // This lease holds a target captured from the same profile as the plan's, so the evidence
    // alone could not tell which source answered; the owner can.
    w.fileClosureTransaction(w.closureLease("SPACE-OTHER"));
    auto target = w.target();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->owner, preflight);
    EXPECT_EQ(target->evidence, *token.visibleTarget);
    EXPECT_TRUE(w.ownerIsCurrent(preflight, target->evidence));

    auto stale = w.closureLease(w.world.profile->nativeSpaceID());
    // Here the lease names the right Desktop, but its geometry generation is one ahead of the
    // world's. It is passed over and does not end the search, so the plan filed behind it still
    // answers.
    stale.visibleTarget->geometryGeneration += 1;
    w.fileClosureTransaction(stale);
    target = w.target();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->owner, preflight) << "a closure target no longer shown is skipped";

    // The stale closure transaction is still filed as well, so the empty answer covers both: one
    // source is out of date and the other has ended.
    w.world.closure.setPreflightPlans({{.token = token, .transitionID = w.transition, .terminalSignaled = true}});
    EXPECT_FALSE(w.target()) << "an ended plan gives nothing";
    // Uses the token's own target, as the lookup no longer returns one to compare with.
    EXPECT_FALSE(w.ownerIsCurrent(preflight, *token.visibleTarget));

    // Files the plan again without the terminal signal, so that the newer transition is what makes
    // its owner stale.
    w.filePreflightPlan(token);
    w.world.makeFocusTransitionCurrent(7);
    EXPECT_FALSE(w.ownerIsCurrent(preflight, *token.visibleTarget)) << "another transition runs than the plan's";
}

// Every source holds a lease for transition 5: each is tried only when the
// ones before it yield nothing.
TEST(LaunchAndClosurePresentationTarget, SourcesAreTriedInOrder) {
    LaunchAndClosureTargetWorld w;
    w.fileExplicitLease();
    const auto launch = w.launchLease();
    w.fileLaunch(launch);
    const auto transaction = w.closureLease(w.world.profile->nativeSpaceID());
    w.fileClosureTransaction(transaction);
    const auto token = w.preflightToken();
    w.filePreflightPlan(token);

    // The steps build on one another: each removes the source that answered the step before and
    // nothing is put back. The expected order is explicit lease, launch, closure transaction,
    // preflight plan, then no target. Reordering the rows would break the expectations even if the
    // lookup were unchanged.
    const std::vector<std::pair<std::function<void()>, std::optional<Owner>>> steps = {
        {[] {}, Owner::FocusTransition{w.transition}},
        {[&] { w.explicitLeases->removeLease(w.transition); },
         Owner::LogicalLaunch{w.transition, launch.launchClaim.id, launch.launchClaim.sessionID, launch.launchClaim.destination.revision}},
        {[&] { w.launches->setFocusLeaseIsCurrent(w.transition, false); }, Owner::ClosureTransaction{transaction.transactionID}},
        {[&] { w.world.closure.setClosureTransactions({}); }, Owner::ClosurePreflight{token.id}},
        {[&] { w.world.closure.setPreflightPlans({}); }, std::nullopt},
    };
    for (std::size_t step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE(step);
        steps[step].first();
        const auto target = w.target();
        // Both sides are optional, so the last row compares empty with empty, and a target found
        // where none is expected fails as well.
        EXPECT_EQ(target ? std::optional<Owner>(target->owner) : std::nullopt, steps[step].second);
    }
}

}  // namespace
}  // namespace corvane
