#include "Support/CrashWriterProcess.hpp"

#include <csignal>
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

}  // namespace corvane::testing
