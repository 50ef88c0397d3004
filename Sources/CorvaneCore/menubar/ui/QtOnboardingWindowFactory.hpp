#pragma once

// The Getting Started window over Qt, for the executable's composition; this
// header keeps Qt out of the files that only hand the factory on.

#include "CorvaneCore/menubar/OnboardingWindow.hpp"

namespace corvane {

// Builds the Qt window; the controller holds it and it deletes itself once
// released.
OnboardingWindowFactory makeQtOnboardingWindowFactory();

}  // namespace corvane
