/*
 * Compares the present pause state with the one remembered from the last pass and runs the paused
 * or the running effects accordingly. activate() and reconcile() both end in finish(), which calls
 * the change handler before it builds the snapshot. `previouslyPaused_` is the memory that tells a
 * transition from a steady state. What tiling was doing before a pause is kept in a second member
 * and used up when the pause is left.
 */
#include "CorvaneCore/model/ManagementRuntimeController.hpp"

#include "CorvaneCore/model/CommandFailureLog.hpp"

#include <exception>
#include <utility>

namespace corvane {
namespace {

// Keeps the order it is given; safetyPauses() reads a map keyed by source, so the text comes out
// sorted without a sort here.
std::string sortedSources(const std::vector<SafetyPauseSnapshot>& pauses) {
    std::string text;
    for (std::size_t index = 0; index < pauses.size(); ++index) {
        if (index > 0) text += ",";
        text += pauses[index].source;
    }
    return text;
}

}  // namespace

ManagementRuntimeController::ManagementRuntimeController(ManagementStateController& managementState, Effects effects,
                                                         bool autoTileEnabledByConfiguration, const AppLog& log,
                                                         DesktopProfileErrorWords desktopWords)
    : managementState_(&managementState),
      effects_(std::move(effects)),
      autoTileEnabledByConfiguration_(autoTileEnabledByConfiguration),
      log_(&log),
      desktopWords_(std::move(desktopWords)),
      previouslyPaused_(managementState.isPaused()) {}

bool ManagementRuntimeController::currentlyPaused() const {
    // The user's flag first: the safety pauses are read only when it is off.
    return managementState_->isUserPaused() || managementState_->hasSafetyPause();
}

ManagementSnapshot ManagementRuntimeController::activate() {
    isActive_ = true;
    // Makes the old and the new state equal, so the first pass sees no transition: an already
    // paused process stores no tiling state and restores no layers.
    previouslyPaused_ = currentlyPaused();
    reconcileEffects(/*initialActivation=*/true);
    return finish();
}

ManagementSnapshot ManagementRuntimeController::reconcile() {
    if (isActive_) {
        reconcileEffects(/*initialActivation=*/false);
    } else {
        previouslyPaused_ = currentlyPaused();
    }
    return finish();
}

ManagementSnapshot ManagementRuntimeController::finish() {
    if (changeHandler_) changeHandler_();
    return snapshot();
}

// One copy of the pauses feeds both the flags and the withheld code, so these agree with each
// other.
ManagementSnapshot ManagementRuntimeController::snapshot() const {
    const bool userPaused = managementState_->isUserPaused();
    const std::vector<SafetyPauseSnapshot> pauses = managementState_->safetyPauses();
    const ManagementWithheldState withheld = withheldState(effects_.effectiveAvailability(), pauses);
    return ManagementSnapshot{
        .userPaused = userPaused,
        .safetyPaused = !pauses.empty(),
        .paused = userPaused || !pauses.empty(),
        .effective = withheld.effective,
        .withheldCode = withheld.code,
        .withheldReason = withheld.reason,
    };
}

void ManagementRuntimeController::reconcileEffects(bool initialActivation) {
    const bool paused = currentlyPaused();
    if (paused) {
        const bool entered = !previouslyPaused_;
        if (entered) tracePauseTransition("management.pause.entered");
        applyPausedEffects(entered);
        return;
    }
    const bool left = previouslyPaused_;
    if (left) tracePauseTransition("management.pause.left");
    applyRunningEffects(initialActivation, left);
}

void ManagementRuntimeController::tracePauseTransition(const char* event) const {
    log_->trace(event, {},
                {
                    {"userPaused", managementState_->isUserPaused() ? "true" : "false"},
                    {"safetySources", sortedSources(managementState_->safetyPauses())},
                });
}

void ManagementRuntimeController::applyPausedEffects(bool entered) {
    if (entered) {
        // Must be read before stopAutoTile() below, or the remembered value would be false after
        // every pause.
        autoTileWasEnabledBeforePause_ = effects_.isAutoTileEnabled();
        effects_.invalidateLaunchAuthority();
        effects_.restoreHiddenLayers();
    }
    // From here on the effects also run in a steady pause, so tiling or feedback that was started
    // meanwhile is stopped again at the next reconcile.
    effects_.stopAutoTile();
    try {
        effects_.reconcileHotKeys(false);
    } catch (const std::exception&) {
        // While paused the hot keys only need to be off; a failure to say so
        // changes nothing the user can act on.
    }
    effects_.hideFeedback();
    previouslyPaused_ = true;
}

// Example: the configuration says true, the user stops tiling, then pauses. Entering stores false,
// so leaving returns false. The exchange empties the memory, so a later pause cannot pick up an
// old value.
bool ManagementRuntimeController::shouldStartAutoTile(bool initialActivation, bool left) {
    if (initialActivation) return autoTileEnabledByConfiguration_;
    if (!left) return false;
    // Resume what the user had before the pause, not what the configuration
    // says: tiling they had stopped stays stopped.
    if (autoTileWasEnabledBeforePause_) return *std::exchange(autoTileWasEnabledBeforePause_, std::nullopt);
    // Reached when no entry was recorded, as when the process was already paused at activation.
    return autoTileEnabledByConfiguration_;
}

void ManagementRuntimeController::applyRunningEffects(bool initialActivation, bool left) {
    try {
        // Runs before the hot keys are reconciled, because managementAvailable() is asked there
        // and should see the result of the resume.
        effects_.reconcilePendingResume();
    } catch (const std::exception& error) {
        logCommandFailure(log_->menu(), "[management] Deferred Desktop resume failed: ", error, desktopWords_);
    }
    // shouldStartAutoTile() comes first in the condition, so the remembered value is used up even
    // when tiling is already on.
    if (shouldStartAutoTile(initialActivation, left) && !effects_.isAutoTileEnabled()) effects_.startAutoTile();
    try {
        effects_.reconcileHotKeys(effects_.managementAvailable());
    } catch (const std::exception& error) {
        log_->hotkey().error(std::string("[management] Hotkey reconciliation failed: ") + error.what());
    }
    if (left) {
        effects_.reconcileLayoutAfterResume();
        // Empties the member while handing the completion over, so the next resume passes null
        // unless a new one was set. A steady running pass leaves a waiting completion alone.
        effects_.noteManagementResumed(std::exchange(nextResumeCompletion_, nullptr));
    }
    // Set last: if an effect above throws past this method, the next reconcile still counts as
    // leaving the pause.
    previouslyPaused_ = false;
}

}  // namespace corvane
