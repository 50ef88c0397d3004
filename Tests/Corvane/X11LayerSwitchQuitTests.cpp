// Quitting while a layer switch is under way, on a real X display: two
// terminals tiled in two halves, a new layer made from the palette hides
// them, and going back to the first layer from the palette starts the
// switch that a SIGTERM meets at several moments of its course. Each time
// the program quits in order (status 0, no crash, no error line: work the
// quit ended is nothing the user must act on), both terminals are shown
// again and nothing is saved as hidden for the next start. Each signal that
// asks a process to end (a closed terminal's SIGHUP, Ctrl-C, Ctrl-\, kill)
// quits so with a layer active. Signals a user or a tool may send for other
// reasons leave the program and what a layer hid as they were, and its quit
// later shows every window.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::layer_switch_quit {
namespace {

// The quit waits at most 3.5 s for windows and placements; the rest is
// room for a loaded machine.
constexpr double kLayerSwitchQuitDeadlineSeconds = 15;

// The windows the finished run saved as hidden by a layer, for the next
// start to show or keep hidden.
std::vector<std::string> savedLayerHiddenWindows(const CorvaneProcess& corvane) {
    std::ifstream stream(corvane.home() / "config" / "Corvane" / "user-defaults.json");
    const nlohmann::json defaults = nlohmann::json::parse(stream, nullptr, false);
    std::vector<std::string> hidden;
    if (!defaults.is_object() || !defaults.contains("layerHiddenWindows")) return hidden;
    for (const auto& entry : defaults["layerHiddenWindows"]) {
        // Entries of windows are "pid:windowNumber"; the others name Desktops.
        if (entry.is_string() && entry.get<std::string>().find(':') != std::string::npos) hidden.push_back(entry.get<std::string>());
    }
    return hidden;
}

std::string describeEntries(const std::vector<std::string>& entries) {
    std::string text;
    for (const auto& entry : entries) text += entry + " ";
    return text;
}

class LayerSwitchQuitOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        terminals_ = display_.openTerminals({{.title = "front left", .className = "CorvaneLayered", .background = "#2E8B57"},
                                             {.title = "front right", .className = "CorvaneLayered", .background = "#1565C0"}});
    }

    bool terminalsViewable() const {
        for (const auto& terminal : terminals_) {
            if (!display_.isViewable(terminal.id)) return false;
        }
        return true;
    }
    // Each terminal fills a half, as the halves layout tiles them.
    bool terminalsTiled() const {
        for (const auto& terminal : terminals_) {
            const Rect area = display_.clientArea(terminal.id);
            if (!fillsTestScreenHalf(area, 1) && !fillsTestScreenHalf(area, 2)) return false;
        }
        return true;
    }
    bool terminalsHidden() const {
        for (const auto& terminal : terminals_) {
            if (display_.isViewable(terminal.id)) return false;
        }
        return true;
    }

    // Each start finds the terminals off the halves, where a run before
    // left them tiled: their tiling then tells that Corvane has taken them in.
    void untileTerminals() {
        for (std::size_t index = 0; index < terminals_.size(); ++index) {
            const auto offTheHalves = [&] {
                const Rect area = display_.clientArea(terminals_[index].id);
                return !fillsTestScreenHalf(area, 1) && !fillsTestScreenHalf(area, 2);
            };
            if (offTheHalves()) continue;
            display_.moveWindow(terminals_[index], Rect(80 + 60 * static_cast<double>(index), 90 + 40 * static_cast<double>(index), 420, 300));
            EXPECT_TRUE(display_.waitUntil(offTheHalves, 10)) << describeFrame(display_.clientArea(terminals_[index].id));
        }
    }

    // Starts corvane and makes a new layer, which hides both terminals.
    std::unique_ptr<CorvaneProcess> startWithANewLayer() {
        untileTerminals();
        auto corvane = std::make_unique<CorvaneProcess>(std::vector<std::string>{}, stageHalvesLayout,
                                                        std::vector<std::string>{"DISPLAY=" + display_.displayName()});
        EXPECT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->errorText();
        EXPECT_TRUE(display_.waitUntil([&] { return terminalsViewable(); }, 10)) << corvane->errorText();
        // The user makes the layer once both terminals are tiled: a window
        // Corvane is still taking in then goes to the layer made meanwhile.
        EXPECT_TRUE(display_.waitUntil([&] { return terminalsTiled(); }, testDeadlineSeconds(10))) << corvane->errorText();
        EXPECT_TRUE(paletteDriverCreateLayer(display_, *corvane)) << corvane->errorText();
        EXPECT_TRUE(display_.waitUntil([&] { return terminalsHidden(); }, 20)) << "the new layer hides both\n" << corvane->errorText();
        return corvane;
    }

    // Quits with `signal` and expects the orderly quit's end, every terminal
    // shown and none saved as hidden.
    void expectOrderlyQuit(CorvaneProcess& corvane, const std::string& when, int signal = SIGTERM) {
        corvane.signal(signal);
        const auto status = corvane.finishWithin(testDeadlineSeconds(kLayerSwitchQuitDeadlineSeconds));
        ASSERT_TRUE(status.has_value()) << when << ": still running\n" << corvane.errorText();
        EXPECT_EQ(*status, 0) << when << "\n" << corvane.errorText();
        EXPECT_NE(corvane.errorText().find("Corvane stopped.\n"), std::string::npos) << when << "\n" << corvane.errorText();
        EXPECT_EQ(errorLines(corvane.errorText()), "") << when << "\n" << corvane.errorText();
        EXPECT_TRUE(display_.waitUntil([&] { return terminalsViewable(); }, 5)) << when << ": every terminal shown again\n" << corvane.errorText();
        EXPECT_TRUE(savedLayerHiddenWindows(corvane).empty()) << when << ": saved as hidden: " << describeEntries(savedLayerHiddenWindows(corvane));
    }

    X11TestDisplay display_;
    std::vector<X11TestWindow> terminals_;
};

