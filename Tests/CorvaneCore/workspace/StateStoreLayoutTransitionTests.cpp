/*
 * Checks that a layout transition or a prepared layer set is applied as a whole or not at all.
 * Transitions travel as a map from Desktop key to new layout, next to the list of profiles they
 * act on, and the store checks that the two fit before it changes anything. The success tests look
 * at the new geometry, the restoration states and the publication count. The refusal tests record
 * the world just before the commit, expect one exact CommitError and compare the world again
 * afterwards. The layer tests start from a second layer whose window the registry already knows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/CommitTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using CommitError = WorkspaceStateStore::CommitError;
using Transitions = std::map<std::string, DesktopProfile::LayoutState>;

// The two halves, stacked as top and bottom rows.
DesktopProfile::LayoutState rowsLayout(const DesktopProfile& profile) { return profile.planGeometryTransition(rows()); }

// Only Desktop A has a restoration state beforehand, yet both must end without one. The stack {1,
// 2} of A must survive the change of geometry.
TEST(StateStoreLayoutTransition, SeveralDesktopsTakeTheirNewLayoutsTogetherAndPublishOnceEach) {
    CommitWorld w;
    w.a->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1);
    w.store.commitLayoutTransitions({{kDesktopA, rowsLayout(*w.a)}, {kDesktopB, rowsLayout(*w.b)}}, {w.a, w.b});
    for (const auto& profile : {w.a, w.b}) {
        // As the right half, WorkArea 2 starts at xRatio 0.5. As the bottom row it starts at
        // yRatio 0.5, so this value shows that the new layout is in place.
        EXPECT_EQ(profile->workAreas().at(2)->yRatio(), 0.5) << profile->nativeSpaceID();
        EXPECT_TRUE(profile->restorationStateByWorkAreaID().empty()) << profile->nativeSpaceID();
        EXPECT_EQ(w.publications[profile->nativeSpaceID()], 1) << profile->nativeSpaceID();
    }
    EXPECT_EQ(w.stackIn(w.a, 1), (Numbers{1, 2}));
    EXPECT_TRUE(w.valid());
}

// The layout handed in is the one the active layer already has, so clearing the states is the only
// possible change. It counts as one: one publication with states, none without.
TEST(StateStoreLayoutTransition, AnUnchangedLayoutStillClearsRestorationStatesAndPublishesOnlyWhenThereWereAny) {
    for (const bool hadStates : {true, false}) {
        SCOPED_TRACE(hadStates ? "with restoration states" : "without restoration states");
        CommitWorld w;
        if (hadStates) w.a->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 2);
        const auto same = w.a->activeLayer()->captureLayoutState(w.a->focusedWindowTrackingID());
        w.store.commitLayoutTransitions({{kDesktopA, same}}, {w.a});
        EXPECT_TRUE(w.a->restorationStateByWorkAreaID().empty());
        EXPECT_EQ(w.publications[kDesktopA], hadStates ? 1 : 0);
    }
}

TEST(StateStoreLayoutTransition, AnUnusableSetOfTransitionsIsRefusedWithoutChange) {
    // Each shape starts from a sound request, one transition for A with the profile list {A}, and
    // spoils one side of it. All three rows end in the same violation.
    struct Row {
        const char* name;
        std::function<void(CommitWorld&, Transitions&, WorkspaceStateStore::Profiles&)> shape;
    };
    const std::vector<Row> rows{
        {"no transitions", [](CommitWorld&, Transitions& transitions, auto&) { transitions.clear(); }},
        {"the same Desktop given twice", [](CommitWorld& w, auto&, WorkspaceStateStore::Profiles& profiles) { profiles.push_back(w.a); }},
        {"a transition for a Desktop not given",
         [](CommitWorld& w, Transitions& transitions, auto&) { transitions.emplace(kDesktopB, rowsLayout(*w.b)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        Transitions transitions{{kDesktopA, rowsLayout(*w.a)}};
        WorkspaceStateStore::Profiles profiles{w.a};
        row.shape(w, transitions, profiles);
        // Recorded after shape has run, so a difference can only come from the commit.
        const auto before = w.world();
        expectCommitError([&] { w.store.commitLayoutTransitions(transitions, profiles); },
                          CommitError::invariantViolation({"invalid-multi-profile-layout-transition"}));
        expectUnchanged(before, w.world());
    }
}

// Desktop B gets no new layout but is in the profile list, so its state is checked with the rest.
// Its focused WorkArea has no focused window to go with it, which is enough to fail the call and
// undo the change to A.
TEST(StateStoreLayoutTransition, ADesktopThatWasAlreadyInvalidFailsTheWholeCallAndTheOtherIsPutBack) {
    // The two flags decide which check speaks. Without enforcement the violation stands bare, with
    // it the Desktop key and a colon come first, and enforcement with a null registry reports the
    // missing registry instead of the focus.
    struct Row {
        const char* name;
        bool enforce;
        bool withRegistry;
        std::vector<std::string> violations;
    };
    const std::vector<Row> rows{
        {"checked alone", false, true, {"incomplete-focused-window-location"}},
        {"checked against the registry", true, true, {kDesktopB + ":incomplete-focused-window-location"}},
        {"enforcement without a registry", true, false, {"canonical-registry-unavailable"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        w.b->setFocusedWorkAreaID(1);
        const WorkspaceStateStore store{row.withRegistry ? w.registry : nullptr, row.enforce, w.logs.log};
        // A successful transition would clear this state, so it gives the rollback something to
        // bring back besides the geometry.
        w.a->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1);
        const auto before = w.world();
        expectCommitError([&] { store.commitLayoutTransitions({{kDesktopA, rowsLayout(*w.a)}}, {w.a, w.b}); },
                          CommitError::invariantViolation(row.violations));
        expectUnchanged(before, w.world());
        EXPECT_EQ(w.a->workAreas().at(2)->xRatio(), 0.5) << "the geometry came back too";
        EXPECT_TRUE(w.publications.empty());
    }
}

TEST(StateStoreLayoutTransition, AFailedSynchronisationIsPassedOnAndEverythingPutBack) {
    CommitWorld w;
    auto layout = rowsLayout(*w.a);
    // A wrapper of window 1 that cannot show which window it is.
    const auto unproven = makeWindow(WindowSpec{.number = 1, .windowID = std::nullopt});
    // The wrapper is swapped both in the lookup by tracking ID and in the stack of WorkArea 1.
    // With only one of them changed, the layout would disagree with itself and could fail for
    // another reason than the missing proof.
    layout.registrySnapshot.windowsByID.insert_or_assign(w.id(1), unproven);
    layout.workAreas.at(1).windows.front() = unproven;
    // The wrapper is named here because the profile does not hold it; the comparison then covers
    // it too.
    const auto before = w.world({unproven});
    expectCommitError([&] { w.store.commitLayoutTransitions({{kDesktopA, layout}}, {w.a}); },
                      CommitError::canonicalIdentityFailure("runtime-wrapper-without-native-proof"));
    expectUnchanged(before, w.world({unproven}));
}

// Desktop A with a second layer "Side" holding window 6 in WorkArea 2.
struct LayeredWorld : CommitWorld {
    // The synchronisation comes last so that the registry has met window 6 before a test begins.
    // The tests can then treat it as part of the starting state.
    LayeredWorld() {
        side = addLayer(*a, "Side");
        stack(*side, pool, 2, {6});
        store.synchronizeCanonicalIdentity({a, b}, 0);
    }
    // Shared ownership keeps the layer object alive even while a commit has taken it out of the
    // profile.
    std::shared_ptr<DesktopLayer> side;
};

TEST(StateStorePreparedLayerCommit, APreparedLayerSetIsInstalledWithItsModelAndPublishedOnce) {
    LayeredWorld w;
    auto layers = w.a->captureLayersState();
    layers.layers.at(1).name = "Renamed";
    // The layer set carries the new name while the model is a snapshot of the unrenamed profile.
    // The two still fit, since renaming changes no layer id and no placement.
    w.store.commitPreparedLayerMutation(layers, w.store.snapshot(*w.a), w.a);
    EXPECT_EQ(w.a->layers().at(1)->name(), "Renamed");
    EXPECT_EQ(stackOf(*w.a->layers().at(1), 2), Numbers{6});
    EXPECT_EQ(w.publications[kDesktopA], 1);
    EXPECT_TRUE(w.valid());
}

TEST(StateStorePreparedLayerCommit, AFailedMutationReinstallsTheOldLayersWithTheSameIds) {
    LayeredWorld w;
    // The prepared set drops the side layer; the prepared model breaks the focus pair.
    auto layers = w.a->captureLayersState();
    // The entry has to leave both lists, as they describe the same layers, one of them in
    // persisted form.
    layers.layers.pop_back();
    layers.persisted.layers.pop_back();
    // The order matters here. The sound state is saved, the focus is broken, the broken state is
    // saved, and then the sound one is put back. The profile is therefore valid when the commit
    // starts, and only the model argument is bad.
    const auto original = w.store.snapshot(*w.a);
    w.a->setFocusedWorkAreaID(1);
    const auto broken = w.store.snapshot(*w.a);
    ASSERT_TRUE(w.store.restore(original, *w.a));

    const auto sideID = w.side->id();
    const auto before = w.world();
    expectCommitError([&] { w.store.commitPreparedLayerMutation(layers, broken, w.a); },
                      CommitError::invariantViolation({kDesktopA + ":incomplete-focused-window-location"}));
    expectUnchanged(before, w.world());
    // An assertion rather than an expectation, because the lines below index the second layer.
    ASSERT_EQ(w.a->layers().size(), 2u);
    EXPECT_EQ(w.a->layers().at(1)->id(), sideID);
    EXPECT_EQ(stackOf(*w.a->layers().at(1), 2), Numbers{6});
    EXPECT_TRUE(w.publications.empty());
}

// The rows spoil the captured set, never the profile. The swap gives two violations at once: the
// side layer now stands first, and a Main layer found at a later position is reported as one too
// many, although the set holds just one.
TEST(StateStorePreparedLayerCommit, ALayerSetTheDesktopCannotHoldIsRefusedWithoutChange) {
    struct Row {
        const char* name;
        std::function<void(DesktopProfile::LayersState&)> spoil;
        std::vector<std::string> violations;
    };
    const std::vector<Row> rows{
        {"no layers", [](auto& layers) { layers.layers.clear(); }, {"layers-empty"}},
        {"a Main layer second",
         [](auto& layers) { std::swap(layers.layers.at(0), layers.layers.at(1)); },
         {"first-layer-not-main", "multiple-main-layers"}},
        {"two layers with one id", [](auto& layers) { layers.layers.at(1).id = layers.layers.at(0).id; }, {"duplicate-layer-id"}},
        {"two layers with one name", [](auto& layers) { layers.layers.at(1).name = "MAIN"; }, {"duplicate-layer-name"}},
        {"an active layer that is not in the set",
         [](auto& layers) { layers.activeLayerID = trackingIDNumber(777); },
         {"active-layer-missing:" + trackingIDNumber(777).uuidString()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LayeredWorld w;
        auto layers = w.a->captureLayersState();
        row.spoil(layers);
        const auto before = w.world();
        expectCommitError([&] { w.store.commitPreparedLayerMutation(layers, w.store.snapshot(*w.a), w.a); },
                          CommitError::invariantViolation(row.violations));
        expectUnchanged(before, w.world());
    }
}

}  // namespace
}  // namespace corvane
