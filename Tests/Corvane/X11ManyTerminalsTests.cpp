// Every terminal open before corvane starts ends in a WorkArea, however many
// there are: forty of them, in a layout of one WorkArea and in one of two
// halves, as the user sees them on the screen, and soon; two hundred of them
// soon too. A terminal keeps its size to whole character cells, so no write
// of a WorkArea's size is ever met exactly; each must still cost no more
// than its answered writes. Forty terminals launched at once into a running
// session are each enrolled on an event of its own window, none left for the
// next automatic pass.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace corvane::testing {
namespace {

constexpr int kTerminals = 40;
// From "Corvane started." until the last terminal is in place: loose for a
// debug build on a machine running the whole suite at once (5 s was missed
// there), yet half of what waiting out every write's frame checks would take
// (about half a second a terminal).
constexpr double kTilingDeadlineSeconds = 10;
// The terminals' background, which is what shows where a WorkArea is filled.
constexpr X11Pixel kTerminalColour{46, 107, 58};
const std::string kTerminalBackground = "#2E6B3A";

struct LayoutCase {
    const char* name;
    int columns;
};

// The column of the screen whose WorkArea the client area fills, short of
// the window gaps, the decoration and whole character cells; 0 for none.
int filledColumn(const Rect& client, int columns) {
    const double width = kTestScreenWidth / columns;
    for (int column = 1; column <= columns; ++column) {
        const Rect region(width * (column - 1), 0, width, kTestScreenHeight);
        const bool inside = client.minX() >= region.minX() && client.maxX() <= region.maxX() && client.minY() >= 0 && client.maxY() <= kTestScreenHeight;
        if (inside && client.width() > width - 40 && client.height() > kTestScreenHeight - 80) return column;
    }
    return 0;
}

class ManyTerminalsOnX11 : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ManyTerminalsOnX11, EveryTerminalOpenAtStartEndsInAWorkArea) {
    const LayoutCase layout = GetParam();
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    // Small terminals scattered over the screen, every other one on its
    // right half.
    std::vector<X11TestWindowSpec> specs;
    for (int index = 0; index < kTerminals; ++index) {
        const double x = (index % 2 == 0 ? 20 : 680) + 11.0 * (index / 2);
        specs.push_back({.title = "many " + std::to_string(index),
                         .className = "CorvaneMany",
                         .frame = Rect(x, 30 + 17.0 * (index / 2), 240, 130),
                         .background = kTerminalBackground});
    }
    const std::vector<X11TestWindow> terminals = display.openTerminals(specs);

