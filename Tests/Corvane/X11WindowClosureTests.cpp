// Window closure in the running program on a real display: of two columns,
// a terminal in the first has focus, and the test's own window in the
// second closes. The program retires that window from its Desktop in the
// background, and the focus stays with the terminal. And when the focused
// terminal of a column closes, the other terminal of that column takes
// focus, not the window the window manager falls back to.

#include "X11ClosureScene.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace corvane::testing {
namespace {

// Asks for trace dumps until a line written after `afterUptime` holds every
// one of `parts`; that line, or none within `seconds`.
std::optional<std::string> closureTraceLineWhere(CorvaneProcess& corvane, const std::function<bool(const std::string&)>& wanted, double seconds,
                                                 double afterUptime = 0);

std::optional<std::string> closureTraceLine(CorvaneProcess& corvane, const std::vector<std::string>& parts, double seconds, double afterUptime = 0) {
    return closureTraceLineWhere(corvane, [&](const std::string& line) { return closureLineHasAll(line, parts); }, seconds, afterUptime);
}

// Asks for trace dumps until a line written after `afterUptime` is one
// `wanted` accepts; that line, or none within `seconds`.
std::optional<std::string> closureTraceLineWhere(CorvaneProcess& corvane, const std::function<bool(const std::string&)>& wanted, double seconds,
                                                 double afterUptime) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(seconds));
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    std::optional<std::string> found;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        corvane.signal(SIGUSR1);
        const auto written = waitForFileMovedIn(watch);
        // A request that reached the program while it still wrote an
        // earlier dump is answered by that dump, moved in before this watch
        // began: ask again.
        if (!written) continue;
        std::istringstream lines(readText(corvane.settingsFolder() / "trace-dumps" / *written));
        for (std::string line; !found && std::getline(lines, line);) {
            if (closureLineUptime(line) > afterUptime && wanted(line)) found = line;
        }
        // The program's decisions send the test no event: ask again shortly.
        if (!found) ::poll(nullptr, 0, 100);
    }
    close(watch);
    return found;
}

// The uptime of the newest line of a fresh dump.
double closureLatestUptime(CorvaneProcess& corvane) {
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    corvane.signal(SIGUSR1);
    const auto written = waitForFileMovedIn(watch);
    close(watch);
    double latest = 0;
    if (!written) return latest;
    std::istringstream lines(readText(corvane.settingsFolder() / "trace-dumps" / *written));
    for (std::string line; std::getline(lines, line);) latest = std::max(latest, closureLineUptime(line));
    return latest;
}

TEST(CorvaneOnX11, AnUnfocusedWindowOfTheSecondColumnClosesInTheBackgroundAndTheTerminalKeepsFocus) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const X11TestWindow terminal =
        display.openTerminal({.title = "kept focus", .className = "CorvaneClosureKept", .frame = Rect(80, 60, 360, 260)});
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - kept focus.")) << corvane.errorText();

    // Option+L selects the empty second column, where the test's window opens.
    display.typeKey(x11KeyCode(kVirtualKeyL).value(), {x11KeyCode(kVirtualKeyOption).value()});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea 2.")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() != 0 && display.activeWindow() != terminal.id; }, 10)) << corvane.errorText();
    display.clearFocus();
    const X11TestWindow own = display.openWindow({.title = "closing in the background", .className = "CorvaneClosureOwn", .frame = Rect(700, 80, 360, 260)});
    const std::vector<std::string> enrolled{"[autotile] Committed event-driven enrollment for window " + std::to_string(own.id) + " on Desktop 1."};
    ASSERT_TRUE(corvane.waitForError(enrolled.front())) << corvane.errorText() << freshTraceDump(corvane);

    // The user goes back to the terminal; the model follows, after the
    // window's enrollment had given it focus.
    const double enrolledBy = closureLatestUptime(corvane);
    display.activate(terminal);
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id); }, 10));
    // The model follows through the activation's own transition, the
    // reconciliation of the focus change it causes, or both, in whichever
    // order a loaded machine runs them: wait until focus settles there.
    ASSERT_TRUE(closureFocusSettlesOn(corvane, terminal.pid, enrolledBy)) << corvane.errorText() << freshTraceDump(corvane);

    display.closeWindow(own);
    const auto committed =
        closureTraceLine(corvane, {"event=workspace.window-retirement.visible-profile-committed", " windowID=" + std::to_string(own.id) + " "}, 15);
    ASSERT_TRUE(committed) << corvane.errorText();
    EXPECT_NE(committed->find(" pid=" + std::to_string(own.pid) + " "), std::string::npos) << *committed;
    EXPECT_EQ(display.activeWindow(), terminal.id) << "_NET_ACTIVE_WINDOW still names the terminal";
    EXPECT_TRUE(display.inputFocusIsIn(terminal.id));
    EXPECT_FALSE(closureTraceLine(corvane, {"event=workspace.window-closure.claimed"}, 0.5)) << "nobody steered focus";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
}

