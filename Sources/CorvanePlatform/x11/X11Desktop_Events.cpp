#include "CorvanePlatform/x11/X11Desktop.hpp"

#include "CorvanePlatform/DisplayCompositing.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"
#include "CorvanePlatform/x11/X11MoveResize.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/randr.h>

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

namespace {

// How long, and how many times, a window that left full screen or its
// maximise is taken back to its placed frame from one its client asks for.
constexpr double kX11GivingBackSeconds = 2.0;
constexpr int kX11GivingBackTimes = 20;

void startGivingBack(X11TrackedWindow& window, double now) {
    window.givingBackUntil = now + kX11GivingBackSeconds;
    window.givingBackTimes = kX11GivingBackTimes;
    window.shownWhenGivenBack.reset();
}

// Seconds within which this program's own activation request comes back
// among the root's messages, however busy the machine.
constexpr double kX11OwnRequestEchoSeconds = 2.0;

// Seconds between checks whether an application whose last window left has exited.
constexpr double kX11ExitCheckInterval = 0.25;
// The same while the close of its focused window is held: the core is
// waiting for the application's end then, and the window manager's
// fallback is told only after it.
constexpr double kX11HeldExitCheckInterval = 0.02;

// A process that has exited but that its parent has not reaped yet (a
// zombie, or one being reaped) still answers a signal, but runs no more:
// the application has ended. Its state is the letter after the command
// name's closing parenthesis in its stat file.
bool x11ProcessIsZombie(ProcessID pid) {
    try {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!file || !std::getline(file, stat)) return false;
        const auto closing = stat.rfind(')');
        if (closing == std::string::npos || closing + 2 >= stat.size()) return false;
        const char state = stat[closing + 2];
        return state == 'Z' || state == 'X';
    } catch (const std::exception&) {
        return false;
    }
}

// The desktop whose events the calling thread serves; none off the event threads.
thread_local const X11Desktop* x11ServedDesktop = nullptr;

}  // namespace

bool X11Desktop::isEventThread() const { return x11ServedDesktop == this; }

void X11Desktop::runEventLoop() {
    x11ServedDesktop = this;
    const bool stopped = x11ServeEvents(
        connection(), events_, [this](const xcb_generic_event_t& event) { return handleEvent(event); },
        [this](const std::exception& error) { Logger(runtime_, "x11").error(std::string("An X11 event could not be handled: ") + error.what()); });
    eventBarriers_.endEvents();
    if (!stopped) handleConnectionLoss();
}

// Requests to the window manager sent to the root reach every client that
// watches the root's children, this one among them.
void X11Desktop::noteClientMessage(const xcb_client_message_event_t& message) {
    if (message.type != connection().ewmh()._NET_ACTIVE_WINDOW) return;
    // A window of this program's shown the first time is asked for before
    // its map reaches these events: the server tells whose it is.
    // This program's own requests come back too, soon; one never seen back
    // is forgotten, lest another client's request be taken for it.
    const double now = runtime_.uptime();
    const bool own = state_.withLock([&](X11DesktopState& state) {
        auto& inFlight = state.ownActivationRequestsInFlight;
        std::erase_if(inFlight, [&](const auto& request) { return now - request.second > kX11OwnRequestEchoSeconds; });
        const auto found = inFlight.find(message.window);
        if (found == inFlight.end()) return false;
        inFlight.erase(found);
        return true;
    });
    if (own || windowPIDs({message.window}).front() == options_.ownPID) return;
    foreignActivations_.fetch_add(1);
    state_.withLock([&](X11DesktopState& state) {
        if (!state.ownWindowFocus) state.foreignRequestAhead = X11ForeignActivationRequest{.window = message.window, .seenAt = now};
    });
    // Another client's choice (a pager, a script) while an own window has
    // the keyboard is carried out as this program's own request would be:
    // the own window does not take the keyboard back from it.
    noteRequestWhileOwnWindowFocused(message.window);
}

