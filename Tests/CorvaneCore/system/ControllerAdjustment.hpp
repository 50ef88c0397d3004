#pragma once

// A change to the Accessibility window controller's parameters that a
// ControllerWorld makes before it builds the controller.

#include <functional>

#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane::testing {

struct ControllerAdjustment : std::function<void(AccessibilityWindowController::Parameters&)> {
    using function::function;
};

}  // namespace corvane::testing
