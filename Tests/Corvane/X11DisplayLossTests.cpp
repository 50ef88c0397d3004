// corvane on a display whose X server goes away: nothing can bring the
// display back, so the program ends on its own, soon, after its orderly
// quit, with a failure status and one line that names the display it lost,
// whatever window it shows or switch it makes when the server goes. Told to
// quit just as the server goes, with or without a compositor, it still
// quits in order.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::display_loss {
namespace {

// The quit waits at most 3.5 s for windows and placements; the rest is
// room for a loaded machine.
constexpr double kExitDeadlineSeconds = 10;

// The windows a placements file names.
std::multiset<std::int64_t> savedWindowIDs(const std::filesystem::path& file) {
    std::multiset<std::int64_t> ids;
    const auto collect = [&ids](const auto& self, const nlohmann::json& value) -> void {
        if (value.is_object() && value.contains("identity")) ids.insert(value["identity"].value("windowID", std::int64_t{0}));
        if (value.is_structured()) {
            for (const auto& element : value) self(self, element);
        }
    };
    std::ifstream stream(file);
    if (stream) collect(collect, nlohmann::json::parse(stream, nullptr, false));
    return ids;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}


// The program's trace dump, or why there is none: a dump is written only
// while its main thread takes requests.
std::string traceDumpOrItsAbsence(CorvaneProcess& corvane) {
    const std::string dump = freshTraceDump(corvane);
    return dump.empty() ? "no trace dump came: the main thread did not take the request\n" : dump;
}

// Whether the process ignores `signal`, from the mask the kernel shows.
bool ignoresSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U) != 0;
    }
    return false;
}

TEST(CorvaneOnX11, QuitsInOrderWithAFailureWhenTheXServerGoesAway) {
    // A display of its own: the test ends its server.
    X11TestDisplay display;
    // A managed window for the quit to deal with; it ends with the server.
    display.openTerminal({.title = "left behind", .className = "CorvaneLeftBehind"});
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // Its next write to the dead server would otherwise end it by SIGPIPE,
    // with no orderly quit and no message.
    EXPECT_TRUE(ignoresSignal(corvane.pid(), SIGPIPE));

    display.stopServer();
    const auto status = corvane.finishWithin(testDeadlineSeconds(kExitDeadlineSeconds));

    ASSERT_TRUE(status.has_value()) << "still running after " << kExitDeadlineSeconds << " s:\n" << corvane.errorText();
    EXPECT_EQ(*status, 1);
    const std::string& log = corvane.errorText();
    const std::string lost = "The connection to the display " + display.displayName() + " was lost; Corvane quits.";
    EXPECT_EQ(occurrences(log, lost), 1u) << log;
    const auto stoppedAt = log.find("Corvane stopped.\n");
    ASSERT_NE(stoppedAt, std::string::npos) << "the orderly quit ran to its end:\n" << log;
    EXPECT_LT(log.find(lost), stoppedAt) << log;
}

// What is on the screen, or under way, when the server goes: each is set up
// by a user's keys once the program has started on a display of its own
// with one terminal, and answers whether it is there; what it found on the
// way goes to `seen`, for a failure to show.
struct OpenWhenTheServerGoes {
    const char* name;
    bool firstRun;
    std::function<bool(X11TestDisplay&, CorvaneProcess&, const X11TestWindow& terminal, std::string& seen)> open;
};

