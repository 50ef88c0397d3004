// The window list is read many times a second while nothing changes, and is
// then answered from memory. Each kind of change on the desktop must still
// show in the next list read after it: a list kept a moment too long puts a
// window where it no longer is, or leaves out one that is there.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11WindowServer.hpp"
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

std::optional<PlistMap> listedRow(WindowServer& windowServer, xcb_window_t window) {
    const auto list = windowServer.copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
    if (!list || !list->listValue()) return std::nullopt;
    for (const PlistValue& row : *list->listValue()) {
        const PlistValue* number = row.find(window_list_key::kNumber);
        if (number && *number == PlistValue(static_cast<std::int64_t>(window)) && row.mapValue()) return *row.mapValue();
    }
    return std::nullopt;
}

std::optional<double> listedX(WindowServer& windowServer, xcb_window_t window) {
    const auto row = listedRow(windowServer, window);
    if (!row) return std::nullopt;
    const PlistValue* x = row->at(std::string(window_list_key::kBounds)).find(window_list_key::kBoundsX);
    return x && x->get<double>() ? std::optional(*x->get<double>()) : std::nullopt;
}

TEST(X11WindowListCurrency, aListReadAgainShowsEachKindOfChangeSinceTheLastRead) {
    auto& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    // This process's windows taken for another's: its panel is listed.
    const auto centers = SimNotificationCenters::make(runtime);
    auto connection = X11Connection::open(display.displayName());
    ASSERT_NE(connection, nullptr);
    const auto desktop = X11Desktop::make(runtime, std::move(connection),
                                          testing::x11OptionsTakingThisProcessForAnother(centers.workspace, centers.defaultCenter, nullptr));
    desktop->start();
    X11WindowServer windowServer(desktop);
    const testing::X11TestWindow window = display.openWindow({.title = "listed", .className = "CorvaneListCurrency", .frame = Rect(100, 100, 400, 300)});
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return listedRow(windowServer, window.id).has_value(); }, 10)) << "the window is listed";
    xcb_window_t panel = XCB_WINDOW_NONE;

    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shows;
    };
    const std::vector<Step> steps{
        {"its title changed", [&] { display.setTitle(window, "renamed"); },
         [&] {
             const auto row = listedRow(windowServer, window.id);
             return row && row->at(std::string(window_list_key::kName)) == PlistValue("renamed");
         }},
        {"it moved", [&] { display.moveWindow(window, Rect(500, 200, 400, 300)); },
         [&] { return listedX(windowServer, window.id).value_or(0) >= 450; }},
        {"it went to another desktop", [&] { display.sendToDesktop(window, 1); }, [&] { return !listedRow(windowServer, window.id); }},
        {"it came back", [&] { display.sendToDesktop(window, 0); }, [&] { return listedRow(windowServer, window.id).has_value(); }},
        {"a window placed by its client showed", [&] { panel = display.showOverrideRedirectPanel(); },
         [&] { return panel != XCB_WINDOW_NONE && listedRow(windowServer, panel).has_value(); }},
        {"that window went",
         [&] {
             xcb_destroy_window(display.connection(), panel);
             xcb_flush(display.connection());
         },
         [&] { return !listedRow(windowServer, panel); }},
        {"the window closed", [&] { display.closeWindow(window); }, [&] { return !listedRow(windowServer, window.id); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read before the change, so that the list after it could be the one kept.
        listedRow(windowServer, window.id);
        step.change();
        EXPECT_TRUE(runtime.runMainLoopUntil(step.shows, 10));
    }
    desktop->stop();
}

}  // namespace

}  // namespace corvane
