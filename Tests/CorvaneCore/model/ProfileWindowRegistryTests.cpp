/*
 * Checks how the registry keeps window objects, placements, stack orders, focus and activation
 * history consistent with one another. The first tests set up one small arrangement, apply one
 * operation and compare the parts it should and should not touch. Later ones cover snapshots,
 * captures, the change count and the fingerprint, by which readers detect change. The last part
 * runs seeded random sequences of the same operations and checks the invariants after each step,
 * so a new mutating operation belongs in `RandomRegistryRun::step` as well.
 */
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "CorvaneCore/model/ModelTestSupport.hpp"

namespace corvane {
namespace {

using testing::makeWindow;
using testing::trackingIDNumber;

// The numbers behind the tracking ids of the test windows; `ids({A, B})` and `stackOf({A, B})`
// name the same windows, once by id and once as objects.
constexpr std::uint32_t A = 1, B = 2, C = 3, D = 4;

std::vector<Uuid> ids(std::initializer_list<std::uint32_t> numbers) {
    std::vector<Uuid> result;
    for (auto number : numbers) result.push_back(trackingIDNumber(number));
    return result;
}

// Reduces windows to their ids for comparing orders. It cannot tell two wrappers of one id apart,
// so tests that care about the object compare the pointers.
std::vector<Uuid> idsOf(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    std::vector<Uuid> result;
    for (const auto& window : windows) result.push_back(window->trackingID());
    return result;
}

// A registry with windows A, B, C (and more) made once, so the same objects
// can be handed to several operations.
class RegistryTest : public ::testing::Test {
protected:
    // Made on first use and then kept, so that `window(A)` is the same pointer throughout a test.
    // The comparisons with `runtimeWindow` depend on that.
    std::shared_ptr<ManagedWindow> window(std::uint32_t number) {
        auto& slot = windows_[number];
        if (!slot) slot = makeWindow(number);
        return slot;
    }

    std::vector<std::shared_ptr<ManagedWindow>> stackOf(std::initializer_list<std::uint32_t> numbers) {
        std::vector<std::shared_ptr<ManagedWindow>> result;
        for (auto number : numbers) result.push_back(window(number));
        return result;
    }

    // Oldest first: the last number is the most recent activation, and it also becomes the focused
    // window.
    void activate(std::int64_t workAreaID, std::initializer_list<std::uint32_t> numbers) {
        for (auto number : numbers) registry.recordActivatedTrackingID(trackingIDNumber(number), workAreaID);
    }

