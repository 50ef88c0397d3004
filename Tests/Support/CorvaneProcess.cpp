/*
 * Starts the corvane program in a scratch home with both outputs on pipes, collects what it
 * writes, and prepares the settings files it reads. The constructor stages the home before it
 * spawns, so the files are there when the program starts. Waits then append standard error to a
 * buffer that is not cleared, so text read by one wait can still be found by a later one.
 * Finishing reads both outputs, reaps the process and records its status, which tells the
 * destructor that nothing is left to kill.
 */
#include "Support/CorvaneProcess.hpp"

#include "Support/TestDeadlines.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {

// The link gives the running program's real location, so the result does not depend on the working
// directory.
std::filesystem::path corvaneProgram() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "corvane"; }

std::vector<std::string> corvaneEnvironment(const std::filesystem::path& home) {
    // No session bus, and none to look for: without an address the bus
    // library forks a launcher for one from Qt's bus thread as the main loop
    // starts, and under AddressSanitizer that child can hang before it runs
    // the launcher (another thread held the allocator's lock at the fork),
    // leaving the main thread waiting on it for good.
    std::vector<std::string> environment = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                            "XDG_CONFIG_HOME=" + (home / "config").string(), "PATH=/usr/bin:/bin",
                                            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/corvane-session-bus"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

CorvaneProcess::CorvaneProcess(const std::vector<std::string>& arguments, const std::function<void(const std::filesystem::path& home)>& stage,
                               const std::vector<std::string>& extraEnvironment) {
    stageCompletedOnboarding(home_.path());
    // The caller's stage runs second, so it can replace or remove the onboarding file written just
    // before.
    if (stage) stage(home_.path());
    std::vector<std::string> environment = corvaneEnvironment(home_.path());
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> environmentPointers;
    // These pointers lead into the strings of the vector above, which must not grow or change
    // between here and the spawn.
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    const std::string program = corvaneProgram().string();
    if (!std::filesystem::exists(program)) throw std::runtime_error(program + " is missing: build the corvane target first");
    int outPipe[2], errorPipe[2];
    if (pipe(outPipe) != 0 || pipe(errorPipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // A pipe ends only when its last writer has closed. If this process kept its write ends, reads
    // after the program's exit would run into their deadline instead of the end.
    close(outPipe[1]);
    close(errorPipe[1]);
    out_ = outPipe[0];
    error_ = errorPipe[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

CorvaneProcess::~CorvaneProcess() {
    // Once a status is recorded the process has been reaped and its number may belong to another
    // one, so it is signalled only before that.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(error_);
}

bool CorvaneProcess::waitForError(const std::string& text) { return waitForAnyErrorAfter(0, {text}); }

// The whole text past the offset is searched again after each read, so a message split over two
// reads is found, and one already collected returns at once without reading. Passing the size of
// errorText() as the offset leaves earlier lines out.
bool CorvaneProcess::waitForAnyErrorAfter(std::size_t offset, const std::vector<std::string>& texts) {
    const auto seen = [&] {
        return std::ranges::any_of(texts, [&](const std::string& text) { return errorText_.find(text, offset) != std::string::npos; });
    };
    while (!seen()) {
        // Each read has its own deadline, so the limit applies to silence and not to the wait as a
        // whole.
        if (!readMore(error_, errorText_)) return false;
    }
    return true;
}

const std::string& CorvaneProcess::readAvailableError() { return errorText(); }

const std::string& CorvaneProcess::errorText() const {
    pollfd ready{error_, POLLIN, 0};
    // A timeout of 0 makes poll return at once. After the program has closed the pipe poll keeps
    // reporting it, and the failing readOnce ends the loop.
    while (poll(&ready, 1, 0) > 0 && readOnce(error_, errorText_)) {
    }
    return errorText_;
}

void CorvaneProcess::signal(int number) { kill(pid_, number); }

int CorvaneProcess::finish() {
    while (readMore(out_, outText_)) {
    }
    while (readMore(error_, errorText_)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = status;
    // Exit code 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> CorvaneProcess::finishWithin(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto millisecondsLeft = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // A negative timeout would make poll wait without limit, so a deadline that has passed
        // counts as 0.
        return static_cast<int>(std::max<std::int64_t>(left, 0));
    };
    // Readable once the process has exited.
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (exited < 0) throw std::runtime_error("pidfd_open failed");
    bool hasExited = false;
    bool outOpen = true;
    bool errorOpen = true;
    // Both outputs are read as they come, so a full pipe never holds the
    // process up; they end when it does.
    while ((!hasExited || outOpen || errorOpen) && millisecondsLeft() > 0) {
        // poll skips an entry whose descriptor is -1. Without that, an output that has ended would
        // be reported again and again and the loop would spin.
        pollfd ready[3] = {{exited, POLLIN, 0}, {outOpen ? out_ : -1, POLLIN, 0}, {errorOpen ? error_ : -1, POLLIN, 0}};
        if (poll(ready, 3, millisecondsLeft()) <= 0) continue;
        hasExited = hasExited || ready[0].revents != 0;
        if (ready[1].revents != 0) outOpen = readOnce(out_, outText_);
        if (ready[2].revents != 0) errorOpen = readOnce(error_, errorText_);
    }
    close(exited);
    // Without an exit no status is recorded, so the destructor still kills the process. One that
    // did exit is reaped below even if a child of its own kept an output open until the deadline.
    if (!hasExited) return std::nullopt;
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Blocks when nothing is there, so callers poll first. An end (0) and a read error (-1) both give
// false.
bool CorvaneProcess::readOnce(int descriptor, std::string& into) {
    char buffer[4096];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count <= 0) return false;
    into.append(buffer, static_cast<size_t>(count));
    return true;
}

bool CorvaneProcess::readMore(int descriptor, std::string& into) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, testDeadlineMilliseconds(10'000)) <= 0) return false;
    return readOnce(descriptor, into);
}

void stageCompletedOnboarding(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "config" / "Corvane");
    std::ofstream(home / "config" / "Corvane" / "user-defaults.json") << R"({"onboardingCompletedVersion": 4})";
}

void stageTraceDumps(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "config" / "Corvane");
    // Replaces the file of stageCompletedOnboarding, so the onboarding entry has to be repeated
    // here.
    std::ofstream(home / "config" / "Corvane" / "user-defaults.json") << R"({"onboardingCompletedVersion": 4, "traceDumps": true})";
    std::filesystem::create_directories(home / "data" / "Corvane" / "trace-dumps");
}

void stageHalvesLayout(const std::filesystem::path& home) { writeHalvesLayout(home / "data" / "Corvane"); }

void writeHalvesLayout(const std::filesystem::path& settingsFolder) {
    std::filesystem::create_directories(settingsFolder);
    std::ofstream(settingsFolder / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves",)"
           R"( "title": "50/50", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
}

void stageQuartersLayout(const std::filesystem::path& home) {
    const auto folder = home / "data" / "Corvane";
    std::filesystem::create_directories(folder);
    // This is the same file the halves layout uses: of the two stages, the one called last
    // decides.
    std::ofstream(folder / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "quarters", "layouts": [{"id": "quarters", "title": "Quarters", "workAreas": [)"
           R"({"id": 1, "xRatio": 0, "yRatio": 0, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"({"id": 2, "xRatio": 0.5, "yRatio": 0, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"({"id": 3, "xRatio": 0, "yRatio": 0.5, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"({"id": 4, "xRatio": 0.5, "yRatio": 0.5, "widthRatio": 0.5, "heightRatio": 0.5}]}]})";
}

std::string errorLines(const std::string& log) {
    std::istringstream lines(log);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        // The spaces count: "[x] error: y" is kept, a line that begins with "error:" is not.
        if (line.find(" error: ") != std::string::npos) found += line + "\n";
    }
    return found;
}

std::optional<std::string> waitForFileMovedIn(int watch) {
    for (;;) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, testDeadlineMilliseconds(10'000)) <= 0) return std::nullopt;
        alignas(inotify_event) char buffer[4096];
        const ssize_t count = read(watch, buffer, sizeof buffer);
        if (count <= 0) return std::nullopt;
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && event->name[0] != '.') return std::string(event->name);
            // Records vary in length: len counts the name with its padding, so the next event
            // starts right after it.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string lastLineOf(const std::filesystem::path& file) {
    std::istringstream lines(readText(file));
    std::string last;
    for (std::string line; std::getline(lines, line);) last = line;
    return last;
}

std::string enrolledLogLine(std::uint64_t windowID) {
    return "[autotile] Committed event-driven enrollment for window " + std::to_string(windowID) + " on Desktop 1.";
}

std::string freshTraceDump(CorvaneProcess& corvane) {
    const std::filesystem::path folder = corvane.settingsFolder() / "trace-dumps";
    const int watch = inotify_init1(IN_CLOEXEC);
    // Watching starts before the signal, or a dump moved in between the two would be missed. The
    // folder must exist by then, which stageTraceDumps sees to.
    inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO);
    corvane.signal(SIGUSR1);
    const auto written = waitForFileMovedIn(watch);
    close(watch);
    return written ? readText(folder / *written) : std::string();
}

}  // namespace corvane::testing
