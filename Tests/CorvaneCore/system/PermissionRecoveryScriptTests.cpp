// The relaunch helper's script, run for real by /bin/sh in a scratch folder
// against short-lived processes of this test. A stand-in for our executable
// records the arguments it was started with next to itself.

#include "Support/ScratchFolder.hpp"
#include "CorvaneCore/system/AccessibilityPermissionRecovery.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace corvane {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

// Starts `arguments` (the first is the program) with standard output and
// error on /dev/null and standard input from `inputFD` (or /dev/null).
pid_t spawnProcess(const std::vector<std::string>& arguments, int inputFD = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFD >= 0) {
        posix_spawn_file_actions_adddup2(&actions, inputFD, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) throw std::runtime_error("could not start " + arguments[0]);
    return pid;
}

// The exit status of a child, once it has exited.
int exitStatus(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that lives until released: it reads its input until the test
// closes the other end of the pipe.
class HeldProcess {
public:
    HeldProcess() {
        // Close-on-exec, so no other child keeps the pipe open and the
        // process really ends when released.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = spawnProcess({"/bin/cat"}, fds[0]);
        ::close(fds[0]);
        writeEnd_ = fds[1];
    }
    ~HeldProcess() { release(); }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Lets it exit and reaps it, so its pid no longer answers signal 0.
    void release() {
        if (writeEnd_ < 0) return;
        ::close(writeEnd_);
        writeEnd_ = -1;
        exitStatus(pid_);
    }

private:
    pid_t pid_ = 0;
    int writeEnd_ = -1;
};

class PermissionRecoveryScriptTest : public ::testing::Test {
protected:
    PermissionRecoveryScriptTest() {
        // A folder name with a space, a quote and a semicolon: the path only
        // works when it reaches the script as one untouched argument.
        std::filesystem::create_directory(standInFolder);
        writeFile(standIn, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n");
        std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    }

    // Runs the helper as the recovery starts it and answers its exit status.
    int runHelper(pid_t waitedFor, const std::string& script = AccessibilityPermissionRecovery::relaunchScript()) {
        std::vector<std::string> command{AccessibilityPermissionRecovery::kShellPath};
        for (auto& argument : AccessibilityPermissionRecovery::relaunchArguments(waitedFor, standIn.string(), script)) {
            command.push_back(std::move(argument));
        }
        return exitStatus(spawnProcess(command));
    }

    bool standInRan() const { return std::filesystem::exists(standInFolder / "arguments"); }
    std::string recordedArguments() const { return readFile(standInFolder / "arguments"); }

    ScratchFolder scratch;
    std::filesystem::path standInFolder = scratch / "Corvane's copy; not a command";
    std::filesystem::path standIn = standInFolder / "corvane";
};

TEST_F(PermissionRecoveryScriptTest, StartsTheProgramForResumingSetupWhenTheOldProcessIsGone) {
    HeldProcess old;
    const pid_t gone = old.pid();
    old.release();

    EXPECT_EQ(runHelper(gone), 0);
    EXPECT_EQ(recordedArguments(), "--resume-accessibility-setup\n");
}

TEST_F(PermissionRecoveryScriptTest, WaitsForTheOldProcessToExitBeforeStartingTheProgram) {
    HeldProcess old;
    std::vector<std::string> command{AccessibilityPermissionRecovery::kShellPath};
    for (auto& argument : AccessibilityPermissionRecovery::relaunchArguments(old.pid(), standIn.string())) command.push_back(argument);
    const pid_t helper = spawnProcess(command);

    old.release();

    EXPECT_EQ(exitStatus(helper), 0);
    EXPECT_EQ(recordedArguments(), "--resume-accessibility-setup\n");
}

TEST_F(PermissionRecoveryScriptTest, GivesUpWithoutStartingAnythingWhenTheOldProcessOutlivesItsChecks) {
    HeldProcess old;

    // The same script with a short wait: three checks 10 ms apart.
    EXPECT_EQ(runHelper(old.pid(), AccessibilityPermissionRecovery::relaunchScript(3, "0.01")), 1);
    EXPECT_FALSE(standInRan());
}

TEST(PermissionRecoveryScript, WaitsAtMostThreeHundredChecksOfATenthOfASecond) {
    EXPECT_EQ(AccessibilityPermissionRecovery::relaunchScript(),
              "attempt=0\n"
              "while kill -0 \"$1\" 2>/dev/null; do\n"
              "    attempt=$((attempt + 1))\n"
              "    [ \"$attempt\" -le 300 ] || exit 1\n"
              "    /bin/sleep 0.1\n"
              "done\n"
              "exec \"$2\" --resume-accessibility-setup");
}

}  // namespace
}  // namespace corvane