const OpenWhenTheServerGoes kOpenWhenTheServerGoes[] = {
    {"GettingStarted", true,
     [](X11TestDisplay& display, CorvaneProcess& corvane, const X11TestWindow&, std::string&) {
         return display.waitUntil(
             [&] {
                 const xcb_window_t window = settingsDriverWindowTitled(display, corvane.pid(), "Welcome to Corvane");
                 return window != 0 && display.isViewable(window);
             },
             15);
     }},
    {"Palette", false,
     [](X11TestDisplay& display, CorvaneProcess& corvane, const X11TestWindow&, std::string&) { return paletteDriverType(display, corvane, ""); }},
    {"Settings", false,
     [](X11TestDisplay& display, CorvaneProcess& corvane, const X11TestWindow&, std::string& seen) {
         return openSettingsWindowThroughPalette(display, corvane, &seen) != 0;
     }},
    {"ResizeMode", false,
     [](X11TestDisplay& display, CorvaneProcess& corvane, const X11TestWindow& terminal, std::string&) {
         // Option+R over the focused terminal's WorkArea; its guide takes the
         // keyboard. The key is pressed again when the first press came
         // before the program took the terminal in.
         if (!corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - left behind.")) return false;
         for (int attempt = 0; attempt < 3; ++attempt) {
             display.activate(terminal);
             display.typeKey(settingsDriverKey(kVirtualKeyR), {settingsDriverKey(kVirtualKeyOption)});
             if (display.waitUntil([&] { return display.activeWindow() != 0 && display.activeWindow() != terminal.id; }, 5)) return true;
         }
         return false;
     }},
    {"LayerSwitch", false,
     [](X11TestDisplay& display, CorvaneProcess& corvane, const X11TestWindow&, std::string&) { return paletteDriverCreateLayer(display, corvane); }},
};

class DisplayLossWhileOpen : public ::testing::TestWithParam<OpenWhenTheServerGoes> {};

// The program cannot go on without its display whatever it shows: it ends
// at once with the failure status, never by a crash.
TEST_P(DisplayLossWhileOpen, EndsWithAFailureWithinTwoSeconds) {
    const OpenWhenTheServerGoes& open = GetParam();
    constexpr int kRuns = 5;
    for (int run = 1; run <= kRuns && !HasFatalFailure(); ++run) {
        const std::string when = std::string(open.name) + ", run " + std::to_string(run);
        X11TestDisplay display;
        const X11TestWindow terminal = display.openTerminal({.title = "left behind", .className = "CorvaneLeftBehind"});
        // A first run has not finished Getting Started. Trace dumps show
        // what the program did when what the keys should open is not there.
        const auto stage = [&open](const std::filesystem::path& home) {
            stageTraceDumps(home);
            if (open.firstRun) std::ofstream(home / "config" / "Corvane" / "user-defaults.json") << R"({"traceDumps": true})";
        };
        CorvaneProcess corvane({}, stage, {"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << when << "\n" << corvane.errorText();
        std::string seen;
        ASSERT_TRUE(open.open(display, corvane, terminal, seen)) << when << ": not open\n"
                                                                 << seen << corvane.errorText() << traceDumpOrItsAbsence(corvane);

        display.stopServer();
        const auto status = corvane.finishWithin(testDeadlineSeconds(2));

        ASSERT_TRUE(status.has_value()) << when << ": still running after 2 s\n" << corvane.errorText();
        EXPECT_EQ(*status, 1) << when << "\n" << corvane.errorText();
        EXPECT_NE(corvane.errorText().find("Corvane stopped.\n"), std::string::npos) << when << ": the orderly quit ran to its end\n"
                                                                                    << corvane.errorText();
        // One event, one line for the user to act on, which names what was lost.
        const std::string lost = "The connection to the display " + display.displayName() + " was lost; Corvane quits.";
        const std::string errors = errorLines(corvane.errorText());
        EXPECT_TRUE(occurrences(errors, "\n") == 1 && errors.find(lost) != std::string::npos) << when << "\n" << corvane.errorText();
    }
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, DisplayLossWhileOpen, ::testing::ValuesIn(kOpenWhenTheServerGoes),
                         [](const auto& info) { return std::string(info.param.name); });

// The session ends: the program is told to quit as its display goes away,
// with or without a compositor ending beside it and several threads still
// reading the display. It quits in order all the same, within the quit's
// own time, every time, ends as a quit does, and has saved where every
// window sat.
class QuitAsTheXServerGoesAway : public ::testing::TestWithParam<bool> {};

TEST_P(QuitAsTheXServerGoesAway, EndsInOrderEveryTime) {
    const bool withCompositor = GetParam();
    constexpr int kRuns = 20;
    constexpr double kQuitDeadlineSeconds = 5;
    for (int run = 1; run <= kRuns && !HasFatalFailure(); ++run) {
        const std::string when = std::string(withCompositor ? "with" : "without") + " a compositor, run " + std::to_string(run);
        X11TestDisplay display;
        if (withCompositor) display.startCompositingManager();
        std::vector<X11TestWindowSpec> terminals;
        for (int index = 0; index < 6; ++index) terminals.push_back({.title = "ending " + std::to_string(index), .className = "CorvaneEnding"});
        const auto windows = display.openTerminals(terminals);
        CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
        // Every terminal is known once the start-up has initialised the
        // Desktop; tiling them keeps the threads reading.
        ASSERT_TRUE(corvane.waitForError("Initialized 1 visible Desktop(s).")) << when << "\n" << corvane.errorText();

        // Both within a few milliseconds: the server is asked to end right
        // after the signal, and takes a moment to close its clients.
        corvane.signal(SIGTERM);
        display.stopServer();
        const auto status = corvane.finishWithin(testDeadlineSeconds(kQuitDeadlineSeconds));

        ASSERT_TRUE(status.has_value()) << when << ": still running after " << kQuitDeadlineSeconds << " s\n" << corvane.errorText();
        const std::string& log = corvane.errorText();
        EXPECT_EQ(*status, 0) << when << "\n" << log;
        EXPECT_NE(log.find("Corvane stopped.\n"), std::string::npos) << when << ": the orderly quit ran to its end\n" << log;
        const auto saved = savedWindowIDs(corvane.settingsFolder() / "window-placements.json");
        for (const auto& window : windows) EXPECT_EQ(saved.count(window.id), 1u) << when << ": window " << window.id << " saved\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, QuitAsTheXServerGoesAway, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithACompositor" : "WithoutACompositor"; });

}  // namespace
}  // namespace corvane::testing::display_loss