// False when the event asks the loop to end.
bool X11Desktop::handleEvent(const xcb_generic_event_t& event) {
    invalidateCachedReads(event);
    const auto type = static_cast<std::uint8_t>(event.response_type & 0x7f);
    switch (type) {
        case XCB_CLIENT_MESSAGE:
            if (eventBarriers_.passIfBarrier(event)) return true;
            if (connection().isStopMessage(event)) return false;
            noteClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
            return true;
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == connection().root()) {
                handleRootProperty(notify.atom);
            } else {
                handleClientProperty(notify);
            }
            return true;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (notify.window == connection().root()) {
                postDefault(default_notification::kApplicationDidChangeScreenParameters);
            } else if (!refreshOverrideRedirectFrame(notify)) {
                refreshWindowFrame(notify.window, event.full_sequence);
            }
            if (notify.event == notify.window) noteOwnWindowMoved(notify.window);
            return true;
        }
        case XCB_MAP_NOTIFY: {
            // Only the root hears of its own children that no window manager manages.
            const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (notify.event == connection().root() && notify.override_redirect != 0) trackOverrideRedirectWindows({notify.window}, true);
            if (notify.event == notify.window) {
                endClosedFocusHoldOfKeptWindow(notify.window);
                noteOwnWindowMoved(notify.window);
            }
            return true;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
            if (notify.event == connection().root()) forgetOverrideRedirectWindow(notify.window);
            if (notify.event == notify.window) {
                noteClientUnmapped(notify.window);
                noteOwnWindowUnmapped(notify.window);
                if (isOwnWindow(notify.window)) postDefault(default_notification::kWindowWillClose);
            }
            return true;
        }
        case XCB_REPARENT_NOTIFY: {
            // A client gets a new frame when a window manager takes it over.
            const auto& notify = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            if (notify.event == notify.window) refreshTopLevel(notify.window);
            return true;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
            forgetWindows({window});
            forgetOverrideRedirectWindow(window);
            return true;
        }
        case XCB_GE_GENERIC: {
            if (isUserInputEvent(event)) {
                notePointerPressWhileOwnWindowFocused(event);
                endClosedFocusHoldOnUserInput();
            }
            return true;
        }
        default: break;
    }
    if (compositingWatch_.isOwnerChange(event)) {
        refreshCompositing();
        return true;
    }
    if (hasRandr_ && (type == randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEventBase_ + XCB_RANDR_NOTIFY)) {
        postDefault(default_notification::kApplicationDidChangeScreenParameters);
    }
    return true;
}

void X11Desktop::handleRootProperty(xcb_atom_t atom) {
    auto& ewmh = connection().ewmh();
    if (atom == ewmh._NET_CLIENT_LIST) {
        refreshClientList();
    } else if (atom == ewmh._NET_ACTIVE_WINDOW) {
        takeInActiveWindowChange();
    } else if (atom == ewmh._NET_CURRENT_DESKTOP) {
        refreshCurrentDesktop();
    } else if (atom == ewmh._NET_WORKAREA) {
        refreshWorkAreas();
    } else if (atom == ewmh._NET_SUPPORTING_WM_CHECK || atom == ewmh._NET_SUPPORTED) {
        refreshWindowManager();
    }
}

// A window manager may write the desktop shown again when nothing changed
// (asked to show the one already shown): a single write of the same desktop
// is no Space change. Every Space change makes the core drop what it was
// about to show, so an unreal one would lose a presentation. A desktop shown
// and shown back quickly (two writes before the first is read) reads as the
// one before, yet the window manager hid and showed its windows again and
// picked a window for the keyboard: that is a change, which the core answers
// with a visit of the desktop shown. A write followed by another still to be
// handled is counted, and the last one compares. The property is read
// first: its answer comes after every notice sent before it, so a later
// write the value read may already show is among the pending ones then.
void X11Desktop::refreshCurrentDesktop() {
    const xcb_atom_t property = connection().ewmh()._NET_CURRENT_DESKTOP;
    const auto desktop = rootCardinal(property);
    if (events_.hasPendingPropertyChange(connection().root(), property)) {
        state_.withLock([](X11DesktopState& state) { ++state.unreadDesktopWrites; });
        return;
    }
    const bool changed = state_.withLock([&](X11DesktopState& state) {
        const bool otherDesktop = std::exchange(state.currentDesktop, desktop) != desktop;
        const bool shownAndBack = std::exchange(state.unreadDesktopWrites, 0) > 0;
        return state.announceShownSpace() || otherDesktop || shownAndBack;
    });
    if (changed) postWorkspace(workspace_notification::kActiveSpaceDidChange, 0);
}

// Work areas are written anew whenever a window manager recomputes them,
// mostly with the same values: only different ones change the screens.
void X11Desktop::refreshWorkAreas() {
    auto areas = x11Items32(rootProperty(connection().ewmh()._NET_WORKAREA).get(), XCB_ATOM_CARDINAL, 0).value_or(std::vector<std::uint32_t>{});
    const bool changed = state_.withLock([&](X11DesktopState& state) {
        if (state.workAreas == areas) return false;
        state.workAreas = std::move(areas);
        return true;
    });
    if (changed) postDefault(default_notification::kApplicationDidChangeScreenParameters);
}

