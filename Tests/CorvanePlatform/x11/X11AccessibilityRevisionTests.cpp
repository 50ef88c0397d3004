// An application's windows are read again and again while nothing about
// them changes, and the core builds them from what it read before while the
// backend's revision of them stands still. Each kind of change must have moved
// the revision by the time a read shows it, and reads alone must never move it.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Accessibility.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestPlatform.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

namespace {

std::optional<std::string> title(Accessibility& accessibility, ProcessID pid, xcb_window_t window) {
    const auto value = accessibility.copyAttributeValue(AXElement::uiObject(pid, window), ax_attribute::kTitle);
    return value ? value->stringValue() : std::nullopt;
}

std::optional<double> x(Accessibility& accessibility, ProcessID pid, xcb_window_t window) {
    const auto value = accessibility.copyAttributeValue(AXElement::uiObject(pid, window), ax_attribute::kPosition);
    const auto point = value ? value->pointValue() : std::nullopt;
    return point ? std::optional(point->x) : std::nullopt;
}

std::size_t listedWindows(Accessibility& accessibility, ProcessID pid) {
    const auto value = accessibility.copyAttributeValue(AXElement::application(pid), ax_attribute::kWindows);
    return value && value->listValue() ? value->listValue()->size() : 0;
}

TEST(X11AccessibilityRevision, movesWithEachKindOfChangeAReadShowsAndStandsStillForReads) {
    auto& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    const auto centers = SimNotificationCenters::make(runtime);
    auto connection = X11Connection::open(display.displayName());
    ASSERT_NE(connection, nullptr);
    const auto desktop = X11Desktop::make(runtime, std::move(connection),
                                          testing::x11OptionsTakingThisProcessForAnother(centers.workspace, centers.defaultCenter, nullptr));
    desktop->start();
    X11Accessibility accessibility(desktop);
    const testing::X11TestWindow window =
        display.openWindow({.title = "revised", .className = "CorvaneAccessibilityRevision", .frame = Rect(100, 100, 400, 300)});
    const ProcessID pid = window.pid;
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return title(accessibility, pid, window.id) == "revised" && accessibility.windowsRevision(pid); }, 10));

    // The window manager may still be settling the new window (its frame,
    // its state) while the reads run, and each of its changes rightly moves
    // the revision: reads that moved it would move it on every try, while
    // the window manager's changes end.
    const ProcessID windowless = pid + 1'000'000;
    bool readsMovedNothing = false;
    for (int attempt = 0; attempt < 20 && !readsMovedNothing; ++attempt) {
        const auto before = accessibility.windowsRevision(pid);
        title(accessibility, pid, window.id);
        x(accessibility, pid, window.id);
        listedWindows(accessibility, pid);
        // Asked together, each process answers what it answers alone, a
        // process without windows too.
        readsMovedNothing = accessibility.windowsRevision(pid) == before &&
                            accessibility.windowsRevisions({windowless, pid}) == std::vector{accessibility.windowsRevision(windowless), before};
        if (!readsMovedNothing) runtime.runMainLoopFor(0.1);
    }
    EXPECT_TRUE(readsMovedNothing) << "reads alone move nothing, and revisions asked together are those asked alone";

    std::optional<testing::X11TestWindow> second;
    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shows;
    };
    const std::vector<Step> steps{
        {"its title changed", [&] { display.setTitle(window, "renamed"); }, [&] { return title(accessibility, pid, window.id) == "renamed"; }},
        {"it moved", [&] { display.moveWindow(window, Rect(500, 200, 400, 300)); },
         [&] { return x(accessibility, pid, window.id).value_or(0) >= 450; }},
        {"another window of its process opened",
         [&] { second = display.openWindow({.title = "second", .className = "CorvaneAccessibilityRevision", .frame = Rect(0, 0, 300, 200)}); },
         [&] { return listedWindows(accessibility, pid) == 2; }},
        {"that window closed", [&] { display.closeWindow(*second); }, [&] { return listedWindows(accessibility, pid) == 1; }},
        {"the window closed", [&] { display.closeWindow(window); }, [&] { return listedWindows(accessibility, pid) == 0; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read before the change, so that the reads after it could be kept ones.
        const auto revision = accessibility.windowsRevision(pid);
        listedWindows(accessibility, pid);
        step.change();
        ASSERT_TRUE(runtime.runMainLoopUntil(step.shows, 10));
        // No revision (a window not taken in yet, a closed one still held)
        // lets nothing read before stand for a read now, which is as safe.
        if (const auto after = accessibility.windowsRevision(pid)) EXPECT_NE(after, revision);
    }
    desktop->stop();
}

}  // namespace

}  // namespace corvane
