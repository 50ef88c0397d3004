#include "CorvanePlatform/x11/X11Desktop.hpp"

#include "CorvanePlatform/x11/X11Properties.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace corvane {

namespace {

// The windows read along with one that is not in memory: the core reads the
// windows of a desktop one after another, so reading every tracked window
// the first time costs one round trip instead of one each.
constexpr std::size_t kX11PrefetchLimit = 512;

// What a display holds: no window manager offers more desktops, and no
// session has more client windows. Any client may write the root's
// properties; a longer list is not the window manager's and is read as
// damaged, rather than asked about id by id or laid out desktop by desktop.
constexpr std::uint32_t kX11MostDesktops = 512;
constexpr std::size_t kX11MostClientWindows = 4096;

// A structure notice names the window that heard it and the one that changed.
template <class Notify>
std::pair<xcb_window_t, xcb_window_t> x11StructureWindows(const xcb_generic_event_t& event) {
    const auto& notify = reinterpret_cast<const Notify&>(event);
    return {notify.event, notify.window};
}

// The window an event is about, when it is one of the events that tell of a
// window's life: an id that once answered as no window may name a new one.
std::optional<xcb_window_t> x11WindowNamedBy(const xcb_generic_event_t& event) {
    switch (static_cast<std::uint8_t>(event.response_type & 0x7f)) {
        case XCB_CREATE_NOTIFY: return reinterpret_cast<const xcb_create_notify_event_t&>(event).window;
        case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
        case XCB_CONFIGURE_NOTIFY: return reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
        case XCB_REPARENT_NOTIFY: return reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window;
        case XCB_PROPERTY_NOTIFY: return reinterpret_cast<const xcb_property_notify_event_t&>(event).window;
        default: return std::nullopt;
    }
}

// The revision of `pid`'s Accessibility reads, under the state's lock and
// with the kept owner index; absent while events do not tell of every change
// (a window answers from a frame of Corvane's while it is held or given back).
std::optional<std::uint64_t> x11AccessibilityRevisionOf(const X11DesktopState& state, const X11WindowsByOwner& index, ProcessID pid, double now) {
    if (state.closedFocus && state.closedFocus->pid == pid) return std::nullopt;
    if (std::ranges::any_of(state.overrideRedirectWindows, [&](const auto& entry) { return entry.second.pid == pid; })) return std::nullopt;
    for (const auto& entry : std::ranges::equal_range(index.windows, pid, {}, &std::pair<ProcessID, xcb_window_t>::first)) {
        const auto found = state.windows.find(entry.second);
        if (found == state.windows.end() || found->second.isFullScreen || found->second.isMaximized || found->second.isGivingBack(now)) {
            return std::nullopt;
        }
    }
    const auto own = state.accessibilityChanges.find(pid);
    return (own == state.accessibilityChanges.end() ? 0 : own->second) + state.sharedAccessibilityChanges;
}

}  // namespace

std::optional<X11WindowSnapshot> X11Desktop::readWindow(xcb_window_t window) {
    const auto shared = readSharedWindow(window);
    if (!shared) return std::nullopt;
    return *shared;
}

std::vector<std::optional<X11WindowSnapshot>> X11Desktop::readWindows(const std::vector<xcb_window_t>& windows) {
    std::vector<std::optional<X11WindowSnapshot>> answers;
    answers.reserve(windows.size());
    for (const auto& shared : readSharedWindows(windows)) answers.push_back(shared ? std::optional(*shared) : std::nullopt);
    return answers;
}

std::shared_ptr<const X11WindowSnapshot> X11Desktop::readSharedWindow(xcb_window_t window) {
    // A window in memory is answered under one short lock, without the lists
    // a read of several windows builds.
    auto kept = state_.withLock([&](X11DesktopState& state) -> std::shared_ptr<const X11WindowSnapshot> {
        const auto found = state.windows.find(window);
        return found != state.windows.end() && found->second.snapshot.value ? *found->second.snapshot.value : nullptr;
    });
    if (kept) return kept;
    return readSharedWindows({window}).front();
}

