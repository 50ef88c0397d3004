#pragma once

// What the live closure tests share: two columns with trace dumps on,
// reading the program's dumped trace lines, and waiting for its focus to
// settle on a window before that window closes.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/AXElement.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::testing {

// Two columns, and trace dumps on.
inline void stageClosureColumns(const std::filesystem::path& home) {
    stageTraceDumps(home);
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves",)"
           R"( "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
}

inline bool closureLineHasAll(const std::string& line, const std::vector<std::string>& parts) {
    return std::ranges::all_of(parts, [&](const std::string& part) { return line.find(part) != std::string::npos; });
}

// The uptime a dumped trace line begins with.
inline double closureLineUptime(const std::string& line) { return line.starts_with("uptime=") ? std::stod(line.substr(7)) : 0; }

// The transaction number a trace line names (" transaction=N "), or none.
inline std::optional<std::string> closureLineTransaction(const std::string& line) {
    const auto at = line.find(" transaction=");
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + std::string(" transaction=").size();
    return line.substr(from, line.find(' ', from) - from);
}

// Activates each window in turn, through the window manager, and waits
// until it holds both the active window and the input focus. A focus the
// program had under way may land after the click and take it back, so the
// click is repeated, as a user clicks again; false when a window never
// keeps it, for a caller that tries again or fails.
inline bool closureActivatedInTurn(X11TestDisplay& display, const std::vector<X11TestWindow>& windows) {
    return std::ranges::all_of(windows, [&](const X11TestWindow& window) {
        const auto holds = [&] { return display.activeWindow() == window.id && display.inputFocusIsIn(window.id); };
        for (int click = 0; click < 5; ++click) {
            display.activate(window);
            if (display.waitUntil(holds, 2)) return true;
        }
        return false;
    });
}

// Whether the program has taken in the user's activation of the process:
// a focus transition begun after the program heard of that activation,
// the last one begun, has completed (focus is idle), and the model's
// latest focus is the process's window. The program's own first focus may
// name the same window before the user's activations are taken in, so a
// commit alone does not tell.
inline bool closureFocusSettledOn(const std::vector<std::string>& dump, ProcessID pid, double afterUptime) {
    std::vector<std::string> lines;
    for (const auto& line : dump) lines.push_back(line + " ");
    const std::string pidPart = " observedPID=" + std::to_string(pid) + " ";
    std::optional<std::size_t> heard;
    std::optional<std::size_t> lastBegun;
    std::optional<std::string> trackingID;
    std::optional<std::string> latestFocus;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (closureLineHasAll(line, {"event=transition.target ", " targetPID=" + std::to_string(pid) + " "})) {
            const auto at = line.find(" trackingID=");
            trackingID = line.substr(at, line.find(' ', at + 1) - at);
        }
        if (line.find("event=model.focus.committed ") != std::string::npos ||
            line.find("event=workspace.focused-window-change.reconciled ") != std::string::npos) {
            const auto at = line.find(" trackingID=");
            if (at != std::string::npos) latestFocus = line.substr(at, line.find(' ', at + 1) - at);
        }
        if (closureLineUptime(line) <= afterUptime) continue;
        if (closureLineHasAll(line, {"event=app.did-activate ", pidPart})) heard = index;
        if (line.find("event=transition.begin ") != std::string::npos) lastBegun = index;
    }
    if (!heard || !lastBegun || *lastBegun < *heard || !trackingID || latestFocus != trackingID) return false;
    const auto transaction = closureLineTransaction(lines[*lastBegun]);
    return transaction && std::ranges::any_of(lines, [&](const std::string& line) {
               return line.find("event=transition.completed transaction=" + *transaction + " ") != std::string::npos;
           });
}

// The uptime of the program's newest trace line: what a test's later
// look at the traces starts after.
inline double closureLatestTraceUptime(CorvaneProcess& corvane) {
    std::istringstream lines(freshTraceDump(corvane));
    double latest = 0;
    for (std::string line; std::getline(lines, line);) latest = std::max(latest, closureLineUptime(line));
    return latest;
}

// Polls dumps until the program's focus has settled on the process.
inline bool closureFocusSettlesOn(CorvaneProcess& corvane, ProcessID pid, double afterUptime) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(15));
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> lines;
        std::istringstream text(freshTraceDump(corvane));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        if (closureFocusSettledOn(lines, pid, afterUptime)) return true;
        ::poll(nullptr, 0, 100);
    }
    return false;
}

}  // namespace corvane::testing