void X11Desktop::handleClientProperty(const xcb_property_notify_event_t& notify) {
    const xcb_window_t window = notify.window;
    const xcb_atom_t atom = notify.atom;
    auto& ewmh = connection().ewmh();
    if (atom == ewmh._NET_WM_STATE) {
        refreshWindowState(window);
        return;
    }
    if (atom == ewmh._NET_WM_DESKTOP) {
        refreshWindowDesktop(window);
        return;
    }
    // The decoration came or went (around full screen, say): the frame as
    // seen moved though no configure notice tells it.
    if (atom == ewmh._NET_FRAME_EXTENTS) {
        if (!endWindowManagerRoundTrip(window, notify.time)) takeInWindowFrame(window);
        return;
    }
    if (x11IsTitleProperty(connection(), atom)) takeInTitle(notify);
}

// Nothing is read here: a window retitling many times a second is read
// only when someone asks for the window, and then once. The notice tells
// observers that the title changed. Toolkits write both names for each
// title, and each comes in a packet of its own: while the title is the
// _NET_WM_NAME, a new WM_NAME shows nothing new, so observers are not told
// of it (and woken) a second time; of both read in one go, the event queue
// keeps the _NET_WM_NAME notice. A _NET_WM_NAME written is taken for the
// title until a read says otherwise; the snapshot is dropped all the same,
// so that a read still finds the title should it have been written as
// something that is no text. While nothing wants titles, the drop is all
// that happens: nothing is posted, and no other thread wakes.
void X11Desktop::takeInTitle(const xcb_property_notify_event_t& notify) {
    const xcb_window_t window = notify.window;
    std::vector<X11AXDelivery> deliveries;
    state_.withLock([&](X11DesktopState& state) {
        const auto found = state.windows.find(window);
        if (found == state.windows.end()) return;
        auto& tracked = found->second;
        const bool isNetName = notify.atom == connection().ewmh()._NET_WM_NAME;
        if (isNetName) {
            tracked.titledByNetWMName = notify.state != XCB_PROPERTY_DELETE;
            ++tracked.netWMNameNotices;
        }
        state.invalidateTrackedWindow(window);
        if (!state.titleChangesWanted || (!isNetName && tracked.titledByNetWMName)) return;
        collectDeliveries(state, found->second.pid, window, ax_notification::kTitleChanged, deliveries);
    });
    deliver(std::move(deliveries));
}

void X11Desktop::refreshClientList() {
    const auto clients = rootWindowList(connection().ewmh()._NET_CLIENT_LIST);
    std::vector<xcb_window_t> added;
    std::vector<xcb_window_t> removed;
    state_.withLock([&](X11DesktopState& state) {
        for (auto window : clients) {
            if (!state.windows.contains(window) && !state.goneWindows.contains(window)) added.push_back(window);
        }
        for (const auto& [window, tracked] : state.windows) {
            if (std::ranges::find(clients, window) == clients.end()) removed.push_back(window);
        }
    });
    forgetWindows(removed);
    trackWindows(added, true);
    // The window manager takes an own window in after it is shown, so its
    // first map and placement come before it is watched: the list tells.
    const auto isOwn = [this](xcb_window_t window) { return isOwnWindow(window); };
    if (std::ranges::any_of(added, isOwn)) postDefault(default_notification::kWindowDidMove);
    if (std::ranges::any_of(removed, isOwn)) postDefault(default_notification::kWindowWillClose);
}

void X11Desktop::watchClients(const std::vector<xcb_window_t>& windows) {
    const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    for (auto window : windows) xcb_change_window_attributes(connection().raw(), window, XCB_CW_EVENT_MASK, events.data());
    connection().flush();
}