    ProfileWindowRegistry registry;

private:
    std::map<std::uint32_t, std::shared_ptr<ManagedWindow>> windows_;
};

struct RemovalCase {
    std::string name;
    std::vector<std::uint32_t> history;
    std::uint32_t focused;
    std::uint32_t removed;
    std::optional<std::uint32_t> expectedFocus;
};

TEST_F(RegistryTest, RemovingTheFocusedWindowFocusesItsReturnCandidateOrItsSuccessor) {
    // In the stack A, B, C, removing B without usable history leaves C at its index, so C gets
    // focus. Removing C leaves no window at index 2, so the new last one, B, gets it. In the
    // history B, A the activation of A came after B's, so A is no return candidate and the
    // successor C wins.
    const std::vector<RemovalCase> cases{
        {"the window activated before it", {A, C, B}, B, B, C},
        {"without history, the window that took its place", {}, B, B, C},
        {"without history, the new last window when the last is removed", {}, C, C, B},
        {"only earlier activations count", {B, A}, B, B, C},
        {"an unfocused window leaves focus alone", {A, C, B}, B, A, B},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProfileWindowRegistry fresh;
        fresh.replaceStack(stackOf({A, B, C}), 0, std::vector<Uuid>{}, 1, "profile");
        for (auto number : testCase.history) fresh.recordActivatedTrackingID(trackingIDNumber(number), 1);
        // Set after the history, since recording an activation moves focus itself. In the case B,
        // A it would otherwise rest on A, and the removal of B would not be that of a focused
        // window.
        fresh.setFocusedTrackingID(trackingIDNumber(testCase.focused), 1);

        fresh.removeWindow(trackingIDNumber(testCase.removed));

        EXPECT_EQ(fresh.focusedTrackingID(1), testCase.expectedFocus ? std::optional(trackingIDNumber(*testCase.expectedFocus)) : std::nullopt);
        // Removal is complete: the object and the placement go along with the position in the
        // stack.
        EXPECT_EQ(fresh.runtimeWindow(trackingIDNumber(testCase.removed)), nullptr);
        EXPECT_FALSE(fresh.placementsByID().contains(trackingIDNumber(testCase.removed)));
    }
}

TEST_F(RegistryTest, RemovingTheLastWindowLeavesAnEmptyStackWithoutFocusOrHistory) {
    registry.replaceStack(stackOf({A}), 0, std::nullopt, 1, "profile");
    activate(1, {A});
    registry.removeWindow(trackingIDNumber(A));
    EXPECT_TRUE(registry.windows(1).empty());
    EXPECT_EQ(registry.focusedTrackingID(1), std::nullopt);
    EXPECT_TRUE(registry.activationHistory(1).empty());
    // The emptied stack keeps its entry. `windows(1)` cannot show this, as it is also empty for a
    // WorkArea that has no stack.
    EXPECT_TRUE(registry.snapshot().stackOrder.contains(1));
}

TEST_F(RegistryTest, ReturnCandidatesAreTheWindowsActivatedBeforeTheLeavingOne) {
    registry.replaceStack(stackOf({A, B, C}), 0, std::nullopt, 1, "profile");
    activate(1, {A, C, B});
    // The history is A, C, B. Candidates come newest first from what precedes the leaving window:
    // C, A for B, and just A for C. D is not in the history, so the whole of it counts, and
    // WorkArea 2 has none.
    EXPECT_EQ(registry.returnCandidates(trackingIDNumber(B), 1), ids({C, A}));
    EXPECT_EQ(registry.returnCandidates(trackingIDNumber(C), 1), ids({A}));
    EXPECT_EQ(registry.returnCandidates(trackingIDNumber(D), 1), ids({B, C, A}));
    EXPECT_TRUE(registry.returnCandidates(trackingIDNumber(A), 2).empty());
}

TEST_F(RegistryTest, RecordingActivationsKeepsEachWindowOnceAtItsLatestPosition) {
    registry.replaceStack(stackOf({A, B}), 0, std::nullopt, 1, "profile");
    // The second activation of A moves its entry to the end instead of adding another, so A, B, A
    // is kept as B, A.
    activate(1, {A, B, A});
    EXPECT_EQ(registry.activationHistory(1), ids({B, A}));
    EXPECT_EQ(registry.focusedTrackingID(1), trackingIDNumber(A));

    // C is not in this stack, so the activation is refused as a whole: neither history nor focus
    // moves.
    registry.recordActivatedTrackingID(trackingIDNumber(C), 1);
    EXPECT_EQ(registry.activationHistory(1), ids({B, A}));
    EXPECT_EQ(registry.focusedTrackingID(1), trackingIDNumber(A));
}

TEST_F(RegistryTest, FocusedIndexIsZeroWithoutFocusAndOutOfRangeIndicesClearIt) {
    // An index of -1 asks for no focus. `focusedIndex` then answers 0, just as it does for the
    // unknown WorkArea 9 or for a focused first window, so `focusedTrackingID` is what tells
    // whether there is focus.
    registry.replaceStack(stackOf({A, B, C}), -1, std::nullopt, 1, "profile");
    EXPECT_EQ(registry.focusedTrackingID(1), std::nullopt);
    EXPECT_EQ(registry.focusedIndex(1), 0);
    EXPECT_EQ(registry.focusedIndex(9), 0);

    registry.setFocusedIndex(2, 1);
    EXPECT_EQ(registry.focusedIndex(1), 2);
    registry.setFocusedIndex(-1, 1);
    EXPECT_EQ(registry.focusedTrackingID(1), std::nullopt);

    registry.setFocusedTrackingID(trackingIDNumber(B), 1);
    EXPECT_EQ(registry.focusedIndex(1), 1);
    // An id that is not in the stack clears the focus; B does not keep it.
    registry.setFocusedTrackingID(trackingIDNumber(D), 1);
    EXPECT_EQ(registry.focusedTrackingID(1), std::nullopt);
}

TEST_F(RegistryTest, ReplacingAStackKeepsOrClearsTheActivationOrder) {
    registry.replaceStack(stackOf({A, B, C}), 0, std::nullopt, 1, "profile");
    activate(1, {C, A, B});

    // A history of `nullopt` means "keep the present one", reduced to the windows that remain: C,
    // A, B becomes A, B, whatever the new stack order is. C stands nowhere else, so its object
    // goes too.
    registry.replaceStack(stackOf({B, A}), 1, std::nullopt, 1, "profile");
    EXPECT_EQ(registry.activationHistory(1), ids({A, B}));
    EXPECT_EQ(registry.focusedTrackingID(1), trackingIDNumber(A));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(C)), nullptr);

    // An empty list, unlike `nullopt`, clears the history. Index 5 lies outside the two windows
    // and leaves no focus.
    registry.replaceStack(stackOf({B, A}), 5, std::vector<Uuid>{}, 1, "profile");
    EXPECT_TRUE(registry.activationHistory(1).empty());
    EXPECT_EQ(registry.focusedTrackingID(1), std::nullopt);
}

TEST_F(RegistryTest, ReplacingAStackDropsOnlyPlacementsThatNameThatWorkArea) {
    // B ends up in two stacks with its placement naming WorkArea 2, as a
    // projection that lists it twice leaves it.
    registry.replaceProjection({{1, stackOf({A, B, C})}, {2, stackOf({B})}}, {}, {}, "profile");
    ASSERT_EQ(registry.placementsByID().at(trackingIDNumber(B)), WindowPlacement::assigned("profile", 2));

    // Both B and C leave the stack of WorkArea 1. C's placement names that WorkArea and is dropped
    // with its object; B's names WorkArea 2 and must survive, or the second stack would list a
    // window without a placement.
    registry.replaceStack(stackOf({A}), 0, std::nullopt, 1, "profile");

    EXPECT_EQ(registry.placementsByID().at(trackingIDNumber(B)), WindowPlacement::assigned("profile", 2));
    EXPECT_EQ(idsOf(registry.windows(2)), ids({B}));
    EXPECT_FALSE(registry.placementsByID().contains(trackingIDNumber(C)));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(C)), nullptr);
}

