/*
 * Keeps the user's flag and a map of safety reasons behind one lock and mirrors part of them in
 * user defaults. A setter changes memory and defaults inside the lock and carries out an outcome
 * that says whether anything changed; the trace and handler work from that outcome. Running the
 * handler outside the lock lets it call the queries here, which take the same lock. The queries
 * return copies, so callers hold nothing that points into the map.
 */
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {
namespace {

// The settings-import recovery pause is restored because a reason is stored, whatever its text
// says. A missing user flag counts as not paused.
ManagementStateController::State initialState(const std::shared_ptr<UserDefaults>& defaults) {
    ManagementStateController::State state;
    if (!defaults) return state;
    state.userPaused = defaults->boolValue(ManagementStateController::kManagementPausedKey).value_or(false);
    if (auto reason = defaults->stringValue(ManagementStateController::kSettingsImportRecoveryReasonKey)) {
        state.safetyPauseReasons[safety_pause_source::kSettingsImportRollback] = std::move(*reason);
    }
    return state;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) text += separator;
        text += parts[index];
    }
    return text;
}

}  // namespace

// `state_` is built from `defaults_`, which works because `defaults_` is declared first in the
// class and so is initialized first.
ManagementStateController::ManagementStateController(std::shared_ptr<UserDefaults> defaults, const AppLog& log)
    : defaults_(std::move(defaults)), log_(&log), state_(initialState(defaults_), "management-state") {}

bool ManagementStateController::setPaused(bool paused) {
    struct Outcome {
        bool changed;
        bool pausedAfter;
    };
    const Outcome outcome = state_.withLock([&](State& state) {
        // Compared before the assignment, which would otherwise hide the change.
        const bool changed = state.userPaused != paused;
        state.userPaused = paused;
        if (defaults_) defaults_->setBool(kManagementPausedKey, paused);
        // Example: setPaused(false) while "layouts" has a pause returns true, since the map is not
        // empty.
        return Outcome{changed, paused || !state.safetyPauseReasons.empty()};
    });
    if (outcome.changed) changeHandler_.invoke();
    return outcome.pausedAfter;
}

void ManagementStateController::setSafetyPause(const std::string& source, const std::optional<std::string>& reason) {
    struct Outcome {
        bool changed;
        std::vector<std::string> activeSources;
    };
    const Outcome outcome = state_.withLock([&](State& state) {
        // Copied before the map is touched, because replacing or erasing the entry would destroy
        // the old reason that the comparison below needs.
        std::optional<std::string> previous;
        if (const auto found = state.safetyPauseReasons.find(source); found != state.safetyPauseReasons.end()) previous = found->second;
        if (reason) {
            state.safetyPauseReasons[source] = *reason;
        } else {
            state.safetyPauseReasons.erase(source);
        }
        // Done even when memory does not change. After
        // temporarilyClearSettingsImportRecoveryPause() the pause is gone from memory but its
        // reason is still stored; lifting the pause then finds no previous entry, counts as no
        // change and calls no handler, yet must still remove the stored reason.
        if (defaults_ && source == safety_pause_source::kSettingsImportRollback) {
            if (reason) {
                defaults_->setString(kSettingsImportRecoveryReasonKey, *reason);
            } else {
                defaults_->removeValue(kSettingsImportRecoveryReasonKey);
            }
        }
        // Collected under the lock, so the trace lists the sources as this very change left them.
        std::vector<std::string> sources;
        for (const auto& [name, text] : state.safetyPauseReasons) sources.push_back(name);
        // Compares two optionals: none to "a", "a" to "b" and "a" to none are changes; "a" to "a"
        // and none to none are not.
        return Outcome{previous != reason, std::move(sources)};
    });
    if (!outcome.changed) return;
    traceSafetyPauseChange(source, reason, outcome.activeSources);
    changeHandler_.invoke();
}

void ManagementStateController::traceSafetyPauseChange(const std::string& source, const std::optional<std::string>& reason,
                                                       const std::vector<std::string>& activeSources) const {
    const std::string reasonText = reason.value_or("");
    log_->trace(reason ? "management.safety-pause.set" : "management.safety-pause.cleared", {},
                {
                    {"source", source},
                    {"reason", reasonText},
                    {"nativeSpaceFailure", source == safety_pause_source::kNativeSpace ? reasonText : ""},
                    {"activeSources", joined(activeSources, ",")},
                });
}

void ManagementStateController::temporarilyClearSettingsImportRecoveryPause() {
    const bool removed = state_.withLock([](State& state) {
        // Two different sources are involved: "settings-import" must be present, and
        // "settings-import-rollback" is the one erased. The erase count is 0 when there was no
        // such pause, and then the handler stays silent.
        if (!state.safetyPauseReasons.contains(safety_pause_source::kSettingsImport)) return false;
        return state.safetyPauseReasons.erase(safety_pause_source::kSettingsImportRollback) > 0;
    });
    if (removed) changeHandler_.invoke();
}

bool ManagementStateController::isUserPaused() const {
    return state_.withLock([](const State& state) { return state.userPaused; });
}

bool ManagementStateController::isPaused() const {
    // Reads both kinds under one lock, so the answer describes a single moment.
    return state_.withLock([](const State& state) { return state.userPaused || !state.safetyPauseReasons.empty(); });
}

bool ManagementStateController::hasSafetyPause(const std::optional<std::string>& excluding) const {
    return state_.withLock([&](const State& state) {
        for (const auto& [source, reason] : state.safetyPauseReasons) {
            // A string never equals an empty optional, so without an exclusion the first entry
            // already answers true.
            if (source != excluding) return true;
        }
        return false;
    });
}

// Example: "layouts" has reason "A" and "native-space" has "B". Excluding nothing gives "A; B",
// excluding "layouts" gives "B", and excluding the sole source gives no value instead of an empty
// text.
std::optional<std::string> ManagementStateController::safetyPauseReason(const std::optional<std::string>& excluding) const {
    std::vector<std::string> reasons;
    state_.withLock([&](const State& state) {
        for (const auto& [source, reason] : state.safetyPauseReasons) {
            if (source != excluding) reasons.push_back(reason);
        }
    });
    if (reasons.empty()) return std::nullopt;
    return joined(reasons, "; ");
}

std::vector<SafetyPauseSnapshot> ManagementStateController::safetyPauses() const {
    return state_.withLock([](const State& state) {
        std::vector<SafetyPauseSnapshot> pauses;
        for (const auto& [source, reason] : state.safetyPauseReasons) pauses.push_back({source, reason});
        return pauses;
    });
}

}  // namespace corvane
