#pragma once

// What running a palette row carries from the moment it is chosen to the
// moment it is performed: the row's action, the session of the snapshot
// shown then and where the palette was.

#include <optional>

#include "CorvaneCore/palette/CommandPaletteAction.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct CommandPaletteInvocation {
    CommandPaletteAction action;
    std::optional<CommandPaletteSessionContext> session{};
    // Where the palette was on screen, for what opens in its place.
    std::optional<Rect> paletteFrame{};
};

}  // namespace corvane
