#pragma once

// The main menu's host on Qt's application object, for the executable,
// which includes no Qt header of its own.

#include <memory>

#include "CorvaneCore/shell/MainMenu.hpp"

namespace corvane {

// After the Qt application exists. Main thread.
std::shared_ptr<MainMenuHost> makeQtMainMenuHost();

}  // namespace corvane
