#pragma once

// What the auto-tile controller asks of the window model and its owners:
// availability and updates for its ticks, the generations its hints carry,
// enrollment intents, launch context, and the retirement entry points of a
// quit application. The layout manager answers in production
// (LayoutManagerAutoTileOperations); tests answer themselves.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/automatic/AutomaticWindowKey.hpp"
#include "CorvaneCore/automatic/AutomaticWorkspaceModelAdapter.hpp"
#include "CorvaneCore/autotile/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/autotile/WindowCandidateHint.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/focus/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/workspace/WorkspaceEvent.hpp"

namespace corvane {

class AutoTileLayoutOperations {
public:
    using IntentCompletion = std::function<void(std::optional<AutomaticEnrollmentIntent>)>;

    virtual ~AutoTileLayoutOperations() = default;

    // Ticks. The token and the update enter the model queue synchronously.
    virtual EffectiveManagementAvailability effectiveManagementAvailability() = 0;
    virtual std::optional<std::string> refreshActivePlaceholderVisibilityToken() = 0;
    virtual void refreshNativeSpaceCapability() = 0;
    // Throws; true when automatic work may go on.
    virtual bool reconcilePendingActiveDesktopResumeIfNeeded() = 0;
    virtual bool shouldDeferAutomaticUpdates() = 0;
    // Throws; the message of a change, none when nothing changed.
    virtual std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event) = 0;
    virtual bool automaticOwnershipRequiresRetry() = 0;
    virtual std::optional<double> automaticSpaceOwnershipRetryDelay() = 0;
    virtual void reconcileLayerHiding() = 0;

    // The generations an event belongs to, read afresh at each call.
    virtual std::optional<std::uint64_t> selectedSpaceID() = 0;
    virtual std::uint64_t currentSpaceGeneration() = 0;
    virtual std::uint64_t currentOperationGeneration() = 0;

    // Event intake.
    virtual bool claimWindowRuleTitlePass(std::int32_t pid) = 0;
    virtual std::optional<WorkAreaLaunchEventContext> captureWorkAreaLaunchEventContext(double observedAtUptime) = 0;
    virtual std::optional<WorkAreaLaunchEventContext> captureDirectWindowCreationContext(const ManagedWindowEvent& event) = 0;
    virtual bool retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent& event) = 0;
    // The launch session the observed moment belongs to, asked with the
    // process's uptime; none without one.
    virtual std::optional<WorkAreaLaunchEventContext> launchEventContext(double observedAtUptime, double maximumSessionAge) = 0;
    // Asynchronous; the completion runs on the model queue.
    virtual void captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                                       IntentCompletion completion) = 0;
    // Enters the model queue synchronously.
    virtual std::optional<AutomaticEnrollmentIntent> rebaseFocusedWindowCreationIntent(const WindowCandidateHint& hint) = 0;
    virtual void invalidateEnrollmentIntents(std::int32_t pid) = 0;
    virtual void removeProvisionalIntent(const Uuid& id) = 0;
    virtual void clearAllIntents() = 0;
    virtual std::optional<ManagedWindowEvent> closureEventForApplicationTermination(const ManagedWindowEvent& event) = 0;
    virtual void enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>& processIdentity, std::int32_t pid) = 0;
    virtual void noteFullScreenReturnEvent(const ManagedWindowEvent& event) = 0;

    // Candidate attempts.
    virtual AutomaticWorkspaceModelAdapter& automaticModel() = 0;
    // Forgets what Space ownership remembers of one candidate window.
    virtual void forgetRestrictedCandidate(const AutomaticWindowKey& key) = 0;
    virtual void invalidateFastPath() = 0;
    virtual std::optional<FocusTransitionSnapshot> currentFocusTransition() = 0;
};

}  // namespace corvane
