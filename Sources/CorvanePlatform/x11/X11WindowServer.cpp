#include "CorvanePlatform/x11/X11WindowServer.hpp"

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11ListedChanges.hpp"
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
#include <unordered_set>
#include <vector>

namespace corvane {

namespace {

// A window manager names the desktop it switches to current first and maps
// that desktop's windows after: until then they are still iconic, as it kept
// them while their desktop was hidden, but they are the desktop the user now
// sees. A minimised window is iconic too, and hidden as well.
bool x11ShownWithItsDesktop(const X11WindowSnapshot& snapshot, const xcb_ewmh_connection_t& ewmh, std::uint32_t currentDesktop) {
    return snapshot.isIconic && snapshot.desktop == currentDesktop && !snapshot.hasState(ewmh._NET_WM_STATE_HIDDEN);
}

// Whether a managed window is on screen, or absent when a list asked with
// `options` leaves it out: the one test of the whole list and of one row.
std::optional<bool> x11ListedOnScreen(const X11WindowSnapshot& snapshot, const xcb_ewmh_connection_t& ewmh, std::uint32_t options,
                                      std::uint32_t currentDesktop) {
    if (snapshot.hasType(ewmh._NET_WM_WINDOW_TYPE_DESKTOP) && (options & window_list_option::kExcludeDesktopElements) != 0) return std::nullopt;
    const bool onCurrentDesktop = !snapshot.desktop || *snapshot.desktop == kX11AllDesktops || *snapshot.desktop == currentDesktop;
    const bool onScreen = onCurrentDesktop && (snapshot.isViewable || x11ShownWithItsDesktop(snapshot, ewmh, currentDesktop));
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

// A managed window's row with what it was written from. A kept snapshot is
// never changed, only replaced, so a later list showing the same snapshot
// with the same process, owner name and on-screen flag shows the same row,
// and takes this one instead of writing it out again: the lists for each
// set of options then hold the rows they have in common once. The owner
// name and the bounds map are the row's own, held beside it so that a list
// compares and shares them without searching every row's keys.
struct X11WrittenRow {
    std::shared_ptr<const X11WindowSnapshot> snapshot;
    ProcessID pid = 0;
    bool onScreen = false;
    // The window it is transient for may leave the client list meanwhile.
    bool isDialog = false;
    std::optional<std::string> ownerName;
    PlistValue bounds;
    PlistValue row;

    bool shows(const X11ListedWindow& window, const std::optional<std::string>& name) const {
        return snapshot == window.kept && pid == window.pid && onScreen == window.onScreen && isDialog == window.isDialog && ownerName == name;
    }
};

// A window of the stacking list as a list saw it.
struct X11ManagedEntry {
    xcb_window_t window = XCB_WINDOW_NONE;
    // Null while the window reads as gone.
    std::shared_ptr<const X11WindowSnapshot> snapshot;
    ProcessID pid = 0;
    // Null while the list leaves the window out.
    std::shared_ptr<const X11WrittenRow> row;
};

struct X11WindowListMemo {
    // The desktop's revision before the list was read, when events tell of
    // every change to what it was made of: the same revision later is the
    // same list.
    std::optional<std::uint64_t> revision;
    // The desktop's change stamp then, likewise: a later list reads and
    // writes again only the windows and processes changed since.
    std::optional<std::uint64_t> changeStamp;
    std::uint32_t currentDesktop = 0;
    std::vector<X11OverrideRedirectWindow> overrideRedirect;
    std::vector<std::optional<std::string>> overrideRedirectNames;
    std::vector<PlistValue> overrideRedirectRows;
    // Every window of the stacking list, front first.
    std::vector<X11ManagedEntry> managed;
    PlistValue list;
};

using X11SharedListMemo = std::shared_ptr<const X11WindowListMemo>;

// Whether two lists hold the very same rows, in the same order.
bool x11SameRows(const PlistList& rows, const PlistValue& earlier) {
    const PlistList* earlierRows = earlier.listValue();
    if (earlierRows == nullptr || earlierRows->size() != rows.size()) return false;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].mapValue() != (*earlierRows)[index].mapValue()) return false;
    }
    return true;
}