// Starts tracking windows that entered the client list; `announce` tells
// observers and the workspace (not done for the windows found at start).
void X11Desktop::trackWindows(const std::vector<xcb_window_t>& windows, bool announce) {
    if (windows.empty()) return;
    // Watch first, so that no change between the read and the watch is lost.
    watchClients(windows);
    const auto pids = x11WindowPIDs(connection(), windows);
    const auto snapshots = x11ReadWindows(connection(), windows);
    const auto topLevels = x11TopLevelAncestors(connection(), windows);
    std::vector<X11AXDelivery> deliveries;
    std::vector<std::pair<ProcessID, std::uint64_t>> launched;
    // Records of new owners are made outside the lock: they read /proc.
    std::map<ProcessID, X11ApplicationRecord> made;
    std::vector<std::shared_ptr<Semaphore>> takenIn;
    std::uint64_t newForeignWindows = 0;
    const auto known = state_.withLock([](X11DesktopState& state) {
        std::set<ProcessID> pids;
        for (const auto& [pid, record] : state.applications) pids.insert(pid);
        return pids;
    });
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const auto pid = pids[index];
        if (!snapshots[index] || pid <= 0 || known.contains(pid) || made.contains(pid)) continue;
        made[pid] = makeApplicationRecord(pid, snapshots[index]->windowClass);
    }
    state_.withLock([&](X11DesktopState& state) {
        for (std::size_t index = 0; index < windows.size(); ++index) {
            if (!snapshots[index] && !state.windows.contains(windows[index])) {
                state.goneWindows.insert(windows[index]);
                state.noteListedWindowChange(windows[index]);
            }
            if (!snapshots[index] || state.windows.contains(windows[index])) continue;
            const auto pid = pids[index];
            const auto& snapshot = *snapshots[index];
            auto& tracked = state.windows[windows[index]];
            state.noteListedWindowChange(windows[index]);
            state.windowsByOwner.invalidate(state.cache.epoch);
            tracked.pid = pid;
            tracked.frame = snapshot.outerFrame();
            tracked.isHidden = snapshot.hasState(connection().ewmh()._NET_WM_STATE_HIDDEN);
            tracked.isFullScreen = snapshot.hasState(connection().ewmh()._NET_WM_STATE_FULLSCREEN);
            tracked.isMaximized = snapshot.hasState(connection().ewmh()._NET_WM_STATE_MAXIMIZED_VERT) ||
                                  snapshot.hasState(connection().ewmh()._NET_WM_STATE_MAXIMIZED_HORZ);
            tracked.desktop = snapshot.desktop;
            // Read after the watch began: a name written since is told after it.
            tracked.titledByNetWMName = snapshot.titleFromNetWMName;
            state.setTopLevel(windows[index], tracked, topLevels[index]);
            // A read begun before the window was watched may miss a change
            // no event will report: none of those is kept.
            state.invalidateSnapshot(windows[index], tracked);
            state.noteAccessibilityChange(pid);
            if (pid <= 0) continue;
            if (pid != options_.ownPID) ++newForeignWindows;
            state.awaitingExit.erase(pid);
            if (auto owner = state.applications.find(pid); owner != state.applications.end()) owner->second.showsOnlyPanels = false;
            if (auto found = made.find(pid); found != made.end() && !state.applications.contains(pid)) {
                found->second.instance = state.nextApplicationInstance++;
                state.applications[pid] = found->second;
                state.noteListedProcessChange(pid);
                launched.emplace_back(pid, found->second.instance);
            }
            collectDeliveries(state, pid, windows[index], ax_notification::kWindowCreated, deliveries);
        }
        for (auto window : windows) {
            auto awaiting = state.framesAwaitingWindows.find(window);
            if (awaiting == state.framesAwaitingWindows.end() || !state.windows.contains(window)) continue;
            takenIn.push_back(awaiting->second);
            state.framesAwaitingWindows.erase(awaiting);
        }
    });
    for (const auto& semaphore : takenIn) semaphore->signal();
    if (!announce) return;
    // A new window of another program is that program's choice of the
    // keyboard, however the window manager then hands it over.
    foreignActivations_.fetch_add(newForeignWindows);
    for (auto [pid, instance] : launched) postWorkspace(workspace_notification::kApplicationDidLaunch, pid, instance);
    deliver(std::move(deliveries));
}

