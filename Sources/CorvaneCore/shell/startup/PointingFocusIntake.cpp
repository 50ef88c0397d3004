/*
 * Matches pointer presses and releases with recorded click evidence and offers that evidence to
 * the model as its focus. A press has to go through notePointingPress before
 * handlePointingFocusInput, which looks up what was noted. The model is held weakly and locked
 * once per call, so each function copes with it being gone.
 */
#include "CorvaneCore/shell/startup/PointingFocusIntake.hpp"

#include <optional>

#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {
namespace {

// True when the model took the click as its focus.
bool pointingReconcile(const std::shared_ptr<LayoutManager>& manager, const std::optional<MouseFocusIntentEvidence>& evidence) {
    // Missing evidence and a missing model both read as "not taken", which on a press leads on to
    // clearing the directional intent.
    return evidence && manager && manager->mouseFocusIntent().reconcileExactMouseFocusIntentIfVerified(*evidence);
}

void pointingConfirmLater(const PointingFocusServices& services, const std::optional<MouseFocusIntentEvidence>& evidence, bool reconciled) {
    if (evidence && !reconciled && services.confirmLater) services.confirmLater(*evidence);
}

void handlePointingPress(const PointingFocusServices& services, const std::shared_ptr<LayoutManager>& manager,
                         const ActiveDesktopPointingInput& input) {
    // The click is offered to the model before launcher authority is tested, so a launcher's claim
    // protects the intent but does not stop the click from being taken. The intent is cleared only
    // when neither holds.
    const std::optional<MouseFocusIntentEvidence> evidence = manager ? manager->mouseFocusIntent().mouseFocusIntentEvidence().pending(input) : std::nullopt;
    const bool reconciled = pointingReconcile(manager, evidence);
    if (services.arbiter && services.arbiter->hasLauncherClickAuthority(services.runtime.uptime())) {
        services.log.trace("workspace.logical-launch-handoff.pointing-clear-withheld", {}, {{"reason", "exact-launcher-panel-reservation"}},
                           services.log.desktop());
    } else if (!reconciled && services.clearDirectionalIntent) {
        services.clearDirectionalIntent("pointing-device-down");
    }
    pointingConfirmLater(services, evidence, reconciled);
}

// A release neither tests launcher authority nor clears intent.
void handlePointingRelease(const PointingFocusServices& services, const std::shared_ptr<LayoutManager>& manager,
                           const ActiveDesktopPointingInput& input) {
    // The manager is used unchecked: handlePointingFocusInput calls this only with a live one.
    const std::optional<MouseFocusIntentEvidence> evidence = manager->mouseFocusIntent().mouseFocusIntentEvidence().pendingForRelease(input);
    pointingConfirmLater(services, evidence, pointingReconcile(manager, evidence));
}

}  // namespace

// Each release type is its press type plus one: 1 ends in 2, 3 in 4 and 25 in 26. Other types are
// neither and pass through without effect.
bool pointingInputIsPress(const ActiveDesktopPointingInput& input) { return input.eventType == 1 || input.eventType == 3 || input.eventType == 25; }
bool pointingInputIsRelease(const ActiveDesktopPointingInput& input) { return input.eventType == 2 || input.eventType == 4 || input.eventType == 26; }

void notePointingPress(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input) {
    if (!input.location || !pointingInputIsPress(input)) return;
    if (const auto manager = model.lock()) manager->mouseFocusIntent().noteMouseFocusIntentEvidence(input);
}

void handlePointingFocusInput(const PointingFocusServices& services, const ActiveDesktopPointingInput& input) {
    // Without the model no click has evidence, but a press still ends
    // directional intent.
    const auto manager = services.model.lock();
    // A press is handled even without a location, since it can still end directional intent; a
    // release without one has nothing to do.
    if (pointingInputIsPress(input)) {
        handlePointingPress(services, manager, input);
    } else if (pointingInputIsRelease(input) && input.location && manager) {
        handlePointingRelease(services, manager, input);
    }
}

}  // namespace corvane
