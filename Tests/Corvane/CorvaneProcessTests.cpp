// The corvane command as a user runs it: options, and a clean exit on
// SIGHUP, SIGINT, SIGQUIT or SIGTERM. The program is the `corvane` built
// beside this test.

#include "CorvaneCore/shell/ApplicationInstanceLock.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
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
#include <xcb/xcb.h>

namespace corvane {
namespace {

using testing::CorvaneProcess;
using testing::readText;
using testing::stageTraceDumps;
using testing::waitForFileMovedIn;

TEST(CorvaneCommand, AnswersItsOptions) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string outPattern;
        std::string errorPattern;
    };
    const std::vector<Case> cases{
        // The project's version, then the build it came from (git's description of it).
        {{"--version"}, 0, "corvane [0-9]+\\.[0-9]+\\.[0-9]+ \\([^()\n]+\\)\n", ""},
        // What it needs, what the simulated desktop is for, and every exit status; no word of another platform.
        {{"--help"}, 0,
         "Usage: corvane \\[--help \\| --version \\| --simulate\\]\n\n[^\n]*tiling layer for X11[^\n]*EWMH\n(?![\\s\\S]*(Accessibility|macOS|\\bMac\\b))"
         "[\\s\\S]*does not answer[^\n]*\n[^\n]*status 1[\\s\\S]*demonstration and test world[\\s\\S]*SIGHUP, SIGINT, SIGQUIT\nor SIGTERM\\.\n[\\s\\S]*\n  0  [^\n]+\n"
         "  1  it lost the X11 display[^\n]+\n[^\n]*DISPLAY does not answer[^\n]*\n     already[^\n]+\n  2  [^\n]+\n",
         ""},
        {{"--bogus"}, 2, "", "corvane: unknown option '--bogus'\nTry 'corvane --help'.\n"},
        {{"--version", "--bogus"}, 2, "", "corvane: unknown option '--bogus'[\\s\\S]*"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.back());
        CorvaneProcess process(testCase.arguments);
        EXPECT_EQ(process.finish(), testCase.exitStatus) << process.errorText();
        EXPECT_TRUE(std::regex_match(process.outText(), std::regex(testCase.outPattern))) << process.outText();
        EXPECT_TRUE(std::regex_match(process.errorText(), std::regex(testCase.errorPattern))) << process.errorText();
    }
}

