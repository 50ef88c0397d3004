#include "CorvaneCore/shell/PointingFocusIntake.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"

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
    if (!input.location) return false;
    const auto manager = model.lock();
    if (!manager) return false;
    std::optional<MouseFocusIntentEvidence> evidence;
    if (pointingIsPress(input)) {
        evidence = manager->mouseFocusIntentEvidence().pending(input);
    } else if (pointingIsRelease(input)) {
        evidence = manager->mouseFocusIntentEvidence().pendingForRelease(input);
    }
    return evidence && manager->reconcileExactMouseFocusIntentIfVerified(*evidence);
}

}  // namespace corvane