// Makes the list for one set of options. With the list made before and what
// the desktop tells changed since, it reads again only the windows that
// changed (and those new to the stacking list), and writes again only the
// rows that may read otherwise: a changed window's, one of a process begun
// or ended, and, when the stacking list changed, a dialog's, whose owner may
// have left it. Without them it reads every window, and takes the rows of
// any list made before that show a snapshot as it is.
class X11WindowListWriter {
public:
    X11WindowListWriter(X11Desktop& desktop, std::uint32_t options)
        : desktop_(desktop), ewmh_(desktop.connection().ewmh()), options_(options) {}

    X11WindowListMemo write(const X11SharedListMemo& earlier, const std::vector<X11SharedListMemo>& lists, std::uint64_t revision,
                            std::uint64_t stamp) {
        X11WindowListMemo memo;
        windows_ = desktop_.rootWindowList(ewmh_._NET_CLIENT_LIST_STACKING);
        std::ranges::reverse(windows_);
        memo.currentDesktop = desktop_.rootCardinal(ewmh_._NET_CURRENT_DESKTOP).value_or(0);
        memo.overrideRedirect = desktop_.overrideRedirectWindows();
        // Every window's snapshot reads anew when the desktop shown changes.
        const auto changes = earlier && earlier->changeStamp && earlier->currentDesktop == memo.currentDesktop
                                 ? desktop_.listedChangesSince(*earlier->changeStamp)
                                 : std::nullopt;
        if (changes) {
            planFrom(*earlier, *changes, memo.managed);
        } else {
            planAfresh(memo.managed);
            indexWrittenRows(lists);
        }
        const bool followed = readPlanned(memo.managed);
        writeOverrideRedirectRows(changes ? earlier.get() : nullptr, memo);
        writeManagedRows(memo.managed, memo.currentDesktop);
        PlistList rows = memo.overrideRedirectRows;
        rows.reserve(memo.overrideRedirectRows.size() + memo.managed.size());
        for (const auto& entry : memo.managed) {
            if (entry.row) rows.push_back(entry.row->row);
        }
        memo.list = earlier && x11SameRows(rows, earlier->list) ? earlier->list : PlistValue(std::move(rows));
        if (followed) {
            memo.revision = revision;
            memo.changeStamp = stamp;
        }
        return memo;
    }

private:
    // Every window is read and written.
    void planAfresh(std::vector<X11ManagedEntry>& entries) {
        entries.resize(windows_.size());
        earlierOf_.assign(windows_.size(), nullptr);
        for (std::size_t index = 0; index < windows_.size(); ++index) {
            entries[index].window = windows_[index];
            toRead_.push_back(index);
            toWrite_.push_back(index);
        }
    }

    void planFrom(const X11WindowListMemo& earlier, const X11ListedChanges& changes, std::vector<X11ManagedEntry>& entries) {
        const bool sameOrder = std::ranges::equal(windows_, earlier.managed, {}, {}, &X11ManagedEntry::window);
        std::unordered_map<xcb_window_t, const X11ManagedEntry*> earlierByWindow;
        if (!sameOrder) {
            earlierByWindow.reserve(earlier.managed.size());
            for (const auto& entry : earlier.managed) earlierByWindow.emplace(entry.window, &entry);
        }
        const std::unordered_set<xcb_window_t> changedWindows(changes.windows.begin(), changes.windows.end());
        const std::unordered_set<ProcessID> changedProcesses(changes.processes.begin(), changes.processes.end());
        entries.resize(windows_.size());
        earlierOf_.assign(windows_.size(), nullptr);
        for (std::size_t index = 0; index < windows_.size(); ++index) {
            const xcb_window_t window = windows_[index];
            const X11ManagedEntry* was = nullptr;
            if (sameOrder) {
                was = &earlier.managed[index];
            } else if (const auto found = earlierByWindow.find(window); found != earlierByWindow.end()) {
                was = found->second;
            }
            earlierOf_[index] = was;
            if (was == nullptr || changedWindows.contains(window)) {
                entries[index].window = window;
                toRead_.push_back(index);
                toWrite_.push_back(index);
                continue;
            }
            entries[index] = *was;
            const bool mayBeNoDialog = !sameOrder && was->snapshot && was->snapshot->transientFor;
            if (changedProcesses.contains(was->pid) || mayBeNoDialog) toWrite_.push_back(index);
        }
    }

