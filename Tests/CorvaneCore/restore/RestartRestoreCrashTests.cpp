// A program killed while it seals the journal, begins a restore and reopens
// the journal leaves files that read as one whole record, never a mix or a
// fragment, and a leftover temporary file is never read.

#include "CorvaneCore/restore/RestartRestoreFile.hpp"
#include "CorvaneCore/restore/RestartRestoreTestSupport.hpp"
#include "Tools/RestartRestoreCrashContents.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {
namespace {

std::filesystem::path crashWriterProgram() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "restart_restore_crash_writer"; }

// Starts the writer and kills it once it reported `rounds` rounds.
void killWriterAfter(const std::filesystem::path& folder, int rounds) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string program = crashWriterProgram().string();
    const std::string path = folder.string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0) << program;
    int lines = 0;
    char byte = 0;
    while (lines < rounds && ::read(output[0], &byte, 1) == 1) {
        if (byte == '\n') ++lines;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output[0]);
    ASSERT_EQ(lines, rounds);
}

TEST(RestartRestoreCrashTest, AWriterKilledMidWriteLeavesBothFilesWhole) {
    const RestartRestoreContent contents[] = {restartRestoreCrashContent(false), restartRestoreCrashContent(true)};
    ASSERT_NE(contents[0], contents[1]);
    const auto isOneOfThem = [&](const RestartRestoreContent& content) { return content == contents[0] || content == contents[1]; };
    for (int round = 1; round <= 24; ++round) {
        SCOPED_TRACE("killed after round " + std::to_string(round));
        RestartRestoreFixture fixture;
        killWriterAfter(fixture.folder(), round);
        const auto journal = restart_restore_file::decodeEnvelope(bytesOf(readFile(fixture.journalFile())));
        const auto pending = restart_restore_file::decodePending(bytesOf(readFile(fixture.pendingFile())));
        ASSERT_TRUE(journal);
        ASSERT_TRUE(pending);
        EXPECT_TRUE(isOneOfThem(journal->content));
        EXPECT_TRUE(isOneOfThem(pending->content));
        fixture.openJournal();
        EXPECT_TRUE(fixture.layoutMessages().empty());
    }
}

}  // namespace
}  // namespace corvane::testing
