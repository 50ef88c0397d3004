#include "CorvanePlatform/x11/X11EventCoalescing.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

namespace corvane {

namespace {

// What makes two events the same change: their type, window and property.
using X11EventKey = std::tuple<std::uint8_t, xcb_window_t, xcb_atom_t>;

std::optional<X11EventKey> x11CoalescingKey(const xcb_generic_event_t& event, const std::vector<xcb_atom_t>& oneProperty,
                                            const std::vector<xcb_atom_t>& everyChange) {
    const auto type = static_cast<std::uint8_t>(event.response_type & 0x7f);
    switch (type) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (std::ranges::find(everyChange, notify.atom) != everyChange.end()) return std::nullopt;
            const bool isOfOne = std::ranges::find(oneProperty, notify.atom) != oneProperty.end();
            return X11EventKey{type, notify.window, isOfOne ? oneProperty.front() : notify.atom};
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            return X11EventKey{type, notify.window, XCB_ATOM_NONE};
        }
        default: return std::nullopt;
    }
}

}  // namespace

X11EventBatch x11CoalesceEventsJoining(X11EventBatch events, const std::vector<xcb_atom_t>& oneProperty,
                                       const std::vector<xcb_atom_t>& everyChange) {
    const auto isOfFirstNamed = [&](const xcb_generic_event_t& event) {
        return !oneProperty.empty() && (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
               reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == oneProperty.front();
    };
    std::map<X11EventKey, std::size_t> keptAt;
    X11EventBatch kept;
    // From the back, so that each kept event is the last of its kind.
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        const auto key = x11CoalescingKey(**event, oneProperty, everyChange);
        if (!key) {
            kept.push_back(std::move(*event));
            continue;
        }
        const auto [at, isLast] = keptAt.try_emplace(*key, kept.size());
        if (isLast) {
            kept.push_back(std::move(*event));
        } else if (isOfFirstNamed(**event) && !isOfFirstNamed(*kept[at->second])) {
            // Of properties counted as one, the first named tells most (the
            // title is read from it when it is there): its last change
            // stands for the group, in the place of the group's last.
            kept[at->second] = std::move(*event);
        }
    }
    return X11EventBatch(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

X11EventBatch x11CoalesceEvents(X11EventBatch events) { return x11CoalesceEventsJoining(std::move(events), {}); }

}  // namespace corvane
