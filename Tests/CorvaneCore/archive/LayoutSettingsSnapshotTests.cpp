/*
 * Replaces and reads back the layout settings through the archive adapter, on real stores that
 * write to a scratch folder. One replacement changes the custom layouts, the layers of each
 * desktop and the default layout together; if a step is refused, the earlier settings must be back
 * both in memory and on disk. Settings that carry plain configurations without layers are accepted
 * too. The last test needs no stores and checks which profiles are published after a
 * restructuring.
 */
#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"

#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::readFile;
using testing::writeFile;

const std::string kDesktopA = "display:any|space-uuid:A";
const std::string kDesktopB = "display:any|space-uuid:B";

// Splits the unit square into equal columns of full height, with work area ids from 1. A count of
// 2 gives columns at 0 and 0.5, each 0.5 wide.
LayoutDefinition columns(const std::string& id, int count) {
    LayoutDefinition layout{id, "Columns " + id, 1, {}};
    for (int index = 0; index < count; ++index) {
        // The cast matters: dividing two integers would put every column at 0.
        layout.workAreas.push_back({index + 1, index / static_cast<double>(count), 0, 1.0 / count, 1});
    }
    return layout;
}

DesktopWorkAreaConfiguration configurationOf(const LayoutDefinition& layout) { return {1, layout.workAreas, layout.id}; }

// The last layer is made active, so with a second configuration the active layer is not the Main
// one. Tests use this to tell the two apart.
DesktopLayerSet layerSet(const DesktopWorkAreaConfiguration& main, const std::optional<DesktopWorkAreaConfiguration>& second = std::nullopt) {
    // The same seed in every call gives the same ids, so sets built apart from each other are
    // reproducible and share the id of their Main layer.
    SeededUuidGenerator ids(11);
    DesktopLayerSet set;
    set.layers.push_back({ids.makeUuid(), "Main", true, main});
    if (second) set.layers.push_back({ids.makeUuid(), "Second", false, *second});
    set.activeLayerID = set.layers.back().id;
    return set;
}

class LayoutSettingsSnapshotTest : public ::testing::Test {
protected:
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    // Declared before the stores, so that the folder is still there for as long as they are.
    testing::ScratchFolder folder;
    LayoutStore layoutStore{folder / "layouts.json", log};
    SpaceLayoutStore spaceLayoutStore{folder / "space-layouts.json", log};
    ManagementStateController state{nullptr, log};
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    // Declared last because it is built from the queue, the stores, the state and the log above,
    // and is destroyed before them.
    LayoutManagerSettingsArchiveModelAdapter adapter{{modelQueue, layoutStore, spaceLayoutStore, state, log}};

    WorkspaceLayoutSettingsSnapshot settings(std::vector<LayoutDefinition> layouts, std::map<std::string, DesktopLayerSet> layers, std::string defaultID) {
        return WorkspaceLayoutSettingsSnapshot::fromLayers(std::move(layouts), std::move(layers), std::move(defaultID));
    }

    // Turns the outcome into text: "replaced" for success, otherwise the message behind a prefix
    // that tells a store's own error from any other exception. A test can then check the kind of
    // error and show its message in one step.
    std::string replacementError(const WorkspaceLayoutSettingsSnapshot& snapshot) {
        try {
            adapter.replaceWorkspaceLayoutSettings(snapshot);
            return "replaced";
        } catch (const LayoutStoreError& error) {
            return std::string("store: ") + error.what();
        } catch (const std::exception& error) {
            return std::string("other: ") + error.what();
        }
    }
};

TEST_F(LayoutSettingsSnapshotTest, TheSnapshotListsLayoutsByIdAndEachDesktopsMainLayer) {
    const LayoutDefinition a = columns("a", 2);
    const LayoutDefinition b = columns("b", 3);
    // The layouts are passed as b, a, so finding a first in the snapshot means that they were
    // sorted and not just kept in order.
    adapter.replaceWorkspaceLayoutSettings(settings({b, a}, {{kDesktopA, layerSet(configurationOf(a), configurationOf(b))}}, "b"));

    const auto snapshot = adapter.workspaceLayoutSettingsSnapshot();

    ASSERT_EQ(snapshot.customLayouts.size(), 2u);
    EXPECT_EQ(snapshot.customLayouts[0].id, "a");
    EXPECT_EQ(snapshot.customLayouts[1].id, "b");
    ASSERT_TRUE(snapshot.desktopLayers);
    EXPECT_EQ(snapshot.desktopLayers->at(kDesktopA).layers.size(), 2u);
    // The Main layer's configuration, though the second layer is the active one.
    EXPECT_EQ(snapshot.desktopConfigurations.at(kDesktopA).workAreas, a.workAreas);
    EXPECT_EQ(snapshot.defaultLayoutID, "b");
}

