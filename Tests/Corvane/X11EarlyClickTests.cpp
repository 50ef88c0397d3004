// A click that comes while Corvane is still busy, on a real X display with
// two columns: on a terminal the moment Corvane says it started, while its
// start-up pass is still under way, or right after the user switched to
// another desktop, while Corvane's visit of it is still under way. The
// click is the user's choice: the clicked terminal ends with the keyboard,
// tiled, and no line is an error, since nothing went wrong. A few times in
// a row, as the click meets the pass or the visit at a different point
// each time.

#include "Support/CorvaneProcess.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::early_click {
namespace {

Point middleOf(const Rect& area) { return Point{area.minX() + area.width() / 2, area.minY() + area.height() / 2}; }

TEST(EarlyClicksOnX11, AClickAtStartIsTheUsersAndNoError) {
    constexpr int kStarts = 3;
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    std::vector<X11TestWindow> terminals;
    const std::unique_ptr<std::vector<X11TestWindow>, std::function<void(std::vector<X11TestWindow>*)>> closeTerminals(
        &terminals, [&](std::vector<X11TestWindow>* opened) { display.closeWindows(*opened); });
    terminals = display.openTerminals({
        {.title = "early left", .className = "CorvaneEarlyClick", .frame = Rect(40, 60, 360, 240)},
        {.title = "early right", .className = "CorvaneEarlyClick", .frame = Rect(760, 60, 360, 240)},
    });
    const auto hasTheKeyboard = [&](const X11TestWindow& terminal) {
        return display.waitUntil([&] { return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id); }, 10);
    };

    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // The left terminal has the keyboard when Corvane starts; the user
        // clicks the right one as soon as Corvane says it started.
        display.activate(terminals[0]);
        ASSERT_TRUE(hasTheKeyboard(terminals[0]));
        CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
        display.click(middleOf(display.clientArea(terminals[1].id)), 1);
        EXPECT_TRUE(hasTheKeyboard(terminals[1])) << corvane.errorText();
        // A pass the click overtook leaves the tiling to the next one: both terminals end in their halves.
        ASSERT_TRUE(display.waitUntil(
            [&] { return fillsTestScreenHalf(display.clientArea(terminals[0].id), 1) && fillsTestScreenHalf(display.clientArea(terminals[1].id), 2); },
            20))
            << corvane.errorText();
        EXPECT_TRUE(hasTheKeyboard(terminals[1])) << corvane.errorText();

        corvane.signal(SIGTERM);
        EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
        EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText();
    }
}

TEST(EarlyClicksOnX11, AClickRightAfterADesktopSwitchIsTheUsersAndNoError) {
    constexpr int kVisits = 6;
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    std::vector<X11TestWindow> terminals;
    const std::unique_ptr<std::vector<X11TestWindow>, std::function<void(std::vector<X11TestWindow>*)>> closeTerminals(
        &terminals, [&](std::vector<X11TestWindow>* opened) {
            display.showDesktop(0);
            display.closeWindows(*opened);
        });
    terminals = display.openTerminals({
        {.title = "first desktop", .className = "CorvaneVisitClick", .frame = Rect(40, 60, 360, 240)},
        {.title = "visited left", .className = "CorvaneVisitClick", .frame = Rect(40, 60, 360, 240)},
        {.title = "visited right", .className = "CorvaneVisitClick", .frame = Rect(760, 60, 360, 240)},
    });
    display.sendToDesktop(terminals[1], 1);
    display.sendToDesktop(terminals[2], 1);
    const auto hasTheKeyboard = [&](const X11TestWindow& terminal) {
        return display.waitUntil([&] { return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id); }, 10);
    };
    const auto visitedAreTiled = [&] {
        return fillsTestScreenHalf(display.clientArea(terminals[1].id), 1) && fillsTestScreenHalf(display.clientArea(terminals[2].id), 2);
    };

    CorvaneProcess corvane({}, [](const std::filesystem::path& home) {
        stageHalvesLayout(home);
        stageTraceDumps(home);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(terminals[0].id), 1); }, 20)) << corvane.errorText();
    // The second desktop's terminals are tiled when it is first shown.
    display.showDesktop(1);
    ASSERT_TRUE(display.waitUntil(visitedAreTiled, 20)) << corvane.errorText();

    for (int visit = 1; visit <= kVisits; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        display.showDesktop(0);
        ASSERT_TRUE(hasTheKeyboard(terminals[0])) << corvane.errorText();
        // Each time the other terminal, so the click goes against the
        // window the visit brings the keyboard back to.
        const X11TestWindow& clicked = terminals[1 + visit % 2];
        display.showDesktop(1);
        // The user clicks the terminal once the window manager has switched.
        // It shows the new desktop's windows before it hides the old one's,
        // so for a moment the first desktop's terminal still lies over the
        // visited left one: a click then is a click on that terminal, and
        // the window manager follows it back to its desktop. Before the
        // switch a click lands on the bare root window.
        const auto switched = [&] { return display.isViewable(clicked.id) && !display.isViewable(terminals[0].id); };
        ASSERT_TRUE(display.waitUntil(switched, 10)) << corvane.errorText();
        display.click(middleOf(display.clientArea(clicked.id)), 1);
        EXPECT_TRUE(hasTheKeyboard(clicked)) << "active " << display.activeWindow() << ", clicked " << clicked.id << "\n"
                                             << corvane.errorText() << freshTraceDump(corvane);
        EXPECT_TRUE(display.waitUntil(visitedAreTiled, 10)) << corvane.errorText();
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText();
}

}  // namespace
}  // namespace corvane::testing::early_click
