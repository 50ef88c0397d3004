// `scripts/run --demo`: corvane at its main job on a machine without a
// display. Starts a private X server with a window manager (the live tests'
// display), runs corvane on it, opens three terminals and waits until each
// is tiled, opens a fourth, and writes a screenshot of the screen.

#include "Support/CorvaneProcess.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using corvane::testing::CorvaneProcess;
using corvane::testing::X11TestDisplay;

constexpr int kDemoTerminalCount = 4;

// Opens a terminal and waits until corvane has enrolled and tiled it.
bool openTiledTerminal(X11TestDisplay& display, CorvaneProcess& corvane, int index) {
    const std::size_t logSoFar = corvane.errorText().size();
    const auto terminal = display.openTerminal({.title = "Terminal " + std::to_string(index),
                                                .className = "CorvaneDemo" + std::to_string(index),
                                                .frame = corvane::Rect(80.0 * index, 60.0 * index, 420, 280)},
                                               {"sh", "-c", "echo 'Tiled by corvane.'; exec cat"});
    std::cout << "Opened terminal " << index << " (window " << terminal.id << ")." << std::endl;
    // Auto-tile enrols it at once, or the next full update does.
    return corvane.waitForAnyErrorAfter(logSoFar, {"[autotile] Committed event-driven enrollment for window " + std::to_string(terminal.id) + " on Desktop 1.",
                                                   ": 1 enrollment(s)"});
}

int runDemo() {
    X11TestDisplay display;
    std::cout << "Started Xvfb on " << display.displayName() << " with openbox." << std::endl;
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    if (!corvane.waitForError("Corvane started.\n")) {
        std::cerr << "corvane did not start:\n" << corvane.errorText();
        return 1;
    }
    for (int index = 1; index <= kDemoTerminalCount; ++index) {
        if (!openTiledTerminal(display, corvane, index)) {
            std::cerr << "corvane did not tile terminal " << index << ":\n" << corvane.errorText();
            return 1;
        }
        if (index == kDemoTerminalCount - 1) std::cout << "Three terminals are tiled; opening a fourth." << std::endl;
    }

    const auto screenshot = std::filesystem::absolute(corvane::testing::corvaneProgram().parent_path() / "corvane-demo.png");
    corvane::testing::writeX11Screenshot(display.connection(), display.root(), screenshot);
    corvane.signal(SIGTERM);
    const int status = corvane.finish();
    std::cout << "\ncorvane's log:\n" << corvane.errorText() << "\nScreenshot: " << screenshot.string() << std::endl;
    return status;
}

}  // namespace

int main() {
    try {
        return runDemo();
    } catch (const std::exception& error) {
        std::cerr << "The demo failed: " << error.what() << std::endl;
        return 1;
    }
}