std::vector<std::shared_ptr<const X11WindowSnapshot>> X11Desktop::readSharedWindows(const std::vector<xcb_window_t>& windows) {
    std::vector<std::shared_ptr<const X11WindowSnapshot>> answers(windows.size());
    std::vector<xcb_window_t> asked;
    // What each asked window's _NET_WM_NAME notices were at the read: a read
    // that crossed one tells nothing of where the title comes from.
    std::vector<std::uint64_t> nameNoticesBefore;
    std::uint64_t readEpoch = 0;
    state_.withLock([&](X11DesktopState& state) {
        readEpoch = state.cache.epoch;
        for (std::size_t index = 0; index < windows.size(); ++index) {
            const auto found = state.windows.find(windows[index]);
            const auto overrideRedirect = state.overrideRedirectWindows.find(windows[index]);
            if (found != state.windows.end() && found->second.snapshot.value) {
                answers[index] = *found->second.snapshot.value;
            } else if (overrideRedirect != state.overrideRedirectWindows.end()) {
                // Kept current by the root's notices.
                answers[index] = std::make_shared<const X11WindowSnapshot>(overrideRedirect->second.snapshot);
            } else if (!state.goneWindows.contains(windows[index])) {
                asked.push_back(windows[index]);
            }
        }
        if (asked.empty()) return;
        const std::set<xcb_window_t> already(asked.begin(), asked.end());
        auto& unread = state.possiblyUnreadSnapshots;
        for (auto candidate = unread.begin(); candidate != unread.end() && asked.size() < kX11PrefetchLimit;) {
            const auto found = state.windows.find(*candidate);
            if (found == state.windows.end() || found->second.snapshot.value) {
                candidate = unread.erase(candidate);
                continue;
            }
            if (!already.contains(*candidate)) asked.push_back(*candidate);
            ++candidate;
        }
        nameNoticesBefore.reserve(asked.size());
        for (const auto window : asked) {
            const auto found = state.windows.find(window);
            nameNoticesBefore.push_back(found == state.windows.end() ? 0 : found->second.netWMNameNotices);
        }
    });
    if (asked.empty()) return answers;
    // Made shared before the lock is taken, which then only stores pointers.
    std::vector<std::shared_ptr<const X11WindowSnapshot>> fresh;
    fresh.reserve(asked.size());
    for (auto& snapshot : x11ReadWindows(connection(), asked)) {
        fresh.push_back(snapshot ? std::make_shared<const X11WindowSnapshot>(std::move(*snapshot)) : nullptr);
    }
    state_.withLock([&](X11DesktopState& state) {
        for (std::size_t index = 0; index < asked.size(); ++index) {
            const auto found = state.windows.find(asked[index]);
            if (!fresh[index]) {
                if (found == state.windows.end()) {
                    state.goneWindows.insert(asked[index]);
                    state.noteListedWindowChange(asked[index]);
                }
                continue;
            }
            if (found == state.windows.end()) continue;
            if (found->second.netWMNameNotices == nameNoticesBefore[index]) found->second.titledByNetWMName = fresh[index]->titleFromNetWMName;
            found->second.snapshot.store(fresh[index], readEpoch);
        }
    });
    // A scan after the windows changed asks for each of them: found by a
    // map, not by a walk of the asked list for each.
    std::unordered_map<xcb_window_t, std::size_t> positions;
    positions.reserve(asked.size());
    for (std::size_t position = 0; position < asked.size(); ++position) positions.emplace(asked[position], position);
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const auto position = positions.find(windows[index]);
        if (!answers[index] && position != positions.end()) answers[index] = fresh[position->second];
    }
    return answers;
}

std::uint64_t X11Desktop::windowListRevision() const {
    // Both only grow: their sum moves whenever either does.
    return state_.withLock([](const X11DesktopState& state) { return state.cache.epoch + state.listedChanges; });
}

