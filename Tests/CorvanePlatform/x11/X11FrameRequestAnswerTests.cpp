// A frame request returns once the window manager has answered it: with the
// window's first configure notice made after the request. A notice made
// before it, which a busy event thread takes in only while the request
// waits (the window manager's placement of a window just mapped, an earlier
// request's answer), tells the frame from before the request: ended by it,
// the write is read back as the old frame. Nor does a notice the window
// manager makes for an earlier message while it catches up. A window
// manager too busy to answer a move in time leaves it incomplete, not
// refused.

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
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace corvane {
namespace {

// Hands out the backend's events as xcb queues them, but for one hold: from
// the next configure notice of a window on, the events wait in the reader
// until the backend's own frame request for that window is read (the
// backend hears every message sent to the root), and are then handed out as
// a batch of their own. `afterwards` runs on the event thread once the
// backend has handled that batch.
class X11ConfigureNoticeHold {
public:
    X11ConfigureNoticeHold(xcb_connection_t* connection, xcb_atom_t frameRequest) : connection_(connection), frameRequest_(frameRequest) {}

    void holdFrom(xcb_window_t window, std::function<void()> afterwards) {
        const std::lock_guard lock(mutex_);
        window_ = window;
        afterwards_ = std::move(afterwards);
    }
    // A hold still waiting for the request (the test failed before making
    // it) ends at the next event read, the backend's stop message say.
    void letGo() { lettingGo_ = true; }

    X11EventQueue::Reader reader() {
        return [this](bool wait) -> X11Reply<xcb_generic_event_t> {
            if (!held_.empty()) return handOutHeld();
            if (!wait && std::exchange(endsBatch_, false)) return nullptr;
            if (wait && afterBatch_) std::exchange(afterBatch_, nullptr)();
            X11Reply<xcb_generic_event_t> event(wait ? xcb_wait_for_event(connection_) : xcb_poll_for_queued_event(connection_));
            if (!event || !startsHold(*event)) return event;
            held_.push_back(std::move(event));
            while (!isFrameRequest(*held_.back()) && !lettingGo_) {
                X11Reply<xcb_generic_event_t> next(xcb_wait_for_event(connection_));
                if (!next) break;
                held_.push_back(std::move(next));
            }
            return handOutHeld();
        };
    }

private:
    bool startsHold(const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
        const std::lock_guard lock(mutex_);
        if (window_ == XCB_WINDOW_NONE || reinterpret_cast<const xcb_configure_notify_event_t&>(event).window != window_) return false;
        holding_ = std::exchange(window_, XCB_WINDOW_NONE);
        afterBatch_ = std::exchange(afterwards_, nullptr);
        return true;
    }
    bool isFrameRequest(const xcb_generic_event_t& event) const {
        if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        return message.type == frameRequest_ && message.window == holding_;
    }
    X11Reply<xcb_generic_event_t> handOutHeld() {
        auto event = std::move(held_.front());
        held_.pop_front();
        endsBatch_ = held_.empty();
        return event;
    }

    xcb_connection_t* connection_;
    xcb_atom_t frameRequest_;
    std::mutex mutex_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::function<void()> afterwards_;
    std::atomic<bool> lettingGo_ = false;
    // Only the event thread uses these.
    xcb_window_t holding_ = XCB_WINDOW_NONE;
    std::deque<X11Reply<xcb_generic_event_t>> held_;
    bool endsBatch_ = false;
    std::function<void()> afterBatch_;
};

class X11FrameRequestAnswer : public ::testing::Test {
protected:
    void SetUp() override {
        display.showDesktop(0);
        // Open before the backend starts, which takes in the windows shown
        // then before it returns.
        window = display.openWindow({.title = "answered", .className = "FrameAnswer", .frame = Rect(80, 90, 400, 300)});
        auto connection = X11Connection::open(display.displayName());
        ASSERT_NE(connection, nullptr);
        hold = std::make_unique<X11ConfigureNoticeHold>(connection->raw(), connection->ewmh()._NET_MOVERESIZE_WINDOW);
        desktop = testing::startX11DesktopReadingThrough(runtime, std::move(connection), centers, hold->reader());
        ax = std::make_unique<X11Accessibility>(desktop);
    }
    void TearDown() override {
        display.resumeWindowManager();
        if (hold) hold->letGo();
        if (desktop) desktop->stop();
        display.closeWindow(window);
    }

    // As a window manager tells a client of a move that kept its size: a
    // configure notice sent by a client, here made as the server handles it.
    void sendConfigureNotice(const testing::X11TestWindow& target) {
        const Rect client = display.clientArea(target.id);
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = target.id;
        notice.window = target.id;
        notice.x = static_cast<std::int16_t>(client.minX());
        notice.y = static_cast<std::int16_t>(client.minY());
        notice.width = static_cast<std::uint16_t>(client.width());
        notice.height = static_cast<std::uint16_t>(client.height());
        const auto sent = xcb_send_event_checked(display.connection(), 0, target.id, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                                 reinterpret_cast<const char*>(&notice));
        std::free(xcb_request_check(display.connection(), sent));
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    testing::X11TestWindow window;
    // Outlives the desktop, whose event thread reads through it.
    std::unique_ptr<X11ConfigureNoticeHold> hold;
    std::shared_ptr<X11Desktop> desktop;
    std::unique_ptr<X11Accessibility> ax;
};

TEST_F(X11FrameRequestAnswer, aConfigureNoticeMadeBeforeTheRequestAndTakenInDuringItsWaitDoesNotEndIt) {
    const auto element = AXElement::uiObject(window.pid, window.id);
    const auto size = [&]() -> std::optional<Size> {
        const auto value = ax->copyAttributeValue(element, ax_attribute::kSize);
        return value ? value->sizeValue() : std::nullopt;
    };
    const Size written{520, 360};
    ASSERT_TRUE(size().has_value());
    ASSERT_NE(*size(), written);
    // The window manager answers only once the event thread has taken in
    // the notice made before the request: a write that this notice ends
    // reads back the frame from before.
    display.pauseWindowManager();
    hold->holdFrom(window.id, [this] { display.resumeWindowManager(); });
    sendConfigureNotice(window);
    ASSERT_EQ(ax->setAttributeValue(element, ax_attribute::kSize, PlistValue(written)), AXError::success);
    const auto readBack = size();
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(*readBack, written) << "read back " << readBack->width << "x" << readBack->height;
}

// A busy window manager still works through messages sent before the
// request when it resumes: each of its notices meanwhile is made after the
// request, yet answers an earlier message and shows the frame without the
// request. The write returns once the window manager has taken the request
// in too, and reads back what it asked for.
TEST_F(X11FrameRequestAnswer, aNoticeTheWindowManagerMakesWhileItCatchesUpOnEarlierMessagesDoesNotEndTheRequest) {
    const auto element = AXElement::uiObject(window.pid, window.id);
    const auto size = [&]() -> std::optional<Size> {
        const auto value = ax->copyAttributeValue(element, ax_attribute::kSize);
        return value ? value->sizeValue() : std::nullopt;
    };
    const Size written{540, 380};
    ASSERT_TRUE(size().has_value());
    ASSERT_NE(*size(), written);
    display.pauseWindowManager();
    // Moves another program asked for while the window manager was busy,
    // North-west gravity with x and y given, from a pager.
    constexpr std::uint32_t kMoveFlags = 1 | (1 << 8) | (1 << 9) | (2 << 12);
    for (std::uint32_t move = 0; move < 40; ++move) {
        display.sendRootMessage(window.id, "_NET_MOVERESIZE_WINDOW", {kMoveFlags, 60 + 4 * (move % 2), 70, 0, 0});
    }
    std::jthread resume([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display.resumeWindowManager();
    });
    ASSERT_EQ(ax->setAttributeValue(element, ax_attribute::kSize, PlistValue(written)), AXError::success);
    const auto readBack = size();
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(*readBack, written) << "read back " << readBack->width << "x" << readBack->height;
}

TEST_F(X11FrameRequestAnswer, aMoveTheWindowManagerTakesLongToAnswerIsWaitedForAndOneItLeavesUnansweredIsIncomplete) {
    const auto element = AXElement::uiObject(window.pid, window.id);
    const auto position = [&]() -> std::optional<Point> {
        const auto value = ax->copyAttributeValue(element, ax_attribute::kPosition);
        return value ? value->pointValue() : std::nullopt;
    };
    struct Case {
        const char* what;
        // How long the window manager takes no notice of anything.
        double busySeconds;
        Point written;
        AXError result;
        bool readsBackTheMove;
    };
    const Case cases[] = {
        {"busy longer than the first wait", 0.5, Point{160, 140}, AXError::success, true},
        {"busy longer than any wait", kX11FrameChangeAnswerWait + 0.6, Point{240, 200}, AXError::cannotComplete, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = position();
        ASSERT_TRUE(before.has_value());
        display.pauseWindowManager();
        std::jthread resume([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(c.busySeconds));
            display.resumeWindowManager();
        });
        EXPECT_EQ(ax->setAttributeValue(element, ax_attribute::kPosition, PlistValue(c.written)), c.result);
        const auto readBack = position();
        ASSERT_TRUE(readBack.has_value());
        EXPECT_EQ(*readBack == c.written, c.readsBackTheMove) << "read back " << readBack->x << "," << readBack->y;
        if (!c.readsBackTheMove) EXPECT_EQ(*readBack, *before) << "read back " << readBack->x << "," << readBack->y;
        resume.join();
        // Resumed, it takes the move in after all.
        EXPECT_TRUE(display.waitUntil([&] { return position() == c.written; }, 5));
    }
}

}  // namespace
}  // namespace corvane
