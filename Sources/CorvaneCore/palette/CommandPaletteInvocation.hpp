#pragma once

// What running a palette row carries from the moment it is chosen to the
// moment it is performed: the row's action and the session of the snapshot
// shown then.

#include <optional>

#include "CorvaneCore/palette/CommandPaletteAction.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"

namespace corvane {

struct CommandPaletteInvocation {
    CommandPaletteAction action;
    std::optional<CommandPaletteSessionContext> session{};
};

}  // namespace corvane
