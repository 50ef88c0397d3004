#pragma once

// The windows of a short-lived overlay (the layout preview, the notice):
// one per display, made on first use and then only ordered in and out, one
// display shown at a time, and at most one pending self-hide. Main thread
// only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "CorvaneCore/overlays/OverlayWindow.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

template <class ViewState>
class OverlayTransientWindows {
public:
    struct Record {
        std::shared_ptr<OverlayWindow> window;
        std::shared_ptr<ViewState> view;
    };
    using WindowMaker = std::function<std::shared_ptr<OverlayWindow>(const Rect& frame, std::shared_ptr<const ViewState> view)>;

    explicit OverlayTransientWindows(WindowMaker makeWindow) : makeWindow_(std::move(makeWindow)) {}
    ~OverlayTransientWindows() { cancelHide(); }

    // The display's record, its window sized to the display; every other
    // display's window ordered out. The caller fills the view, then `show`s.
    Record& prepare(const OverlayScreenResolution& resolution) {
        cancelHide();
        auto existing = records_.find(resolution.displayID);
        if (existing == records_.end()) {
            auto view = std::make_shared<ViewState>();
            existing = records_.emplace(resolution.displayID, Record{makeWindow_(resolution.frame, view), view}).first;
        }
        for (auto& [displayID, other] : records_) {
            if (displayID != resolution.displayID) other.window->orderOut();
        }
        if (existing->second.window->frame() != resolution.frame) existing->second.window->setFrame(resolution.frame);
        return existing->second;
    }

    void show(std::uint32_t displayID) {
        auto& shown = records_.at(displayID);
        shown.window->setNeedsDisplay();
        shown.window->orderFront();
        visibleDisplayID_ = displayID;
    }

    // `hide` runs on the main queue after `delay` seconds unless cancelled first.
    void scheduleHide(DispatchQueue& mainQueue, double delay, std::function<void()> hide) { hideWorkItem_ = mainQueue.asyncAfter(delay, std::move(hide)); }

    void hideAll() {
        cancelHide();
        for (auto& [displayID, shown] : records_) shown.window->orderOut();
        visibleDisplayID_.reset();
    }

    template <class F>
    void forEachView(F&& body) {
        for (auto& [displayID, shown] : records_) {
            body(*shown.view);
            shown.window->setNeedsDisplay();
        }
    }

    const std::map<std::uint32_t, Record>& records() const { return records_; }
    std::optional<std::uint32_t> visibleDisplayID() const { return visibleDisplayID_; }

private:
    void cancelHide() {
        if (hideWorkItem_) hideWorkItem_->cancel();
        hideWorkItem_.reset();
    }

    WindowMaker makeWindow_;
    std::map<std::uint32_t, Record> records_;
    std::optional<std::uint32_t> visibleDisplayID_;
    std::shared_ptr<WorkHandle> hideWorkItem_;
};

}  // namespace corvane
