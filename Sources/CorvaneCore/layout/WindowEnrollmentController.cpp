#include "CorvaneCore/layout/WindowEnrollmentController.hpp"

#include <set>

namespace corvane {

namespace {

using EnrollmentIntentList = std::vector<AutomaticEnrollmentIntent>;

bool enrollmentLaunchDatesCompatible(const std::optional<Date>& a, const std::optional<Date>& b) { return !a || !b || *a == *b; }

bool enrollmentIntentMatches(const AutomaticEnrollmentIntent& intent, const std::optional<Date>& processLaunchDate,
                             const std::optional<std::string>& profileID) {
    return (!profileID || intent.profileID == *profileID) && enrollmentLaunchDatesCompatible(intent.processLaunchDate, processLaunchDate);
}

// Removes the intents the predicate selects from the process's list, and the
// list when it became empty.
template <class Predicate>
void removeProvisionalIntentsIf(std::map<std::int32_t, EnrollmentIntentList>& byPID, std::int32_t pid, Predicate&& predicate) {
    const auto list = byPID.find(pid);
    if (list == byPID.end()) return;
    std::erase_if(list->second, predicate);
    if (list->second.empty()) byPID.erase(list);
}

template <class Predicate>
void removeAllProvisionalIntentsIf(std::map<std::int32_t, EnrollmentIntentList>& byPID, Predicate&& predicate) {
    for (auto list = byPID.begin(); list != byPID.end();) {
        std::erase_if(list->second, predicate);
        list = list->second.empty() ? byPID.erase(list) : std::next(list);
    }
}

template <class Predicate>
void removeExactIntentsIf(std::map<AutomaticWindowKey, AutomaticEnrollmentIntent>& byKey, Predicate&& predicate) {
    std::erase_if(byKey, [&](const auto& entry) { return predicate(entry.first, entry.second); });
}

}  // namespace

Uuid WindowEnrollmentController::addProvisionalIntent(AutomaticEnrollmentIntent intent) {
    const Uuid id = intent.id;
    state_.withLock([&](State& state) { state.provisionalIntentsByPID[intent.pid].push_back(std::move(intent)); });
    return id;
}

void WindowEnrollmentController::removeProvisionalIntent(const Uuid& id) {
    state_.withLock([&](State& state) {
        removeAllProvisionalIntentsIf(state.provisionalIntentsByPID, [&](const AutomaticEnrollmentIntent& intent) { return intent.id == id; });
    });
}

std::optional<AutomaticEnrollmentIntent> WindowEnrollmentController::provisionalIntent(const Uuid& id, std::int32_t pid,
                                                                                       const std::optional<Date>& processLaunchDate,
                                                                                       const std::optional<std::string>& profileID) const {
    return state_.withLock([&](const State& state) -> std::optional<AutomaticEnrollmentIntent> {
        const auto list = state.provisionalIntentsByPID.find(pid);
        if (list == state.provisionalIntentsByPID.end()) return std::nullopt;
        for (const auto& intent : list->second) {
            if (intent.id == id && enrollmentIntentMatches(intent, processLaunchDate, profileID)) return intent;
        }
        return std::nullopt;
    });
}

bool WindowEnrollmentController::hasProvisionalIntents(std::int32_t pid, const std::optional<Date>& processLaunchDate) const {
    return state_.withLock([&](const State& state) {
        const auto list = state.provisionalIntentsByPID.find(pid);
        if (list == state.provisionalIntentsByPID.end()) return false;
        return std::ranges::any_of(list->second, [&](const AutomaticEnrollmentIntent& intent) {
            return enrollmentLaunchDatesCompatible(intent.processLaunchDate, processLaunchDate);
        });
    });
}

bool WindowEnrollmentController::hasConflictingProvisionalIntents(std::int32_t pid, const std::optional<Date>& processLaunchDate,
                                                                  const std::optional<std::string>& profileID) const {
    return state_.withLock([&](const State& state) {
        const auto list = state.provisionalIntentsByPID.find(pid);
        if (list == state.provisionalIntentsByPID.end()) return false;
        std::set<std::int64_t> destinations;
        for (const auto& intent : list->second) {
            if (enrollmentIntentMatches(intent, processLaunchDate, profileID)) destinations.insert(intent.destinationWorkAreaID);
        }
        return destinations.size() >= 2;
    });
}

std::optional<AutomaticEnrollmentIntent> WindowEnrollmentController::promoteIntent(const AutomaticWindowKey& key,
                                                                                   const std::optional<Date>& processLaunchDate, bool wasFocused,
                                                                                   const std::optional<Uuid>& preferredIntentID,
                                                                                   const std::optional<std::string>& profileID) {
    return state_.withLock([&](State& state) -> std::optional<AutomaticEnrollmentIntent> {
        if (const auto exact = state.exactIntentsByWindowKey.find(key);
            exact != state.exactIntentsByWindowKey.end() && (!profileID || exact->second.profileID == *profileID)) {
            return exact->second;
        }
        const auto list = state.provisionalIntentsByPID.find(key.pid);
        if (list == state.provisionalIntentsByPID.end()) return std::nullopt;
        std::vector<const AutomaticEnrollmentIntent*> candidates;
        for (const auto& intent : list->second) {
            if (enrollmentIntentMatches(intent, processLaunchDate, profileID)) candidates.push_back(&intent);
        }
        const AutomaticEnrollmentIntent* chosen = nullptr;
        if (preferredIntentID) {
            const auto preferred = std::ranges::find_if(candidates, [&](const auto* intent) { return intent->id == *preferredIntentID; });
            if (preferred != candidates.end()) chosen = *preferred;
        } else if (!candidates.empty() && std::ranges::all_of(candidates, [&](const auto* intent) {
                       return intent->destinationWorkAreaID == candidates.front()->destinationWorkAreaID;
                   })) {
            chosen = candidates.front();
        }
        if (!chosen) return std::nullopt;

        AutomaticEnrollmentIntent promoted = *chosen;
        promoted.windowKey = key;
        if (processLaunchDate) promoted.processLaunchDate = processLaunchDate;
        promoted.wasFocusedWhenResolved = wasFocused;
        state.exactIntentsByWindowKey.insert_or_assign(key, promoted);
        state.mostRecentExactIntent = promoted;
        removeProvisionalIntentsIf(state.provisionalIntentsByPID, key.pid,
                                   [&](const AutomaticEnrollmentIntent& intent) { return intent.id == promoted.id; });
        return promoted;
    });
}

void WindowEnrollmentController::completeIntent(const AutomaticWindowKey& key, const std::optional<Uuid>& triggeringProvisionalIntentID) {
    state_.withLock([&](State& state) {
        std::optional<AutomaticEnrollmentIntent> completed;
        if (const auto exact = state.exactIntentsByWindowKey.find(key); exact != state.exactIntentsByWindowKey.end()) {
            completed = exact->second;
        } else if (triggeringProvisionalIntentID) {
            if (const auto list = state.provisionalIntentsByPID.find(key.pid); list != state.provisionalIntentsByPID.end()) {
                const auto found = std::ranges::find_if(list->second, [&](const auto& intent) { return intent.id == *triggeringProvisionalIntentID; });
                if (found != list->second.end()) completed = *found;
            }
        }
        state.exactIntentsByWindowKey.erase(key);
        const bool removesLaunchSiblings = completed && completed->launchSessionID && completed->launchDestinationRevision;
        removeProvisionalIntentsIf(state.provisionalIntentsByPID, key.pid, [&](const AutomaticEnrollmentIntent& intent) {
            if (triggeringProvisionalIntentID && intent.id == *triggeringProvisionalIntentID) return true;
            return removesLaunchSiblings && intent.launchSessionID == completed->launchSessionID &&
                   intent.launchDestinationRevision == completed->launchDestinationRevision;
        });
    });
}

void WindowEnrollmentController::clearIntent(const AutomaticWindowKey& key) {
    state_.withLock([&](State& state) { state.exactIntentsByWindowKey.erase(key); });
}

void WindowEnrollmentController::pruneExpiredIntents(double now, double maximumAge) {
    const auto expired = [&](const AutomaticEnrollmentIntent& intent) { return now - intent.firstObservedAtUptime > maximumAge; };
    state_.withLock([&](State& state) {
        removeAllProvisionalIntentsIf(state.provisionalIntentsByPID, expired);
        removeExactIntentsIf(state.exactIntentsByWindowKey, [&](const AutomaticWindowKey&, const auto& intent) { return expired(intent); });
    });
}

void WindowEnrollmentController::invalidateIntents(const std::optional<std::uint64_t>& spaceGeneration, const std::optional<std::int32_t>& pid) {
    const auto invalid = [&](std::int32_t intentPID, const AutomaticEnrollmentIntent& intent) {
        return (pid && intentPID == *pid) || (spaceGeneration && intent.spaceGeneration != *spaceGeneration);
    };
    state_.withLock([&](State& state) {
        removeAllProvisionalIntentsIf(state.provisionalIntentsByPID, [&](const AutomaticEnrollmentIntent& intent) { return invalid(intent.pid, intent); });
        removeExactIntentsIf(state.exactIntentsByWindowKey, [&](const AutomaticWindowKey& key, const auto& intent) { return invalid(key.pid, intent); });
    });
}

std::vector<std::shared_ptr<ManagedWindow>> WindowEnrollmentController::invalidateLayoutBoundState(const std::string& profileID) {
    return state_.withLock([&](State& state) {
        const auto boundToDesktop = [&](const AutomaticEnrollmentIntent& intent) { return intent.profileID == profileID; };
        removeAllProvisionalIntentsIf(state.provisionalIntentsByPID, boundToDesktop);
        removeExactIntentsIf(state.exactIntentsByWindowKey, [&](const AutomaticWindowKey&, const auto& intent) { return boundToDesktop(intent); });
        if (state.mostRecentExactIntent && boundToDesktop(*state.mostRecentExactIntent)) state.mostRecentExactIntent.reset();

        std::vector<std::shared_ptr<ManagedWindow>> windows;
        state.placements.eraseIf([&](const Uuid&, const AutomaticWindowPlacementRecord& record) {
            if (record.desktopKey != profileID) return false;
            windows.push_back(record.window);
            return true;
        });
        state.frameRejections.clear();
        return windows;
    });
}

}  // namespace corvane
