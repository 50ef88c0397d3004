#pragma once

// The status item over Qt, for the executable's composition; this header
// keeps Qt out of the files that only hand the factory on.

#include <functional>

#include "CorvaneCore/menubar/StatusItem.hpp"

namespace corvane {

// A tray icon with the menu where the desktop has a system tray; the menu
// alone otherwise. `firstScreenMaxY` places the menu that opens over a frame.
StatusItemFactory makeQtStatusItemFactory(std::function<double()> firstScreenMaxY);

}  // namespace corvane
