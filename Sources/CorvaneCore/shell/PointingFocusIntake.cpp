/*
 * Carries pointer input to the layout manager in two steps: a press is first noted as evidence,
 * then a later call looks that evidence up and asks the model to accept it as focus. The lookup
 * therefore depends on notePointingPress having seen the press. The model is held weakly, and
 * input that arrives after it is gone has no effect.
 */
#include "CorvaneCore/shell/PointingFocusIntake.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"

namespace corvane {
namespace {

// Left, right and other button down; their releases.
bool pointingIsPress(const ActiveDesktopPointingInput& input) { return input.eventType == 1 || input.eventType == 3 || input.eventType == 25; }
bool pointingIsRelease(const ActiveDesktopPointingInput& input) { return input.eventType == 2 || input.eventType == 4 || input.eventType == 26; }

}  // namespace

void notePointingPress(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input) {
    if (!input.location || !pointingIsPress(input)) return;
    if (const auto manager = model.lock()) manager->noteMouseFocusIntentEvidence(input);
}

bool reconcilePointingInput(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input) {
    const std::optional<MouseFocusIntentEvidence> evidence = pointingFocusIntentEvidence(model, input);
    const auto manager = model.lock();
    // Without evidence the model is not asked at all, and the result is false.
    return evidence && manager && manager->reconcileExactMouseFocusIntentIfVerified(*evidence);
}

std::optional<MouseFocusIntentEvidence> pointingFocusIntentEvidence(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input) {
    if (!input.location) return std::nullopt;
    const auto manager = model.lock();
    if (!manager) return std::nullopt;
    // A press looks up its own record, a release that of the press before it.
    if (pointingIsPress(input)) return manager->mouseFocusIntentEvidence().pending(input);
    if (pointingIsRelease(input)) return manager->mouseFocusIntentEvidence().pendingForRelease(input);
    return std::nullopt;
}

}  // namespace corvane