    // Any list's row of each snapshot, for a list that reads every window.
    void indexWrittenRows(const std::vector<X11SharedListMemo>& lists) {
        std::size_t count = 0;
        for (const auto& list : lists) count += list->managed.size();
        writtenBySnapshot_.reserve(count);
        for (const auto& list : lists) {
            for (const auto& entry : list->managed) {
                if (entry.row) writtenBySnapshot_.emplace(entry.row->snapshot.get(), entry.row);
            }
        }
    }

    // True when events tell of every change to the windows read.
    bool readPlanned(std::vector<X11ManagedEntry>& entries) {
        std::vector<xcb_window_t> asked;
        asked.reserve(toRead_.size());
        for (const std::size_t index : toRead_) asked.push_back(windows_[index]);
        const auto snapshots = desktop_.readSharedWindows(asked);
        const auto pids = desktop_.windowPIDs(asked);
        for (std::size_t position = 0; position < toRead_.size(); ++position) {
            auto& entry = entries[toRead_[position]];
            entry.snapshot = snapshots[position];
            entry.pid = pids[position];
        }
        return desktop_.followsEvery(asked);
    }

    // Windows placed by their clients lie over the managed ones: they are
    // listed first, on screen while they are mapped.
    void writeOverrideRedirectRows(const X11WindowListMemo* earlier, X11WindowListMemo& memo) {
        std::vector<ProcessID> owners;
        owners.reserve(memo.overrideRedirect.size());
        for (const auto& window : memo.overrideRedirect) owners.push_back(window.pid);
        memo.overrideRedirectNames = desktop_.applicationNames(owners);
        if (earlier != nullptr && earlier->overrideRedirect == memo.overrideRedirect && earlier->overrideRedirectNames == memo.overrideRedirectNames) {
            memo.overrideRedirectRows = earlier->overrideRedirectRows;
            return;
        }
        for (std::size_t index = 0; index < memo.overrideRedirect.size(); ++index) {
            const auto& window = memo.overrideRedirect[index];
            const X11ListedWindow listed{&window.snapshot, window.pid, true, false, nullptr};
            memo.overrideRedirectRows.push_back(
                PlistValue(x11WindowListRow(listed, windowListBounds(window.snapshot.outerFrame()), memo.overrideRedirectNames[index], desktop_.layerAtoms())));
        }
    }

