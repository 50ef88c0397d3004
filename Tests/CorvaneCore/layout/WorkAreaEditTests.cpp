/*
 * Runs WorkArea edits through the layout manager the way an open edit session does, against a
 * simulated Desktop with real windows. The EditWorld constructor records the session's starting
 * point in a memento, and each edit combines that memento, the unedited configuration and a
 * capability handed out by the explicit controller. The result is a preview, so the tests check
 * its selection, frames and window assignment, and also that the Desktop itself has not changed.
 * An edit is refused once its operation has ended or another Desktop is shown.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/ExplicitWorkAreaResizeMemento.hpp"
#include "CorvaneCore/layout/CommandPaletteModelEdits.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/WorkAreaEditPlanner.hpp"
#include "CorvaneCore/layout/WorkAreaResizePreview.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// Three columns (a quarter, a half, a quarter) with one window each; the
// edit session opened on the middle one, WorkArea 2.
struct EditWorld : LayoutWorld {
    EditWorld() {
        // One space is at once the only one, the current one and the selected one, so the session
        // starts on a Desktop that is being shown.
        spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space});
        layout(testing::configuration(1, {{1, 0, 0, 0.25, 1}, {2, 0.25, 0, 0.5, 1}, {3, 0.75, 0, 0.25, 1}}));
        stack(1, {open("Notes", "One")});
        stack(2, {open("Notes", "Two")});
        stack(3, {open("Notes", "Three")});
        // The profile is read on the model queue. Because sync waits for the block, the memento is
        // complete before the constructor returns.
        modelRuntime->queue()->sync([&] {
            memento.nativeSpaceID = profile->nativeSpaceID();
            memento.activeWorkAreaID = 2;
            memento.originalLayoutState = profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID());
            // With this frame and no gap, an area's frame is simply its ratios times 1500 and 900.
            memento.appKitVisibleFrame = Rect(0, 0, 1500, 900);
            memento.windowGap = 0;
            // The lease covers this one Desktop. If none is given, the failure is recorded and the
            // memento keeps its default lease.
            const auto lease = manager->captureExplicitUndoTransactionLease({{profile->nativeSpaceID(), profile}});
            EXPECT_TRUE(lease.has_value());
            if (lease) memento.targetLease = *lease;
            unedited = profile->activeLayer()->desktopConfiguration();
        });
    }

    // Runs the edit inside an explicit operation, as the edit session does.
    WorkAreaResizePreview edit(const WorkAreaEditAction& action) {
        std::optional<WorkAreaResizePreview> preview;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            preview = manager->paletteEdits().explicitEditWorkArea(action, unedited, memento, capability);
        });
        // This needs perform to have run the callback before returning. A refusal must leave as an
        // exception, or the optional would be empty here.
        return *preview;
    }
    // Finds a window by title, which works because the three titles differ. The result 0 means not
    // found, as no WorkArea here has that ID.
    std::int64_t workAreaOf(const DesktopProfile::LayoutState& state, const std::string& title) const {
        for (const auto& [id, workArea] : state.workAreas) {
            for (const auto& window : workArea.windows) {
                if (window->title() == title) return id;
            }
        }
        return 0;
    }

    ExplicitWorkAreaResizeMemento memento;
    DesktopWorkAreaConfiguration unedited;
};

TEST(WorkAreaEdit, PreviewsEachActionWithItsSelectionWithoutTouchingTheDesktop) {
    struct Case {
        std::string name;
        WorkAreaEditAction action;
        std::int64_t selection;
        std::size_t workAreaCount;
    };
    // Counts start from three areas. Removing 2, centred at x 0.5, finds 1 at 0.125 and 3 at 0.875
    // equally far, so the lower ID 1 is selected. A split adds a fourth area but keeps 2 selected,
    // and a merge of 3 into 2 leaves two.
    const Case cases[] = {
        {"remove selects the destination", WorkAreaEditAction::remove(), 1, 2},
        {"split keeps the original half", WorkAreaEditAction::split(WorkAreaFocusDirection::down), 2, 4},
        {"select moves the selection", WorkAreaEditAction::select(3), 3, 3},
        {"merge keeps the edited id", WorkAreaEditAction::merge(3), 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditWorld world;
        // Taken before the edit, so that a change to the profile is noticed even if its
        // configuration ends up equal.
        const auto revision = world.profile->revision();
        const WorkAreaResizePreview preview = world.edit(c.action);
        EXPECT_EQ(preview.selectedWorkAreaID, c.selection);
        EXPECT_EQ(preview.configuration.workAreas.size(), c.workAreaCount);
        EXPECT_EQ(preview.message, "Editing WorkArea " + std::to_string(c.selection) + ".");
        EXPECT_EQ(preview.referenceFrame, Rect(0, 0, 1500, 900));
        ASSERT_TRUE(preview.layoutState.has_value());
        EXPECT_EQ(world.profile->activeLayer()->desktopConfiguration(), world.unedited) << "the real Desktop is untouched";
        EXPECT_EQ(world.profile->revision(), revision);
    }
}

TEST(WorkAreaEdit, ARemovedWorkAreasWindowsGoToTheSelectedDestination) {
    EditWorld world;
    const WorkAreaResizePreview preview = world.edit(WorkAreaEditAction::remove());
    EXPECT_EQ(world.workAreaOf(*preview.layoutState, "Two"), 1);
    // A quarter of 1500 is 375. The frame belongs to the destination, since the edited area no
    // longer exists.
    EXPECT_EQ(preview.activeWorkAreaFrame, Rect(0, 0, 375, 900)) << "WorkArea 1 of the session's visible frame, no gap";
}

TEST(WorkAreaEdit, AChangedDesktopOrEndedOperationRefusesTheEdit) {
    // Each change gets a slot for a capability. Filling it makes the loop below use that
    // capability instead of opening a new operation.
    const std::function<void(EditWorld&, std::optional<ExplicitWorkspaceOperationCapability>&)> changes[] = {
        // The session's operation has ended.
        [](EditWorld& w, std::optional<ExplicitWorkspaceOperationCapability>& capability) {
            // The copy outlives perform, and with it the operation it was issued for.
            w.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& current) { capability = current; });
        },
        // The Desktop is no longer shown.
        [](EditWorld& w, std::optional<ExplicitWorkspaceOperationCapability>&) {
            // The new space is on the same display, so it takes the place of the one the memento
            // names.
            w.spaces->show(testing::nativeSpace(2, "SPACE-2", w.displayIdentifier));
        },
    };
    for (const auto& change : changes) {
        EditWorld world;
        std::optional<ExplicitWorkspaceOperationCapability> stale;
        change(world, stale);
        try {
            if (stale) {
                // The manager is called directly because edit() would open a fresh operation with
                // a valid capability.
                world.manager->paletteEdits().explicitEditWorkArea(WorkAreaEditAction::remove(), world.unedited, world.memento, *stale);
            } else {
                world.edit(WorkAreaEditAction::remove());
            }
            // Reached when the edit returns normally. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "no error";
        } catch (const CommandPaletteSessionError& error) {
            EXPECT_STREQ(error.what(), "The active Desktop changed while the command palette was open.");
        }
    }
}

TEST(WorkAreaEdit, TheConfigurationOfALoadedDesktopThatStillExists) {
    EditWorld world;
    EXPECT_EQ(world.manager->paletteEdits().desktopConfigurationForPreset(world.profile->nativeSpaceID()), world.unedited);
    // A well-formed identifier of a space that is not loaded throws rather than giving an empty
    // configuration.
    EXPECT_THROW(world.manager->paletteEdits().desktopConfigurationForPreset("display:any|space-uuid:GONE"), CommandPaletteSessionError);
}

}  // namespace
}  // namespace corvane
