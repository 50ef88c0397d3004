/*
 * Checks how a Desktop is switched between managed and unmanaged, directly, from the command
 * palette, and through a resume that is finished later. Turning on stores the mode, runs the
 * automatic update and clears the pending mark once the Desktop's model is initialised; a pause or
 * an unbuilt model leaves the mark for a later reconcile. ModeWorld swaps in recording services
 * and counts runtime syncs. Tests step into the middle of a switch through two hooks, navigation's
 * onClear and the later duringUpdate of the automatic coordinator, to change the Desktop, the
 * windows or the management file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopManagementError.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "LayoutTestWorld.hpp"
#include "Support/focus/RecordingFocusAdoption.hpp"
#include "Support/layers/RecordingLayerVisibility.hpp"
#include "Support/navigation/RecordingDirectionalNavigation.hpp"
#include "Support/presentation/RecordingObservedFocusPresentation.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/layout/AutomaticFrameRejection.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;
using testing::trackingIDNumber;

// Compared word for word with what(), so a change to that message must be repeated here.
constexpr const char* kActiveDesktopChanged = "The active Desktop changed while the operation was in progress.";

// A layout world whose management-mode services record what they are asked.
struct ModeWorld : LayoutWorld {
    ModeWorld() {
        manager->setSpaceChangeServices({.navigation = navigation,
                                         .layerVisibility = layers,
                                         .focusAdoption = adoption,
                                         .observedFocusPresentation = publisher,
                                         .scheduleTraceDump = {}});
        // The handler keeps this, so a ModeWorld must not be copied or moved after construction.
        manager->desktopManagement().desktopManagementRuntimeSyncHandler().set([this] { syncs += 1; });
    }

    // Names the Desktop the world was built with, not the one being shown. mode() and pending()
    // therefore still answer for that Desktop after a test shows another Space.
    std::string key() const { return *space.desktopManagementKey(); }
    DesktopManagementMode mode() const { return managementStore->mode(key()); }
    bool pending() const { return managementStore->requiresReconciliation(key()); }
    // The "desktop-management." events, in the order traced.
    std::vector<std::string> managementTraces() const {
        std::vector<std::string> events;
        for (const std::string& line : traces("")) {
            // Skips a six-character prefix and takes the text up to the first space. If that space
            // is at position 9, the length is 9 - 6 = 3 characters; with no space the rest of the
            // line is taken. The prefix itself must hold no space, or the length would come out
            // wrong.
            const std::string name = line.substr(6, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 6);
            if (name.starts_with("desktop-management.")) events.push_back(name);
        }
        return events;
    }
    std::vector<std::string> desktopErrors() const {
        std::vector<std::string> lines;
        for (const auto& entry : systemLog.entries()) {
            if (entry.category == "desktop" && entry.level == LogLevel::error) lines.push_back(entry.message);
        }
        return lines;
    }
    // The bootstrap's update builds the Desktop's model.
    void bootstrapInitializes() {
        // Call this before turning management on. If the update leaves the profile uninitialised,
        // the switch ends as resume-deferred and the Desktop stays pending.
        automatic->duringUpdate = [this] { profile->setInitialized(true); };
    }
    // Every later write of the management file fails: its folder becomes a file.
    void breakManagementFile() {
        // The folder has to go first, since a file cannot be created where a directory stands. The
        // temporary stream closes at the end of its statement, leaving a plain file under which
        // nothing can be written.
        std::filesystem::remove_all(folder.path());
        std::ofstream(folder.path()) << "not a folder";
    }
    void repairManagementFolder() {
        // create_directories fails while a plain file has this path, so the file is removed first.
        // The folder comes back empty; what it held before is not restored.
        std::filesystem::remove(folder.path());
        std::filesystem::create_directories(folder.path());
    }

    std::shared_ptr<testing::RecordingDirectionalNavigation> navigation = std::make_shared<testing::RecordingDirectionalNavigation>();
    std::shared_ptr<testing::RecordingLayerVisibility> layers = std::make_shared<testing::RecordingLayerVisibility>();
    std::shared_ptr<testing::RecordingFocusAdoption> adoption = std::make_shared<testing::RecordingFocusAdoption>();
    std::shared_ptr<testing::RecordingObservedFocusPresentation> publisher = std::make_shared<testing::RecordingObservedFocusPresentation>();
    // Counts runs of the runtime sync handler.
    int syncs = 0;
};

// Asking for the mode already in force still returns a full snapshot, but it must not sync, trace,
// clear navigation or run an update.
TEST(DesktopManagementMode, TheSameModeChangesNothing) {
    for (const DesktopManagementMode mode : {DesktopManagementMode::managed, DesktopManagementMode::unmanaged}) {
        ModeWorld world;
        // Writing to the store directly goes around the manager, so nothing has been recorded
        // before the call under test.
        if (mode == DesktopManagementMode::unmanaged) world.managementStore->setMode(mode, world.key());
        const auto snapshot = world.manager->desktopManagement().setActiveDesktopManagementMode(mode);
        EXPECT_EQ(snapshot.mode, mode);
        EXPECT_EQ(snapshot.nativeSpaceID, world.key());
        EXPECT_EQ(world.syncs, 0);
        EXPECT_TRUE(world.managementTraces().empty());
        EXPECT_TRUE(world.navigation->calls().empty());
        EXPECT_TRUE(world.automatic->events.empty());
    }
}

TEST(DesktopManagementMode, TurningOffForgetsTheDesktopAndBringsItsLayerWindowsBack) {
    ModeWorld world;
    const auto window = world.open("Notes", "Note");
    world.enrollmentController().setFrameRejections({AutomaticFrameRejection{}});
    // The three records differ only in their Desktop: this one, another one and none. Turning off
    // may remove just the first, because the others do not belong to the Desktop being switched.
    world.enrollmentController().updatePlacements([&](AutomaticWindowPlacementRecords& records) {
        const auto record = [&](std::optional<std::string> desktopKey) {
            return AutomaticWindowPlacementRecord{window, WindowPlacement::pending(PendingReason::spaceOwnership, 1), std::move(desktopKey), std::nullopt};
        };
        // Placement records use the Space's key(), while the mode is stored under
        // desktopManagementKey(). The layer restore checked below uses key() as well.
        records.insert_or_assign(trackingIDNumber(1), record(world.space.key()));
        records.insert_or_assign(trackingIDNumber(2), record("display:any|space-uuid:OTHER"));
        records.insert_or_assign(trackingIDNumber(3), record(std::nullopt));
    });
    // Begun only so that the test can see it end: after turning off it must no longer be the
    // current transition.
    const FocusTransitionID transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, {}, {}, {}).id;

    const auto snapshot = world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::unmanaged);

    EXPECT_EQ(snapshot.mode, DesktopManagementMode::unmanaged);
    EXPECT_EQ(world.mode(), DesktopManagementMode::unmanaged);
    EXPECT_EQ(world.syncs, 1);
    // The order matters: the mode change is traced first, then the two invalidations that follow
    // from it.
    EXPECT_EQ(world.managementTraces(),
              (std::vector<std::string>{"desktop-management.disabled", "desktop-management.focus-recovery-invalidated",
                                        "desktop-management.presentation-invalidated"}));
    EXPECT_NE(world.traces("desktop-management.disabled").at(0).find(world.key()), std::string::npos) << world.traces("desktop-management.disabled").at(0);
    EXPECT_EQ(world.layers->restores,
              (std::vector<testing::RecordingLayerVisibility::Restore>{{{world.space.key()}, std::nullopt, "desktop-unmanaged"}}));
    EXPECT_EQ(world.navigation->calls(), (std::vector<std::string>{"clear desktop-management-mode-changed"}));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID() == transition);
    // Frame rejections are dropped as a whole, unlike the placement records, which are filtered by
    // Desktop.
    EXPECT_TRUE(world.enrollmentController().frameRejections().empty());
    const auto records = world.enrollmentController().placements();
    EXPECT_FALSE(records.contains(trackingIDNumber(1)));
    EXPECT_TRUE(records.contains(trackingIDNumber(2)));
    EXPECT_TRUE(records.contains(trackingIDNumber(3)));
    EXPECT_EQ(world.launchArbiter->destinationClears, 1);
}

// The complete turn-on: one update builds the model, so the pending mark is gone on return and a
// single sync covers the switch.
TEST(DesktopManagementMode, TurningOnRebuildsTheDesktopAndSettlesIt) {
    ModeWorld world;
    world.managementStore->setMode(DesktopManagementMode::unmanaged, world.key());
    world.bootstrapInitializes();

    const auto snapshot = world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::managed);

    EXPECT_EQ(snapshot.mode, DesktopManagementMode::managed);
    EXPECT_EQ(world.mode(), DesktopManagementMode::managed);
    EXPECT_FALSE(world.pending());
    EXPECT_EQ(world.automatic->events.size(), 1u);
    EXPECT_EQ(world.managementTraces(), (std::vector<std::string>{"desktop-management.enabled"}));
    EXPECT_EQ(world.syncs, 1);
}

// A pause does not block the mode change, only the rebuilding. The Desktop is stored as managed at
// once and stays pending until a reconcile runs without the pause.
TEST(DesktopManagementMode, APausedResumeStaysPendingUntilTheFirstReconcileAfterThePause) {
    struct Case {
        std::string name;
        std::function<void(ModeWorld&)> pause;
        std::function<void(ModeWorld&)> unpause;
        // Names a pause source that the switch may disregard. Pauses from other sources still hold
        // the resume back.
        std::optional<std::string> ignoredSource;
        bool deferred;
    };
    const Case cases[] = {
        {"user pause", [](ModeWorld& w) { w.managementState->setPaused(true); }, [](ModeWorld& w) { w.managementState->setPaused(false); }, std::nullopt,
         true},
        {"settings import ignoring its own pause",
         [](ModeWorld& w) { w.managementState->setSafetyPause(safety_pause_source::kSettingsImport, "Importing."); }, {}, "settings-import", false},
        {"settings import held back by another pause",
         [](ModeWorld& w) { w.managementState->setSafetyPause(safety_pause_source::kLayouts, "layouts.json is damaged."); },
         [](ModeWorld& w) { w.managementState->setSafetyPause(safety_pause_source::kLayouts, std::nullopt); }, "settings-import", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeWorld world;
        world.managementStore->setMode(DesktopManagementMode::unmanaged, world.key());
        world.bootstrapInitializes();
        c.pause(world);

        world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::managed, std::nullopt, c.ignoredSource);
        EXPECT_EQ(world.mode(), DesktopManagementMode::managed);
        // The stored mode has changed even when the resume waits, so the sync runs in both
        // outcomes.
        EXPECT_EQ(world.syncs, 1);
        if (!c.deferred) {
            EXPECT_FALSE(world.pending());
            EXPECT_EQ(world.automatic->events.size(), 1u);
            continue;
        }
        EXPECT_TRUE(world.pending());
        EXPECT_TRUE(world.automatic->events.empty());
        // While the pause lasts, the reported availability is not DesktopResumePending, although
        // the Desktop is marked pending.
        EXPECT_TRUE(world.manager->effectiveManagementAvailability().as<EffectiveManagementAvailability::DesktopResumePending>() == nullptr);
        // Refused without using up the mark, so the same call can succeed after the pause ends.
        EXPECT_FALSE(world.manager->desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded());

        c.unpause(world);
        EXPECT_TRUE(world.manager->desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded());
        EXPECT_FALSE(world.pending());
        // A resume held by a pause traces nothing until it completes. The resume-deferred event
        // belongs to an update that ran without initialising the model.
        EXPECT_EQ(world.managementTraces(), (std::vector<std::string>{"desktop-management.enabled"}));
        // One sync came from the mode change and the second from the finished resume.
        EXPECT_EQ(world.syncs, 2);
        // With the mark cleared there is nothing left to resume, so a repeated call returns false.
        EXPECT_FALSE(world.manager->desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded());
    }
}

// No pause is involved here: the first update runs but leaves the profile uninitialised, so the
// resume is deferred and traced as such.
TEST(DesktopManagementMode, ADeferredResumeIsFinishedByALaterReconcileThatPublishesTheFocus) {
    ModeWorld world;
    world.managementStore->setMode(DesktopManagementMode::unmanaged, world.key());

    world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::managed);
    EXPECT_EQ(world.managementTraces(), (std::vector<std::string>{"desktop-management.resume-deferred"}));
    EXPECT_TRUE(world.pending());
    EXPECT_EQ(world.syncs, 1);

    // This time the bootstrap builds the model, with a focused window.
    const auto window = world.open("Notes", "Note");
    // Replaces the hook before the second try, so this update lays out a WorkArea, stacks and
    // focuses the window and marks the model initialised.
    world.automatic->duringUpdate = [&] {
        world.layout(testing::configuration(1, {{1, 0, 0, 1, 1}}));
        world.stack(1, {window});
        world.profile->setFocusedWindowTrackingID(window->trackingID());
        world.profile->setInitialized(true);
    };
    EXPECT_TRUE(world.manager->desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded());
    EXPECT_FALSE(world.pending());
    EXPECT_EQ(world.managementTraces(), (std::vector<std::string>{"desktop-management.resume-deferred", "desktop-management.enabled"}));
    ASSERT_EQ(world.publisher->publications.size(), 1u);
    // The publication carries the id of the last automatic event, which ties the published focus
    // to the update that produced it.
    EXPECT_EQ(world.publisher->publications[0], "Note " + std::to_string(world.automatic->events.back().id));
    EXPECT_EQ(world.syncs, 2);
}

// A turn-on must not leave a Desktop managed without rebuilding it, so a change of Desktop midway
// puts the old mode back. If that write fails too, a safety pause takes over.
TEST(DesktopManagementMode, AnotherActiveDesktopMidOperationThrowsAndATurnOnReverts) {
    for (const bool revertFails : {false, true}) {
        SCOPED_TRACE(revertFails ? "revert fails" : "revert succeeds");
        ModeWorld world;
        world.managementStore->setMode(DesktopManagementMode::unmanaged, world.key());
        // The hook runs once the new mode is stored. Breaking the file at this point therefore
        // lets the first write succeed and makes the revert fail.
        world.navigation->onClear = [&] {
            world.spaces->show(testing::nativeSpace(2, "SPACE-2", world.displayIdentifier));
            if (revertFails) world.breakManagementFile();
        };
        try {
            world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::managed);
            ADD_FAILURE() << "no error";
        } catch (const DesktopManagementError& error) {
            EXPECT_STREQ(error.what(), kActiveDesktopChanged);
        }
        if (revertFails) {
            world.repairManagementFolder();
            // The stored policy can no longer be relied on, so management is paused with this
            // reason. A revert that succeeds leaves no pause.
            EXPECT_EQ(world.managementState->safetyPauseReason(std::nullopt),
                      "The active Desktop changed and its management policy could not be rolled back.");
            EXPECT_TRUE(world.managementState->hasSafetyPause());
        } else {
            EXPECT_EQ(world.mode(), DesktopManagementMode::unmanaged);
            EXPECT_FALSE(world.managementState->hasSafetyPause());
        }
        // The change of Desktop is noticed before the automatic update, so no update runs for the
        // wrong Desktop.
        EXPECT_TRUE(world.automatic->events.empty());
    }
}

// Unlike a turn-on, a turn-off is not reverted when the Desktop changes midway: the call throws,
// but the mode stays unmanaged.
TEST(DesktopManagementMode, TurningOffWhileTheDesktopChangesStaysOffAndLeavesTheSpaceChangesTransition) {
    ModeWorld world;
    world.navigation->onClear = [&] { world.spaces->show(testing::nativeSpace(2, "SPACE-2", world.displayIdentifier)); };
    const FocusTransitionID transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, {}, {}, {}).id;
    EXPECT_THROW(world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::unmanaged), DesktopManagementError);
    EXPECT_EQ(world.mode(), DesktopManagementMode::unmanaged);
    EXPECT_EQ(world.managementTraces(), (std::vector<std::string>{"desktop-management.disabled"}));
    // After the change the current transition may belong to the new Desktop, so the focus
    // invalidation is skipped and only the disabled event is traced.
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), transition);
    // Bringing back the layer windows and syncing still happen, since the Desktop did become
    // unmanaged.
    EXPECT_EQ(world.layers->restores.size(), 1u);
    EXPECT_EQ(world.syncs, 1);
}

// When the update fails, the frames from before it are put back and the mode is reverted, but only
// while the lease taken for the resume is current. With a stale lease both are left alone.
TEST(DesktopManagementMode, AFailedResumeRestoresFramesOnlyUnderACurrentLease) {
    struct Case {
        std::string name;
        bool leaseGoesStale;
        bool revertFails;
    };
    const Case cases[] = {{"current lease", false, false}, {"stale lease", true, false}, {"revert fails", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeWorld world;
        // These are the frames to return to. The update then moves Kept and closes the other two,
        // so one window can be restored and two cannot.
        world.open("Notes", "Kept", Rect(100, 100, 400, 300));
        world.open("Notes", "Closed A", Rect(200, 200, 400, 300));
        world.open("Notes", "Closed B", Rect(300, 300, 400, 300));
        world.managementStore->setMode(DesktopManagementMode::unmanaged, world.key());
        world.automatic->error = std::make_exception_ptr(std::runtime_error("update failed"));
        world.automatic->duringUpdate = [&] {
            world.world().moveWindow(world.windowNumbers.at("Kept"), Rect(500, 400, 400, 300));
            world.world().closeWindow(world.windowNumbers.at("Closed A"));
            world.world().closeWindow(world.windowNumbers.at("Closed B"));
            // Changing the mode of a different Desktop is enough to make the lease stale.
            if (c.leaseGoesStale) world.managementStore->setMode(DesktopManagementMode::unmanaged, "display:any|space-uuid:OTHER");
            if (c.revertFails) world.breakManagementFile();
        };

        EXPECT_THROW(world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::managed), std::runtime_error);
        if (c.revertFails) world.repairManagementFolder();

        const bool restored = !c.leaseGoesStale;
        // Compares two truth values, so the stale case also fails if Kept is moved back when it
        // should stay at (500, 400).
        EXPECT_EQ(world.frameOf("Kept") == Rect(100, 100, 400, 300), restored);
        const auto failureLines = world.desktopErrors();
        // Closed A and Closed B no longer exist, so their rollback fails and one line reports the
        // count, 2. They do not stop Kept from being restored. Under a stale lease no rollback is
        // tried and no line appears.
        EXPECT_EQ(std::count(failureLines.begin(), failureLines.end(), "[desktop] Resume frame rollback failed for 2 window(s)."), restored ? 1 : 0);
        if (c.revertFails) {
            EXPECT_EQ(world.managementState->safetyPauseReason(std::nullopt), "Desktop resume failed and its policy could not be rolled back.");
        } else {
            // A stale lease leaves the Desktop managed, because the revert is skipped together
            // with the frames.
            EXPECT_EQ(world.mode(), restored ? DesktopManagementMode::unmanaged : DesktopManagementMode::managed);
        }
        EXPECT_EQ(world.syncs, 1);
    }
}

// Here the Desktop was already managed when the resume began, so a failure restores the frames but
// keeps both the mode and the pending mark. The next call can then try again.
TEST(DesktopManagementMode, AFailedDeferredResumeKeepsTheDesktopPendingForTheNextTry) {
    ModeWorld world;
    world.open("Notes", "Kept", Rect(100, 100, 400, 300));
    // Sets the mark directly, which gives a pending resume without a mode switch before it.
    world.managementStore->markPendingReconciliation(world.key());
    world.automatic->error = std::make_exception_ptr(std::runtime_error("update failed"));
    world.automatic->duringUpdate = [&] { world.world().moveWindow(world.windowNumbers.at("Kept"), Rect(500, 400, 400, 300)); };
    EXPECT_THROW(world.manager->desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded(), std::runtime_error);
    EXPECT_EQ(world.frameOf("Kept"), Rect(100, 100, 400, 300));
    EXPECT_EQ(world.mode(), DesktopManagementMode::managed);
    EXPECT_TRUE(world.pending());

    // Only the update's outcome changes for the second try; the mark left by the failure is what
    // lets it run.
    world.automatic->error = nullptr;
    world.automatic->duringUpdate = [&] { world.profile->setInitialized(true); };
    EXPECT_TRUE(world.manager->desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded());
}

// The palette can name a Desktop that is current on another display. Turning that one on stores
// the mode, empties its window registry and marks it pending, but starts no update.
TEST(DesktopManagementMode, APaletteSwitchOfAnotherDisplaysDesktopOnlyMarksIt) {
    ModeWorld world;
    const NativeSpaceInfo other = testing::nativeSpace(5, "SPACE-5", "SECOND-DISPLAY");
    NativeSpaceSnapshot snapshot = world.spaces->spaceSnapshot();
    // Adds the Space to the current ones and leaves the rest of the snapshot as it was, so the
    // active Desktop does not change.
    snapshot.currentSpaces.push_back(other);
    world.spaces->setSnapshot(snapshot);
    const std::string otherKey = *other.desktopManagementKey();
    world.managementStore->setMode(DesktopManagementMode::unmanaged, otherKey);
    const auto otherProfile = world.modelRuntime->components().profileStore->profile(other);
    const auto window = world.open("Notes", "Note");
    // Gives the other Desktop a window, so that the emptied registry checked below shows a real
    // change.
    otherProfile->runtimeWindowRegistry()->replaceStack({window}, 0, {}, otherProfile->activeWorkAreaID(), otherProfile->nativeSpaceID());

    const auto result = world.manager->desktopManagement().setCommandPaletteDesktopManagementMode(DesktopManagementMode::managed, otherKey);

    EXPECT_EQ(result, (DesktopManagementSnapshot{.desktopIndex = 5, .displayIdentifier = "SECOND-DISPLAY", .nativeSpaceID = otherKey,
                                                 .mode = DesktopManagementMode::managed}));
    EXPECT_EQ(world.managementStore->mode(otherKey), DesktopManagementMode::managed);
    EXPECT_TRUE(world.managementStore->requiresReconciliation(otherKey));
    EXPECT_TRUE(otherProfile->runtimeWindowRegistry()->windowsByID().empty());
    EXPECT_TRUE(world.automatic->events.empty());
    // pending() asks about the world's own Desktop, which the switch of the other one must not
    // mark.
    EXPECT_FALSE(world.pending());
    EXPECT_EQ(world.syncs, 1);

    // Off again: that Desktop's own layer windows come back.
    world.manager->desktopManagement().setCommandPaletteDesktopManagementMode(DesktopManagementMode::unmanaged, otherKey);
    ASSERT_EQ(world.layers->restores.size(), 1u);
    // The restore names only the other Desktop's Space, so layer windows of the active Desktop are
    // not touched.
    EXPECT_EQ(world.layers->restores[0].nativeSpaceIDs, std::set<std::string>{other.key()});
    // A key that matches no current Space is an error; no mode is stored for it silently.
    EXPECT_THROW(world.manager->desktopManagement().setCommandPaletteDesktopManagementMode(DesktopManagementMode::managed, "display:any|space-uuid:GONE"),
                 DesktopManagementError);
}

// With an empty snapshot there is no Desktop to switch, and the error must say that the identity
// is missing, not that the active Desktop changed.
TEST(DesktopManagementMode, WithoutAnActiveDesktopKeyTheSwitchNamesTheIdentityProblem) {
    ModeWorld world;
    world.spaces->setSnapshot({});
    try {
        world.manager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::unmanaged);
        ADD_FAILURE() << "no error";
    } catch (const DesktopManagementError& error) {
        EXPECT_STREQ(error.what(), "A stable native Space identity is unavailable for the active Desktop.");
    }
}

}  // namespace
}  // namespace corvane
