// A program killed in the middle of saving placements leaves a file that
// reads as one whole snapshot, never a mix or a fragment.

#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/CrashWriterProcess.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Tools/PlacementCrashSnapshots.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(PlacementCrashTest, AWriterKilledMidSaveLeavesOneWholeSnapshot) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    const SavedDesktopPlacementMap snapshots[] = {placementCrashSnapshot(false).desktops, placementCrashSnapshot(true).desktops};
    // If the two were equal, a file mixing parts of both could not be told from a whole one.
    ASSERT_NE(snapshots[0], snapshots[1]);
    for (int round = 1; round <= 24; ++round) {
        SCOPED_TRACE("killed after save " + std::to_string(round));
        // A new folder for each round, so that what is read can come from this round's writer
        // alone.
        ScratchFolder folder;
        const auto file = folder / "Corvane" / "window-placements.json";
        // Rounds start at 1, so at least one save has finished before the kill and an empty result
        // is never a valid answer.
        ASSERT_EQ(killCrashWriterAfter("placement_crash_writer", file, round), round);
        const auto store = std::make_shared<WindowPlacementStore>(runtime, log, nullptr, file);
        const auto& read = store->previousDesktops();
        // Either snapshot will do, because the kill may fall before or after a further save takes
        // effect.
        EXPECT_TRUE(read == snapshots[0] || read == snapshots[1]) << read.size() << " Desktops read";
        // Reading must also leave the layout log empty: the file has to load without complaint.
        EXPECT_TRUE(systemLog.messages("layout").empty());
    }
}

}  // namespace
}  // namespace corvane::testing
