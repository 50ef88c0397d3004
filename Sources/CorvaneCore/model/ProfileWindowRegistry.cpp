/*
 * Keeps a profile's windows, their placements, the order of each stack and of the unassigned list,
 * and each stack's focus and activation history in one contents value. A mutator calls willChange
 * before its first write; that drops the resolved lists, raises the change count and lets a
 * capture that is still held copy the old contents. The window index mirrors the windows of the
 * contents by id, so both have to change in the same step. Taking a capture copies nothing; the
 * cost falls on the next change, and restoring a capture that is still open does nothing.
 */
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"

#include <algorithm>
#include <iterator>
#include <set>

namespace corvane {
namespace {

bool contains(const std::vector<Uuid>& list, const Uuid& trackingID) {
    return std::find(list.begin(), list.end(), trackingID) != list.end();
}

void eraseAll(std::vector<Uuid>& list, const Uuid& trackingID) { std::erase(list, trackingID); }

std::vector<Uuid> trackingIDs(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    std::vector<Uuid> ids;
    ids.reserve(windows.size());
    for (const auto& window : windows) ids.push_back(window->trackingID());
    return ids;
}

// The history restricted to the members, each kept once at its most recent
// position, oldest first: A, B, A over {A, B} gives B, A.
std::vector<Uuid> normalizedActivationHistory(const std::vector<Uuid>& history, const std::vector<Uuid>& members) {
    const std::set<Uuid> memberSet(members.begin(), members.end());
    std::set<Uuid> kept;
    std::vector<Uuid> result;
    // Going from newest to oldest makes the first sighting of an id its most recent one, so a
    // failed insert marks an older repeat to drop. The reversal afterwards puts the oldest first
    // again.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        if (memberSet.contains(*entry) && kept.insert(*entry).second) result.push_back(*entry);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

void storeNormalizedHistoryIn(ProfileWindowRegistry::HistoryMap& histories, std::int64_t workAreaID, const std::vector<Uuid>& history,
                              const std::vector<Uuid>& members) {
    auto normalized = normalizedActivationHistory(history, members);
    if (normalized.empty()) {
        // No history is stored as no entry, never as an empty list; holdsProjection relies on this
        // when it rejects an empty history.
        histories.erase(workAreaID);
    } else {
        histories[workAreaID] = std::move(normalized);
    }
}

// The contents after a projection: the listed stacks and unassigned list
// replace every order, a focus is kept only where its stack holds it,
// histories are kept for the remaining members, and of the earlier windows
// only the pending ones stay.
ProfileWindowRegistry::Snapshot projectedContents(const ProfileWindowRegistry::Snapshot& current,
                                                  const ProfileWindowRegistry::WorkAreaWindowMap& workAreaWindows,
                                                  const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                                                  const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, const std::string& profileID) {
    ProfileWindowRegistry::Snapshot projected;
    // Pending windows wait for a later event and are not part of any projection.
    for (const auto& [trackingID, placement] : current.placements) {
        if (!placement.isPending()) continue;
        projected.placements.emplace(trackingID, placement);
        if (const auto held = current.windowsByID.find(trackingID); held != current.windowsByID.end()) projected.windowsByID.insert(*held);
    }
    for (const auto& [workAreaID, windows] : workAreaWindows) {
        for (const auto& window : windows) {
            // Overwriting lets a listing win over a pending entry copied above, and a later
            // listing over an earlier one. A window listed in WorkArea 1 and again as unassigned
            // ends with the unassigned placement, though its id stands in both orders.
            projected.windowsByID.insert_or_assign(window->trackingID(), window);
            projected.placements.insert_or_assign(window->trackingID(), WindowPlacement::assigned(profileID, workAreaID));
        }
        const auto ids = trackingIDs(windows);
        const auto focused = focusedTrackingIDs.find(workAreaID);
        if (focused != focusedTrackingIDs.end() && focused->second && contains(ids, *focused->second)) {
            projected.focusedWindowByArea[workAreaID] = *focused->second;
        }
        // Histories come from the current contents, not from the caller, so a WorkArea that is not
        // listed loses its history here.
        const auto remembered = current.activationHistoryByArea.find(workAreaID);
        if (remembered != current.activationHistoryByArea.end()) {
            storeNormalizedHistoryIn(projected.activationHistoryByArea, workAreaID, remembered->second, ids);
        }
        // An empty stack gets an entry too, which lets holdsProjection compare the number of
        // stacks with the number of listed WorkAreas.
        projected.stackOrder[workAreaID] = ids;
    }
    for (const auto& window : unassigned) {
        projected.windowsByID.insert_or_assign(window->trackingID(), window);
        projected.placements.insert_or_assign(window->trackingID(), WindowPlacement::unassigned(UnassignedReason::noDestination));
        projected.unassignedOrder.push_back(window->trackingID());
    }
    return projected;
}

// Whether the ids are the windows' tracking ids, in the same order.
bool listsInOrder(const std::vector<Uuid>& ids, const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    // With both ends given, lists of different length compare unequal instead of being read past
    // the shorter one.
    return std::equal(ids.begin(), ids.end(), windows.begin(), windows.end(),
                      [](const Uuid& trackingID, const std::shared_ptr<ManagedWindow>& window) { return trackingID == window->trackingID(); });
}

// A window a projection lists, with the WorkArea it lists it in (none for
// the unassigned list).
struct ListedWindow {
    // Both pointers lead into the caller's lists and their windows, so a listing must not outlive
    // the call that made it.
    const Uuid* trackingID = nullptr;
    const std::shared_ptr<ManagedWindow>* window = nullptr;
    std::optional<std::int64_t> workAreaID;
};

// The two overloads let one comparison take a listing or a bare id on either side, as the binary
// search in holdsProjection needs.
const Uuid& listedTrackingID(const ListedWindow& listing) { return *listing.trackingID; }
const Uuid& listedTrackingID(const Uuid& trackingID) { return trackingID; }

// Whether the placement is the one a projection gives a window it lists
// there: assigned to that WorkArea of the profile, or unassigned for want of
// a destination.
bool isPlacedAs(const WindowPlacement& placement, const std::optional<std::int64_t>& workAreaID, const std::string& profileID) {
    if (!workAreaID) {
        const auto* unassigned = placement.asUnassigned();
        // The reason counts as well: a projection writes noDestination, so a listed window that is
        // unassigned for another reason is not yet as projected.
        return unassigned != nullptr && unassigned->reason == UnassignedReason::noDestination;
    }
    const auto* assigned = placement.asAssigned();
    return assigned != nullptr && assigned->workAreaID == *workAreaID && assigned->profileID == profileID;
}

}  // namespace

const std::vector<Uuid>* ProfileWindowRegistry::stack(std::int64_t workAreaID) const {
    // Null means that the WorkArea has no entry, which is not the same as an empty stack. The
    // pointer leads into the contents, so copy the ids before a step that edits or replaces them
    // if the old ones are still needed.
    const auto found = contents_.stackOrder.find(workAreaID);
    return found == contents_.stackOrder.end() ? nullptr : &found->second;
}

std::vector<std::shared_ptr<ManagedWindow>> ProfileWindowRegistry::resolve(const std::vector<Uuid>& ids) const {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    windows.reserve(ids.size());
    for (const auto& trackingID : ids) {
        // An id without a held window is skipped, so the result can be shorter than the ids given.
        if (auto window = runtimeWindow(trackingID)) windows.push_back(std::move(window));
    }
    return windows;
}

std::vector<Uuid> ProfileWindowRegistry::heldTrackingIDs(const std::vector<Uuid>& ids) const {
    std::vector<Uuid> held;
    held.reserve(ids.size());
    // Leaves out unheld ids as resolve does, but without touching the windows' reference counts,
    // for callers that need only the ids.
    std::ranges::copy_if(ids, std::back_inserter(held), [this](const Uuid& trackingID) { return windowIndex_.contains(trackingID); });
    return held;
}

std::shared_ptr<ManagedWindow> ProfileWindowRegistry::runtimeWindow(const Uuid& trackingID) const {
    const auto found = windowIndex_.find(trackingID);
    return found == windowIndex_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<ManagedWindow>> ProfileWindowRegistry::windows(std::int64_t workAreaID) const {
    const auto* ids = stack(workAreaID);
    if (!ids) return {};
    // The first read after a change resolves the stack and later reads reuse it until willChange
    // clears the cache. A WorkArea without a stack has returned above, so it leaves no cache
    // entry. The caller gets a copy of the list, which a later change does not alter.
    auto [resolved, isFirstRead] = resolvedStacks_.try_emplace(workAreaID);
    if (isFirstRead) resolved->second = resolve(*ids);
    return resolved->second;
}

std::vector<std::shared_ptr<ManagedWindow>> ProfileWindowRegistry::unassignedWindows() const {
    // The optional tells a list not yet read from one that was read and found empty, so an empty
    // list is not resolved again.
    if (!resolvedUnassigned_) resolvedUnassigned_ = resolve(contents_.unassignedOrder);
    return *resolvedUnassigned_;
}

std::vector<Uuid> ProfileWindowRegistry::windowTrackingIDs(std::int64_t workAreaID) const {
    const auto* ids = stack(workAreaID);
    return ids ? heldTrackingIDs(*ids) : std::vector<Uuid>{};
}

std::vector<Uuid> ProfileWindowRegistry::unassignedTrackingIDs() const { return heldTrackingIDs(contents_.unassignedOrder); }

std::optional<Uuid> ProfileWindowRegistry::focusedTrackingID(std::int64_t workAreaID) const {
    const auto found = contents_.focusedWindowByArea.find(workAreaID);
    if (found == contents_.focusedWindowByArea.end()) return std::nullopt;
    return found->second;
}

// The result 0 means the first window, but also no focus, no stack or a focus outside the stack.
// Ask focusedTrackingID where these cases must be told apart.
int ProfileWindowRegistry::focusedIndex(std::int64_t workAreaID) const {
    const auto focused = focusedTrackingID(workAreaID);
    const auto* ids = stack(workAreaID);
    if (!focused || !ids) return 0;
    const auto position = std::find(ids->begin(), ids->end(), *focused);
    return position == ids->end() ? 0 : static_cast<int>(position - ids->begin());
}

std::vector<Uuid> ProfileWindowRegistry::activationHistory(std::int64_t workAreaID) const {
    const auto found = contents_.activationHistoryByArea.find(workAreaID);
    return found == contents_.activationHistoryByArea.end() ? std::vector<Uuid>{} : found->second;
}

// Lists the windows that may take the focus when one leaves, most recently activated first. With
// the history A, B, C, D and C leaving, the history is cut at C and the answer is B, A. If the
// leaving window is not in the history, nothing is cut and every remembered member of the stack is
// a candidate.
std::vector<Uuid> ProfileWindowRegistry::returnCandidates(const Uuid& leavingTrackingID, std::int64_t workAreaID) const {
    const auto* ids = stack(workAreaID);
    const std::set<Uuid> members = ids ? std::set<Uuid>(ids->begin(), ids->end()) : std::set<Uuid>{};
    auto history = activationHistory(workAreaID);
    // Windows activated after the leaving one never held focus behind it.
    history.erase(std::find(history.begin(), history.end(), leavingTrackingID), history.end());
    std::vector<Uuid> candidates;
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        if (*entry != leavingTrackingID && members.contains(*entry)) candidates.push_back(*entry);
    }
    return candidates;
}

// Captures reach the registry through a plain pointer. This last call copies the contents into an
// unfilled one that is still held, so it stays readable after the registry is gone.
ProfileWindowRegistry::~ProfileWindowRegistry() { willChange(); }

// For an unfilled capture the reference leads into the live registry and shows later changes, so
// it must not be kept across one.
const ProfileWindowRegistry::Snapshot& ProfileWindowRegistry::Capture::contents() const {
    // An unfilled capture's registry has not changed since, and is alive.
    return cell_->contents ? *cell_->contents : cell_->registry->contents_;
}

ProfileWindowRegistry::Capture ProfileWindowRegistry::capture() const {
    // Captures taken between two changes share this cell, so however many there are, the next
    // change makes one copy at most.
    if (!openCapture_) openCapture_ = std::make_shared<Capture::Cell>(Capture::Cell{.registry = this});
    return Capture(openCapture_);
}

ProfileWindowRegistry::MutationFingerprint ProfileWindowRegistry::mutationFingerprint() const {
    // The contents hold windows by pointer, so a different native identity on the same window
    // object would not show in them. The identities are therefore noted by value beside the
    // capture; windows without one are left out.
    MutationFingerprint fingerprint{capture(), {}};
    fingerprint.nativeIdentityByTrackingID.reserve(contents_.windowsByID.size());
    for (const auto& [trackingID, window] : contents_.windowsByID) {
        if (auto identity = window->nativeWindowIdentity()) fingerprint.nativeIdentityByTrackingID.emplace_back(trackingID, *identity);
    }
    return fingerprint;
}

void ProfileWindowRegistry::setFocusedTrackingID(const std::optional<Uuid>& trackingID, std::int64_t workAreaID) {
    const auto* ids = stack(workAreaID);
    // An id outside the stack clears the focus instead of leaving the old one. The activation
    // history is not touched, unlike in recordActivatedTrackingID.
    storeFront(trackingID && ids && contains(*ids, *trackingID) ? trackingID : std::nullopt, workAreaID);
}

void ProfileWindowRegistry::setFocusedIndex(int index, std::int64_t workAreaID) {
    const auto* ids = stack(workAreaID);
    // An index outside the stack, such as -1 or 3 in a stack of three, clears the focus. The sign
    // is tested before the index is converted to an unsigned position.
    const bool inStack = ids && index >= 0 && index < static_cast<int>(ids->size());
    storeFront(inStack ? std::optional((*ids)[static_cast<std::size_t>(index)]) : std::nullopt, workAreaID);
}

// Normalisation sets every WorkArea's front on every commit, nearly always
// to what it is: that is no change, and must not cost one.
void ProfileWindowRegistry::storeFront(const std::optional<Uuid>& trackingID, std::int64_t workAreaID) {
    const auto current = contents_.focusedWindowByArea.find(workAreaID);
    // No entry is the only form of no focus, so an absent entry matches an empty request. An empty
    // request never equals a stored id and goes on to the erase.
    const bool alreadySo = current == contents_.focusedWindowByArea.end() ? !trackingID : trackingID == current->second;
    if (alreadySo) return;
    willChange();
    if (trackingID) {
        contents_.focusedWindowByArea[workAreaID] = *trackingID;
    } else {
        contents_.focusedWindowByArea.erase(workAreaID);
    }
}

void ProfileWindowRegistry::recordActivatedTrackingID(const Uuid& trackingID, std::int64_t workAreaID) {
    const auto* ids = stack(workAreaID);
    // A window that is not in the stack is ignored: focus, history and change count stay as they
    // are.
    if (!ids || !contains(*ids, trackingID)) return;
    willChange();
    contents_.focusedWindowByArea[workAreaID] = trackingID;
    auto& history = contents_.activationHistoryByArea[workAreaID];
    // Taking out the old entry first keeps each id once in the history: A, B, C becomes B, C, A
    // when A is activated again.
    eraseAll(history, trackingID);
    history.push_back(trackingID);
}

void ProfileWindowRegistry::setPlacement(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window) {
    willChange();
    const Uuid trackingID = window->trackingID();
    const auto current = contents_.placements.find(trackingID);
    if (current != contents_.placements.end()) {
        const auto& before = current->second;
        const bool staysUnassigned = before.isUnassigned() && placement.isUnassigned();
        const bool staysInWorkArea = before.isAssigned() && placement.isAssigned() && before.asAssigned()->workAreaID == placement.asAssigned()->workAreaID;
        // A window that stays in its list keeps its position there; only the held object and the
        // placement's details, such as the reason, are renewed.
        if (staysUnassigned || staysInWorkArea) {
            holdWindow(window, trackingID);
            current->second = placement;
            return;
        }
    }
    // Leaving the old list first keeps the window from standing in two, and moves the old stack's
    // focus on if this window had it. The window then joins the end of its new list; a pending one
    // joins none.
    removeFromOrders(trackingID);
    holdWindow(window, trackingID);
    contents_.placements.insert_or_assign(trackingID, placement);
    if (placement.isUnassigned()) {
        contents_.unassignedOrder.push_back(trackingID);
    } else if (const auto* assigned = placement.asAssigned()) {
        contents_.stackOrder[assigned->workAreaID].push_back(trackingID);
    }
}

void ProfileWindowRegistry::replaceStack(const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex,
                                         const std::optional<std::vector<Uuid>>& activationHistory, std::int64_t workAreaID,
                                         const std::string& profileID) {
    willChange();
    const auto ids = trackingIDs(windows);
    const auto* previousIDs = stack(workAreaID);
    // A copy, because removeFromOrders below edits the stored stack in place while the old
    // membership is still needed.
    const std::vector<Uuid> previous = previousIDs ? *previousIDs : std::vector<Uuid>{};
    // Also copied before the loop: removeFromOrders takes each window out of the stored history,
    // so windows that stay in the stack would otherwise lose their activation order.
    const std::vector<Uuid> history = activationHistory ? *activationHistory : this->activationHistory(workAreaID);

    // A window that left this stack loses its placement only when that
    // placement still names this WorkArea; a move elsewhere already rewrote it.
    for (const auto& trackingID : previous) {
        if (contains(ids, trackingID)) continue;
        const auto placement = contents_.placements.find(trackingID);
        if (placement != contents_.placements.end() && placement->second.isAssigned() && placement->second.asAssigned()->workAreaID == workAreaID) {
            contents_.placements.erase(placement);
        }
    }
    for (const auto& window : windows) {
        // This searches every stack, so a window that comes from another WorkArea leaves that one,
        // whose focus then passes to a remaining window.
        removeFromOrders(window->trackingID());
        holdWindow(window, window->trackingID());
        contents_.placements.insert_or_assign(window->trackingID(), WindowPlacement::assigned(profileID, workAreaID));
    }
    contents_.stackOrder[workAreaID] = ids;
    // The index refers to the new list. Focus is set afresh because the removals above may have
    // moved or erased it; an index out of range leaves none.
    if (focusedIndex >= 0 && focusedIndex < static_cast<int>(ids.size())) {
        contents_.focusedWindowByArea[workAreaID] = ids[static_cast<std::size_t>(focusedIndex)];
    } else {
        contents_.focusedWindowByArea.erase(workAreaID);
    }
    storeNormalizedHistory(workAreaID, history, ids);
    // Runs last, when the new order is in place, since a window found in no order and not pending
    // is dropped.
    pruneOrphans();
}

void ProfileWindowRegistry::replaceUnassigned(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    willChange();
    const auto ids = trackingIDs(windows);
    for (const auto& trackingID : contents_.unassignedOrder) {
        // Windows that leave the list lose their placement only while it still says unassigned.
        // One that has since been assigned or made pending keeps its new placement.
        if (contains(ids, trackingID)) continue;
        const auto placement = contents_.placements.find(trackingID);
        if (placement != contents_.placements.end() && placement->second.isUnassigned()) contents_.placements.erase(placement);
    }
    for (const auto& window : windows) {
        const Uuid trackingID = window->trackingID();
        removeFromOrders(trackingID);
        holdWindow(window, trackingID);
        const auto placement = contents_.placements.find(trackingID);
        // An existing reason (excluded, inaccessible, ...) is kept.
        if (placement == contents_.placements.end() || !placement->second.isUnassigned()) {
            contents_.placements.insert_or_assign(trackingID, WindowPlacement::unassigned(UnassignedReason::noDestination));
        }
    }
    // Written after the loop, because removeFromOrders has just taken these same ids out of the
    // stored list.
    contents_.unassignedOrder = ids;
    pruneOrphans();
}

void ProfileWindowRegistry::replaceProjection(const WorkAreaWindowMap& workAreaWindows, const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                                              const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, const std::string& profileID) {
    // The projection reads the current contents, so it is built aside and then moved in whole.
    // willChange has to come before the move, or a held capture would copy the new contents. The
    // index is rebuilt because windows may have been dropped.
    Snapshot projected = projectedContents(contents_, workAreaWindows, focusedTrackingIDs, unassigned, profileID);
    willChange();
    contents_ = std::move(projected);
    rebuildWindowIndex();
}

bool ProfileWindowRegistry::holdsProjection(const WorkAreaWindowMap& workAreaWindows, const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                                            const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, const std::string& profileID) const {
    // The answer of `projectedContents(...) == contents_`, part by part and
    // without building the projection: the duplicate cleanup of every focus
    // step asks, and the projection is a copy of the whole registry.
    const Snapshot& current = contents_;

    // The orders are the listed ones.
    if (current.stackOrder.size() != workAreaWindows.size()) return false;
    // Both maps are walked side by side in order of WorkArea id. The sizes were found equal above,
    // so this iterator cannot run past its end.
    auto order = current.stackOrder.begin();
    for (const auto& [workAreaID, windows] : workAreaWindows) {
        if (order->first != workAreaID || !listsInOrder(order->second, windows)) return false;
        ++order;
    }
    if (!listsInOrder(current.unassignedOrder, unassigned)) return false;

    // From here on the stacks are the listed ones. A focus is kept only
    // where its stack holds it.
    std::size_t keptFocuses = 0;
    for (const auto& [workAreaID, stack] : current.stackOrder) {
        const auto focused = focusedTrackingIDs.find(workAreaID);
        if (focused == focusedTrackingIDs.end() || !focused->second || !contains(stack, *focused->second)) continue;
        ++keptFocuses;
        const auto held = current.focusedWindowByArea.find(workAreaID);
        if (held == current.focusedWindowByArea.end() || held->second != *focused->second) return false;
    }
    // The loop proves that each focus to be kept is stored; the count finds stored ones the
    // projection would drop. With two stored and one kept, 1 is not 2 and the answer is false.
    if (keptFocuses != current.focusedWindowByArea.size()) return false;

    // A history stays only for a listed stack, normalised over it, and only
    // when something of it remains.
    for (const auto& [workAreaID, history] : current.activationHistoryByArea) {
        const auto stack = current.stackOrder.find(workAreaID);
        if (stack == current.stackOrder.end() || history.empty() || normalizedActivationHistory(history, stack->second) != history) return false;
    }

    // Each listed window by id; of an id listed more than once the last
    // listing counts, as it would overwrite the earlier ones.
    std::vector<ListedWindow> listed;
    for (const auto& [workAreaID, windows] : workAreaWindows) {
        for (const auto& window : windows) listed.push_back({&window->trackingID(), &window, workAreaID});
    }
    for (const auto& window : unassigned) listed.push_back({&window->trackingID(), &window, std::nullopt});
    // The sort must be stable: listings of one id stay in listing order, by WorkArea and then the
    // unassigned list. For a window in WorkAreas 1 and 2 the entry for 2 comes last and is the one
    // kept below.
    std::stable_sort(listed.begin(), listed.end(), [](const ListedWindow& a, const ListedWindow& b) { return *a.trackingID < *b.trackingID; });
    std::vector<ListedWindow> lastListings;
    lastListings.reserve(listed.size());
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (index + 1 < listed.size() && *listed[index + 1].trackingID == *listed[index].trackingID) continue;
        lastListings.push_back(listed[index]);
    }
    // The search works because the kept listings are sorted by id and hold each id once.
    const auto isListed = [&](const Uuid& trackingID) {
        return std::binary_search(lastListings.begin(), lastListings.end(), trackingID,
                                  [](const auto& a, const auto& b) { return listedTrackingID(a) < listedTrackingID(b); });
    };

