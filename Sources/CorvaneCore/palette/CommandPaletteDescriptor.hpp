#pragma once

// One row of the command palette.

#include <optional>
#include <string>

#include "CorvaneCore/palette/CommandPaletteAction.hpp"
#include "CorvaneCore/palette/CommandPaletteSection.hpp"

namespace corvane {

struct CommandPaletteDescriptor {
    // Stable: the selection and the view know the row by it.
    std::string id;
    std::string title;
    CommandPaletteSection section = CommandPaletteSection::application;
    std::optional<std::string> secondaryText{};
    // A system symbol name.
    std::string iconName;
    std::optional<std::string> shortcut{};
    bool isEnabled = true;
    std::optional<std::string> disabledReason{};
    CommandPaletteAction action{};
    friend bool operator==(const CommandPaletteDescriptor&, const CommandPaletteDescriptor&) = default;
};

}  // namespace corvane
