// Window closure on a real display when the closed window's application
// keeps running: terminal B and the test's own window A share the first
// column, terminal C has the second, and they were focused B, C, A. When A
// closes, the window manager falls back to C; that fallback does not take
// over, and B, the other window of A's column, takes focus.

#include "X11ClosureScene.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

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

namespace corvane::testing {
namespace {

// The lines of one fresh trace dump written after `afterUptime`.
std::vector<std::string> fallbackClosureDumpLines(CorvaneProcess& corvane, double afterUptime) {
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    corvane.signal(SIGUSR1);
    const auto written = waitForFileMovedIn(watch);
    close(watch);
    std::vector<std::string> lines;
    if (!written) return lines;
    std::istringstream text(readText(corvane.settingsFolder() / "trace-dumps" / *written));
    for (std::string line; std::getline(text, line);) {
        if (closureLineUptime(line) > afterUptime) lines.push_back(line);
    }
    return lines;
}

double fallbackClosureLatestUptime(CorvaneProcess& corvane) {
    double latest = 0;
    for (const auto& line : fallbackClosureDumpLines(corvane, 0)) latest = std::max(latest, closureLineUptime(line));
    return latest;
}

// Asks for dumps until a line after `afterUptime` is one `wanted` accepts.
std::optional<std::string> fallbackClosureTraceLineWhere(CorvaneProcess& corvane, const std::function<bool(const std::string&)>& wanted,
                                                         double seconds, double afterUptime) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(seconds));
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& line : fallbackClosureDumpLines(corvane, afterUptime)) {
            if (wanted(line)) return line;
        }
        // The program's decisions send the test no event: ask again shortly.
        ::poll(nullptr, 0, 100);
    }
    return std::nullopt;
}

// Whether, in these lines, a focus transition towards the process ended
// with the model's focus on it (committed or reconciled from outside).
bool fallbackClosureModelCommitted(const std::vector<std::string>& lines, ProcessID pid) {
    return std::ranges::any_of(lines, [&](const std::string& begun) {
        if (!closureLineHasAll(begun, {"event=transition.target ", " targetPID=" + std::to_string(pid) + " "})) return false;
        const auto at = begun.find(" transaction=");
        const std::string transaction = begun.substr(at, begun.find(' ', at + 1) - at) + " ";
        return std::ranges::any_of(lines, [&](const std::string& line) {
            return line.find(transaction) != std::string::npos && (line.find("event=model.focus.committed ") != std::string::npos ||
                                                                   line.find("event=workspace.focused-window-change.reconciled ") != std::string::npos);
        });
    });
}

const X11Pixel kFallbackClosureKeptPixel{46, 107, 58};

// The display tells A's close before the window manager's fallback to C,
// and holds that fallback back while the program restores the column's
// focus, as a system does that leaves a closing window's application in
// front: C's activation either never reaches the program or reaches it
// while the closure withholds it. Either way no commit names C.
TEST(CorvaneOnX11, ClosingTheFocusedWindowOfAColumnWhoseApplicationKeepsRunningFocusesTheOtherWindowThereNotTheFallback) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto terminals = display.openTerminals({
        {.title = "kept", .className = "CorvaneFallbackClosureB", .frame = Rect(60, 60, 420, 300), .background = "#2E6B3A"},
        {.title = "fallback", .className = "CorvaneFallbackClosureC", .frame = Rect(760, 120, 420, 300), .background = "#AD1457"},
    });
    const X11TestWindow& kept = terminals.at(0);
    const X11TestWindow& fallback = terminals.at(1);
    const X11TestWindow closing =
        display.openWindow({.title = "closing", .className = "CorvaneFallbackClosureA", .frame = Rect(120, 340, 420, 300)});

    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const auto inColumn = [&](const X11TestWindow& window, int column) {
        const Rect client = display.clientArea(window.id);
        const double left = kTestScreenWidth / 2 * (column - 1);
        return client.minX() >= left && client.maxX() <= left + kTestScreenWidth / 2 && client.width() > kTestScreenWidth / 2 - 60;
    };
    ASSERT_TRUE(display.waitUntil([&] { return inColumn(kept, 1) && inColumn(closing, 1) && inColumn(fallback, 2); }, 30))
        << corvane.errorText();
    // The program's own first focus may land after the user's clicks:
    // focus B, C, A until A keeps it and the model has followed.
    bool focusedA = false;
    for (int attempt = 0; attempt < 3 && !focusedA; ++attempt) {
        const double before = fallbackClosureLatestUptime(corvane);
        focusedA = closureActivatedInTurn(display, {kept, fallback, closing}) && closureFocusSettlesOn(corvane, closing.pid, before) &&
                   display.activeWindow() == closing.id;
    }
    ASSERT_TRUE(focusedA) << "the model follows the focus to A\n" << corvane.errorText();

    const double closedAfter = fallbackClosureLatestUptime(corvane);
    display.closeWindow(closing);
    // The sample that found B focused: verified by the transaction, or
    // already verified by the focus asked for at the close, which the
    // transaction took over.
    const std::vector<std::string> verifiedParts{" convergenceAttempt=", " destroyedWindowID=" + std::to_string(closing.id) + " "};
    const auto verified = fallbackClosureTraceLineWhere(
        corvane,
        [&](const std::string& line) {
            const bool sampled = line.find("event=workspace.window-closure.focus-verified ") != std::string::npos ||
                                 line.find("event=workspace.window-closure.focus-already-verified ") != std::string::npos;
            return sampled && closureLineHasAll(line, verifiedParts);
        },
        15, closedAfter);
    ASSERT_TRUE(verified) << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_NE(verified->find(" successorPID=" + std::to_string(kept.pid) + " "), std::string::npos) << *verified;
    EXPECT_FALSE(fallbackClosureModelCommitted(fallbackClosureDumpLines(corvane, closedAfter), fallback.pid)) << "no commit names C";

    EXPECT_EQ(display.activeWindow(), kept.id) << "_NET_ACTIVE_WINDOW names B, not the fallback C (" << fallback.id << ")\n"
                                                << freshTraceDump(corvane);
    EXPECT_TRUE(display.inputFocusIsIn(kept.id));
    // Where the user looks: B fills the first column.
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(screen, artefacts / "corvane-x11-closure-own-window-successor.png");
    const X11Pixel sampled = screen.pixel(static_cast<int>(kTestScreenWidth / 4), static_cast<int>(kTestScreenHeight / 2));
    EXPECT_EQ(sampled, kFallbackClosureKeptPixel) << describe(sampled);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({kept, fallback});
}

}  // namespace
}  // namespace corvane::testing