    void writeManagedRows(std::vector<X11ManagedEntry>& entries, std::uint32_t currentDesktop) {
        std::vector<std::size_t> listedIndices;
        std::vector<X11ListedWindow> listed;
        std::vector<ProcessID> owners;
        for (const std::size_t index : toWrite_) {
            auto& entry = entries[index];
            entry.row = nullptr;
            if (!entry.snapshot) continue;
            const auto onScreen = x11ListedOnScreen(*entry.snapshot, ewmh_, options_, currentDesktop);
            if (!onScreen) continue;
            const auto isManaged = [&](xcb_window_t owner) { return isInStackingList(owner); };
            listedIndices.push_back(index);
            listed.push_back({entry.snapshot.get(), entry.pid, *onScreen, x11IsDialog(*entry.snapshot, ewmh_, isManaged), entry.snapshot});
            owners.push_back(entry.pid);
        }
        const auto ownerNames = desktop_.applicationNames(owners);
        // The rows that stay as written come first: a row written anew then
        // shares their bounds maps, or its own earlier one.
        std::vector<std::shared_ptr<const X11WrittenRow>> stays(listed.size());
        X11SharedBounds bounds;
        for (std::size_t position = 0; position < listed.size(); ++position) {
            const auto candidate = writtenRowFor(listedIndices[position], listed[position]);
            if (candidate && candidate->shows(listed[position], ownerNames[position])) {
                stays[position] = candidate;
            } else {
                bounds.expect(listed[position].snapshot->outerFrame());
            }
        }
        for (std::size_t position = 0; position < listed.size(); ++position) {
            const auto lender = stays[position] ? stays[position] : writtenRowFor(listedIndices[position], listed[position]);
            if (lender) bounds.keep(lender->snapshot->outerFrame(), lender->bounds);
        }
        for (std::size_t position = 0; position < listed.size(); ++position) {
            auto& entry = entries[listedIndices[position]];
            if (stays[position]) {
                entry.row = stays[position];
                continue;
            }
            const auto& window = listed[position];
            PlistValue rowBounds = bounds.boundsOf(window.snapshot->outerFrame());
            PlistValue row(x11WindowListRow(window, rowBounds, ownerNames[position], desktop_.layerAtoms()));
            entry.row = std::make_shared<const X11WrittenRow>(
                X11WrittenRow{window.kept, window.pid, window.onScreen, window.isDialog, ownerNames[position], std::move(rowBounds), std::move(row)});
        }
    }

    // The row a window's row may be taken from: its own in the list made
    // before, or any list's of its snapshot.
    std::shared_ptr<const X11WrittenRow> writtenRowFor(std::size_t index, const X11ListedWindow& window) const {
        if (earlierOf_[index] != nullptr) return earlierOf_[index]->row;
        const auto found = writtenBySnapshot_.find(window.kept.get());
        return found != writtenBySnapshot_.end() ? found->second : nullptr;
    }

    // Sorted once, and only when a dialog's owner is looked up.
    bool isInStackingList(xcb_window_t window) {
        if (!sortedWindows_) {
            sortedWindows_ = windows_;
            std::ranges::sort(*sortedWindows_);
        }
        return std::ranges::binary_search(*sortedWindows_, window);
    }

    X11Desktop& desktop_;
    const xcb_ewmh_connection_t& ewmh_;
    std::uint32_t options_ = 0;
    // The stacking list, front first, and what the list takes of each.
    std::vector<xcb_window_t> windows_;
    std::vector<const X11ManagedEntry*> earlierOf_;
    std::vector<std::size_t> toRead_;
    std::vector<std::size_t> toWrite_;
    std::unordered_map<const X11WindowSnapshot*, std::shared_ptr<const X11WrittenRow>> writtenBySnapshot_;
    std::optional<std::vector<xcb_window_t>> sortedWindows_;
};

}  // namespace

struct X11WindowServer::WindowLists {
    // The list last made for each set of options.
    StateLocked<std::map<std::uint32_t, X11SharedListMemo>> byOptions{{}, "x11-window-lists"};
};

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
    if (!desktop_->isConnected()) return std::nullopt;
    const std::uint64_t revision = desktop_->windowListRevision();
    X11SharedListMemo earlier;
    std::vector<X11SharedListMemo> lists;
    lists_->byOptions.withLock([&](const std::map<std::uint32_t, X11SharedListMemo>& made) {
        for (const auto& [madeOptions, list] : made) {
            if (madeOptions == options) earlier = list;
            lists.push_back(list);
        }
    });
    if (earlier && earlier->revision == revision) return earlier->list;
    // Noted before anything is read: a change meanwhile is told to the next list.
    const std::uint64_t stamp = desktop_->listedChangeStamp();
    auto memo = std::make_shared<const X11WindowListMemo>(X11WindowListWriter(*desktop_, options).write(earlier, lists, revision, stamp));
    lists_->byOptions.withLock([&](std::map<std::uint32_t, X11SharedListMemo>& made) { made.insert_or_assign(options, memo); });
    return memo->list;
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