// The terminals' backgrounds, as the screen shows them.
struct ClosureTerminalColour {
    std::string background;
    X11Pixel pixel;
};
const ClosureTerminalColour kClosureKeptColour{"#2E6B3A", {46, 107, 58}};
const ClosureTerminalColour kClosureClosingColour{"#1565C0", {21, 101, 192}};
const ClosureTerminalColour kClosureFallbackColour{"#AD1457", {173, 20, 87}};

struct ClosureTerminals {
    X11TestWindow kept;     // B, first column
    X11TestWindow closing;  // A, first column
    X11TestWindow fallback; // C, second column
};

// B and A on the left, C on the right, each focused in the order B, C, A:
// the window manager's own choice, once A closes, is C.
ClosureTerminals openClosureTerminals(X11TestDisplay& display, const std::string& run) {
    const auto windows = display.openTerminals({
        {.title = "kept " + run, .className = "CorvaneClosureB", .frame = Rect(60, 60, 420, 300), .background = kClosureKeptColour.background},
        {.title = "closing " + run, .className = "CorvaneClosureA", .frame = Rect(120, 340, 420, 300), .background = kClosureClosingColour.background},
        {.title = "fallback " + run, .className = "CorvaneClosureC", .frame = Rect(760, 120, 420, 300), .background = kClosureFallbackColour.background},
    });
    return {windows.at(0), windows.at(1), windows.at(2)};
}

