#include "CorvanePlatform/x11/X11WindowServer.hpp"

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"
#include "CorvanePlatform/x11/X11WindowLayer.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

// Whether a managed window is on screen, or absent when a list asked with
// `options` leaves it out: the one test of the whole list and of one row.
std::optional<bool> x11ListedOnScreen(const X11WindowSnapshot& snapshot, const xcb_ewmh_connection_t& ewmh, std::uint32_t options,
                                      std::uint32_t currentDesktop) {
    if (snapshot.hasType(ewmh._NET_WM_WINDOW_TYPE_DESKTOP) && (options & window_list_option::kExcludeDesktopElements) != 0) return std::nullopt;
    const bool onCurrentDesktop = !snapshot.desktop || *snapshot.desktop == kX11AllDesktops || *snapshot.desktop == currentDesktop;
    const bool onScreen = snapshot.isViewable && onCurrentDesktop;
    if ((options & window_list_option::kOnScreenOnly) != 0 && !onScreen) return std::nullopt;
    return onScreen;
}

// Whether the window belongs to another as a dialog does: of the dialog
// type, or transient for a window the window manager manages. The whole
// list asks it of every window, so it hands in a lookup of its own.
template <class IsManaged>
bool x11IsDialog(const X11WindowSnapshot& snapshot, const xcb_ewmh_connection_t& ewmh, const IsManaged& isManaged) {
    if (snapshot.hasType(ewmh._NET_WM_WINDOW_TYPE_DIALOG)) return true;
    return snapshot.transientFor && isManaged(*snapshot.transientFor);
}

// A window of the list before its row is written out.
struct X11ListedWindow {
    const X11WindowSnapshot* snapshot = nullptr;
    ProcessID pid = 0;
    bool onScreen = false;
    bool isDialog = false;
    // A managed window's snapshot as the desktop keeps it; none for a window
    // placed by its client.
    std::shared_ptr<const X11WindowSnapshot> kept;
};

// The bounds maps of one list by the frame they tell. The windows of a stack
// share one frame, and a list value never changes once made, so their rows
// share one map rather than each holding a copy. Only the frames of rows
// written anew are asked for, so only they are held.
class X11SharedBounds {
public:
    // A row will be written anew at this frame.
    void expect(const Rect& frame) { byFrame_.try_emplace(key(frame)); }
    // A row taken from an earlier list lends its map to the rows expected
    // at its frame; the first one to lend it keeps it.
    void keep(const Rect& frame, const PlistValue& bounds) {
        const auto found = byFrame_.find(key(frame));
        if (found != byFrame_.end() && found->second.isNull()) found->second = bounds;
    }
    PlistValue boundsOf(const Rect& frame) {
        PlistValue& bounds = byFrame_[key(frame)];
        if (bounds.isNull()) bounds = windowListBounds(frame);
        return bounds;
    }

private:
    using Key = std::array<double, 4>;
    static Key key(const Rect& frame) { return {frame.minX(), frame.minY(), frame.width(), frame.height()}; }
    // Null until a map is lent or made.
    std::map<Key, PlistValue> byFrame_;
};

PlistMap x11WindowListRow(const X11ListedWindow& window, PlistValue bounds, const std::optional<std::string>& ownerName,
                          const X11LayerAtoms& layerAtoms) {
    // Built in key order, each entry at the end: every row's keys share a
    // long prefix, which a search for each key's place would compare again.
    namespace key = window_list_key;
    static_assert(key::kBounds < key::kIsOnscreen && key::kIsOnscreen < key::kLayer && key::kLayer < key::kName && key::kName < key::kNumber &&
                  key::kNumber < key::kOwnerName && key::kOwnerName < key::kOwnerPID && key::kOwnerPID < key::kIsDialog && key::kIsDialog < key::kIsPlacedByClient &&
                  key::kIsPlacedByClient < key::kIsPopUp);
    const X11WindowSnapshot& snapshot = *window.snapshot;
    PlistMap entry;
    const auto add = [&](std::string_view name, PlistValue value) { entry.emplace_hint(entry.end(), name, std::move(value)); };
    add(key::kBounds, std::move(bounds));
    // Like other window servers, the flag is left out for windows off screen.
    if (window.onScreen) add(key::kIsOnscreen, PlistValue(true));
    add(key::kLayer, x11WindowListLayer(snapshot, layerAtoms));
    add(key::kName, PlistValue(snapshot.title.value_or("")));
    add(key::kNumber, PlistValue(static_cast<std::int64_t>(snapshot.id)));
    if (ownerName) add(key::kOwnerName, PlistValue(*ownerName));
    add(key::kOwnerPID, PlistValue(static_cast<std::int64_t>(window.pid)));
    if (window.isDialog) add(key::kIsDialog, PlistValue(true));
    if (snapshot.overrideRedirect) add(key::kIsPlacedByClient, PlistValue(true));
    if (snapshot.overrideRedirect && !x11IsOverrideRedirectPanel(snapshot, layerAtoms)) add(key::kIsPopUp, PlistValue(true));
    return entry;
}

}  // namespace

