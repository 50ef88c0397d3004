#include "CorvaneCore/shell/startup/KeyboardChoiceIntake.hpp"

#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {

void noteKeyboardChoice(const std::weak_ptr<LayoutManager>& model, bool isOwnHotKey, const ActiveDesktopKeyboardInput& input) {
    // The other delivery of a key already noted adds nothing.
    if (isOwnHotKey || input.isCrossSourceDuplicate) return;
    if (const auto manager = model.lock()) manager->mouseFocusIntent().mouseFocusIntentEvidence().noteKeyPress(input.eventTimestampUptime);
}

}  // namespace corvane