std::uint64_t X11Desktop::listedChangeStamp() const {
    return state_.withLock([](const X11DesktopState& state) { return state.listedChangeLog.stamp(); });
}

std::optional<X11ListedChanges> X11Desktop::listedChangesSince(std::uint64_t stamp) const {
    return state_.withLock([&](const X11DesktopState& state) { return state.listedChangeLog.since(stamp); });
}

std::optional<std::uint64_t> X11Desktop::accessibilityRevision(ProcessID pid) { return accessibilityRevisions({pid}).front(); }

std::vector<std::optional<std::uint64_t>> X11Desktop::accessibilityRevisions(const std::vector<ProcessID>& pids) {
    const auto index = windowsByOwner();
    const double now = runtime_.uptime();
    return state_.withLock([&](const X11DesktopState& state) {
        std::vector<std::optional<std::uint64_t>> revisions(pids.size());
        // An index not kept may already be older than the stacking order.
        if (!state.windowsByOwner.value || *state.windowsByOwner.value != index) return revisions;
        for (std::size_t position = 0; position < pids.size(); ++position) revisions[position] = x11AccessibilityRevisionOf(state, *index, pids[position], now);
        return revisions;
    });
}

bool X11Desktop::followsEvery(const std::vector<xcb_window_t>& windows) const {
    return state_.withLock([&](const X11DesktopState& state) {
        return std::ranges::all_of(windows, [&](xcb_window_t window) { return state.windows.contains(window) || state.goneWindows.contains(window); });
    });
}

X11SharedPropertyReply X11Desktop::rootProperty(xcb_atom_t property) {
    std::uint64_t readEpoch = 0;
    auto cached = state_.withLock([&](X11DesktopState& state) -> X11SharedPropertyReply {
        readEpoch = state.cache.epoch;
        const auto found = state.cache.rootProperties.find(property);
        return found != state.cache.rootProperties.end() && found->second.value ? *found->second.value : nullptr;
    });
    if (cached) return cached;
    auto reply = x11ReadProperty(connection(), connection().root(), property);
    if (!reply) return nullptr;
    X11SharedPropertyReply shared(reply.release(), X11FreeDeleter{});
    state_.withLock([&](X11DesktopState& state) { state.cache.rootProperties[property].store(shared, readEpoch); });
    return shared;
}

std::vector<xcb_window_t> X11Desktop::rootWindowList(xcb_atom_t property) { return rootWindowList(property, rootProperty(property).get()); }

std::vector<xcb_window_t> X11Desktop::rootWindowList(xcb_atom_t property, const xcb_get_property_reply_t* reply) {
    auto windows = x11Items32(reply, XCB_ATOM_WINDOW, 0).value_or(std::vector<std::uint32_t>{});
    if (windows.size() <= kX11MostClientWindows) {
        noteRootPropertyReadWell(property);
        return windows;
    }
    noteDamagedRootProperty(property, std::to_string(windows.size()) + " windows, more than a display holds (" + std::to_string(kX11MostClientWindows) +
                                          "); Corvane reads it as naming none");
    return {};
}

std::uint32_t X11Desktop::desktopCount() {
    const auto property = connection().ewmh()._NET_NUMBER_OF_DESKTOPS;
    const auto count = rootCardinal(property).value_or(1);
    if (count <= kX11MostDesktops) {
        noteRootPropertyReadWell(property);
        return count;
    }
    noteDamagedRootProperty(property, std::to_string(count) + " desktops, more than a display holds (" + std::to_string(kX11MostDesktops) +
                                          "); Corvane reads it as one desktop");
    return 1;
}

void X11Desktop::noteRootPropertyReadWell(xcb_atom_t property) {
    state_.withLock([&](X11DesktopState& state) { state.damagedRootProperties.erase(property); });
}

