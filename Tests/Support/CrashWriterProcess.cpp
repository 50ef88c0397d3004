/*
 * Runs helper programs from the test program's own folder and cuts them off, or holds them still,
 * at chosen points of their file writes. One way counts lines on a pipe before the kill. The other
 * two count inotify events through a shared watcher that is opened before the program starts:
 * killAfterFileChanges kills at a given count and then works out from the wait status whether the
 * kill came in time, while stopAfterEachFileChange lets the program run on and reports the running
 * total at its stops.
 */
#include "Support/CrashWriterProcess.hpp"

#include "Support/FileChangeStepping.hpp"

#include <csignal>
#include <optional>
#include <stdexcept>
#include <poll.h>
#include <sys/inotify.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {

int killCrashWriterAfter(const std::string& programName, const std::filesystem::path& argument, int lines) {
    int output[2];
    if (::pipe(output) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / programName).string();
    const std::string path = argument.string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    int read = 0;
    // Without a start pid may still be 0, and kill with 0 would signal the test's own process
    // group.
    if (spawned == 0) {
        char byte = 0;
        // Reading one byte at a time never takes more than the wanted newline, so the kill follows
        // the last counted line at once. With lines at 0 nothing is read before the kill.
        while (read < lines && ::read(output[0], &byte, 1) == 1) {
            if (byte == '\n') ++read;
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(output[0]);
    return read;
}

namespace {

// The changes the watcher holds now, read without waiting.
int readChanges(int watcher) {
    alignas(inotify_event) char buffer[64 * 1024];
    int count = 0;
    ssize_t length = 0;
    // The watcher is opened non-blocking, so an empty queue gives -1 and ends the loop instead of
    // holding the caller up.
    while ((length = ::read(watcher, buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < length; ++count) {
            offset += static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(buffer + offset)->len);
        }
    }
    return count;
}

// A watcher over the changes to the files in the folders, read without waiting.
int openWatcher(const std::vector<std::filesystem::path>& watchedFolders) {
    const int watcher = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watcher < 0) throw std::runtime_error("inotify_init1 failed");
    for (const auto& folder : watchedFolders) {
        ::inotify_add_watch(watcher, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE | IN_ATTRIB);
    }
    return watcher;
}

// Every change a program makes is queued on the watcher before it exits, so
// once it has exited the watcher tells how far it went.
FileChangeKill endedOnItsOwn(int watcher, int seen, int changes) {
    // With 5 changes asked for and 4 seen, 1 still queued makes 5 and the run ended; 2 still
    // queued make 6 and it outran the watcher.
    return seen + readChanges(watcher) > changes ? FileChangeKill::outran : FileChangeKill::ended;
}

// A program started beside the test program, with an inotify watcher over
// the folders it changes (opened before it starts, so none of its changes
// is missed) and a descriptor readable once it has exited.
struct WatchedProgram {
    pid_t pid = 0;
    int watcher = -1;
    int exited = -1;
};

WatchedProgram startWatched(const std::string& programName, const std::filesystem::path& argument,
                            const std::vector<std::filesystem::path>& watchedFolders) {
    WatchedProgram started;
    started.watcher = openWatcher(watchedFolders);
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / programName).string();
    const std::string path = argument.string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawn(&started.pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        ::close(started.watcher);
        throw std::runtime_error("cannot start " + program);
    }
    started.exited = static_cast<int>(::syscall(SYS_pidfd_open, started.pid, 0));
    // No caller gets hold of the process on this path, so it is killed and reaped here and leaves
    // no zombie.
    if (started.exited < 0) {
        ::kill(started.pid, SIGKILL);
        ::waitpid(started.pid, nullptr, 0);
        ::close(started.watcher);
        throw std::runtime_error("pidfd_open failed");
    }
    return started;
}

}  // namespace

FileChangeKill killAfterFileChanges(const std::string& programName, const std::filesystem::path& argument,
                                    const std::vector<std::filesystem::path>& watchedFolders, int changes) {
    const auto [pid, watcher, exited] = startWatched(programName, argument, watchedFolders);
    int seen = 0;
    std::optional<FileChangeKill> end;
    while (!end && seen < changes) {
        pollfd ready[2] = {{watcher, POLLIN, 0}, {exited, POLLIN, 0}};
        ::poll(ready, 2, -1);
        // The watcher is asked first: when both are ready, the changes are counted in this round
        // and the exit is met in the next, if the count is still short.
        if (ready[0].revents != 0) {
            seen += readChanges(watcher);
        } else if (ready[1].revents != 0) {
            end = endedOnItsOwn(watcher, seen, changes);
        }
    }
    // The process has not been reaped yet, so its number is still its own even if it has exited,
    // and the kill cannot reach another process.
    if (!end) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // It may have exited on its own just before the kill reached it.
    if (!end) end = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? FileChangeKill::killed : endedOnItsOwn(watcher, seen, changes);
    ::close(exited);
    ::close(watcher);
    return *end;
}

SteppedFileChanges stopAfterEachFileChange(const std::string& programName, const std::filesystem::path& argument,
                                           const std::vector<std::filesystem::path>& watchedFolders,
                                           const std::function<void(int changes)>& whileStopped) {
    const int watcher = openWatcher(watchedFolders);
    int seen = 0;
    int status = 0;
    try {
        status = runStepThroughFileChanges(programName, argument, [&] {
            const int changes = readChanges(watcher);
            // A stop without a change in the folders makes no callback, so the totals passed on
            // grow from call to call.
            if (changes == 0) return;
            seen += changes;
            whileStopped(seen);
        });
    } catch (...) {
        ::close(watcher);
        throw;
    }
    // Changes queued since the last stop belong to the total, though no callback was made for
    // them.
    seen += readChanges(watcher);
    ::close(watcher);
    return {.changes = seen, .exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

}  // namespace corvane::testing
