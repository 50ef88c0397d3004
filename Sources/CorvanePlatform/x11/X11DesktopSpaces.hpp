#pragma once

// Each EWMH desktop is a Space, whose id is the desktop's index + 1 (0 names
// no Space). A window in full screen stays on its desktop's Space, as a
// state of the window: every Linux desktop keeps it on its workspace.

#include "CorvanePlatform/SpaceFramework.hpp"

#include <cstdint>

namespace corvane {

inline SpaceID x11SpaceOfDesktop(std::uint32_t desktop) { return SpaceID{desktop} + 1; }

}  // namespace corvane
