/*
 * Checks how a successor is picked when a window closes, in three layers: a pure choice over IDs,
 * a readiness test of one live window, and a resolver that joins both with the registry and the
 * coordinator. The choice yields a stack index, readiness yields either a proof or a failure code,
 * and the resolver yields a ready window, an unready one or an empty WorkArea. The two fixtures
 * build a simulated desktop, which the tests then change between calls to see the answer move.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/closure/WindowClosureSuccessorChoice.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorResolver.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {
namespace {

// The number goes into the last byte, which the version and variant bits do not touch, so 0 to 255
// give distinct IDs. The cast drops higher bits: 256 would give the same ID as 0.
Uuid successorID(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x5C;
    bytes[15] = static_cast<std::uint8_t>(n);
    return makeVersion4Uuid(bytes);
}

TEST(WindowClosureSuccessorChoice, returnCandidatesThenTheFocusedWindowThenTheStackFromTheFocusedPosition) {
    struct Case {
        std::string name;
        // Rows fill this in order: the stack, the return candidates, the focused window, the
        // focused position, the closed window and the skipped windows. The expected value is an
        // index into the stack, not the number in the ID, so successorID(2) is 1.
        WindowClosureSuccessorChoiceInput input;
        std::optional<std::size_t> expected;
    };
    const std::vector<Uuid> four{successorID(1), successorID(2), successorID(3), successorID(4)};
    // The first row tries return candidates 3 and 2; 3 is skipped, so 2 wins at index 1, ahead of
    // focused window 4. With focus position 2 and IDs 3 and 4 skipped, indexes 2 and 3 fall out
    // and the search comes round to 0, not back to 1. Position 9 lies outside a stack of four, so
    // the search starts at the front, where ID 1 is skipped and index 1 is taken.
    const std::vector<Case> cases{
        {"a skipped first return candidate: the second, even with another focused",
         {four, {successorID(3), successorID(2)}, successorID(4), 3, successorID(9), {successorID(3)}},
         1},
        {"a return candidate no longer in the WorkArea is passed over",
         {four, {successorID(7), successorID(2)}, std::nullopt, 0, successorID(9), {}},
         1},
        {"no return candidate: the focused window", {four, {}, successorID(4), 3, successorID(9), {}}, 3},
        {"the focused window is the closed one: the stack decides", {four, {}, successorID(3), 2, successorID(3), {}}, 2},
        {"focused position 2 of 4, nothing skipped", {four, {}, std::nullopt, 2, successorID(9), {}}, 2},
        {"focused position 2 of 4 with 2 and 3 skipped", {four, {}, std::nullopt, 2, successorID(9), {successorID(3), successorID(4)}}, 0},
        {"a focused position past the end: plain stack order", {four, {}, std::nullopt, 9, successorID(9), {successorID(1)}}, 1},
        {"everything skipped",
         {four, {successorID(1)}, successorID(2), 1, successorID(9), {successorID(1), successorID(2), successorID(3), successorID(4)}},
         std::nullopt},
        {"an empty WorkArea", {{}, {successorID(1)}, std::nullopt, 0, successorID(9), {}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseWindowClosureSuccessor(c.input), c.expected) << c.name;
}

// Notes with one window, "Draft", on the simulated desktop.
struct ReadinessWorld : ControllerWorld {
    ReadinessWorld() {
        desktop.app("Notes").window("Draft", {0, 30, 700, 500});
        desktop.frontmost("Notes");
        makeController();
        draft = record(desktop.windowNumber("Draft"));
    }
    // The membership and the snapshot are fixture members that a test may edit between calls; each
    // call builds a new checker over their current values. Without a target, the snapshot's
    // selected Space is the one to compare with.
    WindowClosureSuccessorReadiness::Result readiness(const std::optional<VisibleDesktopTargetEvidence>& target = std::nullopt) {
        WindowClosureSuccessorReadiness readiness({.accessibility = *controller,
                                                   .processes = *platform.processServices,
                                                   .spaceMembership = membership,
                                                   .spaceSnapshot = [this] { return snapshot; },
                                                   .snapshots = [this] { return DebugWindows::snapshots(*windowServer); }});
        return readiness.workAreaReturnCandidateReadiness(*draft, target);
    }
    // The identity is dereferenced unchecked, so the window must have been recorded with one.
    std::int64_t draftNumber() const { return draft->nativeWindowIdentity()->windowID; }

    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    // It starts with no selected Space, so a window with a single known Space and no target has
    // nothing to match.
    NativeSpaceSnapshot snapshot{};
};

// The steps build on one world, and their order matters: each changes the membership, target or
// snapshot left by the one before. An absent or empty membership answer falls through to the
// window server's list, while a non-empty one settles the result by itself.
TEST(WindowClosureSuccessorReadiness, aLiveListedWindowIsReadyAndItsSpacesDecideFirst) {
    using Proof = ClosureSuccessorReadinessProof;
    using Code = WindowClosureFailureCode;
    ReadinessWorld world;
    const std::int64_t number = world.draftNumber();
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Proof::exactWindowServerPresence)) << "no membership answer";
    world.membership->spacesByWindow[number] = {};
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Proof::exactWindowServerPresence)) << "an empty set: the list decides";

    // Two Spaces are refused before any of them is compared with a target.
    world.membership->spacesByWindow[number] = {5, 6};
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Code::successorMultiSpace)) << "even though the server lists it";

    world.membership->spacesByWindow[number] = {5};
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Code::successorForeignSpace)) << "no target, no selected Space";
    VisibleDesktopTargetEvidence target;
    // The two numbers differ on purpose. Membership {5} matches managedSpaceID 5 although id64 is
    // 4, so for this target the managed number decides; setting it to 4 below turns the same
    // window foreign.
    target.space.id64 = 4;
    target.space.managedSpaceID = 5;
    EXPECT_EQ(world.readiness(target), WindowClosureSuccessorReadiness::Result(Proof::singularActiveSpaceMembership));
    target.space.managedSpaceID = 4;
    EXPECT_EQ(world.readiness(target), WindowClosureSuccessorReadiness::Result(Code::successorForeignSpace));
    NativeSpaceInfo selected;
    // Only id64 is filled in for the selected Space, and that is enough to match membership {5}
    // when no target is passed.
    selected.id64 = 5;
    world.snapshot.selectedSpace = selected;
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Proof::singularActiveSpaceMembership)) << "the selected Space";
}

// Losing only the window's backing and losing the whole process end in the same code. Neither
// world scripts a membership answer, so Spaces play no part.
TEST(WindowClosureSuccessorReadiness, aWindowThatIsGoneOrWhoseProcessQuitIsUnavailable) {
    ReadinessWorld closed;
    closed.world().detachWindowBacking(closed.desktop.windowNumber("Draft"));
    EXPECT_EQ(closed.readiness(), WindowClosureSuccessorReadiness::Result(WindowClosureFailureCode::successorUnavailable));

    ReadinessWorld quit;
    quit.world().quitApplication(quit.desktop.pid("Notes"));
    EXPECT_EQ(quit.readiness(), WindowClosureSuccessorReadiness::Result(WindowClosureFailureCode::successorUnavailable));
}


// Notes with "Draft", "List" and "Log" stacked in WorkArea 1; "Draft" closed
// and the lease's return candidates are "Gone" (the closed window), "Draft", "Log".
struct ResolverWorld : ControllerWorld {
    ResolverWorld() {
        desktop.app("Notes").window("Draft", {0, 30, 700, 500}).window("List", {720, 30, 700, 500}).window("Log", {100, 300, 600, 400});
        desktop.frontmost("Notes");
        makeController();
        for (const char* title : {"Draft", "List", "Log"}) windows.push_back(record(desktop.windowNumber(title)));
        // The stack is filed under WorkArea 1, which must agree with the lease's workAreaID below
        // for the resolver to find it.
        registry.replaceStack(windows, 0, std::nullopt, 1, "space");
        lease.workAreaID = 1;
        lease.transactionID = successorID(40);
        lease.destroyedTrackingID = successorID(41);
        // "List" is in the stack but left out here, so the tests can tell a plain stack member
        // from a return candidate.
        lease.returnCandidateTrackingIDs = {windows[0]->trackingID(), windows[2]->trackingID()};
    }
    // No Space membership source is given, so readiness rests on the window and its process. The
    // flag stands for the last sample: only then may the system's own focus be taken instead of
    // the chosen window.
    WindowClosureSuccessorResolution resolve(bool allowingFallback) {
        WindowClosureSuccessorReadiness readiness({.accessibility = *controller,
                                                   .processes = *platform.processServices,
                                                   .spaceMembership = nullptr,
                                                   .spaceSnapshot = {},
                                                   .snapshots = [this] { return DebugWindows::snapshots(*windowServer); }});
        WindowClosureSuccessorResolver resolver({.closureFocus = coordinator,
                                                 .readiness = readiness,
                                                 .accessibility = *controller,
                                                 .focusedWindow = [this] { return controller->focusedWindow(); },
                                                 .frontmostPID = [this] { return world().frontmostPID(); }});
        return resolver.resolveCanonicalClosureSuccessor(lease, registry, allowingFallback);
    }
    // Any other outcome gives nullptr, so comparing the result with a window checks both which
    // window was named and whether it was ready.
    std::shared_ptr<ManagedWindow> chosen(const WindowClosureSuccessorResolution& resolution, bool ready) {
        if (ready) {
            const auto* r = std::get_if<WindowClosureSuccessorResolution::Ready>(&resolution.value);
            return r ? r->window : nullptr;
        }
        const auto* u = std::get_if<WindowClosureSuccessorResolution::Unready>(&resolution.value);
        return u ? u->window : nullptr;
    }

    // This initializer uses runtime and log from the base class, which is built before the members
    // of this struct.
    WindowClosureFocusCoordinator coordinator{runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log),
                                              std::make_shared<FocusPresentationApplicationGate>(runtime, log), std::make_shared<SeededUuidGenerator>(3),
                                              WindowClosureFocusCoordinator::Configuration{}};
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    ProfileWindowRegistry registry;
    WindowClosureLease lease;
};

TEST(WindowClosureSuccessorResolution, theSystemsFocusIsTakenOnlyOnTheLastSampleAndOnlyOnAReturnCandidate) {
    ResolverWorld world;
    EXPECT_EQ(world.chosen(world.resolve(false), true), world.windows[0]) << "the live first return candidate";

    // "Draft" is still the first return candidate but can no longer be ready. Focusing "Log", the
    // other candidate, sets up the fallback: the next call reports "Draft" unready, and the one
    // after it, with fallback allowed, takes "Log".
    world.world().detachWindowBacking(world.desktop.windowNumber("Draft"));
    world.world().focusWindow(world.desktop.windowNumber("Log"));
    EXPECT_EQ(world.chosen(world.resolve(false), false), world.windows[0]) << "no fallback before the last sample";
    EXPECT_EQ(world.chosen(world.resolve(true), true), world.windows[2]) << "the system focused a verified return candidate";

    world.world().focusWindow(world.desktop.windowNumber("List"));
    // "List" is live and focused, yet the answer goes back to the unready "Draft", since taking
    // any focused window would let a bystander become the successor.
    EXPECT_EQ(world.chosen(world.resolve(true), false), world.windows[0]) << "a focused window that is no return candidate is never taken";

    world.registry.replaceStack({}, 0, std::nullopt, 1, "space");
    // The lease still names two return candidates, but an empty stack outweighs them.
    EXPECT_TRUE(std::holds_alternative<WindowClosureSuccessorResolution::Empty>(world.resolve(true).value));
}

// A program that quits with all its windows: each window closing with the
// one that closed is walked past, and once none is left the WorkArea has no
// successor, as if its stack were empty already.
TEST(WindowClosureSuccessorResolution, aWorkAreaWhoseWindowsWereAllWalkedPastIsEmpty) {
    ResolverWorld world;
    // skipSuccessor() is addressed by transaction ID, so the lease needs a transaction record in
    // the coordinator before any window can be walked past.
    world.coordinator.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
        WindowClosureTransactionRecord record;
        record.lease = world.lease;
        state.transactionsByID[world.lease.transactionID] = record;
    });
    // Indexes 0 and 2 are the two return candidates. With both walked past, the choice falls to
    // the stack and gives "List", which needs no fallback: being no return candidate bars it only
    // from being taken through the system's focus.
    for (const auto index : {0, 2}) ASSERT_TRUE(world.coordinator.skipSuccessor(world.lease.transactionID, world.windows[index]->trackingID()));
    EXPECT_EQ(world.chosen(world.resolve(false), true), world.windows[1]) << "the one window not walked past";

    ASSERT_TRUE(world.coordinator.skipSuccessor(world.lease.transactionID, world.windows[1]->trackingID()));
    // All three windows are still in the registry, so the emptiness comes from the skips alone. It
    // holds with and without fallback, so the last sample cannot bring a skipped window back.
    EXPECT_TRUE(std::holds_alternative<WindowClosureSuccessorResolution::Empty>(world.resolve(false).value));
    EXPECT_TRUE(std::holds_alternative<WindowClosureSuccessorResolution::Empty>(world.resolve(true).value));
}

}  // namespace
}  // namespace corvane::testing
