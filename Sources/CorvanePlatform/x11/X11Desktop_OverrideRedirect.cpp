// Override-redirect windows: the panels, menus and tooltips that clients
// place themselves. No window manager lists them, so they are known from the
// root's structure notices (selected at start for the managed windows'
// frames already): a map reads the window once, a move or resize is taken
// from the notice itself, an unmap or destruction forgets it.
//
// A panel (any of them but a menu or tooltip) is a window of its process,
// as a launcher's search panel is one of the launcher's: its process is an
// application while the panel shows, and Accessibility tells of the panel's
// creation, frame and end like of any window.

#include "CorvanePlatform/x11/X11Desktop.hpp"

#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace corvane {

namespace {

// The root's children that are mapped and placed by their clients; absent
// when the server did not answer.
std::vector<xcb_window_t> x11MappedOverrideRedirectChildren(X11Connection& connection) {
    auto* raw = connection.raw();
    auto tree = connection.reply(xcb_query_tree_reply, xcb_query_tree(raw, connection.root()));
    if (!tree) return {};
    const auto* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) cookies.push_back(xcb_get_window_attributes(raw, children[index]));
    std::vector<xcb_window_t> mapped;
    for (int index = 0; index < count; ++index) {
        auto attributes = connection.reply(xcb_get_window_attributes_reply, cookies[static_cast<std::size_t>(index)]);
        if (attributes && attributes->override_redirect != 0 && attributes->map_state == XCB_MAP_STATE_VIEWABLE) mapped.push_back(children[index]);
    }
    return mapped;
}

// Whether any of the window can be seen: a window manager's check window,
// mapped 1x1 beyond the screen's corner, or an input-only window cannot.
bool x11OverrideRedirectIsVisible(const X11WindowSnapshot& snapshot, const std::vector<X11Monitor>& monitors) {
    if (snapshot.isInputOnly || !snapshot.isViewable) return false;
    const Rect& frame = snapshot.clientFrame;
    return std::ranges::any_of(monitors, [&](const X11Monitor& monitor) {
        const Rect& screen = monitor.bounds;
        return frame.minX() < screen.maxX() && screen.minX() < frame.maxX() && frame.minY() < screen.maxY() && screen.minY() < frame.maxY();
    });
}

}  // namespace

void X11Desktop::scanOverrideRedirectWindows() { trackOverrideRedirectWindows(x11MappedOverrideRedirectChildren(connection()), false); }

void X11Desktop::trackOverrideRedirectWindows(const std::vector<xcb_window_t>& mapped, bool announce) {
    const auto owners = x11WindowPIDs(connection(), mapped);
    std::vector<xcb_window_t> windows;
    std::vector<ProcessID> pids;
    for (std::size_t index = 0; index < mapped.size(); ++index) {
        if (owners[index] <= 0) continue;
        windows.push_back(mapped[index]);
        pids.push_back(owners[index]);
    }
    if (windows.empty()) return;
    const auto snapshots = x11ReadWindows(connection(), windows);
    // A window unmapped again before it was read is gone already. One that
    // shows nothing is never on screen: it is not listed. Of this process's
    // own, only its menus, drop-down lists and tooltips are listed, which
    // the overlays give way to like to its other windows; its overlays
    // are not.
    const auto screens = monitors();
    const auto isKept = [&](std::size_t index) {
        if (!snapshots[index] || !snapshots[index]->overrideRedirect || !x11OverrideRedirectIsVisible(*snapshots[index], screens)) return false;
        return pids[index] != options_.ownPID || !x11IsOverrideRedirectPanel(*snapshots[index], layerAtoms_);
    };
    bool ownPopUpShown = false;
    // Records of new owners are made outside the lock: they read /proc.
    const auto known = state_.withLock([](X11DesktopState& state) {
        std::set<ProcessID> running;
        for (const auto& [pid, record] : state.applications) running.insert(pid);
        return running;
    });
    std::map<ProcessID, X11ApplicationRecord> made;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        if (!isKept(index) || !x11IsOverrideRedirectPanel(*snapshots[index], layerAtoms_)) continue;
        if (known.contains(pids[index]) || made.contains(pids[index])) continue;
        auto record = makeApplicationRecord(pids[index], snapshots[index]->windowClass);
        record.showsOnlyPanels = true;
        made[pids[index]] = std::move(record);
    }
    std::vector<X11AXDelivery> deliveries;
    std::vector<std::pair<ProcessID, std::uint64_t>> launched;
    state_.withLock([&](X11DesktopState& state) {
        for (std::size_t index = 0; index < windows.size(); ++index) {
            if (!isKept(index)) continue;
            const auto pid = pids[index];
            const bool isPanel = x11IsOverrideRedirectPanel(*snapshots[index], layerAtoms_);
            ownPopUpShown = ownPopUpShown || pid == options_.ownPID;
            const bool wasTracked = state.overrideRedirectWindows.contains(windows[index]);
            state.overrideRedirectWindows[windows[index]] = X11OverrideRedirectWindow{pid, *snapshots[index], state.nextMapOrder++, isPanel};
            state.noteAccessibilityChange(pid);
            state.noteListedWindowChange(windows[index]);
            if (!isPanel || wasTracked) continue;
            state.awaitingExit.erase(pid);
            if (auto found = made.find(pid); found != made.end() && !state.applications.contains(pid)) {
                found->second.instance = state.nextApplicationInstance++;
                state.applications[pid] = found->second;
                state.noteListedProcessChange(pid);
                launched.emplace_back(pid, found->second.instance);
            }
            collectDeliveries(state, pid, windows[index], ax_notification::kWindowCreated, deliveries);
        }
    });
    if (!announce) return;
    for (auto [pid, instance] : launched) postWorkspace(workspace_notification::kApplicationDidLaunch, pid, instance);
    deliver(std::move(deliveries));
    // What follows the program's windows (the overlays' cut-outs) follows at once.
    if (ownPopUpShown) postDefault(default_notification::kWindowDidMove);
}