TEST_F(LayoutSettingsSnapshotTest, SettingsWithoutLayerSetsReplaceEachDesktopByItsConfiguration) {
    const LayoutDefinition a = columns("a", 2);
    // The empty optional is the missing set of layers, which leaves the plain configuration as the
    // only source for this desktop.
    WorkspaceLayoutSettingsSnapshot older{{a}, {{kDesktopB, configurationOf(a)}}, std::nullopt, "a"};

    adapter.replaceWorkspaceLayoutSettings(older);

    // Read from the store itself, since the adapter's snapshot would not show whether a layer was
    // really made from the configuration.
    const auto stored = spaceLayoutStore.layersByNativeSpaceID();
    ASSERT_TRUE(stored.contains(kDesktopB));
    ASSERT_EQ(stored.at(kDesktopB).layers.size(), 1u);
    EXPECT_EQ(stored.at(kDesktopB).layers[0].configuration.workAreas, a.workAreas);
}

TEST_F(LayoutSettingsSnapshotTest, ARefusedStepWritesThePreviousSettingsBackAndReportsTheStoresOwnError) {
    const LayoutDefinition a = columns("a", 2);
    // Puts valid settings in place first, so that the rollback has something other than an empty
    // state to return to.
    adapter.replaceWorkspaceLayoutSettings(settings({a}, {{kDesktopA, layerSet(configurationOf(a))}}, "a"));
    const auto before = adapter.workspaceLayoutSettingsSnapshot();

    struct Case {
        const char* name;
        WorkspaceLayoutSettingsSnapshot replacement;
    };
    const LayoutDefinition c = columns("c", 3);
    // Both replacements also move the layers from desktop A to desktop B, so a change that was
    // only partly undone makes the snapshots differ.
    const std::vector<Case> cases{
        {"a default layout no layout has", settings({c}, {{kDesktopB, layerSet(configurationOf(c))}}, "missing")},
        {"a custom layout under the built-in id", settings({columns("full", 2)}, {{kDesktopB, layerSet(configurationOf(c))}}, "a")},
    };
    for (const Case& test : cases) {
        // Stale files show which steps were written again: the rollback
        // rewrites every store, also one whose step never ran.
        writeFile(folder / "layouts.json", "stale");
        writeFile(folder / "space-layouts.json", "stale");

        const std::string error = replacementError(test.replacement);

        // A replacement that went through would return "replaced" and fail here, as would an error
        // of another type.
        EXPECT_TRUE(error.starts_with("store: ")) << test.name << ": " << error;
        // Compares what the stores hold in memory. The two checks after it look at the files,
        // which could still be stale while this one passes.
        EXPECT_EQ(adapter.workspaceLayoutSettingsSnapshot(), before) << test.name;
        EXPECT_NE(readFile(folder / "layouts.json"), "stale") << test.name;
        EXPECT_NE(readFile(folder / "space-layouts.json"), "stale") << test.name;
        // A refused replacement must not leave window management paused.
        EXPECT_FALSE(state.isPaused()) << test.name;
    }
}

TEST_F(LayoutSettingsSnapshotTest, OnlyProfilesStillAtTheirSourceRevisionArePublished) {
    const auto current = DesktopProfile::make(1, kDesktopA, "A", "D1");
    const auto moved = DesktopProfile::make(2, kDesktopB, "B", "D1");
    const auto unlisted = DesktopProfile::make(3, "display:any|space-uuid:C", "C", "D1");
    const WorkspaceProfileRevision currentSource = current->revision();
    WorkspaceProfileRevision movedSource = moved->revision();
    // Moves this profile on after its revision was noted, as happens when it changes during a
    // restructuring.
    moved->publishSuccessfulMutation();
    const auto movedNow = moved->revision();
    const auto unlistedNow = unlisted->revision();
    // Sets the source exactly one step behind the present revision, the smallest difference that
    // has to be noticed.
    movedSource.sequence = movedNow.sequence - 1;

    // The third profile has no entry in the map of source revisions, so there is nothing to match
    // it against and it is left alone.
    LayoutManagerSettingsArchiveModelAdapter::publishRestructuredProfiles({current, moved, unlisted}, {{kDesktopA, currentSource}, {kDesktopB, movedSource}});

    // Publishing raises the sequence by one, which is how the test can tell that it happened. The
    // other two must keep their whole revision.
    EXPECT_EQ(current->revision().sequence, currentSource.sequence + 1);
    EXPECT_EQ(moved->revision(), movedNow);
    EXPECT_EQ(unlisted->revision(), unlistedNow);
}

}  // namespace
}  // namespace corvane