TEST_F(RegistryTest, ReplacingAStackTakesWindowsOutOfOtherOrders) {
    registry.replaceStack(stackOf({A, B}), 1, std::nullopt, 1, "profile");
    activate(1, {A, B});
    registry.replaceUnassigned(stackOf({C}));

    // A window stands in one order at a time, so B leaves the first stack and C the unassigned
    // list. B was focused and last in the history there, so focus goes back to A, activated before
    // it, and B's history entry disappears.
    registry.replaceStack(stackOf({B, C}), 0, std::nullopt, 2, "profile");

    EXPECT_EQ(idsOf(registry.windows(1)), ids({A}));
    EXPECT_EQ(registry.focusedTrackingID(1), trackingIDNumber(A));
    EXPECT_EQ(registry.activationHistory(1), ids({A}));
    EXPECT_TRUE(registry.unassignedWindows().empty());
    EXPECT_EQ(registry.placementsByID().at(trackingIDNumber(C)), WindowPlacement::assigned("profile", 2));
}

TEST_F(RegistryTest, ReplacingTheUnassignedListKeepsExistingReasons) {
    registry.replaceStack(stackOf({A, B}), 0, std::nullopt, 1, "profile");
    registry.setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), window(C));
    registry.setPlacement(WindowPlacement::unassigned(UnassignedReason::inaccessible), window(D));

    // C was unassigned already and keeps its reason. B comes from a stack and has no earlier
    // reason, so it gets `noDestination`. D was unassigned and is not in the new list, so the
    // registry forgets it.
    registry.replaceUnassigned(stackOf({C, B}));

    EXPECT_EQ(idsOf(registry.unassignedWindows()), ids({C, B}));
    EXPECT_EQ(registry.placementsByID().at(trackingIDNumber(C)), WindowPlacement::unassigned(UnassignedReason::excluded));
    EXPECT_EQ(registry.placementsByID().at(trackingIDNumber(B)), WindowPlacement::unassigned(UnassignedReason::noDestination));
    EXPECT_EQ(idsOf(registry.windows(1)), ids({A}));
    EXPECT_FALSE(registry.placementsByID().contains(trackingIDNumber(D)));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(D)), nullptr);
}

TEST_F(RegistryTest, ReplacingTheProjectionKeepsPendingWindowsAndResetsUnassignedReasons) {
    registry.replaceStack(stackOf({A, B, C}), 0, std::nullopt, 1, "profile");
    activate(1, {C, B, A});
    registry.setPlacement(WindowPlacement::pending(PendingReason::stability, 7), window(D));
    registry.setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), window(C));

    // Unlike `replaceUnassigned`, a projection resets the reason of C from `excluded` to
    // `noDestination`. D is pending, which a projection does not describe, so it stays although it
    // is not given. The history C, B, A has lost C and is carried over as B, A.
    registry.replaceProjection({{1, stackOf({A, B})}}, {{1, trackingIDNumber(C)}}, stackOf({C}), "other-profile");

    EXPECT_EQ(registry.placementsByID().at(trackingIDNumber(D)), WindowPlacement::pending(PendingReason::stability, 7));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(D)), window(D));
    EXPECT_EQ(registry.placementsByID().at(trackingIDNumber(C)), WindowPlacement::unassigned(UnassignedReason::noDestination));
    EXPECT_EQ(registry.placementsByID().at(trackingIDNumber(A)), WindowPlacement::assigned("other-profile", 1));
    EXPECT_EQ(registry.focusedTrackingID(1), std::nullopt);  // C is not in the new stack
    EXPECT_EQ(registry.activationHistory(1), ids({B, A}));
    // A, B and C from the projection, and the pending D.
    EXPECT_EQ(registry.placementsByID().size(), 4u);
}

