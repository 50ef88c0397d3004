/*
 * Checks who may present a visible target, and whether the window claimed to have focus really has
 * it on screen. VisibleTargetPresentationWorld opens two windows, focuses "Draft" and captures the
 * target; its helpers combine that target with an owner and a claim into an authority. Tests ask
 * the currency about the authority before and after a change, which must come after the authority
 * is made, because the authority stores the revisions and generations of its own moment. Focus
 * transitions need a lease lookup as well, so the last test wires a currency of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane {
namespace {

// The Spaces a window is on, as the test sets them; a hook runs on each read.
class ScriptedWindowSpaces final : public WindowSpaceMembershipProviding {
public:
    // The hook runs before the answer is returned, which lets a test change the world in the
    // middle of the caller's check.
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t) const override {
        if (onRead) onRead();
        return spaces;
    }
    // An absent value means the Spaces could not be told, which is different from a set that names
    // other Spaces.
    std::optional<std::set<std::uint64_t>> spaces;
    std::function<void()> onRead;
};

// A shown Desktop with two windows of one application, "Draft" focused.
struct VisibleTargetPresentationWorld {
    // The currencies already exist when this body runs, but they share the membership object, so
    // the Spaces set here reach them. The target is captured at the end, once the windows and the
    // focus are in place.
    VisibleTargetPresentationWorld() {
        draft = world.open("Editor", "Draft");
        other = world.open("Editor", "Other");
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        membership->spaces = std::set<std::uint64_t>{world.space.id64};
        target = *targets->capture(*world.profile);
    }

    // Reads the profile's revision at the time of the call. Without a second argument the claim is
    // a clear, so tests about focus ownership have to pass focusedDraft().
    VisibleTargetPresentationAuthority authority(VisibleTargetPresentationOwner owner,
                                                 VisibleTargetPresentationClaim claim = VisibleTargetPresentationClaim::AcceptedFocusClear{1}) {
        return {Uuid(), target, world.profile->revision(), std::move(claim), std::move(owner), Uuid()};
    }
    // Takes both counters as they are now. An owner made before a newer operation or intent keeps
    // the old values, and that difference is what makes it stale.
    VisibleTargetPresentationOwner acceptedNow() {
        const auto revision = world.closure.state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.knownIntentRevision; });
        return VisibleTargetPresentationOwner::AcceptedFocus{world.operations.currentGeneration(), revision};
    }
    VisibleTargetPresentationClaim focusedDraft() {
        return VisibleTargetPresentationClaim::FocusedWindow{draft->trackingID(), *draft->nativeWindowIdentity(), 1};
    }

    testing::LayoutWorld world;
    std::shared_ptr<VisibleDesktopTargetCurrency> targets = testing::visibleTargetCurrency(world);
    std::shared_ptr<ScriptedWindowSpaces> membership = std::make_shared<ScriptedWindowSpaces>();
    // Gets no transitionTargets, so it has no way to look up what a focus transition's lease
    // describes. The targets and membership it shares must be declared before it.
    VisibleTargetPresentationCurrency checks{{
        .targets = targets,
        .accessibility = world.windows,
        .windowSpaceMembership = membership,
        .logicalWorkAreaFocus = world.logicalFocus,
        .operations = world.operations,
        .focusTransitions = world.focusTransitions,
        .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &world.closure),
    }};
    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> other;
    VisibleDesktopTargetEvidence target;
    // Not connected to the checks above; the focus transition test passes it to the lookup it
    // builds itself.
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> leases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
};

// Keeps the world usable without the fixture, so the loops below can start each case from a new
// one.
struct VisibleTargetPresentationTest : ::testing::Test, VisibleTargetPresentationWorld {};

TEST_F(VisibleTargetPresentationTest, PhysicalFocusMustStayOnThatWindowAloneOnTheTargetsSpace) {
    // Shows that the starting state passes, which is what lets the refusals below be put down to
    // their changes.
    EXPECT_TRUE(checks.physicalVisibleAcceptedFocusIsCurrent(*draft->nativeWindowIdentity(), target));
    struct Case {
        std::string name;
        std::function<void(VisibleTargetPresentationWorld&)> change;
    };
    // The set has to be exactly the target's Space: with 99 added it still contains that Space and
    // is refused all the same. In the last case focus is right at the start and moves during the
    // Spaces read, so a check that looked at focus only before that read would wrongly pass.
    const std::vector<Case> cases{
        {"another window has focus", [](auto& t) { t.world.world().focusWindow(t.world.windowNumbers.at("Other")); }},
        {"the window is on two Spaces", [](auto& t) { t.membership->spaces = std::set<std::uint64_t>{t.world.space.id64, 99}; }},
        {"the window is on another Space", [](auto& t) { t.membership->spaces = std::set<std::uint64_t>{99}; }},
        {"the Spaces cannot be told", [](auto& t) { t.membership->spaces.reset(); }},
        {"focus moves while the Spaces are read",
         [](auto& t) { t.membership->onRead = [&t] { t.world.world().focusWindow(t.world.windowNumbers.at("Other")); }; }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VisibleTargetPresentationWorld fresh;
        testCase.change(fresh);
        EXPECT_FALSE(fresh.checks.physicalVisibleAcceptedFocusIsCurrent(*fresh.draft->nativeWindowIdentity(), fresh.target));
    }
}

TEST_F(VisibleTargetPresentationTest, AnAcceptedFocusOwnerGoesStaleWithAnyNewerOperationIntentOrLogicalFocus) {
    EXPECT_TRUE(checks.visibleTargetPresentationOwnerIsCurrent(authority(acceptedNow(), focusedDraft())));
    // Same owner as the line above, with the default clear as the claim; current counters do not
    // help an owner that claims no focused window.
    EXPECT_FALSE(checks.visibleTargetPresentationOwnerIsCurrent(authority(acceptedNow()))) << "a clear is never current this way";
    struct Case {
        std::string name;
        std::function<void(VisibleTargetPresentationWorld&)> change;
    };
    const std::vector<Case> cases{
        {"an explicit operation began", [](auto& t) { t.world.operations.beginExplicitOperation(); }},
        {"a known intent arrived", [](auto& t) { t.world.closure.invalidateForKnownIntent(std::nullopt); }},
        {"a logical WorkArea focus is recorded",
         [](auto& t) { t.world.logicalFocus->set(LogicalWorkAreaFocus{t.world.profile->nativeSpaceID(), t.world.displayIdentifier, 1, 0, 0, {}, {}}); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VisibleTargetPresentationWorld fresh;
        // Has to come before the change. Built afterwards, the owner would pick up the new
        // counters and count as current again.
        const auto owned = fresh.authority(fresh.acceptedNow(), fresh.focusedDraft());
        testCase.change(fresh);
        EXPECT_FALSE(fresh.checks.visibleTargetPresentationOwnerIsCurrent(owned));
    }
}

TEST_F(VisibleTargetPresentationTest, OwnersWhoseTransactionsLeaveNoLeaseAreNotCurrent) {
    // One ID serves for all the transaction owners, and none of their transactions has been
    // started under it.
    const Uuid id = Uuid::fromString("12121212-1212-4212-8212-121212121212").value();
    // Braced lists are evaluated from left to right, so transition 5 is already current when the
    // other owners are made. It is refused regardless, because being the current transition is not
    // enough without a lease.
    const std::vector<VisibleTargetPresentationOwner> owners{
        VisibleTargetPresentationOwner::FocusTransition{world.makeFocusTransitionCurrent(5)},
        VisibleTargetPresentationOwner::LogicalLaunch{FocusTransitionID{5}, id, id, id},
        VisibleTargetPresentationOwner::ClosureTransaction{id},
        VisibleTargetPresentationOwner::ClosurePreflight{id},
        VisibleTargetPresentationOwner::TerminalReconciliation{id},
    };
    for (const auto& owner : owners) EXPECT_FALSE(checks.visibleTargetPresentationOwnerIsCurrent(authority(owner, focusedDraft())));
}

// A transition that holds an explicit visible-profile focus lease on this
// Desktop owns the presentation while it is current and its lease still
// describes exactly the captured target.
TEST(VisibleTargetPresentation, AFocusTransitionOwnsTheTargetItsLeaseDescribesWhileItIsCurrent) {
    struct Case {
        const char* name;
        std::function<void(VisibleTargetPresentationWorld&, FocusTransitionID)> change;
        bool current;
    };
    // Two of these callbacks do nothing: "unchanged" is the passing reference, and for the dropped
    // lease the work is done in the loop, which never stores one.
    const std::vector<Case> cases{
        {"unchanged", [](VisibleTargetPresentationWorld&, FocusTransitionID) {}, true},
        {"another transition became current", [](VisibleTargetPresentationWorld& w, FocusTransitionID) { w.world.makeFocusTransitionCurrent(9); }, false},
        {"the lease was dropped", [](VisibleTargetPresentationWorld&, FocusTransitionID) {}, false},
        {"the lease describes other Space lists",
         [](VisibleTargetPresentationWorld& w, FocusTransitionID owner) {
             // Works on a copy and stores it back under the same owner. The target was taken from
             // the lease before this, so it lacks SPACE-8 while the stored lease now lists it, and
             // the two no longer match.
             auto lease = *w.leases->lease(owner);
             lease.topology.allSpaces.push_back(testing::nativeSpace(8, "SPACE-8", w.world.displayIdentifier));
             w.leases->set(owner, lease);
         },
         false},
    };
    for (const auto& c : cases) {
        VisibleTargetPresentationWorld w;
        const FocusTransitionID owner = w.world.makeFocusTransitionCurrent(5);
        // The case is recognised by its text, so the name here and in the table must be changed
        // together; otherwise a lease would be stored and the owner would pass.
        if (std::string(c.name) != "the lease was dropped") {
            const auto lease = w.world.manager->captureExplicitUndoTransactionLease({{w.world.profile->nativeSpaceID(), w.world.profile}});
            ASSERT_TRUE(lease.has_value());
            w.leases->set(owner, *lease);
        }
        // With no lease stored, an empty one is examined instead. If that yields no evidence,
        // w.target remains the one captured by the world.
        const auto described = VisiblePresentationTargets::explicitLeaseEvidence(w.leases->lease(owner).value_or(ExplicitUndoTransactionLease{}),
                                                                                 w.world.profile->nativeSpaceID());
        if (described) w.target = *described;
        // Comes after the target is fixed, so a change to the lease or to the current transition
        // cannot alter what the authority claims.
        c.change(w, owner);
        // Shares the stores instead of copying them, so it sees the state the change left. The
        // undo-capture callback is an empty function, which would throw if called; the owner check
        // has to reach its answer without it.
        VisibleTargetPresentationCurrency checks{{
            .targets = w.targets,
            .accessibility = w.world.windows,
            .windowSpaceMembership = w.membership,
            .logicalWorkAreaFocus = w.world.logicalFocus,
            .operations = w.world.operations,
            .focusTransitions = w.world.focusTransitions,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &w.world.closure),
            .transitionTargets = std::make_shared<VisiblePresentationTargets>(VisiblePresentationTargets::Collaborators{
                .targets = w.targets, .explicitVisibleProfileFocusTransactions = w.leases, .explicitUndoCaptureLeaseIsCurrent = {}}),
        }};
        EXPECT_EQ(checks.visibleTargetPresentationOwnerIsCurrent(w.authority(VisibleTargetPresentationOwner::FocusTransition{owner}, w.focusedDraft())),
                  c.current)
            << c.name;
    }
}

}  // namespace
}  // namespace corvane