void X11Desktop::forgetWindows(const std::vector<xcb_window_t>& windows) {
    std::vector<X11AXDelivery> deliveries;
    bool exitsToCheck = false;
    bool spaceLeft = false;
    std::optional<std::uint64_t> heldClose;
    // The focused window may have closed on a key press (a program's quit
    // key, `exit` typed in a terminal): its close is told behind that press
    // (X11Desktop_InputBarrier.cpp), or the press would count as the user
    // acting after the close and the window manager's fallback as their
    // choice.
    bool awaitsInput = false;
    state_.withLock([&](X11DesktopState& state) {
        for (auto window : windows) {
            auto found = state.windows.find(window);
            if (found == state.windows.end()) continue;
            const auto pid = found->second.pid;
            const bool heldSinceUnmapped = state.closedFocus && state.closedFocus->window == window;
            if (!awaitsInput && (state.activeWindow == window || heldSinceUnmapped)) awaitsInput = beginInputBarrier(state);
            collectDeliveries(state, pid, window, ax_notification::kUIElementDestroyed, deliveries);
            state.forgetTopLevel(window, found->second);
            state.windows.erase(found);
            state.noteAccessibilityChange(pid);
            state.noteListedWindowChange(window);
            state.windowsByOwner.invalidate(state.cache.epoch);
            if (heldSinceUnmapped) {
                // Held since the client unmapped it.
            } else if (state.activeWindow == window && pid > 0 && pid != options_.ownPID) {
                heldClose = beginClosedFocusHold(state, window, pid);
            } else if (state.activeWindow == window) {
                state.activeWindow = XCB_WINDOW_NONE;
            }
            if (pid > 0 && pid != options_.ownPID && !state.showsWindows(pid)) {
                state.awaitingExit.insert(pid);
                exitsToCheck = true;
            }
        }
        spaceLeft = state.announceShownSpace();
    });
    if (spaceLeft) postWorkspace(workspace_notification::kActiveSpaceDidChange, 0);
    deliver(std::move(deliveries));
    if (heldClose) scheduleClosedFocusHoldEnd(*heldClose);
    if (awaitsInput) awaitInputBarrier();
    if (!exitsToCheck) return;
    // After the windows' notices, which are on their way (or held behind the
    // input): an application is told to have ended after its windows closed.
    // A notice runs only while the desktop lives (now, or when its barrier
    // passes), mostly on the event thread: it reaches the desktop directly.
    send([this, weakSelf = weak_from_this()] {
        runtime_.mainQueue()->async([weakSelf] {
            if (auto live = weakSelf.lock()) live->checkExitedApplications();
        });
    });
}

// An application ends when its last window has left and its process has
// exited; a process that lives on without windows is checked again later.
void X11Desktop::checkExitedApplications() {
    const auto waiting = state_.withLock([](X11DesktopState& state) { return state.awaitingExit; });
    std::vector<std::pair<ProcessID, std::uint64_t>> ended;
    for (auto pid : waiting) {
        const bool exited = options_.processServices->sendSignalZero(pid) == SignalProbeResult::noSuchProcess || x11ProcessIsZombie(pid);
        const auto startTime = exited ? std::nullopt : options_.processServices->startTime(pid);
        state_.withLock([&](X11DesktopState& state) {
            auto found = state.applications.find(pid);
            if (!state.awaitingExit.contains(pid) || found == state.applications.end()) return;
            if (exited || startTime != found->second.startTime) {
                ended.emplace_back(pid, found->second.instance);
                state.applications.erase(found);
                state.noteAccessibilityChange(pid);
                state.noteListedProcessChange(pid);
                state.awaitingExit.erase(pid);
                if (state.frontmostPID == pid) state.frontmostPID = 0;
            }
        });
    }
    for (auto [pid, instance] : ended) postWorkspace(workspace_notification::kApplicationDidTerminate, pid, instance);
    std::vector<ProcessID> endedPIDs;
    for (auto [pid, instance] : ended) endedPIDs.push_back(pid);
    endClosedFocusHoldOfEndedApplications(endedPIDs);
    const auto nextCheck = state_.withLock([](X11DesktopState& state) -> std::optional<double> {
        if (state.awaitingExit.empty()) return std::nullopt;
        const bool held = state.closedFocus && state.awaitingExit.contains(state.closedFocus->pid);
        return held ? kX11HeldExitCheckInterval : kX11ExitCheckInterval;
    });
    if (nextCheck) {
        runtime_.mainQueue()->asyncAfter(*nextCheck, [weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock()) self->checkExitedApplications();
        });
    }
}

// The window read is the active one as the answer left the server, not as
// the notice did: when the window manager has changed it again since (its
// fallback once the active window closed, say), it is that later change's,
// and the events between the two (the close) would be taken in after it.
// The later notice, still to be handled, is taken in in its place, after them.
void X11Desktop::takeInActiveWindowChange() {
    const auto active = serverActiveWindow();
    if (events_.hasPendingPropertyChange(connection().root(), connection().ewmh()._NET_ACTIVE_WINDOW)) return;
    reportActiveWindow(active);
}

void X11Desktop::refreshActiveWindow() { reportActiveWindow(serverActiveWindow()); }