TEST_F(RegistryTest, TheRegistryHoldsOnlyTheProjectionThatWouldLeaveItAsItIs) {
    struct Case {
        std::string name;
        ProfileWindowRegistry::WorkAreaWindowMap stacks;
        std::map<std::int64_t, std::optional<Uuid>> focus;
        std::vector<std::shared_ptr<ManagedWindow>> unassigned;
        std::string profileID;
        bool held;
    };
    const auto B2 = makeWindow(B);  // another wrapper under B's tracking id
    // Each case but the first departs from the registry's arrangement in one respect. The wrapper
    // case has the same ids in the same order and still must fail, because replacing the
    // projection would exchange the object of B.
    const std::vector<Case> cases{
        {"its own arrangement", {{1, stackOf({A, B})}}, {{1, trackingIDNumber(B)}}, stackOf({C}), "profile", true},
        {"another order", {{1, stackOf({B, A})}}, {{1, trackingIDNumber(B)}}, stackOf({C}), "profile", false},
        {"another focus", {{1, stackOf({A, B})}}, {{1, trackingIDNumber(A)}}, stackOf({C}), "profile", false},
        {"a window left out", {{1, stackOf({A, B})}}, {{1, trackingIDNumber(B)}}, {}, "profile", false},
        {"another wrapper of a window", {{1, {window(A), B2}}}, {{1, trackingIDNumber(B)}}, stackOf({C}), "profile", false},
        {"another Desktop", {{1, stackOf({A, B})}}, {{1, trackingIDNumber(B)}}, stackOf({C}), "other-profile", false},
    };
    registry.replaceStack(stackOf({A, B}), 1, std::nullopt, 1, "profile");
    registry.replaceUnassigned(stackOf({C}));
    // D is named by none of the cases. The first is held all the same, since a pending window does
    // not take part in a projection.
    registry.setPlacement(WindowPlacement::pending(PendingReason::stability, 7), window(D));
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(registry.holdsProjection(testCase.stacks, testCase.focus, testCase.unassigned, testCase.profileID), testCase.held);
    }

    // A projection writes "no destination" for every unassigned window.
    registry.setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), window(C));
    // Stacks, focus and list match, but replacing would rewrite C's reason, so the registry does
    // not hold this projection.
    EXPECT_FALSE(registry.holdsProjection({{1, stackOf({A, B})}}, {{1, trackingIDNumber(B)}}, stackOf({C}), "profile"));
}

TEST_F(RegistryTest, ReplacingTheProjectionDropsWhatItIsNotGiven) {
    registry.replaceStack(stackOf({A, B}), 0, std::nullopt, 1, "profile");
    registry.replaceStack(stackOf({C}), 0, std::nullopt, 2, "profile");
    // WorkArea 2 is not given, so its stack goes. A and C then stand nowhere and are not pending,
    // so their objects go with it.
    registry.replaceProjection({{1, stackOf({B})}}, {{1, trackingIDNumber(B)}}, {}, "profile");
    EXPECT_EQ(idsOf(registry.windows(1)), ids({B}));
    EXPECT_EQ(registry.focusedTrackingID(1), trackingIDNumber(B));
    EXPECT_TRUE(registry.windows(2).empty());
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(A)), nullptr);
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(C)), nullptr);
}

TEST_F(RegistryTest, PlacingInTheSameWorkAreaKeepsTheOrderAndMovingRepairsTheOldOne) {
    registry.replaceStack(stackOf({A, B, C}), 1, std::nullopt, 1, "profile");
    activate(1, {A, C, B});

    // Another profile id but the same WorkArea number: A keeps its first position instead of being
    // removed and appended.
    registry.setPlacement(WindowPlacement::assigned("another-profile", 1), window(A));
    EXPECT_EQ(idsOf(registry.windows(1)), ids({A, B, C}));

    registry.replaceStack(stackOf({D}), 0, std::nullopt, 2, "profile");
    // B was focused with the history A, C, B, so focus in the old stack falls to C, the last one
    // activated before it. In the new stack B is appended behind D and does not take the focus.
    registry.setPlacement(WindowPlacement::assigned("profile", 2), window(B));
    EXPECT_EQ(idsOf(registry.windows(1)), ids({A, C}));
    EXPECT_EQ(registry.focusedTrackingID(1), trackingIDNumber(C));
    EXPECT_EQ(registry.activationHistory(1), ids({A, C}));
    EXPECT_EQ(idsOf(registry.windows(2)), ids({D, B}));
    EXPECT_EQ(registry.focusedTrackingID(2), trackingIDNumber(D));

    // A pending window stands in no order, but unlike a removed one it keeps its object and can be
    // placed again later.
    registry.setPlacement(WindowPlacement::pending(PendingReason::spaceOwnership, 3), window(B));
    EXPECT_EQ(idsOf(registry.windows(2)), ids({D}));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(B)), window(B));
}

TEST_F(RegistryTest, ReplacingARuntimeWindowSwapsOnlyTheObject) {
    registry.replaceStack(stackOf({A, B}), 1, std::nullopt, 1, "profile");
    const auto before = registry.mutationFingerprint();
    // Two fingerprints with nothing done between them must be equal, otherwise the inequality
    // further down would prove nothing.
    EXPECT_EQ(registry.mutationFingerprint(), before);

    auto fresherA = makeWindow(A);
    // The displaced object is handed back. Order and focus refer to ids, so they carry over to the
    // new object untouched, yet the fingerprint must change because the object did.
    EXPECT_EQ(registry.replaceRuntimeWindow(fresherA, trackingIDNumber(A)), window(A));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(A)), fresherA);
    EXPECT_EQ(idsOf(registry.windows(1)), ids({A, B}));
    EXPECT_EQ(registry.focusedTrackingID(1), trackingIDNumber(B));
    EXPECT_NE(registry.mutationFingerprint(), before);

    // A wrapper carrying another id is re-issued under the held id.
    auto wrapperOfB = makeWindow(C);
    registry.replaceRuntimeWindow(wrapperOfB, trackingIDNumber(B));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(B))->trackingID(), trackingIDNumber(B));
    // The id is the held one while the element comes from the new wrapper, so re-issuing must not
    // fall back to the old record's data.
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(B))->element(), wrapperOfB->element());

    // D is not held: there is nothing to replace, and the call must not add the window either.
    EXPECT_EQ(registry.replaceRuntimeWindow(makeWindow(D), trackingIDNumber(D)), nullptr);
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(D)), nullptr);
}

