#pragma once

// Turns changes of the pause state into effects on the running components:
// entering a pause stops automatic tiling, hot keys and overlays and ends
// launch and focus work in flight; leaving it resumes them and reconciles
// the layout with what happened meanwhile. Used on the main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

// One main-thread action that automatic tiling runs once management has
// resumed and its presentation is restored.
class ManagementResumeCompletion {
public:
    explicit ManagementResumeCompletion(std::function<void()> action) : action_(std::move(action)) {}
    void run() const {
        if (action_) action_();
    }

private:
    std::function<void()> action_;
};

class ManagementRuntimeController {
public:
    // The operations the controller drives, in the order it knows them.
    struct Effects {
        std::function<bool()> isAutoTileEnabled;
        std::function<void()> startAutoTile;
        std::function<void()> stopAutoTile;
        // May throw; the error is logged and the resume goes on.
        std::function<void()> reconcilePendingResume;
        // May throw; the error is logged (ignored while pausing).
        std::function<void(bool managementAvailable)> reconcileHotKeys;
        std::function<void()> hideFeedback;
        std::function<void()> invalidateLaunchAuthority;
        std::function<void()> reconcileLayoutAfterResume;
        std::function<void(std::shared_ptr<ManagementResumeCompletion>)> noteManagementResumed;
        std::function<bool()> managementAvailable;
        std::function<EffectiveManagementAvailability()> effectiveAvailability;
        std::function<void()> restoreHiddenLayers;
    };

    ManagementRuntimeController(ManagementStateController& managementState, Effects effects, bool autoTileEnabledByConfiguration,
                                const AppLog& log, DesktopProfileErrorWords desktopWords = {});

    // Applies the effects of the current pause state for the first time
    // (an already paused process gets the paused effects without a trace),
    // calls the change handler and returns the snapshot.
    ManagementSnapshot activate();
    // After a change of the pause state: applies what changed (before
    // activation only records the state), calls the change handler and
    // returns the snapshot.
    ManagementSnapshot reconcile();
    // The pauses and the effective availability, without effects.
    ManagementSnapshot snapshot() const;

    void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }
    // Handed to automatic tiling at the next resume, then forgotten.
    void setNextResumeCompletion(std::shared_ptr<ManagementResumeCompletion> completion) { nextResumeCompletion_ = std::move(completion); }
    void replaceRestoreHiddenLayers(std::function<void()> restoreHiddenLayers) { effects_.restoreHiddenLayers = std::move(restoreHiddenLayers); }

    bool isActive() const { return isActive_; }
    bool previouslyPaused() const { return previouslyPaused_; }

private:
    enum class Transition { steadyPause, pauseEntered, pauseLeft, steadyRunning };

    bool currentlyPaused() const;
    void reconcileEffects(bool initialActivation);
    void tracePauseTransition(const char* event) const;
    void applyPausedEffects(bool entered);
    void applyRunningEffects(bool initialActivation, bool left);
    bool shouldStartAutoTile(bool initialActivation, bool left);
    ManagementSnapshot finish();

    ManagementStateController* managementState_;
    Effects effects_;
    bool autoTileEnabledByConfiguration_;
    const AppLog* log_;
    DesktopProfileErrorWords desktopWords_;
    std::optional<bool> autoTileWasEnabledBeforePause_;
    bool previouslyPaused_;
    bool isActive_ = false;
    std::function<void()> changeHandler_;
    std::shared_ptr<ManagementResumeCompletion> nextResumeCompletion_;
};

}  // namespace corvane