// Everything a list is made of, read afresh for every list. The list is a
// function of these alone, so while they stay the same the list made last
// is answered again instead of being written out anew.
struct X11WindowServer::WindowListInputs {
    std::uint32_t options = 0;
    std::vector<X11OverrideRedirectWindow> overrideRedirect{};
    // A kept snapshot is never changed, only replaced: the same snapshot
    // is the same state of its window.
    std::vector<std::shared_ptr<const X11WindowSnapshot>> snapshots{};
    std::vector<ProcessID> pids{};
    std::uint32_t currentDesktop = 0;
    // The owner's name of each listed window, in the list's order.
    std::vector<std::optional<std::string>> ownerNames{};
    friend bool operator==(const WindowListInputs&, const WindowListInputs&) = default;
};

// A managed window's row with what it was written from. A kept snapshot is
// never changed, only replaced, so a later list showing the same snapshot
// with the same process, owner name and on-screen flag shows the same row,
// and takes this one instead of writing it out again: the lists for each
// set of options then hold the rows they have in common once. The owner
// name and the bounds map are the row's own, held beside it so that a list
// compares and shares them without searching every row's keys.
struct X11WindowServer::WrittenRow {
    std::shared_ptr<const X11WindowSnapshot> snapshot;
    ProcessID pid = 0;
    bool onScreen = false;
    // The window it is transient for may leave the client list meanwhile.
    bool isDialog = false;
    std::optional<std::string> ownerName;
    PlistValue bounds;
    PlistValue row;
};

struct X11WindowServer::WindowListMemo {
    // The desktop's revision before the inputs were read, when events tell
    // of every change to them: the same revision later is the same list.
    std::optional<std::uint64_t> revision;
    WindowListInputs inputs;
    PlistValue list;
    std::shared_ptr<const WrittenRows> managedRows;
};

struct X11WindowServer::WindowLists {
    // The list last made for each set of options.
    StateLocked<std::map<std::uint32_t, WindowListMemo>> byOptions{{}, "x11-window-lists"};
};

std::vector<std::shared_ptr<const X11WindowServer::WrittenRows>> X11WindowServer::writtenRows() const {
    return lists_->byOptions.withLock([](const std::map<std::uint32_t, WindowListMemo>& lists) {
        std::vector<std::shared_ptr<const WrittenRows>> written;
        for (const auto& entry : lists) written.push_back(entry.second.managedRows);
        return written;
    });
}

X11WindowServer::X11WindowServer(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)), lists_(std::make_unique<WindowLists>()) {}

X11WindowServer::~X11WindowServer() = default;

std::optional<PlistValue> X11WindowServer::copyWindowListIncluding(std::uint32_t options, WindowNumber window) {
    if (!desktop_->isConnected()) return std::nullopt;
    auto& ewmh = desktop_->connection().ewmh();
    // A window placed by its client is listed from the root's notices, in an
    // order of its own: the whole list answers for it.
    const auto overrideRedirect = desktop_->overrideRedirectWindows();
    if (std::ranges::any_of(overrideRedirect, [&](const auto& placed) { return placed.snapshot.id == window; })) return copyWindowList(options);
    const auto managed = desktop_->rootWindowList(ewmh._NET_CLIENT_LIST_STACKING);
    if (std::ranges::find(managed, window) == managed.end()) return PlistValue(PlistList{});
    const auto snapshot = desktop_->readSharedWindows({window}).front();
    if (!snapshot) return PlistValue(PlistList{});
    // The same tests and the same row as the whole list's.
    const auto onScreen = x11ListedOnScreen(*snapshot, ewmh, options, desktop_->rootCardinal(ewmh._NET_CURRENT_DESKTOP).value_or(0));
    if (!onScreen) return PlistValue(PlistList{});
    const ProcessID pid = desktop_->windowPIDs({window}).front();
    const auto isManaged = [&](xcb_window_t owner) { return std::ranges::find(managed, owner) != managed.end(); };
    const X11ListedWindow listed{snapshot.get(), pid, *onScreen, x11IsDialog(*snapshot, ewmh, isManaged), snapshot};
    const auto ownerName = desktop_->applicationNames({pid}).front();
    return PlistValue(PlistList{PlistValue(x11WindowListRow(listed, windowListBounds(snapshot->outerFrame()), ownerName, desktop_->layerAtoms()))});
}