TEST_F(RegistryTest, TheFingerprintFollowsNativeIdentities) {
    registry.replaceStack(stackOf({A}), 0, std::nullopt, 1, "profile");
    const auto unbound = registry.mutationFingerprint();
    // The binding changes the window object directly and does not pass through the registry, so
    // the fingerprint has to take native identities from the windows at the time it is made.
    window(A)->bindCGWindowID(7, CGWindowBindingEvidence::uniqueFrame);
    const auto bound = registry.mutationFingerprint();
    EXPECT_NE(bound, unbound);
    window(A)->bindCGWindowID(7, CGWindowBindingEvidence::axWindowNumber);
    EXPECT_EQ(registry.mutationFingerprint(), bound);  // evidence alone is no change
}

TEST_F(RegistryTest, RestoringASnapshotPutsEveryFieldBack) {
    registry.replaceStack(stackOf({A, B}), 1, std::nullopt, 1, "profile");
    activate(1, {B, A});
    registry.setPlacement(WindowPlacement::pending(PendingReason::stability, 1), window(C));
    const auto snapshot = registry.snapshot();

    registry.removeWindow(trackingIDNumber(A));
    registry.replaceUnassigned(stackOf({D}));
    registry.restore(snapshot);
    // The removal touched stack, focus and history, and the new unassigned list brought in D, so
    // equality here covers those parts and the pending C together.
    EXPECT_EQ(registry.snapshot(), snapshot);

    registry.clearRuntimeMembership();
    // Clearing leaves no empty stacks behind, unlike removing the last window of a stack: the
    // result equals a default snapshot.
    EXPECT_EQ(registry.snapshot(), ProfileWindowRegistry::Snapshot{});
}

TEST_F(RegistryTest, OnlyAChangeMovesTheChangeCount) {
    registry.replaceStack(stackOf({A, B}), 1, std::nullopt, 1, "profile");
    const auto count = registry.changeCount();
    const auto capture = registry.capture();
    // From here to the comparison come reads and operations that change nothing. Readers skip work
    // while the count stands still, so a count moved by one of these would cost them a needless
    // reading.
    registry.windows(1);
    registry.unassignedWindows();
    registry.mutationFingerprint();
    registry.restore(capture);  // nothing changed since it was taken
    registry.recordActivatedTrackingID(trackingIDNumber(C), 1);  // not in that stack: refused
    registry.setFocusedIndex(1, 1);  // already the front
    registry.setFocusedTrackingID(trackingIDNumber(B), 1);
    registry.setFocusedIndex(0, 2);  // no stack, no front
    EXPECT_EQ(registry.changeCount(), count);
    // The capture shares the registry's contents until a change copies them. Copying for a call
    // that ends up changing nothing would show here even if the count had stayed.
    EXPECT_TRUE(registry.capture().sharesContentsWith(capture)) << "a change that is none copied the contents";

    registry.replaceRuntimeWindow(makeWindow(A), trackingIDNumber(A));
    EXPECT_GT(registry.changeCount(), count) << "a new object under a held id is a change";
}

TEST_F(RegistryTest, ACaptureOutlivesItsRegistryAndRestoresAnother) {
    auto source = std::make_unique<ProfileWindowRegistry>();
    source->replaceStack(stackOf({A, B}), 1, std::vector<Uuid>{trackingIDNumber(A)}, 1, "profile");
    const auto contents = source->snapshot();
    const auto capture = source->capture();
    // The restoring registry is another one than the capture was taken from, so the contents
    // cannot depend on their origin.
    registry.restore(capture);
    EXPECT_EQ(registry.snapshot(), contents) << "restored from a registry that did not change since";

    // The restored contents may now be shared by `source`, the capture and `registry`. This change
    // must land in `registry` alone, which the comparison of the capture's contents confirms.
    registry.replaceUnassigned(stackOf({C}));
    source.reset();
    EXPECT_EQ(capture.contents(), contents);
    registry.restore(capture);
    EXPECT_EQ(registry.snapshot(), contents);
    // Restoring brings back the very same window object, not a new one under its id.
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(A)), window(A));
    EXPECT_EQ(registry.runtimeWindow(trackingIDNumber(C)), nullptr);
}

// ---------------------------------------------------------------------------
// Random operation sequences, with the registry's invariants checked after
// every step.

class RandomRegistryRun {
public:
    // The choices come from this one generator, so a failing seed can be run again. The standard
    // leaves the results of distributions and `std::shuffle` to the library, so a seed stands for
    // one sequence within one library implementation, not across them.
    explicit RandomRegistryRun(unsigned seed) : random_(seed) {
        for (std::uint32_t number = 1; number <= kWindowCount; ++number) windows_.push_back(makeWindow(number));
    }

