/*
 * Checks the commits that move windows or swap their wrapper objects: single placements, whole
 * projections and wrapper replacements. A commit changes the profile, brings the registry up to
 * date where identity is enforced and publishes if something changed and the caller asked for it.
 * The refusal tests compare the whole world before and after, because a failed commit has to put
 * profile and registry back together. Some tests build a store of their own, since enforcement and
 * the registry are fixed when a store is constructed.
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

// Window 2 leaves the stack {1, 2} and joins the end of {3}, which gives {1} and {3, 2}. The
// restoration state of the receiving WorkArea is cleared in both runs, and only the publishing run
// leaves the revision one higher.
TEST(StateStorePlacementCommit, AssigningMovesTheWindowAndWithoutPublicationStepsTheRevisionBack) {
    for (const bool publishes : {true, false}) {
        SCOPED_TRACE(publishes ? "publishing" : "publishing later");
        CommitWorld w;
        w.a->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 2);
        const auto revision = w.a->revision();
        w.store.commitAssignment(w.pool(2), 2, nullptr, w.a, publishes);
        EXPECT_EQ(w.stackIn(w.a, 1), Numbers{1});
        EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 2}));
        EXPECT_EQ(w.a->restorationState(2), WorkAreaRestorationState::none);
        EXPECT_EQ(w.a->revision().sequence, revision.sequence + (publishes ? 1 : 0));
        EXPECT_EQ(w.publications[kDesktopA], 1) << "the published-mutation hook runs either way";
    }
}

// A window has one place across all layers. Assigning window 5 to the active layer takes it out of
// the hidden one without a separate detachment.
TEST(StateStorePlacementCommit, AssigningIntoALayerPlacesTheWindowThereAndTheActiveLayerObjectCountsAsNone) {
    CommitWorld w;
    const auto hidden = addLayer(*w.a, "Hidden");
    w.store.commitAssignment(w.pool(5), 2, hidden, w.a, true);
    EXPECT_EQ(stackOf(*hidden, 2), Numbers{5});
    EXPECT_EQ(w.stackIn(w.a, 2), Numbers{3});

    // Passing the active layer object must act just as passing no layer does.
    w.store.commitAssignment(w.pool(5), 1, w.a->activeLayer(), w.a, true);
    EXPECT_EQ(stackOf(*hidden, 2), Numbers{});
    EXPECT_EQ(w.stackIn(w.a, 1), (Numbers{1, 2, 5}));
    EXPECT_TRUE(w.valid());
}

// The window has no number from which a native identity could be formed, so both commits have to
// find it by its tracking ID. Each of them publishes once, hence the count of two.
TEST(StateStorePlacementCommit, AWindowWithoutWindowNumberIsKeyedWithoutOneAndStillFound) {
    CommitWorld w;
    const auto unbound = w.pool.add(WindowSpec{.number = 5, .windowID = std::nullopt});
    w.store.commitUnassigned(unbound, UnassignedReason::inaccessible, w.a, true);
    EXPECT_EQ(w.a->placementByTrackingID().at(w.id(5)), WindowPlacement::unassigned(UnassignedReason::inaccessible));
    w.store.commitDetachment(unbound, w.a, true);
    EXPECT_FALSE(w.a->runtimeWindowRegistry()->runtimeWindow(w.id(5)));
    EXPECT_TRUE(w.registry->record(w.id(5))) << "a detached window keeps its record";
    EXPECT_EQ(w.publications[kDesktopA], 2);
}

// WorkArea 9 does not exist in this layout. The error names the number that was asked for.
TEST(StateStorePlacementCommit, ARefusedSingleWindowCommitPassesTheErrorOnUnchanged) {
    CommitWorld w;
    const auto before = w.world();
    expectCommitError([&] { w.store.commitAssignment(w.pool(5), 9, nullptr, w.a, true); }, CommitError::unknownWorkArea(9));
    expectUnchanged(before, w.world());
}

// The projection repeats the stacks and front windows already in place, so the restoration state
// is all that could change. Publishing clears it, and that clearing is the one change to publish;
// without publishing the state stays and nothing is announced.
TEST(StateStoreProjectionCommit, OnlyAPublishedProjectionClearsTheRestorationStates) {
    for (const bool publishes : {true, false}) {
        SCOPED_TRACE(publishes ? "publishing" : "not publishing");
        CommitWorld w;
        w.a->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1);
        // The arrangement it already has.
        w.store.commitProjection({{1, w.pool.list({1, 2})}, {2, w.pool.list({3})}}, {{1, w.id(1)}, {2, w.id(3)}}, {}, publishes, w.a);
        EXPECT_EQ(w.a->restorationState(1), publishes ? WorkAreaRestorationState::none : WorkAreaRestorationState::selectedUnfocused);
        EXPECT_EQ(w.publications[kDesktopA], publishes ? 1 : 0);
        EXPECT_EQ(w.stackIn(w.a, 1), (Numbers{1, 2}));
    }
}

TEST(StateStoreProjectionCommit, AnUnchangedProjectionStillRecordsTheNumberAWindowLearntSince) {
    CommitWorld w;
    const auto unbound = w.pool.add(WindowSpec{.number = 5, .windowID = std::nullopt});
    w.store.commitAssignment(unbound, 2, nullptr, w.a, true);
    // Confirms the starting point: the record exists but has no native identity, as the window had
    // no number when it was registered.
    ASSERT_FALSE(w.registry->record(w.id(5))->nativeIdentity);
    // As the duplicate cleanup's identity capture binds it.
    unbound->bindCGWindowID(1005, CGWindowBindingEvidence::uniqueFrame);

    const auto& layer = *w.a->runtimeWindowRegistry();
    // Stacks and front windows are read from the layer itself, so the arrangement is certain to be
    // the same. The record must still take over the identity from the window object, even with
    // publishing turned off.
    w.store.commitProjection({{1, layer.windows(1)}, {2, layer.windows(2)}}, {{1, layer.focusedTrackingID(1)}, {2, layer.focusedTrackingID(2)}}, {},
                             false, w.a);

    EXPECT_EQ(w.registry->record(w.id(5))->nativeIdentity, unbound->nativeWindowIdentity());
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 5}));
    EXPECT_TRUE(w.valid());
}

// Windows 1 and 2 trade places with window 3, and window 5 enters as unassigned. The front window
// of WorkArea 2 is window 1 although it is listed second, so the front comes from the second
// argument and not from the order of the stack.
TEST(StateStoreProjectionCommit, ReplacesTheWholeArrangementAndRegistersNewWindows) {
    CommitWorld w;
    w.store.commitProjection({{1, w.pool.list({3})}, {2, w.pool.list({2, 1})}}, {{2, w.id(1)}}, w.pool.list({5}), true, w.a);
    EXPECT_EQ(w.stackIn(w.a, 1), Numbers{3});
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{2, 1}));
    EXPECT_EQ(w.a->runtimeWindowRegistry()->focusedTrackingID(2), w.id(1));
    EXPECT_EQ(numbersOf(w.a->allUnassignedWindows()), Numbers{5});
    EXPECT_TRUE(w.registry->record(w.id(5)));
    EXPECT_TRUE(w.valid());
}

TEST(StateStoreProjectionCommit, ARefusedProjectionLeavesRegistryRestorationStatesAndBindingsAsTheyWere) {
    // The stacks come from a function because they need the window pool of the row's own world,
    // which does not exist yet when the table is built.
    struct Row {
        const char* name;
        bool withRegistry;
        std::function<WorkspaceStateStore::WorkAreaWindows(CommitWorld&)> stacks;
        CommitError expected;
    };
    const std::vector<Row> rows{
        {"a window in two WorkAreas", true,
         [](CommitWorld& w) { return WorkspaceStateStore::WorkAreaWindows{{1, w.pool.list({1, 2})}, {2, w.pool.list({3, 1})}}; },
         CommitError::invariantViolation({kDesktopA + ":workArea:1,workArea:2"})},
        {"a new wrapper without proof of its window", true,
         [](CommitWorld& w) {
             // This is a new object for window 1 with no window number. It claims the tracking ID
             // but offers nothing to show that it stands for the same real window.
             return WorkspaceStateStore::WorkAreaWindows{{1, {makeWindow(WindowSpec{.number = 1, .windowID = std::nullopt}), w.pool(2)}}};
         },
         CommitError::canonicalIdentityFailure("runtime-wrapper-without-native-proof")},
        {"enforcement without a registry", false,
         [](CommitWorld& w) { return WorkspaceStateStore::WorkAreaWindows{{1, w.pool.list({1, 2, 3})}}; },
         CommitError::invariantViolation({"canonical-registry-unavailable"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        const WorkspaceStateStore store{row.withRegistry ? w.registry : nullptr, true, w.logs.log};
        w.a->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1);
        // Built once and kept, since a row may create new wrappers on each call. The commit and
        // both comparisons have to look at the same objects.
        const auto stacks = row.stacks(w);
        std::vector<std::shared_ptr<ManagedWindow>> listed;
        // Gathers the windows of all stacks, so that the comparison also covers wrappers the
        // profile never held. A window that is listed in two WorkAreas simply appears twice.
        for (const auto& [workAreaID, windows] : stacks) listed.insert(listed.end(), windows.begin(), windows.end());
        const auto before = w.world(listed);
        expectCommitError([&] { store.commitProjection(stacks, {}, {}, true, w.a); }, row.expected);
        expectUnchanged(before, w.world(listed));
        EXPECT_TRUE(w.publications.empty());
    }
}

// Without enforcement only the profile changes. The registry records are copied beforehand and
// must be equal afterwards, even though the profile now holds another object for window 1.
TEST(StateStoreWrapperCommit, WithoutEnforcementTheActiveLayerTakesTheNewWrapper) {
    CommitWorld w;
    const WorkspaceStateStore store{w.registry, false, w.logs.log};
    const auto fresh = makeWindow(WindowSpec{.number = 1, .windowID = 1001});
    const auto records = w.registry->recordsByTrackingID();
    store.commitRuntimeWrapperReplacement(fresh, w.id(1), std::nullopt, std::nullopt, 4, true, w.a);
    EXPECT_EQ(w.a->runtimeWindowRegistry()->runtimeWindow(w.id(1)), fresh);
    EXPECT_EQ(w.publications[kDesktopA], 1) << "a new wrapper object is a change";
    EXPECT_TRUE(w.registry->recordsByTrackingID() == records);
}

TEST(StateStoreWrapperCommit, WithoutEnforcementATrackingIDWithoutPlacedWindowIsRefused) {
    struct Row {
        const char* name;
        std::function<void(CommitWorld&)> prepare;
    };
    // Both rows give the same error: a placement alone does not count as holding the window.
    const std::vector<Row> rows{
        {"not held at all", [](CommitWorld&) {}},
        {"a placement without a window entry",
         [](CommitWorld& w) {
             // The inconsistent state is made by editing a snapshot of the layer's registry and
             // restoring it, because setPlacement takes the window object along with the
             // placement.
             auto snapshot = w.a->runtimeWindowRegistry()->snapshot();
             snapshot.placements.emplace(w.id(5), WindowPlacement::pending(PendingReason::stability, 1));
             w.a->runtimeWindowRegistry()->restore(snapshot);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        row.prepare(w);
        const WorkspaceStateStore store{w.registry, false, w.logs.log};
        const auto before = w.world();
        expectCommitError([&] { store.commitRuntimeWrapperReplacement(w.pool(5), w.id(5), std::nullopt, std::nullopt, 4, true, w.a); },
                          CommitError::canonicalIdentityFailure("missing-runtime-tracking-id"));
        expectUnchanged(before, w.world());
    }
}

TEST(StateStoreWrapperCommit, WithEnforcementAnUnrecordedWindowIsRegisteredBeforeItsWrapperIsReplaced) {
    CommitWorld w;
    // Placed directly on the profile and not through the store, so the registry has no record of
    // window 5. The assertion below makes sure of that.
    w.a->setPlacement(WindowPlacement::assigned(kDesktopA, 2), w.pool(5));
    ASSERT_FALSE(w.registry->record(w.id(5)));
    // The window number is the one window 5 already has, which lets the replacement pass as the
    // same window. The element differs, so the test can see that the new one arrived.
    const auto fresh = makeWindow(WindowSpec{.number = 5, .windowID = 1005, .elementObjectID = 55});
    w.store.commitRuntimeWrapperReplacement(fresh, w.id(5), fresh->nativeWindowIdentity(), CGWindowBindingEvidence::axWindowNumber, 4, true, w.a);

    const auto record = w.registry->record(w.id(5));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->wrapperGeneration, 1u) << "registered, then re-wrapped";
    // The profile must hold the very object the record holds, otherwise the two could drift apart.
    // That object is compared with the new wrapper by its element only.
    EXPECT_EQ(w.a->runtimeWindowRegistry()->runtimeWindow(w.id(5)), record->runtimeWindow);
    EXPECT_EQ(record->runtimeWindow->element(), fresh->element());
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 5}));
    EXPECT_EQ(w.publications[kDesktopA], 1);
}

TEST(StateStoreWrapperCommit, WithEnforcementAFailedReplacementPutsProfileAndRegistryBack) {
    // The tracked number picks the tracking ID to be replaced, and the wrapper is what should take
    // its place. The first row fails because window 4 is not in the active layer of A; the second
    // because the wrapper reports number 1099 where window 1 has 1001.
    struct Row {
        const char* name;
        std::uint32_t trackedNumber;
        std::function<std::shared_ptr<ManagedWindow>()> wrapper;
        CommitError expected;
    };
    const std::vector<Row> rows{
        {"a tracking id the active layer does not hold", 4, [] { return makeWindow(WindowSpec{.number = 4, .windowID = 1004, .elementObjectID = 44}); },
         CommitError::canonicalIdentityFailure("profile-runtime-window-missing")},
        {"a wrapper of another real window", 1, [] { return makeWindow(WindowSpec{.number = 1, .windowID = 1099, .elementObjectID = 11}); },
         CommitError::canonicalIdentityFailure(CanonicalWindowRegistry::Error::identityEvidenceMismatch().description())},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        // Created before the first comparison and used throughout, so its own binding is checked
        // for changes as well.
        const auto wrapper = row.wrapper();
        const auto before = w.world({wrapper});
        expectCommitError(
            [&] { w.store.commitRuntimeWrapperReplacement(wrapper, w.id(row.trackedNumber), wrapper->nativeWindowIdentity(), std::nullopt, 4, true, w.a); },
            row.expected);
        expectUnchanged(before, w.world({wrapper}));
        EXPECT_TRUE(w.publications.empty());
    }
}

}  // namespace
}  // namespace corvane
