#include "CorvaneCore/system/DebugWindows.hpp"

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvaneCore/system/WindowListDecodeMemo.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace corvane::DebugWindows {
namespace {

std::string textOrEmpty(const PlistValue* value) {
    const auto* text = value != nullptr ? value->get<std::string>() : nullptr;
    return text != nullptr ? *text : std::string();
}

// The entries of a row the decoder reads, gathered in one pass over the row:
// every row key shares the same long prefix, so a search per key would
// compare that prefix again and again. Keys are unique, so each pointer is
// what a search for its key finds.
struct RowEntries {
    const PlistValue* number = nullptr;
    const PlistValue* ownerPID = nullptr;
    const PlistValue* layer = nullptr;
    const PlistValue* ownerName = nullptr;
    const PlistValue* name = nullptr;
    const PlistValue* bounds = nullptr;
    const PlistValue* isDialog = nullptr;
    const PlistValue* isPlacedByClient = nullptr;
    const PlistValue* isPopUp = nullptr;
};

RowEntries rowEntries(const PlistMap& row) {
    RowEntries entries;
    for (const auto& [key, value] : row) {
        if (isKey(key, window_list_key::kNumber)) {
            entries.number = &value;
        } else if (isKey(key, window_list_key::kOwnerPID)) {
            entries.ownerPID = &value;
        } else if (isKey(key, window_list_key::kLayer)) {
            entries.layer = &value;
        } else if (isKey(key, window_list_key::kOwnerName)) {
            entries.ownerName = &value;
        } else if (isKey(key, window_list_key::kName)) {
            entries.name = &value;
        } else if (isKey(key, window_list_key::kBounds)) {
            entries.bounds = &value;
        } else if (isKey(key, window_list_key::kIsDialog)) {
            entries.isDialog = &value;
        } else if (isKey(key, window_list_key::kIsPlacedByClient)) {
            entries.isPlacedByClient = &value;
        } else if (isKey(key, window_list_key::kIsPopUp)) {
            entries.isPopUp = &value;
        }
    }
    return entries;
}

// A flag the server writes only when it holds.
bool isTrue(const PlistValue* flag) {
    const auto* value = flag != nullptr ? flag->get<bool>() : nullptr;
    return value != nullptr && *value;
}

// The bounds' four entries, likewise gathered in one pass.
DebugWindowBounds decodeBounds(const PlistValue* bounds) {
    const PlistMap* map = bounds != nullptr ? bounds->mapValue() : nullptr;
    if (map == nullptr) return {};
    const PlistValue* x = nullptr;
    const PlistValue* y = nullptr;
    const PlistValue* width = nullptr;
    const PlistValue* height = nullptr;
    for (const auto& [key, value] : *map) {
        if (isKey(key, window_list_key::kBoundsX)) {
            x = &value;
        } else if (isKey(key, window_list_key::kBoundsY)) {
            y = &value;
        } else if (isKey(key, window_list_key::kBoundsWidth)) {
            width = &value;
        } else if (isKey(key, window_list_key::kBoundsHeight)) {
            height = &value;
        }
    }
    return {plist_numbers::truncatedInteger(x), plist_numbers::truncatedInteger(y), plist_numbers::truncatedInteger(width),
            plist_numbers::truncatedInteger(height)};
}

// Appends the row's snapshot, built in place; a row without its numbers is skipped.
void appendRow(const PlistValue& row, std::int64_t order, std::vector<DebugWindowSnapshot>& snapshots) {
    const auto* map = row.mapValue();
    if (map == nullptr) return;
    const RowEntries entries = rowEntries(*map);
    const auto windowID = plist_numbers::exactInteger(entries.number);
    const auto ownerPID = plist_numbers::exactInteger(entries.ownerPID);
    const auto layer = plist_numbers::exactInteger(entries.layer);
    if (!windowID || !ownerPID || !layer) return;
    DebugWindowSnapshot& snapshot = snapshots.emplace_back();
    snapshot.order = order;
    snapshot.windowID = *windowID;
    snapshot.ownerPID = *ownerPID;
    snapshot.ownerName = textOrEmpty(entries.ownerName);
    snapshot.name = textOrEmpty(entries.name);
    snapshot.layer = *layer;
    snapshot.bounds = decodeBounds(entries.bounds);
    snapshot.isDialog = isTrue(entries.isDialog);
    snapshot.isPlacedByClient = isTrue(entries.isPlacedByClient);
    snapshot.isPopUp = isTrue(entries.isPopUp);
}

// Two optional launch dates belong to one process instance when both are
// absent or both are present and equal.
bool sameLaunchDate(const std::optional<Date>& first, const std::optional<Date>& second) { return first == second; }

// The candidates that may be the same application instance as the window.
std::vector<const WindowVisibilityCandidate*> processPeers(const ManagedWindow& window,
                                                           const std::vector<WindowVisibilityCandidate>& candidates) {
    const std::string bundleIdentifier = window.bundleIdentifier();
    std::vector<const WindowVisibilityCandidate*> peers;
    for (const auto& candidate : candidates) {
        if (!candidate.window) continue;
        const ManagedWindow& other = *candidate.window;
        if (other.pid() != window.pid()) continue;
        const std::string otherBundleIdentifier = other.bundleIdentifier();
        if (!bundleIdentifier.empty() && !otherBundleIdentifier.empty() && bundleIdentifier != otherBundleIdentifier) continue;
        if (!sameLaunchDate(other.processLaunchDate(), window.processLaunchDate())) continue;
        peers.push_back(&candidate);
    }
    return peers;
}

const WindowVisibilityCandidate* candidateFor(const ManagedWindow& window, const std::vector<WindowVisibilityCandidate>& candidates) {
    for (const auto& candidate : candidates) {
        if (!candidate.window) continue;
        if (candidate.window.get() == &window || candidate.window->trackingID() == window.trackingID()) return &candidate;
    }
    return nullptr;
}

// As many listed windows at the frame as candidates there: each candidate
// at that frame can be one of the listed windows.
bool passesFrameTest(const ManagedWindow& window, const std::vector<WindowVisibilityCandidate>& candidates,
                     const std::vector<const WindowVisibilityCandidate*>& peers, const std::vector<DebugWindowSnapshot>& visible) {
    const WindowVisibilityCandidate* own = candidateFor(window, candidates);
    if (own == nullptr || !own->frame) return false;
    const Rect frame = *own->frame;
    const auto listedAtFrame = std::count_if(visible.begin(), visible.end(), [&](const DebugWindowSnapshot& row) {
        return framesAgree(row.bounds.rect(), frame, kCurrentDesktopFrameTolerance);
    });
    const auto candidatesAtFrame = std::count_if(peers.begin(), peers.end(), [&](const WindowVisibilityCandidate* peer) {
        return peer->frame && framesAgree(*peer->frame, frame, kCurrentDesktopFrameTolerance);
    });
    return listedAtFrame > 0 && candidatesAtFrame > 0 && listedAtFrame >= candidatesAtFrame;
}

bool passesTitleTest(const ManagedWindow& window, const std::vector<const WindowVisibilityCandidate*>& peers,
                     const std::vector<DebugWindowSnapshot>& visible) {
    const std::string title = window.title();
    if (title.empty()) return false;
    const auto listedWithTitle =
        std::count_if(visible.begin(), visible.end(), [&](const DebugWindowSnapshot& row) { return row.name == title; });
    const auto candidatesWithTitle =
        std::count_if(peers.begin(), peers.end(), [&](const WindowVisibilityCandidate* peer) { return peer->window->title() == title; });
    return listedWithTitle == 1 && candidatesWithTitle == 1;
}

// The decoded rows of an earlier list, looked up by a later list's rows. A
// server that lists windows as they were hands out the rows it made before,
// mostly in their order, with the rows of the windows that changed written
// anew in their places: each row is looked for first where the earlier row
// after the last one taken stood, and the earlier rows are indexed by their
// maps only for a row found out of its place. `earlier` holds its maps
// alive, so no map of the later list made since can share an address with
// one of them.
class EarlierRows {
public:
    EarlierRows(const PlistList& earlier, const std::vector<DebugWindowSnapshot>& snapshots) : earlier_(earlier), snapshots_(snapshots) {}

    // The earlier decoded row of `row` when it stands where the earlier rows
    // continue.
    const DebugWindowSnapshot* next(const PlistMap* row) {
        if (row == nullptr || next_ >= snapshots_.size() || mapAt(next_) != row) return nullptr;
        return &snapshots_[next_++];
    }
    // A row written anew for the window whose earlier row comes next takes
    // its place: true when it is that window's.
    bool passRewritten(std::int64_t windowID) {
        if (next_ >= snapshots_.size() || snapshots_[next_].windowID != windowID) return false;
        ++next_;
        return true;
    }
    // The earlier decoded row of `row` wherever it stood, or none.
    const DebugWindowSnapshot* elsewhere(const PlistMap* row) {
        if (row == nullptr) return nullptr;
        if (byRow_.empty()) {
            byRow_.reserve(snapshots_.size());
            for (std::size_t position = 0; position < snapshots_.size(); ++position) byRow_.emplace(mapAt(position), position);
        }
        const auto found = byRow_.find(row);
        if (found == byRow_.end()) return nullptr;
        next_ = found->second + 1;
        return &snapshots_[found->second];
    }

private:
    const PlistMap* mapAt(std::size_t position) const { return earlier_[static_cast<std::size_t>(snapshots_[position].order)].mapValue(); }

    const PlistList& earlier_;
    const std::vector<DebugWindowSnapshot>& snapshots_;
    std::size_t next_ = 0;
    std::unordered_map<const PlistMap*, std::size_t> byRow_;
};

}  // namespace

std::optional<PlistValue> onScreenList(WindowServer& windowServer) {
    return windowServer.copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
}

std::optional<PlistValue> onScreenListIncluding(WindowServer& windowServer, WindowNumber window) {
    return windowServer.copyWindowListIncluding(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements, window);
}

namespace {

// One memo for the process: every reader of the on-screen list asks the
// same server, and the readers of one step follow one another.
WindowListDecodeMemo& decodedOnScreenList() {
    static WindowListDecodeMemo memo;
    return memo;
}

}  // namespace

std::vector<DebugWindowSnapshot> snapshots(WindowServer& windowServer) { return decodedOnScreenList().snapshots(onScreenList(windowServer)); }

std::shared_ptr<const std::vector<DebugWindowSnapshot>> sharedSnapshots(WindowServer& windowServer) {
    return decodedOnScreenList().sharedSnapshots(onScreenList(windowServer));
}

std::vector<DebugWindowSnapshot> decodeSnapshots(const std::optional<PlistValue>& answer) {
    std::vector<DebugWindowSnapshot> result;
    if (!answer || answer->listValue() == nullptr) return result;
    const PlistList& rows = *answer->listValue();
    result.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) appendRow(rows[index], static_cast<std::int64_t>(index), result);
    return result;
}

