/*
 * Starts two real corvane processes on one scratch home and checks that the second gives way to
 * the first. The settings folder is created up front because the file watch needs it, and the
 * second process starts only once the first has written its run marker, so it surely meets a
 * running one. The second must exit with status 1, name the first's process id in its log and
 * leave the marker alone. After SIGTERM the first must exit with 0 and remove the marker.
 */
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::readFile;

const int kWaitMilliseconds = testing::testDeadlineMilliseconds(10'000);

// One started `corvane` process, killed if the test leaves it running.
class LaunchedCorvane {
public:
    LaunchedCorvane(const ScratchFolder& home, const std::filesystem::path& standardError) {
        const std::string executable = testing::corvaneProgram().string();
        std::vector<std::string> environment = testing::corvaneEnvironment(home.path());
        std::vector<char*> environmentPointers;
        // The pointers refer into the strings of environment, so that vector must not change from
        // here until the spawn. The null added below ends the list, as posix_spawn requires.
        for (auto& entry : environment) environmentPointers.push_back(entry.data());
        environmentPointers.push_back(nullptr);
        char* arguments[] = {const_cast<char*>(executable.c_str()), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, standardError.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int result = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, arguments, environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        // Throwing from the constructor means the destructor does not run. That matters because
        // pid_ may still be 0, and kill with 0 signals the test's whole process group.
        if (result != 0) throw std::runtime_error("could not start " + executable);
    }
    ~LaunchedCorvane() {
        // An unset status means the child has not been reaped, so its pid is still its own. Once
        // reaped, the number may belong to another process and must not be signalled.
        if (!exitStatus_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    void terminate() const { ::kill(pid_, SIGTERM); }

    // The exit status, or nothing if the process did not end in time.
    std::optional<int> waitForExit() {
        // A pidfd becomes readable when the process ends, which lets poll wait with a time limit;
        // waitpid alone would block without one.
        const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (descriptor < 0) return std::nullopt;
        pollfd ended{descriptor, POLLIN, 0};
        const bool hasEnded = ::poll(&ended, 1, kWaitMilliseconds) > 0;
        ::close(descriptor);
        int status = 0;
        if (!hasEnded || ::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        exitStatus_ = status;
        // This is the raw wait status, to be read with WIFEXITED and WEXITSTATUS: an exit with 1
        // arrives as 256.
        return status;
    }

private:
    pid_t pid_ = 0;
    std::optional<int> exitStatus_;
};

// Waits until a file named `name` appears in `folder` (which must exist).
bool waitForFile(const std::filesystem::path& folder, const std::string& name) {
    const int watcher = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(watcher, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    // Checked after the watch is in place, so a file created between the two steps is not missed.
    bool found = std::filesystem::exists(folder / name);
    while (!found) {
        pollfd readable{watcher, POLLIN, 0};
        if (::poll(&readable, 1, kWaitMilliseconds) <= 0) break;
        char events[4096];
        // Empties the queue without reading the events, as the existence check below decides. The
        // descriptor is non-blocking, so the loop ends when nothing is left.
        while (::read(watcher, events, sizeof events) > 0) {}
        found = std::filesystem::exists(folder / name);
    }
    ::close(watcher);
    return found;
}

TEST(CorvaneLaunchTest, ASecondLaunchIsRefusedNamingTheFirstWhichCleansUpOnTermination) {
    ScratchFolder home;
    const std::filesystem::path settings = home / "data" / "Corvane";
    std::filesystem::create_directories(settings);

    LaunchedCorvane first(home, home / "first.log");
    ASSERT_TRUE(waitForFile(settings, "run-in-progress.json")) << readFile(home / "first.log");
    EXPECT_EQ(nlohmann::json::parse(readFile(settings / "run-in-progress.json"))["processID"], first.pid());

    LaunchedCorvane second(home, home / "second.log");
    const auto secondStatus = second.waitForExit();
    ASSERT_TRUE(secondStatus.has_value()) << readFile(home / "second.log");
    // Refused as one on a display another manages is: a failure, and one
    // sentence that names the first.
    EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 1) << readFile(home / "second.log");
    const std::string refusal = "Another Corvane (process " + std::to_string(first.pid()) + ") already uses the settings folder " +
                                settings.string() + "; this one quits.";
    EXPECT_NE(readFile(home / "second.log").find(refusal), std::string::npos) << readFile(home / "second.log");
    // The duplicate wrote no marker of its own.
    EXPECT_EQ(nlohmann::json::parse(readFile(settings / "run-in-progress.json"))["processID"], first.pid());

    first.terminate();
    const auto firstStatus = first.waitForExit();
    ASSERT_TRUE(firstStatus.has_value()) << readFile(home / "first.log");
    EXPECT_TRUE(WIFEXITED(*firstStatus) && WEXITSTATUS(*firstStatus) == 0) << readFile(home / "first.log");
    EXPECT_FALSE(std::filesystem::exists(settings / "run-in-progress.json"));
}

}  // namespace
}  // namespace corvane
