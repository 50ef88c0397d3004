#include "CorvanePlatform/x11/X11EventQueue.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace corvane {

X11EventQueue::X11EventQueue(Reader read, Preparer prepare) : read_(std::move(read)), prepare_(std::move(prepare)) {}

X11Reply<xcb_generic_event_t> X11EventQueue::next() {
    if (nextIndex_ == pending_.size()) {
        pending_.clear();
        nextIndex_ = 0;
        auto first = read_(true);
        if (!first) return nullptr;
        pending_.push_back(std::move(first));
        takeInRead();
    }
    return std::move(pending_[nextIndex_++]);
}

bool X11EventQueue::hasPendingPropertyChange(xcb_window_t window, xcb_atom_t atom) {
    takeInRead();
    return std::any_of(pending_.begin() + static_cast<std::ptrdiff_t>(nextIndex_), pending_.end(), [&](const auto& event) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
        return notify.window == window && notify.atom == atom;
    });
}

void X11EventQueue::takeInRead() {
    X11EventBatch read;
    while (auto event = read_(false)) read.push_back(std::move(event));
    if (read.empty()) return;
    X11EventBatch unhandled(std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(nextIndex_)),
                            std::make_move_iterator(pending_.end()));
    unhandled.insert(unhandled.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    pending_ = prepare_ ? prepare_(std::move(unhandled)) : std::move(unhandled);
    nextIndex_ = 0;
}

X11EventQueue::Reader x11ConnectionEventReader(X11Connection& connection) {
    return [raw = connection.raw()](bool wait) {
        return X11Reply<xcb_generic_event_t>(wait ? xcb_wait_for_event(raw) : xcb_poll_for_queued_event(raw));
    };
}

bool x11ServeEvents(X11Connection& connection, X11EventQueue& events, const std::function<bool(const xcb_generic_event_t&)>& handle,
                    const std::function<void(const std::exception&)>& onFault) {
    while (auto event = events.next()) {
        try {
            if (!handle(*event)) return true;
        } catch (const std::exception& error) {
            onFault(error);
        }
    }
    // xcb hands out no event only once the connection broke; asking whether
    // it did tells the loss handler.
    connection.hasFailed();
    return false;
}

}  // namespace corvane