    // Performs one randomly chosen operation. Recording an activation has two of the fourteen
    // cases and so comes up twice as often as the others. Cases that can state their own result
    // check it on the spot; the rest is left to the checks after the step.
    void step() {
        switch (pick(0, 13)) {
            case 0: {
                registry_.setPlacement(randomPlacement(), randomWindow());
                break;
            }
            case 1: {
                // One time in three the history is kept. Otherwise it is drawn independently of
                // the stack, so it often names windows that are not in it, and the registry has to
                // filter those out.
                const auto history = pick(0, 2) == 0 ? std::nullopt : std::optional(idsOf(randomWindows()));
                // The stack has zero to four windows, so an index from -1 to 4 falls before,
                // inside and behind it.
                registry_.replaceStack(randomWindows(), pick(-1, 4), history, randomArea(), "profile");
                break;
            }
            case 2:
                registry_.replaceUnassigned(randomWindows());
                break;
            case 3: {
                std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>> stacks;
                std::map<std::int64_t, std::optional<Uuid>> focus;
                // Windows are taken off the pool as they are handed out, so none is given to two
                // stacks or to a stack and the unassigned list.
                auto pool = shuffledWindows();
                for (std::int64_t area = 1; area <= kAreaCount; ++area) {
                    const auto count = static_cast<std::size_t>(pick(0, 2));
                    for (std::size_t i = 0; i < count && !pool.empty(); ++i) {
                        stacks[area].push_back(pool.back());
                        pool.pop_back();
                    }
                    // Drawn from the full set, so it may name a window of another stack or a
                    // WorkArea that got no stack. Such a focus must not be kept.
                    focus[area] = randomWindow()->trackingID();
                }
                // Up to two leftover windows become unassigned. The minimum matters: resizing
                // beyond the pool's size would fill it up with null pointers.
                pool.resize(std::min<std::size_t>(pool.size(), static_cast<std::size_t>(pick(0, 2))));
                project(stacks, focus, pool);
                break;
            }
            case 4:
            case 5: {
                const auto area = randomArea();
                const auto stack = registry_.windows(area);
                // `pick(0, -1)` would break the distribution's rule that the lower bound does not
                // exceed the upper one.
                if (!stack.empty()) {
                    const auto& chosen = stack[static_cast<std::size_t>(pick(0, static_cast<int>(stack.size()) - 1))];
                    registry_.recordActivatedTrackingID(chosen->trackingID(), area);
                    EXPECT_EQ(registry_.focusedTrackingID(area), chosen->trackingID());
                    EXPECT_EQ(registry_.activationHistory(area).back(), chosen->trackingID());
                }
                break;
            }
            case 6:
                registry_.setFocusedIndex(pick(-1, 4), randomArea());
                break;
            case 7: {
                // The window may not be held at the moment. Removing it must then be harmless, and
                // the expectation is the same.
                const auto leaving = randomWindow()->trackingID();
                registry_.removeWindow(leaving);
                EXPECT_EQ(registry_.runtimeWindow(leaving), nullptr);
                break;
            }
            case 8: {
                const auto& original = randomWindow();
                // The numbers 90 to 95 differ from those of the run's windows, so the wrapper
                // carries a foreign id each time. It must be re-issued under the held id, or
                // ignored if that id is not held; `checkInvariants` sees an id that slipped
                // through.
                registry_.replaceRuntimeWindow(makeWindow(testing::WindowSpec{.number = 90 + static_cast<std::uint32_t>(pick(0, 5))}),
                                               original->trackingID());
                break;
            }
            case 9:
                checkReturnCandidates();
                break;
            case 10: {
                const auto snapshot = registry_.snapshot();
                // The removal may hit a window that is not held, in which case the restore has
                // nothing to undo and must still leave equal contents.
                registry_.removeWindow(randomWindow()->trackingID());
                registry_.restore(snapshot);
                EXPECT_EQ(registry_.snapshot(), snapshot);
                break;
            }
            case 11:
                // Held over the following steps, checked after each.
                captures_.push_back({registry_.capture(), registry_.snapshot()});
                // Keeps the three latest captures, so a run holds some across many changes without
                // the checks growing with its length.
                if (captures_.size() > 3) captures_.erase(captures_.begin());
                break;
            case 12:
                if (!captures_.empty()) {
                    const auto& [capture, contents] = captures_[static_cast<std::size_t>(pick(0, static_cast<int>(captures_.size()) - 1))];
                    // The capture may be several steps old, and its contents may have been left
                    // and restored more than once since. It must still bring back the snapshot
                    // stored beside it.
                    registry_.restore(capture);
                    EXPECT_EQ(registry_.snapshot(), contents);
                }
                break;
            case 13:
                reprojectOwnArrangement();
                break;
        }
    }

    // A reader that finds the change count where it left it may take the
    // contents, window objects included, as unchanged.
    void stepCountingChanges() {
        // One direction is checked strictly: an unmoved count means equal contents. A count that
        // moved without a visible difference is accepted. The count must not go back, not even on
        // a restore, or a reader could meet an old number with new contents.
        const auto count = registry_.changeCount();
        const auto before = registry_.snapshot();
        step();
        if (registry_.changeCount() == count) EXPECT_EQ(registry_.snapshot(), before) << "changed without moving the change count";
        EXPECT_GE(registry_.changeCount(), count);
    }

