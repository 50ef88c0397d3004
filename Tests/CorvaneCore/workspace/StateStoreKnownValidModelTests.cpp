/*
 * Checks the mark a commit leaves on each Desktop it found valid, which lets the next commit skip
 * an unchanged one. Changes made directly between two commits must invalidate that shortcut and be
 * refused with the validator's own texts. The last test compares the marks with freshly computed
 * stamps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/model/ProfileModelStamp.hpp"
#include "CorvaneCore/workspace/CommitTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using CommitError = WorkspaceStateStore::CommitError;
using M = AutomaticMutation;

// One change made between two commits, behind the store's back, that breaks
// an invariant of one Desktop through one of the things its check reads.
struct BreakingChange {
    const char* name;
    std::function<void(CommitWorld&)> apply;
};

// Each row goes through a different setter or registry, because a stamp that overlooked one of
// them would let its change pass unseen.
std::vector<BreakingChange> breakingChanges() {
    return {
        {"the focused window, without a focused WorkArea", [](CommitWorld& w) { w.a->setFocusedWindowTrackingID(w.id(3)); }},
        {"the layer's focused WorkArea, without a focused window", [](CommitWorld& w) { w.a->setFocusedWorkAreaID(2); }},
        {"a stack written into the registry that repeats a window",
         [](CommitWorld& w) {
             // Window 2 ends up in the stacks of WorkArea 1 and WorkArea 2 while its placement
             // names only 1.
             write(*w.a->activeLayer(), w.pool,
                   {.placements = {{1, WindowPlacement::assigned(kDesktopA, 1)}, {2, WindowPlacement::assigned(kDesktopA, 1)}},
                    .stacks = {{1, {1, 2}}, {2, {2}}}});
         }},
        {"the WorkArea list, losing one a window is assigned to",
         [](CommitWorld& w) {
             auto workAreas = w.a->workAreas();
             // Window 3 is still assigned to WorkArea 2 when that WorkArea disappears.
             workAreas.erase(2);
             w.a->setWorkAreas(std::move(workAreas));
         }},
        {"the layer list, gaining a layer that holds a window of the Main layer",
         [](CommitWorld& w) {
             const auto side = w.a->makeLayer("Side", *w.a->activeLayer());
             write(*side, w.pool, {.placements = {{2, WindowPlacement::assigned(kDesktopA, 1)}}, .stacks = {{1, {2}}}});
             auto layers = w.a->layers();
             layers.push_back(side);
             w.a->installLayers(std::move(layers), w.a->activeLayerID());
         }},
        {"the other Desktop's registry, listing a window twice",
         [](CommitWorld& w) {
             // Window 4 is both assigned to WorkArea 1 and listed as unassigned.
             write(*w.b->activeLayer(), w.pool, {.placements = {{4, WindowPlacement::assigned(kDesktopB, 1)}}, .stacks = {{1, {4}}}, .unassigned = {4}});
         }},
    };
}

// A Desktop found valid by one commit is not walked again by the next while
// nothing changed; every change in between is seen, and refused with exactly
// the texts the whole check gives.
TEST(StateStoreKnownValidModel, EveryChangeBetweenCommitsIsCheckedAsAWholeCheckWould) {
    for (const auto& change : breakingChanges()) {
        SCOPED_TRACE(change.name);
        CommitWorld w;
        // This valid commit leaves the marks on both Desktops. Without it the next commit would
        // have nothing to skip, and the row would prove nothing.
        w.commit({M::setWorkAreaFront(w.id(2), 1)}, {}, {}, true);
        change.apply(w);
        auto expected = WorkspaceInvariantValidator::violations(*w.a);
        // The order matters: the texts of target A come first, then those of B.
        for (auto& text : WorkspaceInvariantValidator::violations(*w.b)) expected.push_back(std::move(text));
        ASSERT_FALSE(expected.empty()) << "the change broke nothing";
        const auto before = w.world();
        // The proposal is empty, so the refusal can only stem from the change made in between.
        expectCommitError([&] { w.commit({}, {}, {}, true); }, CommitError::invariantViolation(expected));
        expectUnchanged(before, w.world());
    }
}

TEST(StateStoreKnownValidModel, ACommitLeavesEveryDesktopItValidatedMarkedAsItIs) {
    CommitWorld w;
    EXPECT_FALSE(w.a->lastValidatedModel().has_value());
    w.commit({M::setWorkAreaFront(w.id(2), 1)}, {}, {}, true);
    for (const auto& profile : {w.a, w.b}) {
        ASSERT_TRUE(profile->lastValidatedModel().has_value());
        EXPECT_TRUE(*profile->lastValidatedModel() == ProfileModelStamp::of(*profile)) << profile->nativeSpaceID();
    }
    // Changing the target leaves the other Desktop's mark standing.
    const auto otherMark = *w.b->lastValidatedModel();
    w.commit({M::place(100, 1005, kDesktopA, 2)}, w.keyed({5}), {}, true);
    // The mark copied before the commit still matches B as it is now, so a commit that changes
    // only A does not disturb it.
    EXPECT_TRUE(otherMark == ProfileModelStamp::of(*w.b));
    // A did change, so its mark must have been renewed after the placement was applied.
    EXPECT_TRUE(*w.a->lastValidatedModel() == ProfileModelStamp::of(*w.a));
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 5}));
}

}  // namespace
}  // namespace corvane
