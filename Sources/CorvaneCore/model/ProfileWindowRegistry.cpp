#include "CorvaneCore/model/ProfileWindowRegistry.hpp"

#include <algorithm>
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
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        if (memberSet.contains(*entry) && kept.insert(*entry).second) result.push_back(*entry);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace

const std::vector<Uuid>* ProfileWindowRegistry::stack(std::int64_t workAreaID) const {
    const auto found = stackOrder_.find(workAreaID);
    return found == stackOrder_.end() ? nullptr : &found->second;
}

std::vector<std::shared_ptr<ManagedWindow>> ProfileWindowRegistry::resolve(const std::vector<Uuid>& ids) const {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    windows.reserve(ids.size());
    for (const auto& trackingID : ids) {
        if (auto window = runtimeWindow(trackingID)) windows.push_back(std::move(window));
    }
    return windows;
}

std::shared_ptr<ManagedWindow> ProfileWindowRegistry::runtimeWindow(const Uuid& trackingID) const {
    const auto found = windowIndex_.find(trackingID);
    return found == windowIndex_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<ManagedWindow>> ProfileWindowRegistry::windows(std::int64_t workAreaID) const {
    const auto* ids = stack(workAreaID);
    return ids ? resolve(*ids) : std::vector<std::shared_ptr<ManagedWindow>>{};
}

std::vector<std::shared_ptr<ManagedWindow>> ProfileWindowRegistry::unassignedWindows() const { return resolve(unassignedOrder_); }

std::optional<Uuid> ProfileWindowRegistry::focusedTrackingID(std::int64_t workAreaID) const {
    const auto found = focusedWindowByArea_.find(workAreaID);
    if (found == focusedWindowByArea_.end()) return std::nullopt;
    return found->second;
}

int ProfileWindowRegistry::focusedIndex(std::int64_t workAreaID) const {
    const auto focused = focusedTrackingID(workAreaID);
    const auto* ids = stack(workAreaID);
    if (!focused || !ids) return 0;
    const auto position = std::find(ids->begin(), ids->end(), *focused);
    return position == ids->end() ? 0 : static_cast<int>(position - ids->begin());
}

std::vector<Uuid> ProfileWindowRegistry::activationHistory(std::int64_t workAreaID) const {
    const auto found = activationHistoryByArea_.find(workAreaID);
    return found == activationHistoryByArea_.end() ? std::vector<Uuid>{} : found->second;
}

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

ProfileWindowRegistry::Snapshot ProfileWindowRegistry::snapshot() const {
    return {windowsByID_, placementsByID_, stackOrder_, unassignedOrder_, focusedWindowByArea_, activationHistoryByArea_};
}

ProfileWindowRegistry::MutationFingerprint ProfileWindowRegistry::mutationFingerprint() const {
    MutationFingerprint fingerprint{windowsByID_, {}, placementsByID_, stackOrder_, unassignedOrder_, focusedWindowByArea_, activationHistoryByArea_};
    for (const auto& [trackingID, window] : windowsByID_) {
        if (auto identity = window->nativeWindowIdentity()) fingerprint.nativeIdentityByTrackingID.emplace(trackingID, *identity);
    }
    return fingerprint;
}

void ProfileWindowRegistry::setFocusedTrackingID(const std::optional<Uuid>& trackingID, std::int64_t workAreaID) {
    const auto* ids = stack(workAreaID);
    if (trackingID && ids && contains(*ids, *trackingID)) {
        focusedWindowByArea_[workAreaID] = *trackingID;
    } else {
        focusedWindowByArea_.erase(workAreaID);
    }
}

void ProfileWindowRegistry::setFocusedIndex(int index, std::int64_t workAreaID) {
    const auto* ids = stack(workAreaID);
    if (ids && index >= 0 && index < static_cast<int>(ids->size())) {
        focusedWindowByArea_[workAreaID] = (*ids)[static_cast<std::size_t>(index)];
    } else {
        focusedWindowByArea_.erase(workAreaID);
    }
}

void ProfileWindowRegistry::recordActivatedTrackingID(const Uuid& trackingID, std::int64_t workAreaID) {
    const auto* ids = stack(workAreaID);
    if (!ids || !contains(*ids, trackingID)) return;
    focusedWindowByArea_[workAreaID] = trackingID;
    auto& history = activationHistoryByArea_[workAreaID];
    eraseAll(history, trackingID);
    history.push_back(trackingID);
}

void ProfileWindowRegistry::setPlacement(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window) {
    const Uuid trackingID = window->trackingID();
    const auto current = placementsByID_.find(trackingID);
    if (current != placementsByID_.end()) {
        const auto& before = current->second;
        const bool staysUnassigned = before.isUnassigned() && placement.isUnassigned();
        const bool staysInWorkArea = before.isAssigned() && placement.isAssigned() && before.asAssigned()->workAreaID == placement.asAssigned()->workAreaID;
        if (staysUnassigned || staysInWorkArea) {
            holdWindow(window, trackingID);
            current->second = placement;
            return;
        }
    }
    removeFromOrders(trackingID);
    holdWindow(window, trackingID);
    placementsByID_.insert_or_assign(trackingID, placement);
    if (placement.isUnassigned()) {
        unassignedOrder_.push_back(trackingID);
    } else if (const auto* assigned = placement.asAssigned()) {
        stackOrder_[assigned->workAreaID].push_back(trackingID);
    }
}

void ProfileWindowRegistry::replaceStack(const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex,
                                         const std::optional<std::vector<Uuid>>& activationHistory, std::int64_t workAreaID,
                                         const std::string& profileID) {
    const auto ids = trackingIDs(windows);
    const auto* previousIDs = stack(workAreaID);
    const std::vector<Uuid> previous = previousIDs ? *previousIDs : std::vector<Uuid>{};
    const std::vector<Uuid> history = activationHistory ? *activationHistory : this->activationHistory(workAreaID);

    // A window that left this stack loses its placement only when that
    // placement still names this WorkArea; a move elsewhere already rewrote it.
    for (const auto& trackingID : previous) {
        if (contains(ids, trackingID)) continue;
        const auto placement = placementsByID_.find(trackingID);
        if (placement != placementsByID_.end() && placement->second.isAssigned() && placement->second.asAssigned()->workAreaID == workAreaID) {
            placementsByID_.erase(placement);
        }
    }
    for (const auto& window : windows) {
        removeFromOrders(window->trackingID());
        holdWindow(window, window->trackingID());
        placementsByID_.insert_or_assign(window->trackingID(), WindowPlacement::assigned(profileID, workAreaID));
    }
    stackOrder_[workAreaID] = ids;
    if (focusedIndex >= 0 && focusedIndex < static_cast<int>(ids.size())) {
        focusedWindowByArea_[workAreaID] = ids[static_cast<std::size_t>(focusedIndex)];
    } else {
        focusedWindowByArea_.erase(workAreaID);
    }
    storeNormalizedHistory(workAreaID, history, ids);
    pruneOrphans();
}

void ProfileWindowRegistry::replaceUnassigned(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    const auto ids = trackingIDs(windows);
    for (const auto& trackingID : unassignedOrder_) {
        if (contains(ids, trackingID)) continue;
        const auto placement = placementsByID_.find(trackingID);
        if (placement != placementsByID_.end() && placement->second.isUnassigned()) placementsByID_.erase(placement);
    }
    for (const auto& window : windows) {
        const Uuid trackingID = window->trackingID();
        removeFromOrders(trackingID);
        holdWindow(window, trackingID);
        const auto placement = placementsByID_.find(trackingID);
        // An existing reason (excluded, inaccessible, ...) is kept.
        if (placement == placementsByID_.end() || !placement->second.isUnassigned()) {
            placementsByID_.insert_or_assign(trackingID, WindowPlacement::unassigned(UnassignedReason::noDestination));
        }
    }
    unassignedOrder_ = ids;
    pruneOrphans();
}

void ProfileWindowRegistry::replaceProjection(const std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>>& workAreaWindows,
                                              const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                                              const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, const std::string& profileID) {
    const HistoryMap rememberedHistories = activationHistoryByArea_;

    // Pending windows wait for a later event and are not part of any projection.
    std::erase_if(placementsByID_, [](const auto& entry) { return !entry.second.isPending(); });
    const auto notPlaced = [this](const auto& entry) { return !placementsByID_.contains(entry.first); };
    std::erase_if(windowsByID_, notPlaced);
    std::erase_if(windowIndex_, notPlaced);
    stackOrder_.clear();
    unassignedOrder_.clear();
    focusedWindowByArea_.clear();
    activationHistoryByArea_.clear();

    for (const auto& [workAreaID, windows] : workAreaWindows) {
        for (const auto& window : windows) {
            holdWindow(window, window->trackingID());
            placementsByID_.insert_or_assign(window->trackingID(), WindowPlacement::assigned(profileID, workAreaID));
        }
        const auto ids = trackingIDs(windows);
        stackOrder_[workAreaID] = ids;
        const auto focused = focusedTrackingIDs.find(workAreaID);
        if (focused != focusedTrackingIDs.end() && focused->second && contains(ids, *focused->second)) {
            focusedWindowByArea_[workAreaID] = *focused->second;
        }
        const auto remembered = rememberedHistories.find(workAreaID);
        if (remembered != rememberedHistories.end()) storeNormalizedHistory(workAreaID, remembered->second, ids);
    }
    for (const auto& window : unassigned) {
        holdWindow(window, window->trackingID());
        placementsByID_.insert_or_assign(window->trackingID(), WindowPlacement::unassigned(UnassignedReason::noDestination));
        unassignedOrder_.push_back(window->trackingID());
    }
}

std::shared_ptr<ManagedWindow> ProfileWindowRegistry::replaceRuntimeWindow(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID) {
    const auto held = windowsByID_.find(trackingID);
    if (held == windowsByID_.end()) return nullptr;
    auto previous = held->second;
    holdWindow(window->trackingID() == trackingID ? window : window->adoptingTrackingID(trackingID), trackingID);
    return previous;
}

void ProfileWindowRegistry::removeWindow(const Uuid& trackingID) {
    removeFromOrders(trackingID);
    placementsByID_.erase(trackingID);
    windowsByID_.erase(trackingID);
    windowIndex_.erase(trackingID);
}

void ProfileWindowRegistry::clearRuntimeMembership() {
    windowsByID_.clear();
    windowIndex_.clear();
    placementsByID_.clear();
    stackOrder_.clear();
    unassignedOrder_.clear();
    focusedWindowByArea_.clear();
    activationHistoryByArea_.clear();
}

void ProfileWindowRegistry::restore(const Snapshot& snapshot) {
    windowsByID_ = snapshot.windowsByID;
    windowIndex_ = {windowsByID_.begin(), windowsByID_.end()};
    placementsByID_ = snapshot.placements;
    stackOrder_ = snapshot.stackOrder;
    unassignedOrder_ = snapshot.unassignedOrder;
    focusedWindowByArea_ = snapshot.focusedWindowByArea;
    activationHistoryByArea_ = snapshot.activationHistoryByArea;
}

void ProfileWindowRegistry::holdWindow(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID) {
    windowsByID_[trackingID] = window;
    windowIndex_[trackingID] = window;
}

void ProfileWindowRegistry::removeFromOrders(const Uuid& trackingID) {
    for (auto& [workAreaID, ids] : stackOrder_) {
        const auto position = std::find(ids.begin(), ids.end(), trackingID);
        if (position == ids.end()) continue;
        const auto removedPosition = static_cast<std::size_t>(position - ids.begin());
        const auto candidates = returnCandidates(trackingID, workAreaID);

        eraseAll(ids, trackingID);
        auto history = activationHistory(workAreaID);
        eraseAll(history, trackingID);
        storeNormalizedHistory(workAreaID, history, ids);

        const auto focused = focusedWindowByArea_.find(workAreaID);
        if (focused == focusedWindowByArea_.end() || focused->second != trackingID) continue;
        if (ids.empty()) {
            focusedWindowByArea_.erase(focused);
            continue;
        }
        // Focus returns to the window activated most recently before the
        // removed one; without such a window, to the one that took its place.
        const auto candidate = std::find_if(candidates.begin(), candidates.end(), [&ids](const Uuid& id) { return contains(ids, id); });
        focused->second = candidate != candidates.end() ? *candidate : ids[std::min(removedPosition, ids.size() - 1)];
    }
    eraseAll(unassignedOrder_, trackingID);
}

void ProfileWindowRegistry::pruneOrphans() {
    std::set<Uuid> live(unassignedOrder_.begin(), unassignedOrder_.end());
    for (const auto& [workAreaID, ids] : stackOrder_) live.insert(ids.begin(), ids.end());
    for (const auto& [trackingID, placement] : placementsByID_) {
        if (placement.isPending()) live.insert(trackingID);
    }
    const auto orphaned = [&live](const auto& entry) { return !live.contains(entry.first); };
    std::erase_if(windowsByID_, orphaned);
    std::erase_if(windowIndex_, orphaned);
    std::erase_if(placementsByID_, [&live](const auto& entry) { return !live.contains(entry.first); });

    const HistoryMap histories = activationHistoryByArea_;
    for (const auto& [workAreaID, history] : histories) {
        const auto* ids = stack(workAreaID);
        storeNormalizedHistory(workAreaID, history, ids ? *ids : std::vector<Uuid>{});
    }
}

void ProfileWindowRegistry::storeNormalizedHistory(std::int64_t workAreaID, const std::vector<Uuid>& history, const std::vector<Uuid>& members) {
    auto normalized = normalizedActivationHistory(history, members);
    if (normalized.empty()) {
        activationHistoryByArea_.erase(workAreaID);
    } else {
        activationHistoryByArea_[workAreaID] = std::move(normalized);
    }
}

}  // namespace corvane
