/*
 * Starts a program that lies beside the running test executable with its standard output on a
 * pipe, reads that pipe to the end and then reaps the child. The arguments and environment are
 * first built as owned strings, then exposed to posix_spawn as null-terminated pointer arrays.
 */
#include "Support/ProbeProgram.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

extern char** environ;

namespace corvane::testing {

namespace {

std::vector<std::string> environmentWith(const std::vector<std::string>& unset, const std::vector<std::string>& set) {
    std::vector<std::string> environment;
    const auto isReplaced = [&](const std::string& variable) {
        // Whole names are compared, and an entry without "=" counts as a name in full, so one test
        // serves both lists: "LANG" in `unset` and "LANG=C" in `set` each match an inherited
        // "LANG=en", but neither matches "LANGUAGE=en".
        const std::string name = variable.substr(0, variable.find('='));
        const auto named = [&](const std::string& entry) { return entry.substr(0, entry.find('=')) == name; };
        return std::any_of(unset.begin(), unset.end(), named) || std::any_of(set.begin(), set.end(), named);
    };
    for (char** entry = environ; *entry; ++entry) {
        if (!isReplaced(*entry)) environment.emplace_back(*entry);
    }
    // `unset` filters inherited variables only, so a name found in both lists ends up set.
    environment.insert(environment.end(), set.begin(), set.end());
    return environment;
}

// The pointers lead into the strings' own buffers: `strings` must stay alive and unchanged for as
// long as the result is used.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& string : strings) pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::optional<std::string> probeProgramOutput(const std::string& programName, const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& unset, const std::vector<std::string>& set) {
    int output[2];
    if (::pipe(output) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> argumentList{(std::filesystem::read_symlink("/proc/self/exe").parent_path() / programName).string()};
    argumentList.insert(argumentList.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = environmentWith(unset, set);
    const std::vector<char*> argumentPointers = pointersTo(argumentList);
    const std::vector<char*> environmentPointers = pointersTo(environment);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argumentPointers[0], &actions, nullptr, argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string printed;
    char buffer[256];
    // End of file comes only once no write end is open, which is why the parent closes its own
    // first. Draining the pipe before waitpid keeps a child that prints more than the pipe holds
    // from blocking forever.
    for (ssize_t length = 0; spawned == 0 && (length = ::read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(length));
    ::close(output[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return printed;
}

}  // namespace corvane::testing