TEST(CorvaneCommand, RunsUntilAQuitSignalAndExitsCleanly) {
    // A closed terminal sends SIGHUP and Ctrl-\ SIGQUIT; the restart after
    // an Accessibility grant passes its own argument.
    const std::vector<std::pair<int, std::vector<std::string>>> runs{
        {SIGHUP, {}}, {SIGINT, {}}, {SIGQUIT, {}}, {SIGTERM, {"--resume-accessibility-setup"}}};
    for (const auto& [signalNumber, arguments] : runs) {
        SCOPED_TRACE(strsignal(signalNumber));
        CorvaneProcess process(arguments);
        ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
        process.signal(signalNumber);
        EXPECT_EQ(process.finish(), 0) << process.errorText();
        const std::string logLine = "[0-9]+\\.[0-9]{6} com\\.halvorne\\.corvane ";
        // Between the two, the line that says which signal ended it and who sent it.
        const std::string received = "app info: Received SIG" + std::string(sigabbrev_np(signalNumber)) + " from process " +
                                     std::to_string(::getpid()) + "; Corvane quits\\.\n";
        EXPECT_TRUE(std::regex_match(process.errorText(), std::regex("(" + logLine + "[a-z]+ (info|notice): [^\n]*\n)*" + logLine + "app notice: Corvane started\\.\n" +
                                                                     logLine + received + logLine + "app notice: Corvane stopped\\.\n")))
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

// The simulated desktop it starts on without a display speaks to the Linux
// user who started it: the window manager's words and the X11 key names.
TEST(CorvaneCommand, StartsOnAnEmptyDesktopAndStopsInOrderOnSigterm) {
    CorvaneProcess process({});
    ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
    process.signal(SIGTERM);

    EXPECT_EQ(process.finish(), 0) << process.errorText();
    EXPECT_TRUE(containsInOrder(process.errorText(), {"Startup bootstrap skipped because management is unavailable on the active Desktop.\n",
                                                       "Native Space could not be resolved; diagnostics will show capability status.\n",
                                                       "Desktop switching is handled by the window manager; Corvane observes native changes to update WorkArea focus.\n",
                                                       "Press Control-C to stop.\n", "Corvane started.\n", "Corvane stopped.\n"}))
        << process.errorText();
    EXPECT_NE(process.errorText().find("Default hotkeys: Super+/ Show Command Palette, Alt+F Find Window"), std::string::npos) << process.errorText();
    EXPECT_EQ(process.errorText().find("macOS"), std::string::npos) << process.errorText();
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

    EXPECT_EQ(process.finish(), 0) << process.errorText();
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(process.settingsFolder())) {
        kept = kept || entry.path().filename().string().starts_with("layouts.corrupt-");
    }
    EXPECT_TRUE(kept);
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

TEST(CorvaneCommand, WritesATraceDumpOnSigusr1WhenDumpsAreOn) {
    CorvaneProcess process({}, stageTraceDumps);
    const std::optional<std::string> written = dumpTracesThenStop(process);

    EXPECT_EQ(process.finish(), 0) << process.errorText();
    ASSERT_TRUE(written) << process.errorText();
    EXPECT_TRUE(written->starts_with("traces-") && written->ends_with("-manual.log")) << *written;
}

// An undecodable rules file with no backup is kept aside and gives way to the
// defaults, so management runs on without a pause (seen in a trace dump); an
// exclusion list in the older bare-list form is rewritten in the current form.
TEST(CorvaneCommand, SetsAsideUnreadableRulesAndUpgradesAnOldExclusionList) {
    CorvaneProcess process({}, [](const std::filesystem::path& home) {
        stageTraceDumps(home);
        const std::filesystem::path settings = home / "data" / "Corvane";
        std::ofstream(settings / "window-rules.json") << "{ not json";
        std::ofstream(settings / "excluded-apps.json") << R"([{"bundleIdentifier": "com.example.notes", "displayName": "Notes"}])";
    });
    const std::optional<std::string> written = dumpTracesThenStop(process);

    EXPECT_EQ(process.finish(), 0) << process.errorText();
    ASSERT_TRUE(written) << process.errorText();
    const std::string dump = readText(process.settingsFolder() / "trace-dumps" / *written);
    EXPECT_FALSE(std::regex_search(dump, std::regex("management\\.safety-pause\\.set[^\n]* source=window-rules(\\s|$)"))) << dump;
    EXPECT_NE(readText(process.settingsFolder() / "window-rules.json").find('{'), std::string::npos);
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

// A display name no X server answers on here: :99, unless one does.
std::string displayNobodyAnswers() {
    for (int number = 99; number < 200; ++number) {
        const std::string name = ":" + std::to_string(number);
        xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
        const bool answers = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (!answers) return name;
    }
    ADD_FAILURE() << "every display from :99 to :199 answers";
    return ":99";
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
        {{"--simulate"}, {"DISPLAY=" + displayNobodyAnswers()}, "Using the simulated desktop (as asked)"},
        {{}, {}, "Using the simulated desktop (no display is set)"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.said);
        CorvaneProcess process(testCase.arguments, {}, testCase.environment);
        ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
        process.signal(SIGTERM);
        EXPECT_EQ(process.finish(), 0) << process.errorText();
        EXPECT_NE(process.errorText().find("platform notice: " + testCase.said + "\n"), std::string::npos) << process.errorText();
    }
}

// A mistyped DISPLAY, or a server not up yet, is not taken for a wish to
// run the simulated desktop: that would manage nothing while the user waits.
TEST(CorvaneCommand, EndsWithAnErrorNamingADisplayThatDoesNotAnswer) {
    const std::string display = displayNobodyAnswers();
    CorvaneProcess process({}, {}, {"DISPLAY=" + display});
    EXPECT_EQ(process.finishWithin(testing::testDeadlineSeconds(2)), std::optional<int>(1)) << process.errorText();
    const std::string said = process.errorText();
    EXPECT_NE(said.find(" platform error: The X11 display " + display + " does not answer"), std::string::npos) << said;
    EXPECT_EQ(said.find("Using the simulated desktop"), std::string::npos) << said;
    EXPECT_EQ(said.find("Corvane started."), std::string::npos) << said;
}

}  // namespace
}  // namespace corvane