void X11Desktop::noteDamagedRootProperty(xcb_atom_t property, const std::string& what) {
    const bool newlyDamaged = state_.withLock([&](X11DesktopState& state) { return state.damagedRootProperties.insert(property).second; });
    if (!newlyDamaged) return;
    auto name = connection().reply(xcb_get_atom_name_reply, xcb_get_atom_name(connection().raw(), property));
    const std::string propertyName =
        name ? std::string(xcb_get_atom_name_name(name.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get()))) : "property";
    // Another client wrote it: nothing of the user's is lost, and the value
    // is read as naming nothing until it is written again.
    Logger(runtime_, "x11").log(LogLevel::notice, "The root window's " + propertyName + " names " + what + " until it is written again.", false);
}

std::optional<std::uint32_t> X11Desktop::rootCardinal(xcb_atom_t property) {
    return x11FirstItem32(rootProperty(property).get(), XCB_ATOM_CARDINAL);
}

std::optional<Rect> X11Desktop::heldFrame(xcb_window_t window) {
    const double now = runtime_.uptime();
    return state_.withLock([&](const X11DesktopState& state) -> std::optional<Rect> {
        const auto found = state.windows.find(window);
        return found == state.windows.end() ? std::nullopt : found->second.answeredFrame(now);
    });
}

std::optional<X11PlacementRequest> X11Desktop::takeRequestAsPlacement(xcb_window_t window, const X11FrameRequest& request,
                                                                     const std::function<bool(const X11TrackedWindow&)>& applies) {
    const auto appliesTo = [&](const X11DesktopState& state) {
        const auto found = state.windows.find(window);
        return found != state.windows.end() && applies(found->second);
    };
    if (!state_.withLock(appliesTo)) return std::nullopt;
    // As the window server's list shows it now, which the mover may have
    // read before this desktop's events told of it.
    const auto shown = readSharedWindow(window);
    return state_.withLock([&](X11DesktopState& state) -> std::optional<X11PlacementRequest> {
        if (!appliesTo(state)) return std::nullopt;
        auto& known = state.windows.find(window)->second;
        if (shown) known.noteShownWhileHeld(shown->outerFrame());
        known.takePlacementFrom(request);
        X11PlacementRequest taken{.placedAs = known.placedSnapshot ? known.placedSnapshot : shown, .request = request};
        if (!known.placedFrame) return taken;
        if (request.position) taken.request.position = known.placedFrame->origin;
        if (request.size) taken.request.size = known.placedFrame->size;
        return taken;
    });
}

void X11Desktop::takeInFullScreenAhead(const X11WindowSnapshot& shown) {
    if (!x11CoversAMonitor(*sharedMonitors(), shown.outerFrame())) return;
    const auto unplaced = [&](const X11DesktopState& state) {
        const auto found = state.windows.find(shown.id);
        return found != state.windows.end() && !found->second.isFullScreen && !found->second.placedFrame;
    };
    if (!state_.withLock(unplaced)) return;
    const auto& ewmh = connection().ewmh();
    const auto states = x11Items32(x11ReadProperty(connection(), shown.id, ewmh._NET_WM_STATE).get(), XCB_ATOM_ATOM, 0);
    if (!states || std::ranges::find(*states, ewmh._NET_WM_STATE_FULLSCREEN) == states->end()) return;
    state_.withLock([&](X11DesktopState& state) {
        if (unplaced(state)) state.windows.find(shown.id)->second.isFullScreen = true;
    });
}

bool X11Desktop::holdFrameRequest(const X11WindowSnapshot& shown, const X11FrameRequest& request) {
    // A window the event thread has not taken in yet has no state to hold
    // it by: sent on, a request for one in full screen would go to a window
    // manager that keeps it there.
    awaitWindowTakenIn(shown.id);
    takeInFullScreenAhead(shown);
    return takeRequestAsPlacement(shown.id, request, [](const X11TrackedWindow& known) { return known.keepsFrameRequests(); }).has_value();
}