std::optional<PlistValue> X11WindowServer::copyWindowList(std::uint32_t options) {
    auto& connection = desktop_->connection();
    if (!desktop_->isConnected()) return std::nullopt;
    auto& ewmh = connection.ewmh();
    const std::uint64_t revision = desktop_->windowListRevision();
    auto unchanged = lists_->byOptions.withLock([&](const std::map<std::uint32_t, WindowListMemo>& lists) -> std::optional<PlistValue> {
        const auto found = lists.find(options);
        if (found == lists.end() || found->second.revision != revision) return std::nullopt;
        return found->second.list;
    });
    if (unchanged) return unchanged;
    WindowListInputs inputs{.options = options};
    auto windows = desktop_->rootWindowList(ewmh._NET_CLIENT_LIST_STACKING);
    std::ranges::reverse(windows);
    inputs.snapshots = desktop_->readSharedWindows(windows);
    inputs.pids = desktop_->windowPIDs(windows);
    inputs.currentDesktop = desktop_->rootCardinal(ewmh._NET_CURRENT_DESKTOP).value_or(0);
    inputs.overrideRedirect = desktop_->overrideRedirectWindows();

    // Windows placed by their clients lie over the managed ones: they are
    // listed first, on screen while they are mapped.
    std::vector<X11ListedWindow> listed;
    listed.reserve(inputs.overrideRedirect.size() + windows.size());
    auto sortedWindows = windows;
    std::ranges::sort(sortedWindows);
    const auto isManaged = [&](xcb_window_t owner) { return std::ranges::binary_search(sortedWindows, owner); };
    for (const auto& window : inputs.overrideRedirect) listed.push_back({&window.snapshot, window.pid, true, false, nullptr});
    for (std::size_t index = 0; index < windows.size(); ++index) {
        if (!inputs.snapshots[index]) continue;
        const auto& snapshot = *inputs.snapshots[index];
        const auto onScreen = x11ListedOnScreen(snapshot, ewmh, options, inputs.currentDesktop);
        if (!onScreen) continue;
        listed.push_back({&snapshot, inputs.pids[index], *onScreen, x11IsDialog(snapshot, ewmh, isManaged), inputs.snapshots[index]});
    }
    std::vector<ProcessID> owners;
    owners.reserve(listed.size());
    for (const auto& window : listed) owners.push_back(window.pid);
    inputs.ownerNames = desktop_->applicationNames(owners);

    const std::optional<std::uint64_t> followedRevision = desktop_->followsEvery(windows) ? std::optional(revision) : std::nullopt;
    auto same = lists_->byOptions.withLock([&](std::map<std::uint32_t, WindowListMemo>& lists) -> std::optional<PlistValue> {
        const auto found = lists.find(options);
        if (found == lists.end() || !(found->second.inputs == inputs)) return std::nullopt;
        found->second.revision = followedRevision;
        return found->second.list;
    });
    if (same) return same;
    const auto written = writtenRows();
    std::unordered_map<const X11WindowSnapshot*, const std::shared_ptr<const WrittenRow>*> writtenBySnapshot;
    std::size_t writtenCount = 0;
    for (const auto& rows : written) writtenCount += rows->size();
    writtenBySnapshot.reserve(writtenCount);
    for (const auto& rows : written) {
        for (const auto& row : *rows) writtenBySnapshot.emplace(row->snapshot.get(), &row);
    }
    // The rows that stay as written come first: a row written anew then
    // shares their bounds maps.
    std::vector<const std::shared_ptr<const WrittenRow>*> stays;
    stays.reserve(listed.size());
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const auto& window = listed[index];
        const auto found = window.kept ? writtenBySnapshot.find(window.kept.get()) : writtenBySnapshot.end();
        const WrittenRow* written = found != writtenBySnapshot.end() ? found->second->get() : nullptr;
        const bool isWritten = written != nullptr && written->pid == window.pid && written->onScreen == window.onScreen &&
                               written->isDialog == window.isDialog && written->ownerName == inputs.ownerNames[index];
        stays.push_back(isWritten ? found->second : nullptr);
    }
    X11SharedBounds bounds;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (stays[index] == nullptr) bounds.expect(listed[index].snapshot->outerFrame());
    }
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (stays[index] != nullptr) bounds.keep(listed[index].snapshot->outerFrame(), (*stays[index])->bounds);
    }
    PlistList rows;
    rows.reserve(listed.size());
    auto managedRows = std::make_shared<WrittenRows>();
    managedRows->reserve(listed.size());
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const auto& window = listed[index];
        if (stays[index] != nullptr) {
            rows.push_back((*stays[index])->row);
            managedRows->push_back(*stays[index]);
            continue;
        }
        const auto& ownerName = inputs.ownerNames[index];
        PlistValue rowBounds = bounds.boundsOf(window.snapshot->outerFrame());
        rows.push_back(PlistValue(x11WindowListRow(window, rowBounds, ownerName, desktop_->layerAtoms())));
        if (window.kept) {
            managedRows->push_back(std::make_shared<const WrittenRow>(
                WrittenRow{window.kept, window.pid, window.onScreen, window.isDialog, ownerName, std::move(rowBounds), rows.back()}));
        }
    }
    PlistValue list(std::move(rows));
    lists_->byOptions.withLock([&](std::map<std::uint32_t, WindowListMemo>& lists) {
        lists.insert_or_assign(options, WindowListMemo{followedRevision, std::move(inputs), list, std::move(managedRows)});
    });
    return list;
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
    const auto reply = connection.reply(xcb_query_pointer_reply, xcb_query_pointer(connection.raw(), connection.root()));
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
