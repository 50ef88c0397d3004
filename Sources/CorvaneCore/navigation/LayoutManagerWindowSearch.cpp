// The window search: every window the user can be taken to, from the
// managed windows of every layer of every set-up managed Desktop and the
// unmanaged standard windows of the current one, each listed once. One
// request builds its list on the model queue between two checks that the
// Desktop and layer are still the ones the caller saw; a change seen only
// by the second check drops the list.

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/layout/CommandPaletteModelEdits.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearch.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {
namespace {

// Only the unmanaged path compares against these two; managed windows are listed whatever their
// role.
constexpr const char* kSearchWindowRole = "AXWindow";
constexpr const char* kSearchStandardWindowSubrole = "AXStandardWindow";

// The position of each id in a most-recent-first list.
std::map<Uuid, std::size_t> searchRecencyRanks(const std::vector<Uuid>& mostRecentFirst) {
    // emplace keeps the first position of a repeated id, so [A, B, A] gives A rank 0 and B rank 1.
    std::map<Uuid, std::size_t> ranks;
    for (std::size_t index = 0; index < mostRecentFirst.size(); ++index) ranks.emplace(mostRecentFirst[index], index);
    return ranks;
}

std::size_t searchRecencyRank(const std::map<Uuid, std::size_t>& ranks, const Uuid& trackingID) {
    // An id without a rank gets the largest value and so sorts after every ranked one; two such
    // ids compare equal, which leaves their order to the stable sorts.
    const auto found = ranks.find(trackingID);
    return found == ranks.end() ? std::numeric_limits<std::size_t>::max() : found->second;
}

// `title`: what the window shows now.
StackHUDItem searchWindowChip(const ManagedWindow& window, std::string title, bool isActive) {
    // The title is passed in because the callers read it differently: shownTitle for a managed
    // window, the fresh record's own title for an unmanaged one.
    return StackHUDItem{.trackingID = window.trackingID(),
                        .pid = window.pid(),
                        .bundleIdentifier = window.bundleIdentifier(),
                        .appName = window.appName(),
                        .title = std::move(title),
                        .isActive = isActive,
                        .applicationOtherNames = window.applicationOtherNames()};
}

// Stable: equal recency keeps the stack's order.
void sortByRecency(LayoutManagerWindowSearch::Windows& windows, const std::map<Uuid, std::size_t>& ranks) {
    // With ranks C 0 and A 1, the stack [A, B, C] becomes [C, A, B]: B has no rank and goes last.
    std::stable_sort(windows.begin(), windows.end(), [&](const auto& a, const auto& b) {
        return searchRecencyRank(ranks, a->trackingID()) < searchRecencyRank(ranks, b->trackingID());
    });
}

}  // namespace

// Both members are references, so the model and its collaborators must outlive this object.
LayoutManagerWindowSearch::LayoutManagerWindowSearch(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

// The expected ids are captured by value, since the caller's references may be gone when the queue
// runs the block. Without an ownership coordinator the generation is 0 here and in the checks, so
// that comparison passes.
void LayoutManagerWindowSearch::searchableDesktopWindowsAsync(const std::string& expectedNativeSpaceID, const std::optional<Uuid>& expectedActiveLayerID,
                                                              std::function<void(DesktopWindowSearchResult)> completion) {
    // Read here, not on the queue: a Space or layer change between the
    // request and the build must count against it.
    const std::uint64_t ownershipGeneration = collaborators_.spaceOwnership ? collaborators_.spaceOwnership->currentGeneration() : 0;
    // The engine owns this facet: while it lives, so does the facet.
    collaborators_.runtime->queue()->async([this, weakModel = model_.weakModelAccess(), ownershipGeneration, expectedNativeSpaceID, expectedActiveLayerID,
                                            completion = std::move(completion)] {
        // The locked pointer is held to the end of the block, which keeps the model alive while
        // the build uses this object's references to it. If the lock fails, the error is delivered
        // without touching any member.
        const auto model = weakModel.lock();
        if (!model) return completion(std::unexpected(std::make_exception_ptr(DesktopProfileError::unknownCurrentDesktopProfile(0))));
        try {
            // If the generation was 7 at the request and is 8 by now, this throws before any
            // window is looked at.
            validateWindowSearch(ownershipGeneration, expectedNativeSpaceID, expectedActiveLayerID);
            auto items = searchableDesktopWindowsOnQueue();
            validateWindowSearch(ownershipGeneration, expectedNativeSpaceID, expectedActiveLayerID);
            completion(std::move(items));
        } catch (...) {
            // The caller gets its error before the rethrow, which may leave the block; in the
            // other order an interruption would leave the completion uncalled.
            completion(std::unexpected(std::current_exception()));
            rethrowIfRuntimeInterruption(std::current_exception());
        }
    });
}

void LayoutManagerWindowSearch::validateWindowSearch(std::uint64_t ownershipGeneration, const std::string& expectedNativeSpaceID,
                                                     const std::optional<Uuid>& expectedActiveLayerID) {
    // The selected Space is read again on each call, so the second check sees a switch made during
    // the build. The checks run from the widest change to the narrowest, so a changed Desktop is
    // reported as that and not as a changed layer.
    const auto selected = model_.selectedSpace();
    if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    const auto profile = collaborators_.runtime->components().profileStore->profile(*selected);
    const std::uint64_t current = collaborators_.spaceOwnership ? collaborators_.spaceOwnership->currentGeneration() : 0;
    // A moved generation fails the search even when the selected Space has the expected id, as it
    // may after going to another Desktop and back.
    if (current != ownershipGeneration) throw CommandPaletteSessionError::desktopChanged();
    if (profile->nativeSpaceID() != expectedNativeSpaceID) throw CommandPaletteSessionError::desktopChanged();
    // A caller that passes no layer accepts whichever one is active.
    if (expectedActiveLayerID && profile->activeLayerID() != *expectedActiveLayerID) throw CommandPaletteSessionError::activeLayerChanged();
}

std::vector<DesktopWindowSearchItem> LayoutManagerWindowSearch::searchableDesktopWindowsOnQueue() {
    const auto selected = model_.selectedSpace();
    if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    DesktopProfileStore& profiles = *collaborators_.runtime->components().profileStore;
    const auto current = profiles.profile(*selected);

    // Both sets are shared by all the managedSearchItems calls below. The current Desktop goes
    // first, so a window that another Desktop also holds is listed under the current one.
    std::set<Uuid> seenTrackingIDs;
    std::unordered_set<NativeWindowIdentity> seenNativeIDs;
    std::vector<DesktopWindowSearchItem> items = managedSearchItems(*current, true, std::nullopt, seenTrackingIDs, seenNativeIDs);

    // Every window the current Desktop tracks, listed or not, is never
    // offered again as unmanaged.
    std::unordered_set<NativeWindowIdentity> knownIdentities = seenNativeIDs;
    // These go into a copy, not into seenNativeIDs: a window tracked here but left off the list,
    // for instance because it is no longer live, may still be listed by another Desktop below.
    for (const auto& window : current->allRuntimeWindows()) {
        if (const auto identity = window->nativeWindowIdentity()) knownIdentities.insert(*identity);
    }
    const auto paletteWindow = model_.paletteEdits().commandPaletteFocusedWindow();
    const auto paletteIdentity = paletteWindow ? paletteWindow->nativeWindowIdentity() : std::nullopt;
    for (const auto& window : unmanagedSearchWindows(*current)) {
        const auto identity = window->nativeWindowIdentity();
        // A window without an identity is left out because selecting an unmanaged result finds its
        // window again by that identity.
        if (!identity || knownIdentities.contains(*identity)) continue;
        // The empty workAreaID is what marks the item as unmanaged: the selection branches on it
        // before it looks at the layer.
        items.push_back(DesktopWindowSearchItem{.displayNumber = std::nullopt,
                                                .nativeSpaceID = current->nativeSpaceID(),
                                                .workAreaID = std::nullopt,
                                                .unmanagedIdentity = identity,
                                                // Read just now, with the rest of it.
                                                .window = searchWindowChip(*window, window->title(), paletteIdentity == identity),
                                                .isCurrentDesktop = true});
    }

    // A sorted copy fixes the order in which the other Desktops are appended; Spaces with the same
    // desktopIndex keep their snapshot order.
    std::vector<NativeSpaceInfo> spaces = model_.spaceSnapshot().allSpaces;
    std::stable_sort(spaces.begin(), spaces.end(), [](const NativeSpaceInfo& a, const NativeSpaceInfo& b) { return a.desktopIndex < b.desktopIndex; });
    const auto& management = collaborators_.managementState;
    const auto& modes = collaborators_.managementStore;
    for (const auto& space : spaces) {
        const auto key = space.desktopManagementKey();
        // The current Desktop was listed above, and a Space without a key can be matched to
        // neither a mode nor a profile.
        if (!key || *key == current->nativeSpaceID()) continue;
        // Paused, no Desktop but the current one is offered.
        if (management && management->isPaused()) continue;
        // Without a management store no other Desktop counts as managed, so the list ends with the
        // current one.
        if (!modes || modes->mode(*key) != DesktopManagementMode::managed) continue;
        const auto& loaded = profiles.profilesBySpaceID();
        // Only profiles already in the map are used; a Desktop with no entry there, or with one
        // not yet initialized, adds nothing.
        const auto found = loaded.find(*key);
        if (found == loaded.end() || !found->second->isInitialized()) continue;
        auto other = managedSearchItems(*found->second, false, space.desktopIndex, seenTrackingIDs, seenNativeIDs);
        items.insert(items.end(), std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
    }
    // The order is the current Desktop's managed windows, then its unmanaged ones, then the other
    // Desktops by index.
    return items;
}

// Each layer's windows are gathered by WorkArea, ordered by activation, reordered by focus across
// the layer, and then stripped of windows already seen. The set insertions outlast the call, so
// the order in which profiles are passed decides which one lists a shared window.
std::vector<DesktopWindowSearchItem> LayoutManagerWindowSearch::managedSearchItems(const DesktopProfile& profile, bool isCurrentDesktop,
                                                                                   const std::optional<std::int64_t>& desktopNumber,
                                                                                   std::set<Uuid>& seenTrackingIDs,
                                                                                   std::unordered_set<NativeWindowIdentity>& seenNativeIDs) {
    const auto focusRanks = searchRecencyRanks(profile.recentWindowFocus());
    std::set<Uuid> live;
    // One call covers the windows of all layers; a window it does not return is dropped from its
    // WorkArea below.
    for (const auto& window : collaborators_.accessibility.existingWindowsForSearch(profile.allRuntimeWindows(), isCurrentDesktop)) {
        live.insert(window->trackingID());
    }
    // Another Desktop with a single layer gets no layer names, one with two gets them, and the
    // current Desktop has them even with one.
    const bool showsLayerNames = isCurrentDesktop || profile.layers().size() > 1;
    std::map<Uuid, NativeWindowIdentity> identities;
    // A managed item carries only a tracking id, so the duplicate check below needs this map to
    // reach the native identity.
    for (const auto& window : profile.allRuntimeWindows()) {
        if (const auto identity = window->nativeWindowIdentity()) identities.emplace(window->trackingID(), *identity);
    }
    // Only the current Desktop shows its focused window as focused.
    const std::optional<Uuid> focused = profile.focusedWindowTrackingID();

    std::vector<DesktopWindowSearchItem> result;
    // Each layer is sorted and appended on its own, so a back layer's window stays below the
    // active layer's even if it was focused more recently.
    for (const auto& layer : profile.layersActiveFirst()) {
        const auto configuration = layer->desktopConfiguration();
        const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(configuration.workAreas);
        std::vector<DesktopWindowSearchItem> layerItems;
        // The WorkArea map is ordered by id.
        for (const auto& [workAreaID, workArea] : layer->workAreas()) {
            // The history is reversed because the ranks expect the most recent first: [A, B, C]
            // gives C 0, B 1 and A 2.
            const auto history = workArea->activationHistory();
            const auto activationRanks = searchRecencyRanks(std::vector<Uuid>(history.rbegin(), history.rend()));
            // This is a copy, so erasing and sorting leave the WorkArea's own stack as it is.
            Windows windows = workArea->windows();
            std::erase_if(windows, [&](const auto& window) { return !live.contains(window->trackingID()); });
            sortByRecency(windows, activationRanks);
            // A WorkArea missing from the numbering still has its windows listed, only without a
            // display number.
            const auto number = numbers.find(workAreaID);
            for (const auto& window : windows) {
                layerItems.push_back(DesktopWindowSearchItem{
                    .displayNumber = number == numbers.end() ? std::nullopt : std::optional<std::int64_t>(number->second),
                    .nativeSpaceID = profile.nativeSpaceID(),
                    .workAreaID = workAreaID,
                    .unmanagedIdentity = std::nullopt,
                    .window = searchWindowChip(*window, collaborators_.accessibility.shownTitle(*window),
                                               isCurrentDesktop && focused == window->trackingID()),
                    .layerID = layer->id(),
                    .layerName = showsLayerNames ? std::optional(layer->name()) : std::nullopt,
                    .isCurrentDesktop = isCurrentDesktop,
                    .desktopNumber = desktopNumber});
            }
        }
        // Focus recency decides across WorkAreas. Windows absent from the focus list tie, and the
        // stable sort keeps them by WorkArea id and then by activation, so the per-WorkArea sort
        // has to come first.
        std::stable_sort(layerItems.begin(), layerItems.end(), [&](const auto& a, const auto& b) {
            return searchRecencyRank(focusRanks, a.window.trackingID) < searchRecencyRank(focusRanks, b.window.trackingID);
        });
        // Duplicates are dropped after sorting, so of two entries for one window within the layer
        // the better ranked stays.
        for (auto& item : layerItems) {
            if (!seenTrackingIDs.insert(item.window.trackingID).second) continue;
            // Two tracking ids can stand for one native window, and the second is dropped here. A
            // window without an identity is checked by tracking id alone.
            if (const auto identity = identities.find(item.window.trackingID); identity != identities.end()) {
                if (!seenNativeIDs.insert(identity->second).second) continue;
            }
            result.push_back(std::move(item));
        }
    }
    return result;
}

LayoutManagerWindowSearch::Windows LayoutManagerWindowSearch::unmanagedSearchWindows(const DesktopProfile& profile) {
    const auto selected = model_.selectedSpace();
    // The snapshot rows describe what is on screen now, so they are used only when the profile's
    // Desktop is the active Space on the selected display.
    if (!selected || !sameDisplayIdentifier(selected->displayIdentifier, profile.displayIdentifier()) ||
        !collaborators_.desktopTracking.activeSpaceMatches(profile)) {
        return {};
    }
    // Without membership data a window cannot be tied to this Space, so none is offered.
    const auto& membership = model_.windowSpaceMembershipProvider();
    if (!membership) return {};

    std::vector<DebugWindowSnapshot> rows = model_.currentSnapshots();
    // The row's layer is a number of the window snapshot and has nothing to do with the profile's
    // layers, which have Uuids.
    std::erase_if(rows, [&](const DebugWindowSnapshot& row) { return row.layer != 0 || !reportsWindowOnlyOnSpace(*membership, row.windowID, *selected); });
    std::unordered_set<WindowServerAddress> rowAddresses;
    // Process and window id are kept as a pair, so a candidate has to match both in the same row.
    for (const auto& row : rows) rowAddresses.insert(WindowServerAddress{static_cast<std::int32_t>(row.ownerPID), row.windowID});

    AccessibilityWindowController& accessibility = collaborators_.accessibility;
    Windows kept;
    std::unordered_set<NativeWindowIdentity> keptIdentities;
    // The rows are the input, yet each candidate is checked against them again below, so a window
    // whose row was filtered out cannot come back in.
    for (const auto& candidate : accessibility.visibleWindows(rows, true)) {
        if (candidate->pid() == collaborators_.ownProcessIdentifier) continue;
        if (candidate->role() != kSearchWindowRole || candidate->subrole() != kSearchStandardWindowSubrole || candidate->isModal()) continue;
        const auto identity = candidate->nativeWindowIdentity();
        if (!identity || !rowAddresses.contains(WindowServerAddress{identity->process.pid, identity->windowID})) continue;
        // Only a definite invalid drops the window; any other answer keeps it.
        if (accessibility.liveness(*candidate) == WindowLiveness::invalid) continue;
        if (!keptIdentities.insert(*identity).second) continue;
        kept.push_back(candidate);
    }
    // The order is that of visibleWindows, and the search appends these without sorting them.
    return kept;
}

}  // namespace corvane
