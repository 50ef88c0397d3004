#include "CorvanePlatform/x11/X11WindowServer.hpp"

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"
#include "CorvanePlatform/x11/X11WindowLayer.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <algorithm>
#include <map>

namespace corvane {

std::optional<PlistValue> X11WindowServer::copyWindowList(std::uint32_t options) {
    auto& connection = desktop_->connection();
    if (!desktop_->isConnected()) return std::nullopt;
    auto& ewmh = connection.ewmh();
    auto windows = desktop_->rootWindowList(ewmh._NET_CLIENT_LIST_STACKING);
    std::ranges::reverse(windows);
    const auto snapshots = desktop_->readSharedWindows(windows);
    const auto pids = desktop_->windowPIDs(windows);
    const auto currentDesktop = desktop_->rootCardinal(ewmh._NET_CURRENT_DESKTOP).value_or(0);
    const bool onScreenOnly = (options & window_list_option::kOnScreenOnly) != 0;
    const bool excludesDesktop = (options & window_list_option::kExcludeDesktopElements) != 0;

    std::map<ProcessID, std::optional<std::string>> ownerNames;
    const auto ownerName = [&](ProcessID pid) -> const std::optional<std::string>& {
        if (!ownerNames.contains(pid)) {
            auto app = pid > 0 ? desktop_->application(pid) : nullptr;
            ownerNames[pid] = app ? app->localizedName() : std::nullopt;
        }
        return ownerNames[pid];
    };
    // Built in key order, each entry at the end: every row's keys share a
    // long prefix, which a search for each key's place would compare again.
    namespace key = window_list_key;
    static_assert(key::kBounds < key::kIsOnscreen && key::kIsOnscreen < key::kLayer && key::kLayer < key::kName && key::kName < key::kNumber &&
                  key::kNumber < key::kOwnerName && key::kOwnerName < key::kOwnerPID);
    const auto row = [&](const X11WindowSnapshot& snapshot, ProcessID pid, bool onScreen) {
        PlistMap entry;
        const auto add = [&](std::string_view name, PlistValue value) { entry.emplace_hint(entry.end(), name, std::move(value)); };
        add(key::kBounds, windowListBounds(snapshot.outerFrame()));
        // Like other window servers, the flag is left out for windows off screen.
        if (onScreen) add(key::kIsOnscreen, PlistValue(true));
        add(key::kLayer, x11WindowListLayer(snapshot, desktop_->layerAtoms()));
        add(key::kName, PlistValue(snapshot.title.value_or("")));
        add(key::kNumber, PlistValue(static_cast<std::int64_t>(snapshot.id)));
        if (const auto& name = ownerName(pid)) add(key::kOwnerName, PlistValue(*name));
        add(key::kOwnerPID, PlistValue(static_cast<std::int64_t>(pid)));
        return entry;
    };

    // Windows placed by their clients lie over the managed ones: they are
    // listed first, on screen while they are mapped.
    const auto overrideRedirect = desktop_->overrideRedirectWindows();
    PlistList rows;
    rows.reserve(overrideRedirect.size() + windows.size());
    for (const auto& window : overrideRedirect) rows.emplace_back(row(window.snapshot, window.pid, true));
    for (std::size_t index = 0; index < windows.size(); ++index) {
        if (!snapshots[index]) continue;
        const auto& snapshot = *snapshots[index];
        const bool isDesktopElement = snapshot.hasType(ewmh._NET_WM_WINDOW_TYPE_DESKTOP);
        if (isDesktopElement && excludesDesktop) continue;
        const bool onCurrentDesktop = !snapshot.desktop || *snapshot.desktop == kX11AllDesktops || *snapshot.desktop == currentDesktop;
        const bool onScreen = snapshot.isViewable && onCurrentDesktop;
        if (onScreenOnly && !onScreen) continue;

        rows.emplace_back(row(snapshot, pids[index], onScreen));
    }
    return PlistValue(std::move(rows));
}

std::expected<std::vector<DisplayID>, WindowServerError> X11WindowServer::activeDisplays(std::uint32_t maximumCount) {
    std::vector<DisplayID> ids;
    const auto monitors = desktop_->sharedMonitors();
    for (const auto& monitor : *monitors) {
        if (ids.size() >= maximumCount) break;
        ids.push_back(monitor.id);
    }
    return ids;
}

DisplayID X11WindowServer::mainDisplay() { return desktop_->sharedMonitors()->front().id; }

Rect X11WindowServer::displayBounds(DisplayID display) {
    const auto monitors = desktop_->sharedMonitors();
    for (const auto& monitor : *monitors) {
        if (monitor.id == display) return monitor.bounds;
    }
    return Rect();
}

std::optional<std::string> X11WindowServer::displayUUID(DisplayID display) {
    const auto monitors = desktop_->sharedMonitors();
    for (const auto& monitor : *monitors) {
        if (monitor.id == display) return monitor.uuid;
    }
    return std::nullopt;
}

std::expected<std::vector<DisplayID>, WindowServerError> X11WindowServer::displaysContaining(Point point, std::uint32_t maximumCount) {
    std::vector<DisplayID> ids;
    const auto monitors = desktop_->sharedMonitors();
    for (const auto& monitor : *monitors) {
        if (ids.size() >= maximumCount) break;
        if (monitor.bounds.contains(point)) ids.push_back(monitor.id);
    }
    return ids;
}

std::optional<Point> X11WindowServer::cursorLocation() {
    auto& connection = desktop_->connection();
    X11Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection.raw(), xcb_query_pointer(connection.raw(), connection.root()), nullptr));
    if (!reply) return std::nullopt;
    return Point{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
}

bool X11WindowServer::warpCursor(Point point) {
    auto& connection = desktop_->connection();
    const auto cookie = xcb_warp_pointer_checked(connection.raw(), XCB_WINDOW_NONE, connection.root(), 0, 0, 0, 0,
                                                 static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y));
    return connection.succeeded(cookie);
}

}  // namespace corvane