class LayerSwitchQuitAfter : public LayerSwitchQuitOnX11, public ::testing::WithParamInterface<double> {};

TEST_P(LayerSwitchQuitAfter, SecondsTheQuitEndsInOrderAndShowsEveryWindow) {
    const double delay = GetParam();
    constexpr int kRuns = 5;
    for (int run = 1; run <= kRuns && !HasFatalFailure(); ++run) {
        const std::string when = "run " + std::to_string(run) + ", SIGTERM " + std::to_string(delay) + " s into the switch";
        std::unique_ptr<CorvaneProcess> corvane = startWithANewLayer();
        ASSERT_TRUE(paletteDriverType(display_, *corvane, "previous layer")) << when << "\n" << corvane->errorText();
        display_.typeKey(settingsDriverKey(kVirtualKeyReturn));
        // The moment of the quit is what the case is about, not an event to
        // wait for: the switch runs on its own meanwhile.
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        expectOrderlyQuit(*corvane, when);
    }
}

INSTANTIATE_TEST_SUITE_P(LayerSwitchQuit, LayerSwitchQuitAfter, ::testing::Values(0.0, 0.1, 0.25, 0.5, 1.0, 1.5), [](const auto& info) {
    return "At" + std::to_string(static_cast<int>(info.param * 1000)) + "Milliseconds";
});

class QuitSignalWithALayerActiveOnX11 : public LayerSwitchQuitOnX11, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignalWithALayerActiveOnX11, QuitsInOrderAndShowsEveryWindow) {
    const int signal = GetParam();
    std::unique_ptr<CorvaneProcess> corvane = startWithANewLayer();
    ASSERT_FALSE(HasFailure());

    const std::string name = std::string("SIG") + sigabbrev_np(signal);
    expectOrderlyQuit(*corvane, "after " + name, signal);
    // The log says what ended it and who sent it.
    EXPECT_NE(corvane->errorText().find("Received " + name + " from process " + std::to_string(::getpid()) + "; Corvane quits.\n"),
              std::string::npos)
        << corvane->errorText();
}

INSTANTIATE_TEST_SUITE_P(QuitSignal, QuitSignalWithALayerActiveOnX11, ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

class StraySignalWithALayerActive : public LayerSwitchQuitOnX11, public ::testing::WithParamInterface<int> {};

TEST_P(StraySignalWithALayerActive, LeavesTheProgramRunningAndItsQuitShowsEveryWindow) {
    const int signal = GetParam();
    const std::string name = sigabbrev_np(signal);
    std::unique_ptr<CorvaneProcess> corvane = startWithANewLayer();
    ASSERT_FALSE(HasFailure());

    corvane->signal(signal);
    EXPECT_FALSE(corvane->finishWithin(1.5).has_value()) << "SIG" << name << " ended the program\n" << corvane->errorText();
    EXPECT_TRUE(terminalsHidden()) << "the layer still hides both after SIG" << name;

    expectOrderlyQuit(*corvane, "after SIG" + name);
}

INSTANTIATE_TEST_SUITE_P(StraySignal, StraySignalWithALayerActive, ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace corvane::testing::layer_switch_quit
