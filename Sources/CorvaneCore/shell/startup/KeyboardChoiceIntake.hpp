#pragma once

// The start-up's keyboard callback for the user's choices of focus: a key
// press is noted as the user's latest input, so that focus this program
// restores on its own (a Desktop visit's saved front, the start-up's focus)
// yields to the window the key went to. One of this program's own hot keys
// is its command, no choice of another application's window, and is left out.

#include <memory>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"

namespace corvane {

class LayoutManager;

void noteKeyboardChoice(const std::weak_ptr<LayoutManager>& model, bool isOwnHotKey, const ActiveDesktopKeyboardInput& input);

}  // namespace corvane
