/*
 * Runs each lifecycle operation as a short critical section over one shared LifecycleState, and
 * its getters hand back copies taken under the lock. Intervals are measured on the runtime's
 * uptime clock, while arrival queries and destruction reports bring their own times, which must
 * come from the same clock to compare correctly. Hidden-window adoption is the one multi-step
 * sequence: beginSavedHiddenWindowAdoption resets it, each profile then claims its share, and keys
 * are added or resolved alongside. Beginning again replaces whatever the earlier steps stored.
 */
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace corvane {
namespace {

using LifecycleState = WorkspaceModelRuntime::LifecycleState;

// Drops an arrival whose deadline has passed; what is left may be current.
void dropExpiredArrival(LifecycleState& state, double now) {
    // The comparison is strict: an arrival with deadline 12.0 is still kept at 12.0 and dropped at
    // 12.1.
    if (state.pendingBackLayerArrival && state.pendingBackLayerArrival->deadlineUptime < now) state.pendingBackLayerArrival.reset();
}

// An unknown key is not recent. With `within` 0.5, an entry at 10.0 is recent at 10.4 but no
// longer at 10.5; an entry later than `now` gives a negative age and counts as recent.
bool recentlyAt(const std::map<std::string, double>& uptimes, const std::string& key, double now, double within) {
    const auto found = uptimes.find(key);
    return found != uptimes.end() && now - found->second < within;
}

}  // namespace

// The clock is held by reference, so it must outlive this object.
WorkspaceModelRuntime::WorkspaceModelRuntime(Runtime& runtime, Components components)
    : clock_(runtime.clock()), queue_(runtime.makeSerialQueue(kModelQueueLabel)), components_(std::move(components)) {}

void WorkspaceModelRuntime::beginShutdown() {
    // Flag and handler change in one critical section, so a concurrent setter either runs first
    // and has its handler dropped, or runs later and is refused.
    lifecycle_.withLock([](LifecycleState& state) {
        state.isShuttingDown = true;
        state.automaticUpdateRequestHandler = nullptr;
    });
}

bool WorkspaceModelRuntime::isShuttingDown() const {
    return lifecycle_.withLock([](const LifecycleState& state) { return state.isShuttingDown; });
}

// A copy taken before beginShutdown stays callable afterwards, so a caller that must not act
// during shutdown has to check isShuttingDown itself.
std::function<void(WorkspaceEventKind)> WorkspaceModelRuntime::automaticUpdateRequestHandler() const {
    return lifecycle_.withLock([](const LifecycleState& state) { return state.automaticUpdateRequestHandler; });
}

void WorkspaceModelRuntime::setAutomaticUpdateRequestHandler(std::function<void(WorkspaceEventKind)> handler) {
    // The replaced handler is left in `handler` and destroyed after the lock
    // is released: it may own objects whose destruction takes other locks.
    lifecycle_.withLock([&](LifecycleState& state) {
        if (!state.isShuttingDown) std::swap(state.automaticUpdateRequestHandler, handler);
    });
}

std::optional<LayerCurtainHandlers> WorkspaceModelRuntime::layerCurtainHandlers() const {
    return lifecycle_.withLock([](const LifecycleState& state) { return state.layerCurtainHandlers; });
}

void WorkspaceModelRuntime::setLayerCurtainHandlers(std::optional<LayerCurtainHandlers> handlers) {
    // Swapping leaves the old handlers in the parameter, which is destroyed once the lock is
    // released. An empty optional clears them, and shutdown does not block the change.
    lifecycle_.withLock([&](LifecycleState& state) { std::swap(state.layerCurtainHandlers, handlers); });
}

std::optional<LayerHiddenWindowStore> WorkspaceModelRuntime::layerHiddenWindowStore() const {
    return lifecycle_.withLock([](const LifecycleState& state) { return state.layerHiddenWindowStore; });
}

void WorkspaceModelRuntime::setLayerHiddenWindowStore(std::optional<LayerHiddenWindowStore> store) {
    lifecycle_.withLock([&](LifecycleState& state) { std::swap(state.layerHiddenWindowStore, store); });
}

bool WorkspaceModelRuntime::isLayerHidden(const Uuid& trackingID) const {
    return lifecycle_.withLock([&](const LifecycleState& state) { return state.layerHiddenTrackingIDs.contains(trackingID); });
}

void WorkspaceModelRuntime::pruneLayerHidden(const std::set<Uuid>& keeping) {
    lifecycle_.withLock([&](LifecycleState& state) {
        // An empty `keeping` clears the set; ids in it that were not hidden are not added.
        std::erase_if(state.layerHiddenTrackingIDs, [&](const Uuid& trackingID) { return !keeping.contains(trackingID); });
    });
}

void WorkspaceModelRuntime::setPendingBackLayerArrival(std::optional<PendingBackLayerArrival> arrival) {
    // There is a single slot, so a new arrival replaces a pending one even when that was for
    // another Space.
    lifecycle_.withLock([&](LifecycleState& state) { state.pendingBackLayerArrival = std::move(arrival); });
}

// Not const, because a query may discard the stored arrival once it has expired.
std::optional<PendingBackLayerArrival> WorkspaceModelRuntime::pendingBackLayerArrival(const std::string& nativeSpaceID, double now) {
    return lifecycle_.withLock([&](LifecycleState& state) -> std::optional<PendingBackLayerArrival> {
        dropExpiredArrival(state, now);
        if (!state.pendingBackLayerArrival || state.pendingBackLayerArrival->nativeSpaceID != nativeSpaceID) return std::nullopt;
        return state.pendingBackLayerArrival;
    });
}

std::optional<PendingBackLayerArrival> WorkspaceModelRuntime::takePendingBackLayerArrival(const std::string& nativeSpaceID, double now) {
    return lifecycle_.withLock([&](LifecycleState& state) -> std::optional<PendingBackLayerArrival> {
        dropExpiredArrival(state, now);
        if (!state.pendingBackLayerArrival || state.pendingBackLayerArrival->nativeSpaceID != nativeSpaceID) return std::nullopt;
        // Reading and clearing happen under the same lock, so of two concurrent callers only one
        // receives the arrival.
        return std::exchange(state.pendingBackLayerArrival, std::nullopt);
    });
}

void WorkspaceModelRuntime::addLayerCurtainSettle(const std::map<std::int64_t, Rect>& appearing, const std::set<std::int64_t>& disappearing) {
    lifecycle_.withLock([&](LifecycleState& state) {
        // Reports made while nothing is covered are discarded, not kept for the next switch.
        if (!state.layerCurtainCovering) return;
        // A window reported twice keeps the first frame it was given.
        for (const auto& [windowID, frame] : appearing) state.layerCurtainSettle.appearingFrames.emplace(windowID, frame);
        // The two collections are filled independently, so one window can end up in both.
        state.layerCurtainSettle.disappearingWindowIDs.insert(disappearing.begin(), disappearing.end());
    });
}

// Replaces the stored settle as a whole, where addLayerCurtainSettle merges into its own.
void WorkspaceModelRuntime::setPendingWindowCoverSettle(std::optional<LayerCurtainSettle> settle) {
    lifecycle_.withLock([&](LifecycleState& state) { state.pendingWindowCoverSettle = std::move(settle); });
}

// Only the latest departure is remembered: after leaving layer A and then B, justLeftLayer is
// false for A however short the time between.
void WorkspaceModelRuntime::noteLayerLeft(const std::string& nativeSpaceID, const Uuid& layerID, std::unordered_set<NativeWindowIdentity> windows) {
    const double now = clock_.uptime();
    lifecycle_.withLock([&](LifecycleState& state) { state.leftLayer = LeftLayer{nativeSpaceID, layerID, now, std::move(windows)}; });
}

std::unordered_set<NativeWindowIdentity> WorkspaceModelRuntime::windowsOfLayerJustLeft(double within) const {
    const double now = clock_.uptime();
    return lifecycle_.withLock([&](const LifecycleState& state) {
        // A layer left at 20.0 with `within` 1.0 still yields its windows at 20.5 and none from
        // 21.0 on. The Space is not compared here, unlike in justLeftLayer.
        if (!state.leftLayer || now - state.leftLayer->uptime >= within) return std::unordered_set<NativeWindowIdentity>{};
        return state.leftLayer->windows;
    });
}

bool WorkspaceModelRuntime::justLeftLayer(const std::string& nativeSpaceID, const Uuid& layerID, double within) const {
    const double now = clock_.uptime();
    return lifecycle_.withLock([&](const LifecycleState& state) {
        return state.leftLayer && state.leftLayer->nativeSpaceID == nativeSpaceID && state.leftLayer->layerID == layerID &&
               now - state.leftLayer->uptime < within;
    });
}

void WorkspaceModelRuntime::noteWindowDestroyed(double uptime, const std::optional<std::string>& nativeSpaceID) {
    lifecycle_.withLock([&](LifecycleState& state) {
        const auto [entry, inserted] = state.lastWindowDestroyedUptime.try_emplace(nativeSpaceID.value_or(""), uptime);
        // try_emplace leaves an existing entry untouched, so the later time is kept by hand.
        // Reports may come out of order: 30.2 followed by 30.0 stays 30.2.
        if (!inserted) entry->second = std::max(entry->second, uptime);
    });
}

bool WorkspaceModelRuntime::windowDestroyedRecently(const std::string& nativeSpaceID, double within) const {
    const double now = clock_.uptime();
    return lifecycle_.withLock([&](const LifecycleState& state) {
        return recentlyAt(state.lastWindowDestroyedUptime, nativeSpaceID, now, within) ||
               recentlyAt(state.lastWindowDestroyedUptime, "", now, within);
    });
}

void WorkspaceModelRuntime::beginSavedHiddenWindowAdoption(const std::optional<std::set<std::string>>& saved) {
    constexpr std::string_view prefix = LayerHiddenWindowStore::kOwedBackLayerAdoptionPrefix;
    std::set<std::string> windowKeys;
    std::set<std::string> owedProfiles;
    // Sorting the entries before taking the lock keeps the critical section short. A missing set
    // is walked as an empty one; the difference matters again only when the adoption is chosen
    // below.
    for (const auto& entry : saved.value_or(std::set<std::string>{})) {
        if (entry.starts_with(prefix)) {
            owedProfiles.insert(entry.substr(prefix.size()));
        } else {
            windowKeys.insert(entry);
        }
    }
    lifecycle_.withLock([&](LifecycleState& state) {
        // An empty saved set is not the same as none: it gives a Saved adoption without keys,
        // whereas none selects the back layers. The keys are copied here because they are moved
        // into the unresolved set further down.
        state.savedHiddenWindowAdoption = saved ? SavedHiddenWindowAdoption{SavedHiddenWindowAdoption::Saved{windowKeys}}
                                                : SavedHiddenWindowAdoption{SavedHiddenWindowAdoption::BackLayers{}};
        // Forgetting earlier claims lets each profile claim once more from the new adoption.
        state.savedHiddenWindowAdoptedProfiles.clear();
        state.owedBackLayerAdoptions = std::move(owedProfiles);
        state.unresolvedSavedHiddenWindowKeys = std::move(windowKeys);
    });
}

std::optional<SavedHiddenWindowAdoption> WorkspaceModelRuntime::claimSavedHiddenWindowAdoption(const std::string& profileKey) {
    return lifecycle_.withLock([&](LifecycleState& state) -> std::optional<SavedHiddenWindowAdoption> {
        // The order of the tests matters: the profile is recorded only once an adoption exists, so
        // a claim made too early does not use up its turn.
        if (!state.savedHiddenWindowAdoption || !state.savedHiddenWindowAdoptedProfiles.insert(profileKey).second) return std::nullopt;
        // The owed check comes first and overrides the saved keys. With key "41:7" saved and
        // profile "3" owed, "3" gets back layers, "5" gets the saved keys, and a second claim by
        // "5" gets none.
        if (state.owedBackLayerAdoptions.contains(profileKey)) return SavedHiddenWindowAdoption{SavedHiddenWindowAdoption::BackLayers{}};
        return state.savedHiddenWindowAdoption;
    });
}

// Only reports and claims nothing, so a profile keeps appearing until it calls
// claimSavedHiddenWindowAdoption.
std::vector<std::string> WorkspaceModelRuntime::backLayerAdoptionsOwed(const std::vector<std::string>& profileKeys) const {
    return lifecycle_.withLock([&](const LifecycleState& state) {
        std::vector<std::string> owed;
        const bool everyBackLayer = state.savedHiddenWindowAdoption && state.savedHiddenWindowAdoption->isBackLayers();
        for (const auto& profileKey : profileKeys) {
            // Claiming does not erase the profile from owedBackLayerAdoptions, so claimed profiles
            // must be filtered out here.
            if (state.savedHiddenWindowAdoptedProfiles.contains(profileKey)) continue;
            if (everyBackLayer || state.owedBackLayerAdoptions.contains(profileKey)) owed.push_back(profileKey);
        }
        return owed;
    });
}

void WorkspaceModelRuntime::addSavedHiddenWindowKeys(const std::set<std::string>& keys) {
    lifecycle_.withLock([&](LifecycleState& state) {
        state.unresolvedSavedHiddenWindowKeys.insert(keys.begin(), keys.end());
        // Without a begun adoption, adding keys starts one, even for an empty set, and profiles
        // can claim from then on.
        if (!state.savedHiddenWindowAdoption) state.savedHiddenWindowAdoption = SavedHiddenWindowAdoption{SavedHiddenWindowAdoption::Saved{}};
        // A back-layers adoption has no key list and stays as it is; the new keys then go only
        // into the unresolved set.
        if (auto* saved = std::get_if<SavedHiddenWindowAdoption::Saved>(&state.savedHiddenWindowAdoption->value)) {
            saved->windowKeys.insert(keys.begin(), keys.end());
        }
    });
}

void WorkspaceModelRuntime::resolveSavedHiddenWindowKeys(const std::set<std::string>& keys) {
    lifecycle_.withLock([&](LifecycleState& state) {
        // Only the unresolved set shrinks. The adoption keeps its keys, so a later claim can still
        // hand out a resolved one; unknown keys are ignored.
        for (const auto& key : keys) state.unresolvedSavedHiddenWindowKeys.erase(key);
    });
}

}  // namespace corvane