std::vector<DebugWindowSnapshot> decodeSnapshots(const std::optional<PlistValue>& answer, const PlistList& earlier,
                                                 const std::vector<DebugWindowSnapshot>& earlierSnapshots) {
    std::vector<DebugWindowSnapshot> result;
    if (!answer || answer->listValue() == nullptr) return result;
    const PlistList& rows = *answer->listValue();
    result.reserve(rows.size());
    EarlierRows taken(earlier, earlierSnapshots);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto order = static_cast<std::int64_t>(index);
        const PlistMap* row = rows[index].mapValue();
        if (const DebugWindowSnapshot* next = taken.next(row)) {
            result.push_back(*next);
            result.back().order = order;
            continue;
        }
        const std::size_t decodedBefore = result.size();
        appendRow(rows[index], order, result);
        if (result.size() == decodedBefore || taken.passRewritten(result.back().windowID)) continue;
        if (const DebugWindowSnapshot* moved = taken.elsewhere(row)) {
            result.back() = *moved;
            result.back().order = order;
        }
    }
    return result;
}

std::optional<DebugWindowBounds> listedBounds(const std::optional<PlistValue>& answer, std::int64_t ownerPID, std::int64_t windowID) {
    if (!answer || answer->listValue() == nullptr) return std::nullopt;
    for (const PlistValue& row : *answer->listValue()) {
        const auto* map = row.mapValue();
        if (map == nullptr) continue;
        const RowEntries entries = rowEntries(*map);
        if (plist_numbers::exactInteger(entries.number) == windowID && plist_numbers::exactInteger(entries.ownerPID) == ownerPID &&
            plist_numbers::exactInteger(entries.layer) == 0) {
            return decodeBounds(entries.bounds);
        }
    }
    return std::nullopt;
}