std::optional<X11PlacementRequest> X11Desktop::settlingPlacement(xcb_window_t window, const X11FrameRequest& request) {
    const double now = runtime_.uptime();
    return takeRequestAsPlacement(window, request, [now](const X11TrackedWindow& known) { return known.isGivingBack(now); });
}

void X11Desktop::notePlacedFrame(xcb_window_t window, const X11FrameRequest& request) {
    const auto answered = readSharedWindow(window);
    if (!answered) return;
    const auto& ewmh = connection().ewmh();
    for (const xcb_atom_t held : {ewmh._NET_WM_STATE_FULLSCREEN, ewmh._NET_WM_STATE_MAXIMIZED_VERT, ewmh._NET_WM_STATE_MAXIMIZED_HORZ}) {
        if (answered->hasState(held)) return;
    }
    const Rect frame = answered->outerFrame();
    // The window manager answers with a monitor's frame a window it is
    // putting in full screen before it writes the state: no place of
    // Corvane's, unless that is the size asked for, or one it had before.
    const auto monitors = sharedMonitors();
    const bool coversAMonitor = x11CoversAMonitor(*monitors, frame);
    const bool askedForIt = request.size && std::abs(request.size->width - frame.width()) <= 2 && std::abs(request.size->height - frame.height()) <= 2;
    state_.withLock([&](X11DesktopState& state) {
        const auto found = state.windows.find(window);
        if (found == state.windows.end() || found->second.heldFrame()) return;
        auto& known = found->second;
        const bool placedSo = !request.size && known.placedFrame && x11CoversAMonitor(*monitors, *known.placedFrame);
        if (coversAMonitor && !askedForIt && !placedSo) return;
        known.placedFrame = frame;
        known.placedSnapshot = answered;
    });
}

xcb_window_t X11Desktop::activeWindow() {
    const auto held = state_.withLock([](const X11DesktopState& state) {
        return state.closedFocus ? state.closedFocus->window : xcb_window_t{XCB_WINDOW_NONE};
    });
    if (held != XCB_WINDOW_NONE) return held;
    const auto server = serverActiveWindow();
    // While an own window has the keyboard, or gives it back, the focus
    // stays where it was (X11Desktop_OwnWindows.cpp).
    return state_.withLock([&](const X11DesktopState& state) {
        const bool ownKeyboard = state.ownWindows.contains(server) || state.ownWindowFocus || state.givingBackTo != XCB_WINDOW_NONE;
        return ownKeyboard ? state.activeWindow : server;
    });
}

xcb_window_t X11Desktop::serverActiveWindow() {
    return x11FirstItem32(rootProperty(connection().ewmh()._NET_ACTIVE_WINDOW).get(), XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE);
}

std::vector<X11Monitor> X11Desktop::monitors() { return *sharedMonitors(); }

X11SharedMonitors X11Desktop::sharedMonitors() {
    std::uint64_t readEpoch = 0;
    auto cached = state_.withLock([&](X11DesktopState& state) {
        readEpoch = state.cache.epoch;
        return state.cache.monitors.value;
    });
    if (cached) return *cached;
    auto fresh = std::make_shared<const std::vector<X11Monitor>>(x11Monitors(connection()));
    // A broken connection answers the whole screen of an empty geometry:
    // nothing to keep.
    if (!connection().hasFailed()) state_.withLock([&](X11DesktopState& state) { state.cache.monitors.store(fresh, readEpoch); });
    return fresh;
}

std::size_t X11Desktop::activeMonitor() {
    const auto count = sharedMonitors()->size();
    const auto monitor = state_.withLock([](const X11DesktopState& state) { return state.announcedMonitor; });
    // Monitors taken away since: the primary one.
    return monitor < count ? monitor : 0;
}

std::optional<Rect> X11Desktop::workArea() {
    const auto areas = rootProperty(connection().ewmh()._NET_WORKAREA);
    return x11WorkArea(areas.get(), rootCardinal(connection().ewmh()._NET_CURRENT_DESKTOP).value_or(0));
}

