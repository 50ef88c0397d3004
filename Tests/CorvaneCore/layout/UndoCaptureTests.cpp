/*
 * Tests when the layout manager will take an undo snapshot and how long the lease inside it stays
 * current. A lease ties Desktops to the Spaces shown, the display geometry, the management state
 * and two generation counters. The tests first build a world where capturing works, then alter one
 * condition before, during or after the capture and check that the result is refused or the lease
 * goes stale. Each table case gets a fresh world, so one alteration can't hide another.
 */
#include <gtest/gtest.h>

#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// The world's Desktop 1 shown on its display, Desktop 2 behind it on the
// same display, with two windows stacked in Desktop 1.
struct UndoWorld : LayoutWorld {
    // The Space is shown first, since a Desktop can only be captured while it is current on its
    // display. One window per WorkArea gives the two frames a complete snapshot needs.
    UndoWorld() {
        showTopology(space);
        layout(testing::halves());
        stack(1, {open("Mail", "Inbox")});
        stack(2, {open("Notes", "Draft")});
    }

    // Replaces the whole Space snapshot. allSpaces stays fixed at the two known Spaces, while
    // currentSpaces holds current followed by otherCurrent, so a test can list several current
    // Spaces, duplicates included.
    void showTopology(const NativeSpaceInfo& current, std::vector<NativeSpaceInfo> otherCurrent = {}) {
        NativeSpaceSnapshot snapshot{.allSpaces = {space, hidden}, .currentSpaces = {current}, .selectedSpace = current};
        for (auto& other : otherCurrent) snapshot.currentSpaces.push_back(std::move(other));
        spaces->setSnapshot(std::move(snapshot));
    }
    std::optional<ExplicitUndoOperation> capture() { return manager->captureUndoSnapshot("Change Layout", {profile}, {}); }
    // The map key must equal the profile's own nativeSpaceID; a later test passes a different key
    // and is refused.
    std::optional<ExplicitUndoTransactionLease> lease() { return manager->captureExplicitUndoTransactionLease({{profile->nativeSpaceID(), profile}}); }

    // Initialised before the constructor body runs, so showTopology() can already use it there. It
    // shares the first Space's display.
    NativeSpaceInfo hidden = testing::nativeSpace(2, "SPACE-2", displayIdentifier);
};

TEST(UndoCapture, ASnapshotHoldsTheActiveLayoutEveryWindowFrameAndACurrentLease) {
    UndoWorld world;
    const NativeSpaceInfo expectedSpace = world.space;
    // Keyed by tracking ID. The snapshot must carry this map unchanged, next to the frames and
    // layout it reads for itself.
    const std::map<Uuid, NativeSpaceInfo> expectations{{world.record(world.windowNumbers["Inbox"])->trackingID(), expectedSpace}};
    // The two generations get different values, so storing one in the other's place would fail the
    // checks below.
    world.desktopShortcutAuthority->currentGeneration = 4;
    world.geometryGate.generation = 6;

    const auto operation = world.manager->captureUndoSnapshot("Change Layout", {world.profile}, expectations);

    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->name, "Change Layout");
    EXPECT_FALSE(operation->stackOrder);
    EXPECT_EQ(operation->membershipExpectations, expectations);
    EXPECT_EQ(operation->frames.size(), 2u);
    const auto& state = operation->profiles.at(world.profile->nativeSpaceID());
    EXPECT_EQ(state.nativeSpaceUUID, "SPACE-1");
    EXPECT_EQ(state.displayIdentifier, world.displayIdentifier);
    EXPECT_EQ(state.layoutState, world.profile->activeLayer()->captureLayoutState(world.profile->focusedWindowTrackingID()));
    const auto& lease = operation->captureLease;
    EXPECT_EQ(lease.spaceGeneration, 4u);
    EXPECT_EQ(lease.geometryGeneration, 6u);
    EXPECT_EQ(lease.profiles.at(world.profile->nativeSpaceID()).space, expectedSpace);
    EXPECT_EQ(lease.profiles.at(world.profile->nativeSpaceID()).geometry, world.geometry->geometry(world.displayIdentifier));
    // Nothing has changed since the capture, so the lease must still be accepted.
    EXPECT_TRUE(world.manager->explicitUndoCaptureLeaseIsCurrent(lease));
}