ListedWindowRows::ListedWindowRows(const std::vector<DebugWindowSnapshot>& snapshots) {
    rows_.reserve(snapshots.size());
    for (const auto& row : snapshots) {
        if (row.layer == 0) rows_.emplace_back(row.ownerPID, row.windowID);
    }
    std::sort(rows_.begin(), rows_.end());
}

bool ListedWindowRows::listsBoundRowOf(const ManagedWindow& window) const {
    if (window.cgIdentityMismatch()) return false;
    const auto binding = window.cgBinding();
    return binding && std::binary_search(rows_.begin(), rows_.end(), std::pair<std::int64_t, std::int64_t>{window.pid(), binding->windowID});
}

bool isOnCurrentDesktop(const ManagedWindow& window, const std::vector<WindowVisibilityCandidate>& candidates,
                        const std::vector<DebugWindowSnapshot>& snapshots) {
    if (window.cgIdentityMismatch()) return false;
    // The bound window's own row decides most calls; it needs no copy of the
    // process's rows.
    if (const auto binding = window.cgBinding()) {
        const bool listed = std::any_of(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
            return row.ownerPID == window.pid() && row.layer == 0 && row.windowID == binding->windowID;
        });
        if (listed) return true;
    }
    const auto visible = visibleWindows(window, snapshots);

    const auto peers = processPeers(window, candidates);
    if (passesFrameTest(window, candidates, peers, visible)) return true;
    if (passesTitleTest(window, peers, visible)) return true;
    return visible.size() == 1 && peers.size() == 1;
}

