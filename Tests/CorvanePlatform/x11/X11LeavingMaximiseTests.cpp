// Taking a window out of its maximise returns once the window manager has
// done with it. A window manager may write the state first and only then
// put the decoration back and give the window its frame from before: a size
// written in between would be reckoned with the maximised decoration, and
// the window would come out larger by the decoration the window manager
// puts back.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Accessibility.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11EventQueue.hpp"
#include "Support/X11DesktopReadingThrough.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace corvane {
namespace {

// Hands out the backend's events as xcb queues them (the backend hears every
// message sent to the root), and runs `next` on the event thread once the
// backend, having asked the window manager to take the window's maximise
// back, sends it anything more: a frame request, or a wait for it to finish.
class X11NextRequestAfterLeavingMaximise {
public:
    X11NextRequestAfterLeavingMaximise(xcb_connection_t* connection, xcb_atom_t windowState) : connection_(connection), windowState_(windowState) {}

    void watch(xcb_window_t window, std::function<void()> next) {
        next_ = std::move(next);
        window_ = window;
    }

    X11EventQueue::Reader reader() {
        return [this](bool wait) -> X11Reply<xcb_generic_event_t> {
            X11Reply<xcb_generic_event_t> event(wait ? xcb_wait_for_event(connection_) : xcb_poll_for_queued_event(connection_));
            if (event && (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) notice(reinterpret_cast<const xcb_client_message_event_t&>(*event));
            return event;
        };
    }

private:
    void notice(const xcb_client_message_event_t& message) {
        const xcb_window_t watched = window_.load();
        if (watched == XCB_WINDOW_NONE) return;
        if (!hasLeftMaximise_) {
            hasLeftMaximise_ = message.type == windowState_ && message.window == watched;
            return;
        }
        window_ = XCB_WINDOW_NONE;
        next_();
    }

    xcb_connection_t* connection_;
    xcb_atom_t windowState_;
    std::atomic<xcb_window_t> window_ = XCB_WINDOW_NONE;
    // Set before `window_`; the event thread uses them from then on.
    std::function<void()> next_;
    bool hasLeftMaximise_ = false;
};

class X11LeavingMaximise : public ::testing::Test {
protected:
    void SetUp() override {
        display.showDesktop(0);
        // Asked for before its first map, as Qt does for a window opened maximised.
        const testing::X11TestProperty maximised{"_NET_WM_STATE", "ATOM",
                                                 {display.atom("_NET_WM_STATE_MAXIMIZED_VERT"), display.atom("_NET_WM_STATE_MAXIMIZED_HORZ")}};
        window = display.openWindow({.title = "opened maximised", .className = "LeavingMaximise", .properties = {maximised}});
        auto connection = X11Connection::open(display.displayName());
        ASSERT_NE(connection, nullptr);
        next = std::make_unique<X11NextRequestAfterLeavingMaximise>(connection->raw(), connection->ewmh()._NET_WM_STATE);
        desktop = testing::startX11DesktopReadingThrough(runtime, std::move(connection), centers, next->reader());
        ax = std::make_unique<X11Accessibility>(desktop);
    }
    void TearDown() override {
        display.resumeWindowManager();
        if (desktop) desktop->stop();
        display.closeWindow(window);
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    testing::X11TestWindow window;
    // Outlives the desktop, whose event thread reads through it.
    std::unique_ptr<X11NextRequestAfterLeavingMaximise> next;
    std::shared_ptr<X11Desktop> desktop;
    std::unique_ptr<X11Accessibility> ax;
};

TEST_F(X11LeavingMaximise, aSizeWrittenOnceTheMaximiseIsTakenBackIsReckonedWithTheDecorationPutBack) {
    const auto element = AXElement::uiObject(window.pid, window.id);
    const auto axFrame = [&] {
        const auto position = ax->copyAttributeValue(element, ax_attribute::kPosition);
        const auto size = ax->copyAttributeValue(element, ax_attribute::kSize);
        return position && size && position->pointValue() && size->sizeValue() ? Rect(*position->pointValue(), *size->sizeValue()) : Rect();
    };
    ASSERT_TRUE(display.waitUntil([&] { return ax->copyAttributeValue(element, ax_attribute::kZoomed) == PlistValue(true); }));

    // The window manager has written the state and done nothing more when
    // it is asked to take the maximise back; it goes on with the next
    // request, which it handles after that.
    display.pauseWindowManager();
    display.setRawProperty(window.id, "_NET_WM_STATE", XCB_ATOM_ATOM, 32, nullptr, 0);
    next->watch(window.id, [this] { display.resumeWindowManager(); });
    ASSERT_EQ(ax->setAttributeValue(element, ax_attribute::kZoomed, PlistValue(false)), AXError::success);
    const Rect placed(100, 120, 500, 360);
    ASSERT_EQ(ax->setAttributeValue(element, ax_attribute::kSize, PlistValue(placed.size)), AXError::success);
    ASSERT_EQ(ax->setAttributeValue(element, ax_attribute::kPosition, PlistValue(placed.origin)), AXError::success);
    EXPECT_EQ(axFrame(), placed) << testing::describeFrame(axFrame());
    EXPECT_FALSE(display.waitUntil([&] { return axFrame() != placed; }, 0.5)) << testing::describeFrame(axFrame());
}

}  // namespace
}  // namespace corvane
