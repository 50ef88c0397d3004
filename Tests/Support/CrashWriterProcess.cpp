#include "Support/CrashWriterProcess.hpp"

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <spawn.h>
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
    if (spawned == 0) {
        char byte = 0;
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

bool killAfterFileChanges(const std::string& programName, const std::filesystem::path& argument,
                          const std::vector<std::filesystem::path>& watchedFolders, int changes) {
    const int watcher = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watcher < 0) return false;
    for (const auto& folder : watchedFolders) {
        ::inotify_add_watch(watcher, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE | IN_ATTRIB);
    }
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / programName).string();
    const std::string path = argument.string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        ::close(watcher);
        return false;
    }
    int seen = 0;
    bool killed = false;
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
        if (seen >= changes) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd ready{watcher, POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0) {
            const ssize_t length = ::read(watcher, buffer, sizeof buffer);
            for (ssize_t offset = 0; offset < length && seen < changes;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                ++seen;
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            continue;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ::close(watcher);
            return false;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(watcher);
    // Killed after it had already finished on its own counts as ended.
    return killed && WIFSIGNALED(status);
}

}  // namespace corvane::testing