    // The registry says it holds a projection exactly when replacing it
    // with that projection leaves every part of it as it was.
    void project(const ProfileWindowRegistry::WorkAreaWindowMap& stacks, const std::map<std::int64_t, std::optional<Uuid>>& focus,
                 const std::vector<std::shared_ptr<ManagedWindow>>& unassigned) {
        // The question has to be put before the replacement, since afterwards the registry would
        // hold the projection in any case.
        const auto before = registry_.snapshot();
        const bool held = registry_.holdsProjection(stacks, focus, unassigned, "profile");
        registry_.replaceProjection(stacks, focus, unassigned, "profile");
        EXPECT_EQ(held, registry_.snapshot() == before);
    }

    // The registry's own stacks, focus and unassigned list projected again;
    // an unassigned reason other than "no destination" is still rewritten.
    void reprojectOwnArrangement() {
        ProfileWindowRegistry::WorkAreaWindowMap stacks;
        std::map<std::int64_t, std::optional<Uuid>> focus;
        // The WorkAreas come from the stack orders, so one with an empty stack is projected too.
        // Leaving it out would drop its entry and turn an unchanged arrangement into a different
        // one.
        for (const auto& [area, ids] : registry_.snapshot().stackOrder) {
            stacks[area] = registry_.windows(area);
            focus[area] = registry_.focusedTrackingID(area);
        }
        project(stacks, focus, registry_.unassignedWindows());
    }

    // A capture stands for the contents it was taken at whatever changed
    // since, and a fingerprint taken now matches exactly the captures of
    // the same contents.
    void checkCaptures() const {
        // Taken once for the whole loop, as nothing in it changes the registry.
        const auto now = registry_.snapshot();
        const auto fingerprint = registry_.mutationFingerprint();
        for (const auto& [capture, contents] : captures_) {
            EXPECT_EQ(capture.contents(), contents);
            // Pairs the old capture with today's native identities, so that the comparison depends
            // on the contents alone and can be held against the plain comparison of snapshots.
            const ProfileWindowRegistry::MutationFingerprint captured{capture, fingerprint.nativeIdentityByTrackingID};
            EXPECT_EQ(captured == fingerprint, contents == now);
        }
    }

    // Reads one snapshot and checks its parts against one another, then checks the registry's
    // lookups against that snapshot. The assertions end this function early, before a lookup with
    // `at` could throw on a missing key.
    void checkInvariants() const {
        const auto snapshot = registry_.snapshot();
        // Counts how often an id stands in a stack or in the unassigned list. An id that has a
        // placement but no entry here must be pending.
        std::map<Uuid, int> occurrences;
        for (const auto& [area, stack] : snapshot.stackOrder) {
            for (const auto& id : stack) {
                ++occurrences[id];
                ASSERT_TRUE(snapshot.placements.contains(id));
                // The operations of this run use the one profile id "profile", so the expected
                // placement follows from the WorkArea alone.
                EXPECT_EQ(snapshot.placements.at(id), WindowPlacement::assigned("profile", area));
            }
            const auto focused = snapshot.focusedWindowByArea.find(area);
            if (focused != snapshot.focusedWindowByArea.end()) {
                EXPECT_TRUE(std::ranges::count(stack, focused->second) == 1) << "the focused window is in its stack";
            }
            // With no focus the index is 0, so it can be used on a stack that has windows without
            // a further check. For an empty stack 0 is still the answer, though there is nothing
            // at that position.
            const int index = registry_.focusedIndex(area);
            EXPECT_TRUE(index >= 0 && (stack.empty() ? index == 0 : index < static_cast<int>(stack.size())));
        }
        // The loop above goes by stacks and would miss a focus entry left behind for a WorkArea
        // without one.
        for (const auto& [area, focused] : snapshot.focusedWindowByArea) EXPECT_TRUE(snapshot.stackOrder.contains(area));
        for (const auto& id : snapshot.unassignedOrder) {
            ++occurrences[id];
            ASSERT_TRUE(snapshot.placements.contains(id));
            EXPECT_TRUE(snapshot.placements.at(id).isUnassigned());
        }
        for (const auto& [id, count] : occurrences) EXPECT_EQ(count, 1) << "each window stands in one place";
        for (const auto& [id, placement] : snapshot.placements) {
            EXPECT_EQ(placement.isPending(), !occurrences.contains(id)) << "pending windows are in no order";
            ASSERT_TRUE(snapshot.windowsByID.contains(id));
            EXPECT_EQ(snapshot.windowsByID.at(id)->trackingID(), id);
        }
        // Each placement was just found to have a window, so equal sizes mean the reverse too: no
        // object is held without a placement.
        EXPECT_EQ(snapshot.windowsByID.size(), snapshot.placements.size());
        // Serves as the list of ids to look up. The object found may be a replacement, so it is
        // compared with the snapshot's and not with this one; an id not held must give null.
        for (const auto& window : windows_) {
            const auto held = snapshot.windowsByID.find(window->trackingID());
            EXPECT_EQ(registry_.runtimeWindow(window->trackingID()), held == snapshot.windowsByID.end() ? nullptr : held->second)
                << "a lookup by tracking id answers what the registry holds";
        }
        // Stacks are read (and so resolved) between the steps: a read after
        // any change must answer from what the registry holds now.
        const auto heldWindows = [&](const std::vector<Uuid>& order) {
            std::vector<std::shared_ptr<ManagedWindow>> held;
            for (const auto& id : order) held.push_back(snapshot.windowsByID.at(id));
            return held;
        };
        // Goes through the WorkArea numbers rather than the stacks in the snapshot, so one without
        // a stack is also read and must answer with an empty list.
        for (std::int64_t area = 1; area <= kAreaCount; ++area) {
            const auto order = snapshot.stackOrder.find(area);
            EXPECT_EQ(registry_.windows(area), order == snapshot.stackOrder.end() ? std::vector<std::shared_ptr<ManagedWindow>>{} : heldWindows(order->second))
                << "a stack read answers the objects held now";
        }
        EXPECT_EQ(registry_.unassignedWindows(), heldWindows(snapshot.unassignedOrder)) << "the unassigned list answers the objects held now";
        for (const auto& [area, history] : snapshot.activationHistoryByArea) {
            // A history that has lost its last entry is removed altogether, not kept as an empty
            // list.
            EXPECT_FALSE(history.empty());
            const std::set<Uuid> distinct(history.begin(), history.end());
            EXPECT_EQ(distinct.size(), history.size());
            const auto stack = snapshot.stackOrder.find(area);
            ASSERT_NE(stack, snapshot.stackOrder.end());
            // Windows leave the history when they leave the stack; a stale entry could otherwise
            // become a return candidate that is no longer there.
            for (const auto& id : history) EXPECT_EQ(std::ranges::count(stack->second, id), 1);
        }
    }

private:
    // Six windows in three WorkAreas are few enough that operations keep meeting the same windows,
    // which is where moves and replacements have to repair older state.
    static constexpr std::uint32_t kWindowCount = 6;
    static constexpr std::int64_t kAreaCount = 3;