// An application known by its panels alone ends with its last panel: a
// window manager's on-screen notices or a resident launcher would otherwise
// be checked for their exit four times a second for as long as they run.
// A panel's end is told behind the input sent before it
// (X11Desktop_InputBarrier.cpp).
void X11Desktop::forgetOverrideRedirectWindow(xcb_window_t window) {
    std::vector<X11AXDelivery> deliveries;
    std::optional<std::pair<ProcessID, std::uint64_t>> ended;
    bool awaitsInput = false;
    bool ownPopUpGone = false;
    const bool exitToCheck = state_.withLock([&](X11DesktopState& state) {
        const auto found = state.overrideRedirectWindows.find(window);
        if (found == state.overrideRedirectWindows.end()) return false;
        const ProcessID pid = found->second.pid;
        const bool wasPanel = found->second.isPanel;
        state.overrideRedirectWindows.erase(found);
        state.noteAccessibilityChange(pid);
        state.noteListedWindowChange(window);
        ownPopUpGone = pid == options_.ownPID;
        if (!wasPanel) return false;
        awaitsInput = beginInputBarrier(state);
        collectDeliveries(state, pid, window, ax_notification::kUIElementDestroyed, deliveries);
        if (state.showsWindows(pid)) return false;
        const auto owner = state.applications.find(pid);
        if (owner != state.applications.end() && owner->second.showsOnlyPanels) {
            ended.emplace(pid, owner->second.instance);
            state.applications.erase(owner);
            state.noteListedProcessChange(pid);
            if (state.frontmostPID == pid) state.frontmostPID = 0;
            return false;
        }
        state.awaitingExit.insert(pid);
        return true;
    });
    deliver(std::move(deliveries));
    if (ownPopUpGone) postDefault(default_notification::kWindowWillClose);
    if (ended) postWorkspace(workspace_notification::kApplicationDidTerminate, ended->first, ended->second);
    if (exitToCheck) checkExitedApplications();
    if (awaitsInput) awaitInputBarrier();
}

bool X11Desktop::refreshOverrideRedirectFrame(const xcb_configure_notify_event_t& notify) {
    std::vector<X11AXDelivery> deliveries;
    bool ownPopUpMoved = false;
    const bool tracked = state_.withLock([&](X11DesktopState& state) {
        const auto found = state.overrideRedirectWindows.find(notify.window);
        if (found == state.overrideRedirectWindows.end()) return false;
        auto& known = found->second;
        // The notice places the border's outer corner; the client area lies inside the border.
        const Rect frame(notify.x + notify.border_width, notify.y + notify.border_width, notify.width, notify.height);
        const Rect before = std::exchange(known.snapshot.clientFrame, frame);
        state.noteListedWindowChange(notify.window);
        ownPopUpMoved = known.pid == options_.ownPID;
        if (!known.isPanel) return true;
        if (before.origin != frame.origin) collectDeliveries(state, known.pid, notify.window, ax_notification::kMoved, deliveries);
        if (before.size != frame.size) collectDeliveries(state, known.pid, notify.window, ax_notification::kResized, deliveries);
        return true;
    });
    deliver(std::move(deliveries));
    if (ownPopUpMoved) postDefault(default_notification::kWindowDidMove);
    return tracked;
}

std::vector<X11OverrideRedirectWindow> X11Desktop::overrideRedirectWindows() {
    auto windows = state_.withLock([](X11DesktopState& state) {
        std::vector<X11OverrideRedirectWindow> listed;
        for (const auto& [window, tracked] : state.overrideRedirectWindows) listed.push_back(tracked);
        return listed;
    });
    std::ranges::sort(windows, std::greater<>{}, &X11OverrideRedirectWindow::mapOrder);
    return windows;
}

std::vector<xcb_window_t> X11Desktop::panelsOf(ProcessID pid) {
    std::vector<xcb_window_t> panels;
    for (const auto& window : overrideRedirectWindows()) {
        if (window.isPanel && window.pid == pid) panels.push_back(window.snapshot.id);
    }
    return panels;
}

bool X11Desktop::isPanel(xcb_window_t window) {
    return state_.withLock([&](X11DesktopState& state) {
        const auto found = state.overrideRedirectWindows.find(window);
        return found != state.overrideRedirectWindows.end() && found->second.isPanel;
    });
}

std::optional<ProcessID> X11Desktop::accessibleWindowPID(xcb_window_t window) {
    const auto panelOwner = state_.withLock([&](X11DesktopState& state) -> std::optional<ProcessID> {
        const auto found = state.overrideRedirectWindows.find(window);
        if (found == state.overrideRedirectWindows.end() || !found->second.isPanel) return std::nullopt;
        return found->second.pid;
    });
    return panelOwner ? panelOwner : managedWindowPID(window);
}

}  // namespace corvane
