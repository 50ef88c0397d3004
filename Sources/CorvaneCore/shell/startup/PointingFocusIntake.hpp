#pragma once

// The start-up's pointer callbacks for clicks on other applications'
// windows: inside the event callback a press is recorded with the window
// under it; the pointer handler then tries to take the press (or the release
// that ends it) as the model's focus at once, and leaves a click it could not
// take to be confirmed later. Input without a location is ignored.

#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/events/MouseFocusIntentEvidence.hpp"

namespace corvane {

class AppLog;
class LaunchArbiter;
class LayoutManager;
class Runtime;

struct PointingFocusServices {
    Runtime& runtime;
    const AppLog& log;
    std::weak_ptr<LayoutManager> model;
    // A click while a launcher panel owns the launch destination keeps the
    // directional intent the launch lands by.
    std::shared_ptr<LaunchArbiter> arbiter;
    // Ends directional navigation intent, with the reason traced.
    std::function<void(const std::string& reason)> clearDirectionalIntent;
    // Takes a click the model could not take at once, to confirm it once the
    // system's focus follows; none leaves such a click unconfirmed.
    std::function<void(const MouseFocusIntentEvidence&)> confirmLater;
};

// Left, right and other button down; their releases.
bool pointingInputIsPress(const ActiveDesktopPointingInput& input);
bool pointingInputIsRelease(const ActiveDesktopPointingInput& input);

void notePointingPress(const std::weak_ptr<LayoutManager>& model, const ActiveDesktopPointingInput& input);
void handlePointingFocusInput(const PointingFocusServices& services, const ActiveDesktopPointingInput& input);

}  // namespace corvane
