// The corvane command as a user runs it: options, and a clean exit on
// SIGINT or SIGTERM. The program is the `corvane` built beside this test.

#include "CorvaneCore/shell/ApplicationInstanceLock.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/inotify.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane {
namespace {

std::filesystem::path corvaneProgram() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "corvane"; }

// A running corvane with its standard output and error read through pipes.
// It keeps its settings, lock and run marker in a home of its own, so runs
// neither touch the user's files nor meet each other's instance lock.
class CorvaneProcess {
public:
    // `stage` puts files into the home before the program starts; the
    // extra environment entries are added to the program's own.
    explicit CorvaneProcess(const std::vector<std::string>& arguments,
                            const std::function<void(const std::filesystem::path& home)>& stage = {},
                            const std::vector<std::string>& extraEnvironment = {}) {
        if (stage) stage(home_.path());
        std::vector<std::string> environment = {"HOME=" + home_.path().string(), "XDG_DATA_HOME=" + (home_ / "data").string(),
                                                "XDG_CONFIG_HOME=" + (home_ / "config").string(), "PATH=/usr/bin:/bin"};
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> environmentPointers;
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
        close(outPipe[1]);
        close(errorPipe[1]);
        out_ = outPipe[0];
        error_ = errorPipe[0];
        if (spawned != 0) throw std::runtime_error("cannot start " + program);
    }

    ~CorvaneProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(error_);
    }

    // Reads standard error until it contains `text`; false if the process
    // closed it first or nothing came for ten seconds.
    bool waitForError(const std::string& text) {
        while (errorText_.find(text) == std::string::npos) {
            if (!readMore(error_, errorText_)) return false;
        }
        return true;
    }

    void signal(int number) { kill(pid_, number); }

    const std::filesystem::path& home() const { return home_.path(); }
    // Where the program keeps its settings, lock and run marker.
    std::filesystem::path settingsFolder() const { return home_ / "data" / "Corvane"; }

    // Reads both outputs to their end and returns the exit status.
    int finish() {
        while (readMore(out_, outText_)) {
        }
        while (readMore(error_, errorText_)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& outText() const { return outText_; }
    const std::string& errorText() const { return errorText_; }

private:
    static bool readMore(int descriptor, std::string& into) {
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, 10'000) <= 0) return false;
        char buffer[4096];
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count <= 0) return false;
        into.append(buffer, static_cast<size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int error_ = -1;
    std::string outText_;
    std::string errorText_;
    std::optional<int> status_;
    testing::ScratchFolder home_;
};

TEST(CorvaneCommand, AnswersItsOptions) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string outPattern;
        std::string errorPattern;
    };
    const std::vector<Case> cases{
        {{"--version"}, 0, "corvane [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
        {{"--help"}, 0, "Usage: corvane \\[--help \\| --version \\| --simulate\\][\\s\\S]*SIGINT or SIGTERM[\\s\\S]*", ""},
        {{"--bogus"}, 2, "", "corvane: unknown option '--bogus'\nTry 'corvane --help'.\n"},
        {{"--version", "--bogus"}, 2, "", "corvane: unknown option '--bogus'[\\s\\S]*"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.back());
        CorvaneProcess process(testCase.arguments);
        EXPECT_EQ(process.finish(), testCase.exitStatus);
        EXPECT_TRUE(std::regex_match(process.outText(), std::regex(testCase.outPattern))) << process.outText();
        EXPECT_TRUE(std::regex_match(process.errorText(), std::regex(testCase.errorPattern))) << process.errorText();
    }
}

TEST(CorvaneCommand, RunsUntilSigintOrSigtermAndExitsCleanly) {
    // The restart after an Accessibility grant passes its own argument.
    const std::vector<std::pair<int, std::vector<std::string>>> runs{{SIGINT, {}}, {SIGTERM, {"--resume-accessibility-setup"}}};
    for (const auto& [signalNumber, arguments] : runs) {
        SCOPED_TRACE(strsignal(signalNumber));
        CorvaneProcess process(arguments);
        ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
        process.signal(signalNumber);
        EXPECT_EQ(process.finish(), 0);
        const std::string logLine = "[0-9]+\\.[0-9]{6} com\\.halvorne\\.corvane ";
        EXPECT_TRUE(std::regex_match(process.errorText(), std::regex("(" + logLine + "[a-z]+ (info|notice): [^\n]*\n)*" + logLine + "app notice: Corvane started\\.\n" +
                                                                     logLine + "app notice: Corvane stopped\\.\n")))
            << process.errorText();
        EXPECT_TRUE(process.outText().empty());
    }
}

// Each of `lines` appears in the text, in this order.
bool containsInOrder(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const auto at = text.find(line, from);
        if (at == std::string::npos) return false;
        from = at + line.size();
    }
    return true;
}

TEST(CorvaneCommand, StartsOnAnEmptyDesktopAndStopsInOrderOnSigterm) {
    CorvaneProcess process({});
    ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
    process.signal(SIGTERM);

    EXPECT_EQ(process.finish(), 0);
    EXPECT_TRUE(containsInOrder(process.errorText(), {"Startup bootstrap skipped because management is unavailable on the active Desktop.\n",
                                                       "Native Space could not be resolved; diagnostics will show capability status.\n",
                                                       "Desktop switching is handled by macOS; Corvane observes native changes to update WorkArea focus.\n",
                                                       "Press Control-C to stop.\n", "Corvane started.\n", "Corvane stopped.\n"}))
        << process.errorText();
    EXPECT_FALSE(std::filesystem::exists(process.settingsFolder() / "run-in-progress.json"));
    EXPECT_TRUE(std::holds_alternative<ApplicationInstanceLock::Acquired>(
        ApplicationInstanceLock::acquire(ApplicationInstanceLock::lockFileURL(process.home() / "data"))));
}