    // Both bounds are included, so `pick(0, 2)` has three outcomes.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::int64_t randomArea() { return pick(1, static_cast<int>(kAreaCount)); }
    // The reference stays valid through a step, because `windows_` is filled in the constructor
    // and not changed afterwards.
    const std::shared_ptr<ManagedWindow>& randomWindow() { return windows_[static_cast<std::size_t>(pick(0, kWindowCount - 1))]; }

    std::vector<std::shared_ptr<ManagedWindow>> shuffledWindows() {
        auto pool = windows_;
        std::shuffle(pool.begin(), pool.end(), random_);
        return pool;
    }
    std::vector<std::shared_ptr<ManagedWindow>> randomWindows() {
        auto pool = shuffledWindows();
        // At most four of six, so the resize shortens the list and adds no null pointers.
        pool.resize(static_cast<std::size_t>(pick(0, 4)));
        return pool;
    }

    WindowPlacement randomPlacement() {
        switch (pick(0, 2)) {
            case 0:
                return WindowPlacement::pending(PendingReason::stability, 1);
            case 1:
                return WindowPlacement::unassigned(pick(0, 1) ? UnassignedReason::excluded : UnassignedReason::noDestination);
            default:
                return WindowPlacement::assigned("profile", randomArea());
        }
    }

    // The leaving window may stand in another WorkArea or nowhere, and the result is held to the
    // same rules: it does not contain that window, lists members of this stack, and repeats none
    // of them.
    void checkReturnCandidates() {
        const auto area = randomArea();
        const auto leaving = randomWindow()->trackingID();
        const auto stack = registry_.windows(area);
        const auto candidates = registry_.returnCandidates(leaving, area);
        std::set<Uuid> seen;
        for (const auto& candidate : candidates) {
            EXPECT_NE(candidate, leaving);
            EXPECT_TRUE(std::ranges::any_of(stack, [&](const auto& window) { return window->trackingID() == candidate; }));
            EXPECT_TRUE(seen.insert(candidate).second);
        }
    }

    std::mt19937 random_;
    std::vector<std::shared_ptr<ManagedWindow>> windows_;
    ProfileWindowRegistry registry_;
    // Each capture is stored with a full snapshot taken at the same moment, which is the
    // independent record it is checked against later.
    std::vector<std::pair<ProfileWindowRegistry::Capture, ProfileWindowRegistry::Snapshot>> captures_;
};

TEST(ProfileWindowRegistryRandom, RandomOperationSequencesKeepTheRegistryConsistent) {
    // 200 runs of 150 steps. Each starts from an empty registry, so a failure is traced to one
    // seed and a limited number of steps.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        RandomRegistryRun run(seed);
        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
            run.stepCountingChanges();
            run.checkInvariants();
            run.checkCaptures();
            // A failed assertion inside the checks returns from that helper and not from this
            // test. Asking for failures here stops the run at the first bad step, before later
            // steps add consequences of it.
            if (::testing::Test::HasFailure()) {
                FAIL() << "registry inconsistent with seed " << seed << " after step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace corvane
