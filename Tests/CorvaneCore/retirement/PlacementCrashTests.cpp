// A program killed in the middle of saving placements leaves a file that
// reads as one whole snapshot, never a mix or a fragment.

#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Tools/PlacementCrashSnapshots.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {
namespace {

std::filesystem::path crashWriterProgram() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "placement_crash_writer"; }

// Starts the writer and kills it once it reported `saves` saves.
void killWriterAfter(const std::filesystem::path& file, int saves) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string program = crashWriterProgram().string();
    const std::string path = file.string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0) << program;
    int lines = 0;
    char byte = 0;
    while (lines < saves && ::read(output[0], &byte, 1) == 1) {
        if (byte == '\n') ++lines;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output[0]);
    ASSERT_EQ(lines, saves);
}

TEST(PlacementCrashTest, AWriterKilledMidSaveLeavesOneWholeSnapshot) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    const SavedDesktopPlacementMap snapshots[] = {placementCrashSnapshot(false).desktops, placementCrashSnapshot(true).desktops};
    ASSERT_NE(snapshots[0], snapshots[1]);
    for (int round = 1; round <= 24; ++round) {
        SCOPED_TRACE("killed after save " + std::to_string(round));
        ScratchFolder folder;
        const auto file = folder / "Corvane" / "window-placements.json";
        killWriterAfter(file, round);
        const auto store = std::make_shared<WindowPlacementStore>(runtime, log, nullptr, file);
        const auto& read = store->previousDesktops();
        EXPECT_TRUE(read == snapshots[0] || read == snapshots[1]) << read.size() << " Desktops read";
        EXPECT_TRUE(systemLog.messages("layout").empty());
    }
}

}  // namespace
}  // namespace corvane::testing
