/*
 * Checks how the store takes back changes to a profile and how it tells whether a profile has
 * changed. A memento from capture covers the profile, the window objects passed along with it and
 * the registry's records, while a snapshot is taken from the profile alone; restore accepts both.
 * A snapshot is refused once the profile has published more than one mutation since it was taken.
 * The mutation fingerprint serves as the yardstick for a full restore, and the last test fixes
 * what it includes and what it leaves out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/workspace/StateStoreTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

const std::string kMementoKey = "display:any|space-uuid:TEST";

// Starts with one profile of two halves, where window 1 is stacked in WorkArea 1 and has a
// registry record. WorkArea 2 stays empty for the tests to fill.
class StateStoreMemento : public ::testing::Test {
protected:
    StateStoreMemento() {
        shape(*profile, halves());
        stack(*profile->activeLayer(), pool, 1, {1});
        registry->registerNewWindow(pool(1), kMementoKey, 1);
    }

    LogFixture logs;
    WindowPool pool;
    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    // Members are initialised in the order of their declaration, so the logs and the registry have
    // to stand above the store that is built from them.
    WorkspaceStateStore store{registry, true, logs.log};
    std::shared_ptr<DesktopProfile> profile = makeProfile(kMementoKey);
};

TEST_F(StateStoreMemento, RestoringUndoesAPlacementWithTheWindowsBindingAndMismatchRecord) {
    const auto newcomer = pool.add(WindowSpec{.number = 2, .windowID = std::nullopt});
    const CGWindowIdentityMismatch mismatch{2002, 2003};
    // The mismatch is set before the capture, so it belongs to the state that must return. The
    // transaction below replaces it with a binding.
    newcomer->restoreIdentityEvidence(std::nullopt, mismatch);
    // The profile does not hold the newcomer yet. Passing it along is what brings its binding and
    // mismatch into the memento.
    const auto memento = store.capture(*profile, {newcomer});

    // The transaction: the window is placed, focused, bound and registered.
    profile->setPlacement(WindowPlacement::assigned(kMementoKey, 2), newcomer);
    profile->setFocusedWorkAreaID(2);
    profile->setFocusedWindowTrackingID(newcomer->trackingID());
    profile->setRestorationState(WorkAreaRestorationState::verifiedFocused, 2);
    profile->setInitialized(true);
    newcomer->restoreIdentityEvidence(CGWindowBinding{2002, CGWindowBindingEvidence::uniqueFrame}, std::nullopt);
    registry->registerNewWindow(newcomer, kMementoKey, 3);
    // Proves that the registry really gained a record, so that its absence after the restore means
    // something.
    ASSERT_TRUE(registry->record(newcomer->trackingID()));

    store.restore(memento, *profile);
    EXPECT_EQ(profile->runtimeWindowRegistry()->runtimeWindow(newcomer->trackingID()), nullptr);
    EXPECT_EQ(stackOf(*profile->activeLayer(), 2), Numbers{});
    EXPECT_EQ(newcomer->cgBinding(), std::nullopt);
    EXPECT_EQ(newcomer->cgIdentityMismatch(), mismatch);
    EXPECT_FALSE(registry->record(newcomer->trackingID()));
    // Both are optionals tested for presence, so one of them left set is enough to fail this.
    EXPECT_FALSE(profile->focusedWindowTrackingID() || profile->focusedWorkAreaID());
    EXPECT_EQ(profile->restorationState(2), WorkAreaRestorationState::none);
    EXPECT_FALSE(profile->isInitialized());
    EXPECT_EQ(WorkspaceInvariantValidator::violations(*profile), std::vector<std::string>{});
}

TEST_F(StateStoreMemento, AnAdditionalWindowObjectWinsOverTheProfilesObject) {
    const auto held = pool(1);
    // This makes a second object with the tracking ID of window 1, while the profile goes on
    // holding the first one.
    const auto wrapper = held->adoptingTrackingID(held->trackingID());
    const auto memento = store.capture(*profile, {wrapper});
    // The two objects are spoiled in different ways, one with a wrong binding and one with a
    // mismatch and no binding. Both must come back to window number 1001 with the evidence it had
    // at the start.
    held->restoreIdentityEvidence(CGWindowBinding{5, CGWindowBindingEvidence::uniqueFrame}, std::nullopt);
    wrapper->restoreIdentityEvidence(std::nullopt, CGWindowIdentityMismatch{1, 2});

    store.restore(memento, *profile);
    EXPECT_EQ(wrapper->cgBinding(), (CGWindowBinding{1001, CGWindowBindingEvidence::axWindowNumber}));
    EXPECT_EQ(wrapper->cgIdentityMismatch(), std::nullopt);
    // The profile's own object was not captured, so only the registry's
    // snapshot of its record puts its evidence back.
    EXPECT_EQ(held->cgBinding(), (CGWindowBinding{1001, CGWindowBindingEvidence::axWindowNumber}));
}

TEST_F(StateStoreMemento, RestoringPutsBackSelectionFocusAndLedgerOfEveryLayer) {
    const auto second = addLayer(*profile, "Second");
    stack(*second, pool, 2, {3});
    second->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 2);
    profile->setFocusedWorkAreaID(1);
    profile->setFocusedWindowTrackingID(trackingIDNumber(1));
    // Detaching window 3 from the second layer is what leaves an entry in the ledger; the
    // assertion below makes sure there is something to restore.
    profile->detachFromOwningLayer(pool(3));
    const auto ledger = profile->rememberedLayers();
    ASSERT_FALSE(ledger.layerIDs.empty());
    const auto before = WorkspaceStateStore::mutationFingerprint(*profile);
    const auto snapshot = store.snapshot(*profile);

    // From here on the active layer, the stacks, the selection, the restoration states, the focus
    // and the placement of window 3 are all changed, in both layers, without a publication.
    profile->installLayers(profile->layers(), second->id());
    stack(*second, pool, 1, {3, 4});
    second->setSelectedWorkAreaID(2);
    second->setRestorationState(WorkAreaRestorationState::empty, 1);
    profile->layers()[0]->setFocusedWorkAreaID(std::nullopt);
    profile->setFocusedWindowTrackingID(trackingIDNumber(4));
    profile->setPlacement(WindowPlacement::assigned(kMementoKey, 1), pool(3), second);

    ASSERT_TRUE(store.restore(snapshot, *profile));
    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*profile), before);
    EXPECT_EQ(profile->activeLayerID(), profile->layers()[0]->id());
    // The fingerprint ignores remembered layers and recent focus, so equal fingerprints say
    // nothing about the ledger and it needs a check of its own.
    EXPECT_EQ(profile->rememberedLayers(), ledger);
    EXPECT_EQ(profile->focusedWindowTrackingID(), trackingIDNumber(1));
    // The restored focus moves to the front of the recent-focus list.
    EXPECT_EQ(profile->recentWindowFocus().front(), trackingIDNumber(1));
}

// The snapshot names the second layer as active, but that layer is gone by the time of the
// restore. The restore still succeeds: it leaves Main active and puts the contents of Main back,
// so window 6 disappears and window 1 stays.
TEST_F(StateStoreMemento, RestoringAfterTheActiveLayerWasRemovedKeepsTheCurrentActiveLayer) {
    const auto second = addLayer(*profile, "Second");
    stack(*second, pool, 1, {5});
    profile->installLayers(profile->layers(), second->id());
    const auto snapshot = store.snapshot(*profile);

    const auto main = profile->layers()[0];
    stack(*main, pool, 2, {6});
    // Only Main is passed, which drops the second layer from the profile. The local pointer keeps
    // that layer alive for the last check.
    profile->installLayers({main}, main->id());

    ASSERT_TRUE(store.restore(snapshot, *profile));
    EXPECT_EQ(profile->activeLayerID(), main->id());
    EXPECT_EQ(profile->layers().size(), 1u);
    EXPECT_EQ(stackOf(*main, 2), Numbers{});
    EXPECT_EQ(stackOf(*main, 1), Numbers{1});
    // The removed layer's registry was skipped, not revived.
    EXPECT_EQ(stackOf(*second, 1), Numbers{5});
}

// With the snapshot taken at revision r, a restore is accepted at r and at r + 1 and refused at r
// + 2. An accepted restore also sets the revision back to r.
TEST_F(StateStoreMemento, ASnapshotFollowsAtMostOnePublication) {
    const auto original = profile->revision();
    const auto snapshot = store.snapshot(*profile);

    stack(*profile->activeLayer(), pool, 2, {2});
    EXPECT_TRUE(store.restore(snapshot, *profile));
    EXPECT_EQ(profile->revision(), original);

    // The same snapshot can be used again because the restore above returned the revision to its
    // original value. This round therefore starts from zero publications, not from one.
    stack(*profile->activeLayer(), pool, 2, {2});
    profile->publishSuccessfulMutation();
    EXPECT_TRUE(store.restore(snapshot, *profile));
    EXPECT_EQ(profile->revision(), original);
    EXPECT_EQ(stackOf(*profile->activeLayer(), 2), Numbers{});

    stack(*profile->activeLayer(), pool, 2, {2});
    profile->publishSuccessfulMutation();
    profile->publishSuccessfulMutation();
    const auto published = profile->revision();
    // A refusal must leave the profile alone: the revision stays at the published value and window
    // 2 keeps its place.
    EXPECT_FALSE(store.restore(snapshot, *profile));
    EXPECT_EQ(profile->revision(), published);
    EXPECT_EQ(stackOf(*profile->activeLayer(), 2), Numbers{2});
    const auto lines = logs.systemLog.traceLines();
    // Three restores have run by now and just the refused one has written a trace line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("workspace.snapshot-restore.refused"), std::string::npos);
    EXPECT_NE(lines[0].find("currentRevision=" + published.diagnosticValue()), std::string::npos);
    const auto messages = logs.systemLog.messages("layout");
    EXPECT_TRUE(std::ranges::any_of(messages, [](const auto& message) { return message.starts_with("[workspace] Refused to restore"); }));
}

TEST(StateStoreMutationFingerprint, ChangesOnlyWithWhatOthersCareAbout) {
    // The flag states whether the change must show in the fingerprint, so the table guards both
    // against missing a change and against reporting one that does not count.
    struct Case {
        std::string name;
        std::function<void(DesktopProfile&, WindowPool&)> change;
        bool changesFingerprint;
    };
    const std::vector<Case> cases{
        {"a new wrapper object for a held window",
         [](DesktopProfile& profile, WindowPool& pool) {
             // The tracking ID stays the same and only the object is new, so the fingerprint
             // depends on which object is held.
             profile.runtimeWindowRegistry()->replaceRuntimeWindow(pool(1)->adoptingTrackingID(pool(1)->trackingID()), trackingIDNumber(1));
         },
         true},
        {"a layer renamed", [](DesktopProfile& profile, WindowPool&) { profile.layers()[1]->setName("Renamed"); }, true},
        {"layers reordered",
         [](DesktopProfile& profile, WindowPool&) {
             // Swaps the second and third layers and passes the current active layer ID on, so the
             // order is the only difference.
             auto layers = profile.layers();
             std::swap(layers[1], layers[2]);
             profile.installLayers(layers, profile.activeLayerID());
         },
         true},
        {"an active WorkArea's ratio", [](DesktopProfile& profile, WindowPool&) { shape(profile, configuration(1, {{1, 0, 0, 0.6, 1}, {2, 0.6, 0, 0.4, 1}})); },
         true},
        {"a window's binding that changes its native identity",
         [](DesktopProfile&, WindowPool& pool) { pool(1)->restoreIdentityEvidence(CGWindowBinding{4242, CGWindowBindingEvidence::axWindowNumber}, std::nullopt); },
         true},
        {"a hidden layer's selection", [](DesktopProfile& profile, WindowPool&) { profile.layers()[1]->setSelectedWorkAreaID(2); }, true},
        {"recent focus only",
         [](DesktopProfile& profile, WindowPool&) {
             // The focus goes to window 2 and back to window 1, where it began. Only the list of
             // recent focus keeps a trace of the detour.
             profile.setFocusedWindowTrackingID(trackingIDNumber(2));
             profile.setFocusedWindowTrackingID(trackingIDNumber(1));
         },
         false},
        {"remembered layers", [](DesktopProfile& profile, WindowPool& pool) { profile.rememberLayer(pool(1)); }, false},
        {"a hidden layer's geometry",
         [](DesktopProfile& profile, WindowPool&) {
             // The split moves to 0.3 and 0.7, but in a layer that is not active. The same kind of
             // change in the active layer, 0.6 and 0.4 above, does alter the fingerprint.
             auto& hidden = *profile.layers()[1];
             WorkAreaMap areas;
             areas[1] = WorkArea::make(1, 0, 0, 0.3, 1);
             areas[2] = WorkArea::make(2, 0.3, 0, 0.7, 1);
             hidden.setWorkAreas(std::move(areas));
         },
         false},
        {"the revision", [](DesktopProfile& profile, WindowPool&) { profile.publishSuccessfulMutation(); }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Pool and profile are built anew for each case, so one change cannot leak into the next.
        WindowPool pool;
        const auto profile = makeProfile(kMementoKey);
        shape(*profile, halves());
        addLayer(*profile, "Second");
        addLayer(*profile, "Third");
        stack(*profile->activeLayer(), pool, 1, {1, 2});
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(trackingIDNumber(1));
        const auto before = WorkspaceStateStore::mutationFingerprint(*profile);
        testCase.change(*profile, pool);
        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*profile) != before, testCase.changesFingerprint);
    }
}

}  // namespace
}  // namespace corvane
