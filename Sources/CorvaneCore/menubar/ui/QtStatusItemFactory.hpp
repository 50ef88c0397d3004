#pragma once

// The status item over Qt, for the executable's composition; this header
// keeps Qt out of the files that only hand the factory on.

#include "CorvaneCore/menubar/StatusItem.hpp"

namespace corvane {

// A tray icon with the menu where the desktop has a system tray; the menu
// alone otherwise.
StatusItemFactory makeQtStatusItemFactory();

}  // namespace corvane