void X11Desktop::reportActiveWindow(xcb_window_t active) {
    if (ownWindowFocusKeeps(active)) return;
    holdUnmappedActiveWindow(active);
    if (closedFocusHoldKeeps(active)) return;
    std::vector<X11AXDelivery> deliveries;
    std::optional<ProcessID> activated;
    state_.withLock([&](X11DesktopState& state) {
        auto found = state.windows.find(active);
        const ProcessID pid = found == state.windows.end() ? 0 : found->second.pid;
        // The same window named again is no change, unless its application
        // never came to the front: it was taken in as active before it was
        // known, as the number of a closed window that the window manager
        // still names, which the server then hands to a new client's window.
        const bool neverInFront = pid > 0 && pid != state.frontmostPID;
        if (state.activeWindow == active && !neverInFront) return;
        if (active == XCB_WINDOW_NONE) state.activeBeforeNobody = state.activeWindow;
        state.activeWindow = active;
        if (found == state.windows.end()) return;
        // The window manager has carried out the request, or chose another window.
        state.activationOnItsWay.reset();
        collectDeliveries(state, pid, active, ax_notification::kFocusedWindowChanged, deliveries);
        collectDeliveries(state, pid, active, kX11MainWindowChanged, deliveries);
        if (pid > 0 && pid != state.frontmostPID) {
            state.frontmostPID = pid;
            activated = pid;
        }
    });
    // The keyboard's move to another monitor makes that monitor's Space the
    // active one.
    if (announceActiveMonitor(active)) postWorkspace(workspace_notification::kActiveSpaceDidChange, 0);
    deliver(std::move(deliveries));
    if (activated) postWorkspace(workspace_notification::kApplicationDidActivate, *activated);
}

bool X11Desktop::announceActiveMonitor(xcb_window_t active) {
    const auto monitors = sharedMonitors();
    std::size_t monitor = 0;
    if (monitors->size() > 1) {
        const auto snapshot = active == XCB_WINDOW_NONE ? std::nullopt : readWindow(active);
        if (!snapshot) return false;
        monitor = x11MonitorHolding(*monitors, snapshot->outerFrame());
    }
    return state_.withLock([&](X11DesktopState& state) { return std::exchange(state.announcedMonitor, monitor) != monitor; });
}

void X11Desktop::refreshWindowFrame(xcb_window_t window, std::uint32_t sequence) {
    if (!takeInWindowFrame(window)) return;
    noteFrameAnswer(window, sequence);
}

bool X11Desktop::takeInWindowFrame(xcb_window_t window) {
    const bool tracked = state_.withLock([&](X11DesktopState& state) { return state.windows.contains(window); });
    if (!tracked) return false;
    const auto snapshot = readWindow(window);
    if (!snapshot) return false;
    std::vector<X11AXDelivery> deliveries;
    std::optional<X11TrackedWindow::GiveBack> givenBack;
    bool coversAnew = false;
    const double now = runtime_.uptime();
    state_.withLock([&](X11DesktopState& state) {
        auto found = state.windows.find(window);
        if (found == state.windows.end()) return;
        auto& known = found->second;
        const Rect frame = snapshot->outerFrame();
        if (known.frame.origin != frame.origin) collectDeliveries(state, known.pid, window, ax_notification::kMoved, deliveries);
        if (known.frame.size != frame.size) collectDeliveries(state, known.pid, window, ax_notification::kResized, deliveries);
        coversAnew = known.isFullScreen && known.placedFrame && known.frame != frame;
        known.frame = frame;
        if (known.heldFrame()) known.noteShownWhileHeld(frame);
        givenBack = known.giveBackFrom(frame, now);
    });
    if (givenBack) giveBack(*givenBack, *snapshot);
    // A placed window in full screen that took the monitor's frame covers
    // what was shown beside it, which the state's own change may have come
    // before.
    if (coversAnew) postWorkspace(workspace_notification::kActiveSpaceDidChange, 0);
    deliver(std::move(deliveries));
    return true;
}

// A request answered while the window manager was still putting the
// decoration back may leave the window off its placed frame with no notice
// to come: it is looked at again a moment later, while giving back lasts.
void X11Desktop::scheduleGivingBackCheck(xcb_window_t window) {
    runtime_.mainQueue()->asyncAfter(kX11GivingBackCheckInterval, [weakSelf = weak_from_this(), window] {
        if (auto self = weakSelf.lock()) self->checkGivenBack(window);
    });
}