TEST(UndoCapture, NoSnapshotOrLeaseWhenTheDesktopsCannotBeTiedToExactlyOneShownSpace) {
    const struct Case {
        const char* name;
        std::function<void(UndoWorld&)> arrange;
    } cases[] = {
        {"the Desktop is not shown on its display", [](UndoWorld& w) { w.showTopology(w.hidden); }},
        {"two displays differ only in letter case",
         [](UndoWorld& w) {
             auto other = testing::nativeSpace(3, "SPACE-3", w.displayIdentifier);
             // The cast to unsigned char is needed because std::tolower is undefined for negative
             // char values. The result is a second current Space whose display identifier matches
             // the first once case is ignored, so the match is ambiguous and refused.
             for (auto& c : other.displayIdentifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             w.showTopology(w.space, {other});
         }},
        {"the same Space listed twice", [](UndoWorld& w) { w.showTopology(w.space, {w.space}); }},
        {"no current Space", [](UndoWorld& w) { w.spaces->setSnapshot({}); }},
        {"management paused", [](UndoWorld& w) { w.managementState->setPaused(true); }},
        {"the Desktop is unmanaged",
         [](UndoWorld& w) { w.managementStore->setMode(DesktopManagementMode::unmanaged, *w.space.desktopManagementKey()); }},
        {"no display geometry", [](UndoWorld& w) { w.geometry->unavailable = true; }},
        {"shutting down", [](UndoWorld& w) { w.modelRuntime->beginShutdown(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UndoWorld world;
        testCase.arrange(world);
        // The lease and the full snapshot are both tried, as they must refuse under the same
        // conditions.
        EXPECT_FALSE(world.lease());
        EXPECT_FALSE(world.capture());
    }

    // This world is left in its working state, so these refusals come from the arguments alone.
    UndoWorld world;
    EXPECT_FALSE(world.manager->captureUndoSnapshot("Change Layout", {world.profile, world.profile}, {})) << "duplicate Desktops";
    EXPECT_FALSE(world.manager->captureExplicitUndoTransactionLease({{"another key", world.profile}})) << "key differs from the profile's";
    EXPECT_FALSE(world.manager->captureExplicitUndoTransactionLease({})) << "no Desktop";
}

TEST(UndoCapture, AWindowWhoseFrameCannotBeReadRefusesTheSnapshotAndSaysHowManyWereMissing) {
    UndoWorld world;
    // The added window was made but never opened in the simulated world, so it has no frame to
    // read. Three windows are stacked and two can be read, which gives captured=2 expected=3.
    world.stack(2, {world.record(world.windowNumbers["Draft"]), testing::makeWindow({.number = 77, .pid = 9999})});
    world.systemLog.clear();

    EXPECT_FALSE(world.capture());
    EXPECT_EQ(world.traces("workspace.undo.capture-rejected-incomplete-frames"),
              (std::vector<std::string>{"event=workspace.undo.capture-rejected-incomplete-frames captured=2 expected=3"}));
}

TEST(UndoCapture, TheLeaseGoesStaleWithTheSpacesDisplaysGenerationsManagementAndPauses) {
    const struct Case {
        const char* name;
        std::function<void(UndoWorld&)> change;
        bool staysCurrent;
    } cases[] = {
        {"only the selected Space changes",
         [](UndoWorld& w) {
             auto snapshot = w.spaces->spaceSnapshot();
             snapshot.selectedSpace = w.hidden;
             w.spaces->setSnapshot(snapshot);
         },
         true},
        {"a Space switch", [](UndoWorld& w) { w.showTopology(w.hidden); }, false},
        {"a display frame change",
         [](UndoWorld& w) {
             // Works on a copy of the geometry and installs it as the fixed answer. A difference
             // of 1 in the visible height is enough to make the lease stale.
             auto changed = *w.geometry->geometry(w.displayIdentifier);
             changed.appKitVisibleFrame.size.height -= 1;
             w.geometry->fixed = changed;
         },
         false},
        {"a safety pause", [](UndoWorld& w) { w.managementState->setSafetyPause("layouts", "Layouts unreadable."); }, false},
        {"a user pause", [](UndoWorld& w) { w.managementState->setPaused(true); }, false},
        {"the Desktop shortcut generation", [](UndoWorld& w) { w.desktopShortcutAuthority->currentGeneration = 1; }, false},
        {"the geometry generation", [](UndoWorld& w) { w.geometryGate.generation = 1; }, false},
        {"a saved management change",
         [](UndoWorld& w) { w.managementStore->setMode(DesktopManagementMode::managed, "display:any|space-uuid:OTHER"); }, false},
        {"shutting down", [](UndoWorld& w) { w.modelRuntime->beginShutdown(); }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UndoWorld world;
        // The lease is taken before the change, and the assertion matters because the lease is
        // dereferenced below.
        const auto lease = world.lease();
        ASSERT_TRUE(lease);
        testCase.change(world);
        EXPECT_EQ(world.manager->explicitUndoCaptureLeaseIsCurrent(*lease), testCase.staysCurrent);
    }
}

TEST(UndoCapture, ASnapshotWhoseLeaseGoesStaleBeforeTheFinalCheckIsNotTaken) {
    UndoWorld world;
    // The pause is set from inside the capture, at the moment the shortcut authority is read. The
    // capture starts unpaused, so only a check made after that read can refuse it.
    world.desktopShortcutAuthority->onRead = [&] { world.managementState->setPaused(true); };
    EXPECT_FALSE(world.capture());
}

}  // namespace
}  // namespace corvane
