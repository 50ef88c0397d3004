#pragma once

// The Settings window over Qt, for the executable's composition; this header
// keeps Qt out of the files that only hand the factory on.

#include "CorvaneCore/menubar/SettingsWindow.hpp"

namespace corvane {

// Builds the Qt window; the controller holds it and it deletes itself once
// released.
SettingsWindowFactory makeQtSettingsWindowFactory();

}  // namespace corvane