    CorvaneProcess corvane({}, [&](const std::filesystem::path& home) {
        // The default layout has one WorkArea.
        if (layout.columns == 2) stageHalvesLayout(home);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    std::vector<xcb_window_t> outside;
    const bool allTiled = display.waitUntil(
        [&] {
            outside.clear();
            for (const auto& terminal : terminals) {
                if (filledColumn(display.clientArea(terminal.id), layout.columns) == 0) outside.push_back(terminal.id);
            }
            return outside.empty();
        },
        kTilingDeadlineSeconds);
    EXPECT_TRUE(allTiled) << outside.size() << " of " << kTerminals << " terminals not in a WorkArea, e.g. window " << outside.front() << " at "
                          << describeFrame(display.clientArea(outside.front())) << "\n"
                          << corvane.errorText();

    // On the screen: each WorkArea shows a terminal.
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    writeX11Screenshot(screen, artefacts / ("corvane-x11-many-terminals-" + std::string(layout.name) + ".png"));
    for (int column = 1; column <= layout.columns; ++column) {
        const double width = kTestScreenWidth / layout.columns;
        for (const double y : {100.0, 400.0, 700.0}) {
            const int x = static_cast<int>(width * (column - 1) + width / 2);
            EXPECT_EQ(screen.pixel(x, static_cast<int>(y)), kTerminalColour)
                << "column " << column << " at " << x << "," << y << ": " << describe(screen.pixel(x, static_cast<int>(y)));
        }
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(terminals);
}

// Small terminals of class CorvaneCrowd scattered over the screen.
std::vector<X11TestWindowSpec> crowdSpecs(int count) {
    std::vector<X11TestWindowSpec> specs;
    for (int index = 0; index < count; ++index) {
        specs.push_back({.title = "crowd " + std::to_string(index),
                         .className = "CorvaneCrowd",
                         .frame = Rect(20 + 13.0 * (index % 60), 30 + 11.0 * (index % 40), 240, 130),
                         .background = kTerminalBackground});
    }
    return specs;
}

// The terminals not in the layout's one WorkArea, once all are or the deadline passed.
std::vector<xcb_window_t> terminalsOutsideAfter(const X11TestDisplay& display, const std::vector<X11TestWindow>& terminals, double seconds) {
    std::vector<xcb_window_t> outside;
    display.waitUntil(
        [&] {
            outside.clear();
            for (const auto& terminal : terminals) {
                if (filledColumn(display.clientArea(terminal.id), 1) == 0) outside.push_back(terminal.id);
            }
            return outside.empty();
        },
        seconds);
    return outside;
}

// More clients than Xvfb's default 256: the terminals, corvane, the window
// manager and the test's own connection.
const std::vector<std::string> kCrowdServerArguments{"-maxclients", "1024"};

// The renewals of superseded new windows while a burst is handled, read
// from trace dumps taken every tenth of a second: one dump holds only the
// latest traces. A renewal that came and went between two dumps is missed,
// so the count is a lower bound.
class RenewalTally {
public:
    explicit RenewalTally(CorvaneProcess& corvane) : sampler_([this, &corvane] { sample(corvane); }) {}
    ~RenewalTally() { stop(); }

    std::size_t stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (sampler_.joinable()) sampler_.join();
        return renewals_.size();
    }

private:
    void sample(CorvaneProcess& corvane) {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            std::istringstream lines(freshTraceDump(corvane));
            lock.lock();
            for (std::string line; std::getline(lines, line);) {
                for (const char* event : {"autotile.creation.resubmitted", "autotile.creation.activation-rebased",
                                          "workspace.logical-launch-handoff.creation-rebased"}) {
                    if (line.find(std::string(" event=") + event + " ") != std::string::npos) renewals_.insert(line);
                }
            }
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_set<std::string> renewals_;
    std::thread sampler_;
};

TEST(TerminalCrowdOnX11, TwoHundredOpenAtStartAreAllInTheirWorkAreaWithinFifteenSeconds) {
    constexpr int kCrowd = 200;
    // On an idle machine, for a debug build; an optimised build takes about
    // 3 s. The wait stretches with the machine's load (a debug build beside
    // other builds and tests takes several times as long) and the time taken
    // is printed, so that a slow run shows how close it came.
    constexpr double kCrowdTilingDeadlineSeconds = 15;
    X11TestDisplay display({kTestScreenWidth, kTestScreenHeight}, kCrowdServerArguments);
    const std::vector<X11TestWindow> terminals = display.openTerminals(crowdSpecs(kCrowd));

    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const auto started = std::chrono::steady_clock::now();
    const auto outside = terminalsOutsideAfter(display, terminals, kCrowdTilingDeadlineSeconds);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - started;
    std::printf("%d terminals in their WorkArea %.1f s after the start, %zu not (bound %.0f s on an idle machine, %.1f times that for the load now)\n",
                kCrowd, taken.count(), outside.size(), kCrowdTilingDeadlineSeconds, testLoadFactor());
    EXPECT_TRUE(outside.empty()) << outside.size() << " of " << kCrowd << " terminals not in the WorkArea, e.g. window " << outside.front() << " at "
                                 << describeFrame(display.clientArea(outside.front())) << " after " << taken.count() << " s\n"
                                 << corvane.errorText();

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

TEST(TerminalCrowdOnX11, FortyLaunchedAtOnceAreEachEnrolledOnTheEventOfTheirOwnWindow) {
    constexpr int kBurst = 40;
    constexpr double kBurstTilingDeadlineSeconds = 15;
    X11TestDisplay display({kTestScreenWidth, kTestScreenHeight}, kCrowdServerArguments);
    CorvaneProcess corvane({}, stageTraceDumps, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // The start-up's passes over the empty desktop are over before the burst:
    // the first one is withheld, and the one asked for again once the window
    // manager's activation has settled would take in the windows it finds.
    ASSERT_TRUE(corvane.waitForError("Startup observation withheld")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return freshTraceDump(corvane).find("startup.automatic-passes.ended") != std::string::npos; }, 15))
        << corvane.errorText();
    const std::size_t launched = corvane.readAvailableError().size();

    RenewalTally renewals(corvane);
    const std::vector<X11TestWindow> terminals = display.openTerminals(crowdSpecs(kBurst));
    const auto outside = terminalsOutsideAfter(display, terminals, kBurstTilingDeadlineSeconds);
    std::cout << "Renewals of superseded new windows for " << kBurst << " terminals: at least " << renewals.stop() << "\n";
    EXPECT_TRUE(outside.empty()) << outside.size() << " of " << kBurst << " terminals not in the WorkArea, e.g. window " << outside.front() << " at "
                                 << describeFrame(display.clientArea(outside.front())) << "\n"
                                 << corvane.errorText() << (outside.empty() ? std::string() : freshTraceDump(corvane));

    // Each is enrolled on an event of its own window: its creation (an
    // event-driven enrollment, logged) or its activation by the window
    // manager (the focused window taken in). The first arrivals' launch can
    // start an automatic pass that takes them in before any creation is
    // handled; a pass that enrolls one once the creations are being handled
    // took a window its events missed.
    const std::string log = corvane.readAvailableError().substr(launched);
    const std::size_t firstOwnEvent = log.find("Committed event-driven enrollment for window ");
    ASSERT_NE(firstOwnEvent, std::string::npos) << log;
    const std::regex passEnrollment("Committed automatic event [0-9]+: [1-9][0-9]* enrollment");
    const bool passEnrolled = std::regex_search(log.substr(firstOwnEvent), passEnrollment);
    EXPECT_FALSE(passEnrolled) << log << (passEnrolled ? freshTraceDump(corvane) : std::string());

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

INSTANTIATE_TEST_SUITE_P(Layouts, ManyTerminalsOnX11, ::testing::Values(LayoutCase{"OneWorkArea", 1}, LayoutCase{"Halves", 2}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