    // Every listed window is held, and placed where the projection puts it.
    for (const ListedWindow& listing : lastListings) {
        const auto placement = current.placements.find(*listing.trackingID);
        if (placement == current.placements.end() || !isPlacedAs(placement->second, listing.workAreaID, profileID)) return false;
        const auto held = current.windowsByID.find(*listing.trackingID);
        // Compares the window objects, not their ids: another object with the same tracking id
        // would be replaced by the projection, so the answer is false.
        if (held == current.windowsByID.end() || held->second != *listing.window) return false;
    }
    // Of the windows not listed, the projection keeps the pending ones only.
    for (const auto& [trackingID, placement] : current.placements) {
        if (!placement.isPending() && !isListed(trackingID)) return false;
    }
    for (const auto& [trackingID, window] : current.windowsByID) {
        if (isListed(trackingID)) continue;
        const auto placement = current.placements.find(trackingID);
        // A held window without a placement fails too, since the projection carries over unlisted
        // windows only through their pending placements.
        if (placement == current.placements.end() || !placement->second.isPending()) return false;
    }
    return true;
}

std::shared_ptr<ManagedWindow> ProfileWindowRegistry::replaceRuntimeWindow(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID) {
    const auto held = contents_.windowsByID.find(trackingID);
    if (held == contents_.windowsByID.end()) return nullptr;
    willChange();
    // Taken before holdWindow, which overwrites the very entry that held points to. An id that is
    // not held has returned null above, with nothing changed.
    auto previous = held->second;
    // Orders, placements and histories know the window by the old id. A window with another id is
    // therefore held as what adoptingTrackingID returns for it, and the registry's other records
    // need no change.
    holdWindow(window->trackingID() == trackingID ? window : window->adoptingTrackingID(trackingID), trackingID);
    return previous;
}

void ProfileWindowRegistry::removeWindow(const Uuid& trackingID) {
    willChange();
    // Besides the orders, this mends the focus and history of the stack the window leaves, so
    // erasing the map entries alone would not do.
    removeFromOrders(trackingID);
    contents_.placements.erase(trackingID);
    contents_.windowsByID.erase(trackingID);
    windowIndex_.erase(trackingID);
}

void ProfileWindowRegistry::clearRuntimeMembership() {
    // A held capture receives the full contents here, before they are cleared, and can bring them
    // back through restore.
    willChange();
    contents_.windowsByID.clear();
    windowIndex_.clear();
    contents_.placements.clear();
    contents_.stackOrder.clear();
    contents_.unassignedOrder.clear();
    contents_.focusedWindowByArea.clear();
    contents_.activationHistoryByArea.clear();
}

void ProfileWindowRegistry::restore(const Snapshot& snapshot) {
    willChange();
    contents_ = snapshot;
    rebuildWindowIndex();
}

void ProfileWindowRegistry::restore(const Capture& capture) {
    const auto& cell = capture.cell_;
    // Still the open capture: nothing changed since it was taken (or since
    // the registry was last put back to it).
    if (cell == openCapture_) return;
    // A capture of this registry that is no longer open was filled by willChange, because the
    // capture itself held the cell. Its own copy is therefore read here, not the contents about to
    // be overwritten.
    restore(capture.contents());
    // The contents are the capture's again; a filled capture can stand for
    // them, so captures taken before the next change copy nothing.
    if (cell->contents) openCapture_ = cell;
}

// Must run before the first write of a change, since afterwards a capture would copy the new
// state. A second call within one change copies nothing more, but raises the count again.
void ProfileWindowRegistry::willChange() {
    resolvedStacks_.clear();
    resolvedUnassigned_.reset();
    // ProfileModelStamp compares this count. A write that skipped it would leave two stamps equal,
    // and ProcessWindowIndex would go on answering from its old groups.
    ++changeCount_;
    if (!openCapture_) return;
    // The registry's own pointer makes a use count of 1; more means that a capture still holds the
    // cell. Without one the copy is saved, and a cell that is already filled keeps what it has.
    if (!openCapture_->contents && openCapture_.use_count() > 1) openCapture_->contents = contents_;
    openCapture_.reset();
}

void ProfileWindowRegistry::rebuildWindowIndex() { windowIndex_ = {contents_.windowsByID.begin(), contents_.windowsByID.end()}; }

void ProfileWindowRegistry::holdWindow(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID) {
    // The contents are what captures and snapshots copy, while runtimeWindow reads the index, so
    // both are set together.
    contents_.windowsByID[trackingID] = window;
    windowIndex_[trackingID] = window;
}

void ProfileWindowRegistry::removeFromOrders(const Uuid& trackingID) {
    for (auto& [workAreaID, ids] : contents_.stackOrder) {
        const auto position = std::find(ids.begin(), ids.end(), trackingID);
        if (position == ids.end()) continue;
        const auto removedPosition = static_cast<std::size_t>(position - ids.begin());
        // Position and candidates are read before the id is erased: returnCandidates cuts the
        // history at the leaving window and could not find that point afterwards.
        const auto candidates = returnCandidates(trackingID, workAreaID);

        eraseAll(ids, trackingID);
        auto history = activationHistory(workAreaID);
        eraseAll(history, trackingID);
        storeNormalizedHistory(workAreaID, history, ids);

        const auto focused = contents_.focusedWindowByArea.find(workAreaID);
        if (focused == contents_.focusedWindowByArea.end() || focused->second != trackingID) continue;
        if (ids.empty()) {
            contents_.focusedWindowByArea.erase(focused);
            continue;
        }
        // Focus returns to the window activated most recently before the
        // removed one; without such a window, to the one that took its place.
        const auto candidate = std::find_if(candidates.begin(), candidates.end(), [&ids](const Uuid& id) { return contains(ids, id); });
        // In the stack A, B, C without a candidate, removing B at position 1 leaves A, C and
        // focuses C. Removing C at position 2 leaves A, B, and the limit of 1 focuses B. The stack
        // is not empty here, so the subtraction cannot wrap.
        focused->second = candidate != candidates.end() ? *candidate : ids[std::min(removedPosition, ids.size() - 1)];
    }
    eraseAll(contents_.unassignedOrder, trackingID);
}

void ProfileWindowRegistry::pruneOrphans() {
    std::set<Uuid> live(contents_.unassignedOrder.begin(), contents_.unassignedOrder.end());
    for (const auto& [workAreaID, ids] : contents_.stackOrder) live.insert(ids.begin(), ids.end());
    for (const auto& [trackingID, placement] : contents_.placements) {
        // Pending windows stand in no order, so they would be dropped unless their placement
        // marked them as live.
        if (placement.isPending()) live.insert(trackingID);
    }
    const auto orphaned = [&live](const auto& entry) { return !live.contains(entry.first); };
    std::erase_if(contents_.windowsByID, orphaned);
    std::erase_if(windowIndex_, orphaned);
    std::erase_if(contents_.placements, [&live](const auto& entry) { return !live.contains(entry.first); });

    // Walks a copy, because storing an empty history erases its entry from the map and would
    // invalidate the iterator in use.
    const HistoryMap histories = contents_.activationHistoryByArea;
    for (const auto& [workAreaID, history] : histories) {
        const auto* ids = stack(workAreaID);
        // A WorkArea without a stack is given no members, which removes its history altogether.
        storeNormalizedHistory(workAreaID, history, ids ? *ids : std::vector<Uuid>{});
    }
}

void ProfileWindowRegistry::storeNormalizedHistory(std::int64_t workAreaID, const std::vector<Uuid>& history, const std::vector<Uuid>& members) {
    storeNormalizedHistoryIn(contents_.activationHistoryByArea, workAreaID, history, members);
}

}  // namespace corvane
