/*
 * Maps the palette's sections to their titles and back, with the reverse lookup running the
 * forward one over the array of sections, so each title is written once.
 */
#pragma once

// The groups of the palette's rows; each one's raw value is its title.

#include <array>
#include <optional>
#include <string_view>

namespace corvane {

enum class CommandPaletteSection { focus, move, windows, layout, layers, resize, management, application };

// The reverse lookup finds only what is listed here, so a new section needs an entry, a larger
// size and a title below.
inline constexpr std::array<CommandPaletteSection, 8> kAllCommandPaletteSections{
    CommandPaletteSection::focus,  CommandPaletteSection::move,   CommandPaletteSection::windows,    CommandPaletteSection::layout,
    CommandPaletteSection::layers, CommandPaletteSection::resize, CommandPaletteSection::management, CommandPaletteSection::application};

constexpr std::string_view rawValue(CommandPaletteSection section) {
    switch (section) {
    case CommandPaletteSection::focus: return "Focus WorkArea";
    case CommandPaletteSection::move: return "Move Window";
    case CommandPaletteSection::windows: return "Switch Windows";
    case CommandPaletteSection::layout: return "Layout";
    case CommandPaletteSection::layers: return "Layers";
    case CommandPaletteSection::resize: return "Edit Layout";
    case CommandPaletteSection::management: return "Management";
    case CommandPaletteSection::application: return "Corvane";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

// The match is exact, including case: "Edit Layout" gives resize, "layout" gives none.
constexpr std::optional<CommandPaletteSection> commandPaletteSectionFromRawValue(std::string_view text) {
    for (const auto section : kAllCommandPaletteSections) {
        if (rawValue(section) == text) return section;
    }
    return std::nullopt;
}

}  // namespace corvane
