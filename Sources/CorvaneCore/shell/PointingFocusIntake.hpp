#pragma once

// The start-up's pointer callbacks for clicks on other applications'
// windows: inside the event callback a press is recorded with the window
// under it; the pointer handler then reconciles the press (or the release
// that ends it) as the model's focus. Input without a location is ignored.

#include <memory>
#include <optional>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidence.hpp"

namespace corvane {

class LayoutManager;

void notePointingPress(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input);
// True when the click is the model's focus afterwards.
bool reconcilePointingInput(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input);
// The recorded press (or the press a release ends) the input confirms; none
// for input without a location or any other event.
std::optional<MouseFocusIntentEvidence> pointingFocusIntentEvidence(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input);

}  // namespace corvane