// Once giving back is over, Accessibility answers the frame shown rather
// than the place: a window left off its place (its client or the window
// manager had the last word) tells of its move then, so that the core takes
// it back into its WorkArea as after any other move.
void X11Desktop::checkGivenBack(xcb_window_t window) {
    const auto snapshot = readWindow(window);
    if (!snapshot) return;
    const double now = runtime_.uptime();
    std::optional<X11TrackedWindow::GiveBack> givenBack;
    std::vector<X11AXDelivery> deliveries;
    bool goesOn = false;
    state_.withLock([&](X11DesktopState& state) {
        auto found = state.windows.find(window);
        if (found == state.windows.end()) return;
        auto& known = found->second;
        goesOn = known.isGivingBack(now);
        givenBack = known.giveBackFrom(snapshot->outerFrame(), now);
        if (goesOn || known.heldFrame() || !known.placedFrame || *known.placedFrame == snapshot->outerFrame()) return;
        if (known.placedFrame->origin != snapshot->outerFrame().origin) collectDeliveries(state, known.pid, window, ax_notification::kMoved, deliveries);
        if (known.placedFrame->size != snapshot->outerFrame().size) collectDeliveries(state, known.pid, window, ax_notification::kResized, deliveries);
    });
    if (givenBack) giveBack(*givenBack, *snapshot);
    if (goesOn) scheduleGivingBackCheck(window);
    deliver(std::move(deliveries));
}

// With the decoration it had where it was placed: the window manager may
// not have put it back yet. A request the window manager took for nothing
// to do is asked again from one pixel beside the place first, which brings
// its idea of the frame in line with the one shown.
void X11Desktop::giveBack(const X11TrackedWindow::GiveBack& place, const X11WindowSnapshot& current) {
    const X11WindowSnapshot& placedAs = place.placedAs ? *place.placedAs : current;
    if (place.lastOneIgnored) x11MoveResize(connection(), placedAs, Point{place.frame.minX(), place.frame.minY() + 1}, place.frame.size);
    x11MoveResize(connection(), placedAs, place.frame.origin, place.frame.size);
}

void X11Desktop::refreshTopLevel(xcb_window_t window) {
    const auto topLevel = x11TopLevelAncestors(connection(), {window}).front();
    state_.withLock([&](X11DesktopState& state) {
        if (auto found = state.windows.find(window); found != state.windows.end()) state.setTopLevel(window, found->second, topLevel);
    });
}

void X11Desktop::refreshWindowState(xcb_window_t window) {
    const bool tracked = state_.withLock([&](X11DesktopState& state) { return state.windows.contains(window); });
    if (!tracked) return;
    const auto snapshot = readWindow(window);
    if (!snapshot) return;
    const auto& ewmh = connection().ewmh();
    const bool hidden = snapshot->hasState(ewmh._NET_WM_STATE_HIDDEN);
    const bool fullScreen = snapshot->hasState(ewmh._NET_WM_STATE_FULLSCREEN);
    const bool maximized = snapshot->hasState(ewmh._NET_WM_STATE_MAXIMIZED_VERT) || snapshot->hasState(ewmh._NET_WM_STATE_MAXIMIZED_HORZ);
    std::vector<X11AXDelivery> deliveries;
    std::optional<std::uint64_t> heldHidden;
    std::optional<X11TrackedWindow::GiveBack> released;
    std::shared_ptr<Semaphore> maximizeTakenBack;
    bool fullScreenChanged = false;
    bool givingBack = false;
    // Placed while in full screen, the window's decoration is known only
    // from the window manager: while its client still has a monitor's size,
    // the window manager has not put the decoration back yet, and the frames
    // it shows next give its place back.
    const auto monitors = sharedMonitors();
    const bool clientAsInFullScreen =
        std::ranges::any_of(*monitors, [&](const X11Monitor& monitor) { return monitor.bounds.size == snapshot->clientFrame.size; });
    const double now = runtime_.uptime();
    state_.withLock([&](X11DesktopState& state) {
        auto found = state.windows.find(window);
        if (hidden && state.closedFocus && state.closedFocus->window == window) heldHidden = state.closedFocus->serial;
        if (found == state.windows.end()) return;
        auto& known = found->second;
        const bool wasHeld = known.heldFrame().has_value();
        const bool wasGivenBack = known.isGivingBack(now);
        fullScreenChanged = known.isFullScreen != fullScreen && known.placedFrame.has_value();
        known.isFullScreen = fullScreen;
        known.isMaximized = maximized;
        if (!maximized) maximizeTakenBack = std::exchange(known.maximizeTakenBack, nullptr);
        // Held again while its place is still given back, the frames it
        // passed through on the way back are still no place of Corvane's: a
        // mover that read one of them meanwhile may write it now.
        if (!wasHeld && known.heldFrame() && !wasGivenBack) known.shownWhileHeld.clear();
        if (known.heldFrame() || wasHeld) known.noteShownWhileHeld(snapshot->outerFrame());
        if (wasHeld && !known.heldFrame()) {
            startGivingBack(known, now);
            givingBack = true;
            if (known.placedSnapshot || !clientAsInFullScreen) released = known.giveBackAt(snapshot->outerFrame());
        }
        if (known.isHidden != hidden) {
            known.isHidden = hidden;
            collectDeliveries(state, known.pid, window, hidden ? ax_notification::kWindowMiniaturized : ax_notification::kWindowDeminiaturized,
                              deliveries);
        }
    });
    // Out of full screen or its maximise, the window is back where Corvane
    // placed it at once, rather than where its client remembers it: a
    // toolkit may restore a frame from before it was placed.
    if (released) giveBack(*released, *snapshot);
    if (givingBack) scheduleGivingBackCheck(window);
    // What shows changed though the Space did not: a window entering full
    // screen covers the display, and one leaving it shows what lay under it.
    // The windows shown are looked at again, as after a Space change. Not
    // for a window Corvane has not placed (one that opens in full screen):
    // its enrollment looks at them, and a Desktop visit before it would give
    // the keyboard back to the WorkArea's old front.
    if (fullScreenChanged) postWorkspace(workspace_notification::kActiveSpaceDidChange, 0);
    deliver(std::move(deliveries));
    if (maximizeTakenBack) maximizeTakenBack->signal();
    if (heldHidden) endClosedFocusHold(*heldHidden);
}