bool isMeaningfullyVisible(const Rect& rect, const Rect& bounds, double minimumVisibleRatio) {
    if (!(rect.width() > 0) || !(rect.height() > 0)) return false;
    const double left = std::max(rect.minX(), bounds.minX());
    const double top = std::max(rect.minY(), bounds.minY());
    const double right = std::min(rect.maxX(), bounds.maxX());
    const double bottom = std::min(rect.maxY(), bounds.maxY());
    const double width = right - left;
    const double height = bottom - top;
    if (!(width > 0) || !(height > 0)) return false;
    return (width * height) / (rect.width() * rect.height()) >= minimumVisibleRatio;
}

bool hasVisibleFrameMatch(const ManagedWindow& window, const Rect& axFrame, const std::vector<DebugWindowSnapshot>& snapshots,
                          const Rect& displayBounds, double tolerance, double minimumVisibleRatio) {
    if (window.cgIdentityMismatch()) return false;
    if (!(axFrame.width() > 0) || !(axFrame.height() > 0)) return false;
    // The rows visibleWindows would give, read in place.
    for (const auto& row : snapshots) {
        if (!isVisibleRowOf(window, row)) continue;
        const Rect bounds = row.bounds.rect();
        if (framesAgree(bounds, axFrame, tolerance) && isMeaningfullyVisible(bounds, displayBounds, minimumVisibleRatio)) return true;
    }
    return false;
}

bool containsOnScreenWindow(const NativeWindowIdentity& nativeIdentity, const std::vector<DebugWindowSnapshot>& snapshots) {
    return std::any_of(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
        return row.ownerPID == nativeIdentity.process.pid && row.windowID == nativeIdentity.windowID;
    });
}

bool isVisibleRowOf(const ManagedWindow& window, const DebugWindowSnapshot& row) { return row.ownerPID == window.pid() && row.layer == 0; }

std::vector<DebugWindowSnapshot> visibleWindows(const ManagedWindow& window, const std::vector<DebugWindowSnapshot>& snapshots) {
    std::vector<DebugWindowSnapshot> result;
    for (const auto& row : snapshots) {
        if (isVisibleRowOf(window, row)) result.push_back(row);
    }
    return result;
}

bool framesAgree(const Rect& first, const Rect& second, double tolerance) {
    return std::abs(first.minX() - second.minX()) <= tolerance && std::abs(first.minY() - second.minY()) <= tolerance &&
           std::abs(first.width() - second.width()) <= tolerance && std::abs(first.height() - second.height()) <= tolerance;
}

}  // namespace corvane::DebugWindows