TEST(CorvaneCommand, KeepsACopyOfADamagedLayoutsFile) {
    CorvaneProcess process({}, [](const std::filesystem::path& home) {
        std::filesystem::create_directories(home / "data" / "Corvane");
        std::ofstream(home / "data" / "Corvane" / "layouts.json") << "{ not json";
    });
    ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
    process.signal(SIGTERM);

    EXPECT_EQ(process.finish(), 0);
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(process.settingsFolder())) {
        kept = kept || entry.path().filename().string().starts_with("layouts.corrupt-");
    }
    EXPECT_TRUE(kept);
}

// The name of the first file moved into place in the watched folder (files
// are written under a hidden temporary name and renamed); none if none
// comes within ten seconds.
std::optional<std::string> waitForFileMovedIn(int watch) {
    for (;;) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 10'000) <= 0) return std::nullopt;
        alignas(inotify_event) char buffer[4096];
        const ssize_t count = read(watch, buffer, sizeof buffer);
        if (count <= 0) return std::nullopt;
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && event->name[0] != '.') return std::string(event->name);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Turns trace dumps on in a home about to be started.
void stageTraceDumps(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "config" / "Corvane");
    std::ofstream(home / "config" / "Corvane" / "user-defaults.json") << R"({"traceDumps": true})";
    std::filesystem::create_directories(home / "data" / "Corvane" / "trace-dumps");
}

// Once the process has started: asks for a trace dump with SIGUSR1, then
// stops it with SIGTERM. The dump's file name, none if it did not start or
// wrote nothing.
std::optional<std::string> dumpTracesThenStop(CorvaneProcess& process) {
    const int watch = inotify_init1(IN_CLOEXEC);
    std::optional<std::string> written;
    if (inotify_add_watch(watch, (process.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO) >= 0 &&
        process.waitForError("Corvane started.\n")) {
        process.signal(SIGUSR1);
        written = waitForFileMovedIn(watch);
    }
    close(watch);
    process.signal(SIGTERM);
    return written;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(CorvaneCommand, WritesATraceDumpOnSigusr1WhenDumpsAreOn) {
    CorvaneProcess process({}, stageTraceDumps);
    const std::optional<std::string> written = dumpTracesThenStop(process);

    EXPECT_EQ(process.finish(), 0);
    ASSERT_TRUE(written) << process.errorText();
    EXPECT_TRUE(written->starts_with("traces-") && written->ends_with("-manual.log")) << *written;
}

// An undecodable rules file with no backup pauses management under the rules'
// name (seen in a trace dump) and is kept aside; an exclusion list in the
// older bare-list form is rewritten in the current form.
TEST(CorvaneCommand, PausesForUnreadableRulesAndUpgradesAnOldExclusionList) {
    CorvaneProcess process({}, [](const std::filesystem::path& home) {
        stageTraceDumps(home);
        const std::filesystem::path settings = home / "data" / "Corvane";
        std::ofstream(settings / "window-rules.json") << "{ not json";
        std::ofstream(settings / "excluded-apps.json") << R"([{"bundleIdentifier": "com.example.notes", "displayName": "Notes"}])";
    });
    const std::optional<std::string> written = dumpTracesThenStop(process);

    EXPECT_EQ(process.finish(), 0);
    ASSERT_TRUE(written) << process.errorText();
    const std::string dump = readText(process.settingsFolder() / "trace-dumps" / *written);
    EXPECT_TRUE(std::regex_search(dump, std::regex("management\\.safety-pause\\.set[^\n]* source=window-rules(\\s|$)"))) << dump;
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(process.settingsFolder())) {
        kept = kept || entry.path().filename().string().starts_with("window-rules.corrupt-");
    }
    EXPECT_TRUE(kept);
    const std::string exclusions = readText(process.settingsFolder() / "excluded-apps.json");
    EXPECT_TRUE(exclusions.starts_with("{") && exclusions.find("\"schemaVersion\": 1") != std::string::npos &&
                exclusions.find("\"bundleIdentifier\": \"com.example.notes\"") != std::string::npos)
        << exclusions;
}

TEST(CorvaneCommand, ChoosesTheDesktopItRunsOnAndSaysWhich) {
    const std::string display = testing::sharedX11TestDisplay().displayName();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string said;
    };
    const std::vector<Case> cases{
        {{}, {"DISPLAY=" + display}, "Using the X11 display " + display},
        {{"--simulate"}, {"DISPLAY=" + display}, "Using the simulated desktop (as asked)"},
        {{}, {"DISPLAY=:65000"}, "Using the simulated desktop (the display :65000 does not answer)"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.said);
        CorvaneProcess process(testCase.arguments, {}, testCase.environment);
        ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
        process.signal(SIGTERM);
        EXPECT_EQ(process.finish(), 0);
        EXPECT_NE(process.errorText().find("platform notice: " + testCase.said + "\n"), std::string::npos) << process.errorText();
    }
}

}  // namespace
}  // namespace corvane