// The placement comes with the frame requests that follow, and is given
// back from then on for as long as after a held state ended.
void X11Desktop::giveBackPlacementAfterLeavingMaximized(xcb_window_t window) {
    const double now = runtime_.uptime();
    state_.withLock([&](X11DesktopState& state) {
        if (auto found = state.windows.find(window); found != state.windows.end()) startGivingBack(found->second, now);
    });
}

// Read anew rather than taken from the event: a manager that replaces
// another sends a loss and a gain, and only the last answer counts.
void X11Desktop::refreshCompositing() {
    const bool running = X11CompositingManagerWatch::isRunning(connection());
    const bool changed = state_.withLock([&](X11DesktopState& state) { return std::exchange(state.isCompositing, running) != running; });
    if (changed) postDefault(default_notification::kDisplayCompositingDidChange);
}

// A window the window manager moved to another desktop changed what the
// Spaces show. That is announced as a Space change, as the system announces
// the Space changes that carry windows along: it sets off the search for
// windows that now show on another Desktop than their model's. Only a move
// from one desktop to another counts: the window manager's first placement
// of a new window, and the removal of the property when it lets a window
// go, are none.
void X11Desktop::refreshWindowDesktop(xcb_window_t window) {
    const bool tracked = state_.withLock([&](X11DesktopState& state) { return state.windows.contains(window); });
    if (!tracked) return;
    const auto snapshot = readWindow(window);
    if (!snapshot) return;
    const bool moved = state_.withLock([&](X11DesktopState& state) {
        auto found = state.windows.find(window);
        if (found == state.windows.end() || found->second.desktop == snapshot->desktop) return false;
        const bool wasPlaced = found->second.desktop.has_value();
        found->second.desktop = snapshot->desktop;
        return wasPlaced && snapshot->desktop.has_value();
    });
    if (moved) postWorkspace(workspace_notification::kActiveSpaceDidChange, 0);
}

// Without the display nothing can be read or driven, and nothing brings
// it back: trust is withdrawn (the core pauses management on that) and what
// was tracked is forgotten. The connection told its loss handler already.
void X11Desktop::handleConnectionLoss() {
    state_.withLock([&](X11DesktopState& state) {
        state.isConnected = false;
        state.windows.clear();
        state.clientsByTopLevel.clear();
        state.possiblyUnreadSnapshots.clear();
        state.overrideRedirectWindows.clear();
        ++state.listedChanges;
        state.listedChangeLog.noteEverything();
        state.activeWindow = XCB_WINDOW_NONE;
        state.closedFocus.reset();
        state.unmappedActiveWindow = XCB_WINDOW_NONE;
        state.awaitingExit.clear();
        std::erase_if(state.applications, [&](const auto& entry) { return entry.first != options_.ownPID; });
    });
}

}  // namespace corvane
