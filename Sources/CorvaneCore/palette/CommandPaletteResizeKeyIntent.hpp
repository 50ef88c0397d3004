#pragma once

// The one key table of resize mode: what a key press asks of it. Both
// keyboard paths (the suppressing tap and the palette panel's own key
// monitor) resolve keys here, so they can never disagree.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/layout/WorkAreaResizePlanner.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

struct CommandPaletteResizeKeyIntent {
    // Moves the edited WorkArea's edge in `direction`, outward or inward.
    struct Adjust {
        WorkAreaFocusDirection direction = WorkAreaFocusDirection::left;
        WorkAreaResizeAdjustment adjustment = WorkAreaResizeAdjustment::expand;
        friend bool operator==(const Adjust&, const Adjust&) = default;
    };
    struct Commit {
        friend bool operator==(const Commit&, const Commit&) = default;
    };
    struct Cancel {
        friend bool operator==(const Cancel&, const Cancel&) = default;
    };

    std::variant<Adjust, Commit, Cancel> value;

    static constexpr std::uint16_t kReturnKeyCode = 36;
    static constexpr std::uint16_t kKeypadEnterKeyCode = 76;
    static constexpr std::uint16_t kEscapeKeyCode = 53;
    // One key press moves an edge by this fraction of the display.
    static constexpr double kKeyboardStep = 0.01;

    static CommandPaletteResizeKeyIntent adjust(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment) {
        return {Adjust{direction, adjustment}};
    }
    static CommandPaletteResizeKeyIntent commit() { return {Commit{}}; }
    static CommandPaletteResizeKeyIntent cancel() { return {Cancel{}}; }

    // `modifiers` are the platform's modifier flag bits.
    static std::optional<CommandPaletteResizeKeyIntent> resolve(std::uint16_t keyCode, const std::optional<std::string>& charactersIgnoringModifiers,
                                                                std::uint64_t modifiers);

    friend bool operator==(const CommandPaletteResizeKeyIntent&, const CommandPaletteResizeKeyIntent&) = default;
};

}  // namespace corvane