// A closes only once the program has taken in the user's activations.
// The window manager's fallback to C may reach the program at any point of
// the closure: before the closure is claimed, while its plan waits for the
// claim, or held behind the closure's own activation of B. Nobody presses a
// key or button after the close, so that activation is withheld wherever it
// lands and the closure focuses B. The traces of each run are kept in
// test-artefacts.
TEST(CorvaneOnX11, ClosingTheFocusedTerminalOfAColumnFocusesTheOtherTerminalThereNotTheWindowManagersFallback) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);

    // Without the program, the window manager falls back to C.
    {
        const ClosureTerminals bare = openClosureTerminals(display, "alone");
        ASSERT_TRUE(closureActivatedInTurn(display, {bare.kept, bare.fallback, bare.closing}));
        display.closeWindow(bare.closing);
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() != 0 && display.activeWindow() != bare.closing.id; }, 10));
        EXPECT_EQ(display.activeWindow(), bare.fallback.id) << "the window manager's own fallback is the window focused before";
        display.closeWindows({bare.kept, bare.fallback});
    }

    const ClosureTerminals terminals = openClosureTerminals(display, "managed");
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // Tiled: B and A fill the first column, C the second.
    const auto inColumn = [&](const X11TestWindow& window, int column) {
        const Rect client = display.clientArea(window.id);
        const double left = kTestScreenWidth / 2 * (column - 1);
        return client.minX() >= left && client.maxX() <= left + kTestScreenWidth / 2 && client.width() > kTestScreenWidth / 2 - 60;
    };
    ASSERT_TRUE(display.waitUntil(
        [&] { return inColumn(terminals.kept, 1) && inColumn(terminals.closing, 1) && inColumn(terminals.fallback, 2); }, 30))
        << describeFrame(display.clientArea(terminals.kept.id)) << ", " << describeFrame(display.clientArea(terminals.closing.id)) << ", "
        << describeFrame(display.clientArea(terminals.fallback.id)) << "\n"
        << corvane.errorText() << freshTraceDump(corvane);
    // The program's own first focus may land after the user's clicks:
    // focus B, C, A until A keeps it and the model has followed.
    bool focusedA = false;
    for (int attempt = 0; attempt < 3 && !focusedA; ++attempt) {
        const double before = closureLatestUptime(corvane);
        focusedA = closureActivatedInTurn(display, {terminals.kept, terminals.fallback, terminals.closing}) &&
                   closureFocusSettlesOn(corvane, terminals.closing.pid, before) && display.activeWindow() == terminals.closing.id;
    }
    ASSERT_TRUE(focusedA) << "the model follows the focus to A\n" << corvane.errorText();

    // Whatever the outcome, the program's traces of the close are kept beside the screenshots.
    struct ClosureTraceKeeper {
        CorvaneProcess& corvane;
        bool kept = false;
        void keep() {
            if (std::exchange(kept, true)) return;
            const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
            std::filesystem::create_directories(artefacts);
            std::ofstream(artefacts / "corvane-x11-closure-successor-traces.txt") << freshTraceDump(corvane);
        }
        ~ClosureTraceKeeper() { keep(); }
    } keeper{corvane};
    display.closeWindow(terminals.closing);
    // The sample that found B focused: verified by the transaction, or
    // already verified by the provisional focus the transaction took over.
    const auto sampled = closureTraceLineWhere(
        corvane,
        [&](const std::string& line) {
            const bool verified = line.find("event=workspace.window-closure.focus-verified ") != std::string::npos ||
                                  line.find("event=workspace.window-closure.focus-already-verified ") != std::string::npos;
            return verified && closureLineHasAll(line, {" convergenceAttempt=", " destroyedPID=" + std::to_string(terminals.closing.pid) + " "});
        },
        15);
    ASSERT_TRUE(sampled) << corvane.errorText();
    EXPECT_NE(sampled->find(" successorPID=" + std::to_string(terminals.kept.pid) + " "), std::string::npos) << *sampled;
    const std::string transaction = sampled->substr(sampled->find(" transactionID="), 51);
    // The transaction's one end trace: the same event after the drain (no
    // sample's attempt), or the trace of a failure.
    const auto ended = closureTraceLineWhere(
        corvane,
        [&](const std::string& line) {
            const bool terminal = std::ranges::any_of(std::vector<std::string>{"focus-verified ", "expired ", "superseded ", "failed "}, [&](const std::string& event) {
                return line.find("event=workspace.window-closure." + event) != std::string::npos;
            });
            return terminal && line.find(transaction) != std::string::npos && line.find(" convergenceAttempt=") == std::string::npos;
        },
        15, closureLineUptime(*sampled) - 0.001);
    ASSERT_TRUE(ended) << corvane.errorText();
    EXPECT_NE(ended->find("event=workspace.window-closure.focus-verified "), std::string::npos) << "ended verified: " << *ended;

    EXPECT_EQ(display.activeWindow(), terminals.kept.id) << "_NET_ACTIVE_WINDOW names B, not the fallback C (" << terminals.fallback.id << ")";
    EXPECT_TRUE(display.inputFocusIsIn(terminals.kept.id));
    // Where the user looks: B in front in the first column, C in the second.
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(screen, artefacts / "corvane-x11-closure-successor.png");
    keeper.keep();
    const int middle = static_cast<int>(kTestScreenHeight / 2);
    EXPECT_EQ(screen.pixel(static_cast<int>(kTestScreenWidth / 4), middle), kClosureKeptColour.pixel)
        << describe(screen.pixel(static_cast<int>(kTestScreenWidth / 4), middle));
    EXPECT_EQ(screen.pixel(static_cast<int>(kTestScreenWidth * 3 / 4), middle), kClosureFallbackColour.pixel)
        << describe(screen.pixel(static_cast<int>(kTestScreenWidth * 3 / 4), middle));

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({terminals.kept, terminals.fallback});
}

}  // namespace
}  // namespace corvane::testing