void X11Desktop::invalidateWindow(xcb_window_t window) {
    state_.withLock([&](X11DesktopState& state) { state.invalidateTrackedWindow(window); });
}

void X11Desktop::invalidateCachedReads(const xcb_generic_event_t& event) {
    const auto type = static_cast<std::uint8_t>(event.response_type & 0x7f);
    const auto root = connection().root();
    auto& ewmh = connection().ewmh();
    state_.withLock([&](X11DesktopState& state) {
        auto& cache = state.cache;
        if (const auto named = x11WindowNamedBy(event); named && state.goneWindows.contains(*named)) {
            state.goneWindows.erase(*named);
            state.noteListedWindowChange(*named);
        }
        const auto invalidateWindow = [&](xcb_window_t window) { state.invalidateTrackedWindow(window); };
        const auto invalidateEveryWindow = [&] {
            for (auto& [window, tracked] : state.windows) state.invalidateSnapshot(window, tracked);
            state.noteSharedAccessibilityChange();
        };
        // A client's own structure events name it. The window manager's
        // frame around it, a child of the root, moves, maps and unmaps the
        // client with it, and the client hears nothing of that (its frame
        // mapped after it, a frame moved by a manager that sends no
        // notice): a change of a frame counts for the clients in it, and
        // for those whose frame is not known.
        const auto structureChanged = [&](xcb_window_t eventWindow, xcb_window_t window) {
            if (state.windows.contains(window)) {
                invalidateWindow(window);
                return;
            }
            if (eventWindow != root) return;
            for (const auto topLevel : {window, xcb_window_t{XCB_WINDOW_NONE}}) {
                const auto held = state.clientsByTopLevel.find(topLevel);
                if (held == state.clientsByTopLevel.end()) continue;
                for (const auto client : held->second) invalidateWindow(client);
            }
        };
        switch (type) {
            case XCB_PROPERTY_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                if (notify.window != root) {
                    // A retitle's handler drops the snapshot itself. A
                    // property the snapshot does not hold changes nothing
                    // kept: terminals write their icon name at every prompt,
                    // and the window manager the name it shows after each
                    // new title.
                    if (x11IsTitleProperty(connection(), notify.atom) || !x11SnapshotReadsProperty(connection(), notify.atom)) return;
                    invalidateWindow(notify.window);
                    return;
                }
                cache.rootProperties[notify.atom].invalidate(cache.epoch);
                // Each application's window list is in stacking order.
                if (notify.atom == ewmh._NET_CLIENT_LIST_STACKING) state.noteSharedAccessibilityChange();
                // Which windows are viewable changes with the desktop shown,
                // and no event about the windows themselves says so.
                if (notify.atom == ewmh._NET_CURRENT_DESKTOP || notify.atom == ewmh._NET_SHOWING_DESKTOP) invalidateEveryWindow();
                return;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto [eventWindow, window] = x11StructureWindows<xcb_configure_notify_event_t>(event);
                if (window == root) {
                    cache.monitors.invalidate(cache.epoch);
                } else {
                    structureChanged(eventWindow, window);
                }
                return;
            }
            case XCB_MAP_NOTIFY: std::apply(structureChanged, x11StructureWindows<xcb_map_notify_event_t>(event)); return;
            case XCB_UNMAP_NOTIFY: std::apply(structureChanged, x11StructureWindows<xcb_unmap_notify_event_t>(event)); return;
            case XCB_REPARENT_NOTIFY: std::apply(structureChanged, x11StructureWindows<xcb_reparent_notify_event_t>(event)); return;
            case XCB_GRAVITY_NOTIFY: std::apply(structureChanged, x11StructureWindows<xcb_gravity_notify_event_t>(event)); return;
            default: break;
        }
        if (hasRandr_ && (type == randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEventBase_ + XCB_RANDR_NOTIFY)) {
            cache.monitors.invalidate(cache.epoch);
        }
    });
}

}  // namespace corvane
