/*
 * Turns one key press into a resize intent without keeping any state. Key codes settle commit and
 * cancel first; after that the typed letter gives a direction, and Shift decides which edge moves.
 * An empty result means the key has no meaning in resize mode.
 */
#include "CorvaneCore/palette/CommandPaletteResizeKeyIntent.hpp"

#include "CorvanePlatform/Input.hpp"

namespace corvane {

namespace {

WorkAreaFocusDirection opposite(WorkAreaFocusDirection direction) {
    switch (direction) {
        case WorkAreaFocusDirection::left: return WorkAreaFocusDirection::right;
        case WorkAreaFocusDirection::right: return WorkAreaFocusDirection::left;
        case WorkAreaFocusDirection::up: return WorkAreaFocusDirection::down;
        case WorkAreaFocusDirection::down: return WorkAreaFocusDirection::up;
    }
    return direction;
}

std::optional<WorkAreaFocusDirection> letterDirection(const std::string& characters) {
    // Size counts bytes, so empty text and multi-byte characters give no direction.
    if (characters.size() != 1) return std::nullopt;
    switch (characters[0]) {
        case 'h': case 'H': return WorkAreaFocusDirection::left;
        case 'j': case 'J': return WorkAreaFocusDirection::down;
        case 'k': case 'K': return WorkAreaFocusDirection::up;
        case 'l': case 'L': return WorkAreaFocusDirection::right;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<CommandPaletteResizeKeyIntent> CommandPaletteResizeKeyIntent::resolve(std::uint16_t keyCode,
                                                                                   const std::optional<std::string>& charactersIgnoringModifiers,
                                                                                   std::uint64_t modifiers) {
    // Decided before any modifier is looked at: these keys end the mode
    // whatever the user is holding.
    if (keyCode == kReturnKeyCode || keyCode == kKeypadEnterKeyCode) return commit();
    if (keyCode == kEscapeKeyCode) return cancel();

    // Any of these three modifiers rules the letter out, while other flag bits beside Shift are
    // ignored.
    constexpr std::uint64_t foreign = modifier_flag::kControl | modifier_flag::kOption | modifier_flag::kCommand;
    if ((modifiers & foreign) != 0 || !charactersIgnoringModifiers) return std::nullopt;
    const auto direction = letterDirection(*charactersIgnoringModifiers);
    if (!direction) return std::nullopt;
    // Shift keeps the letter's way of moving and takes the opposite edge.
    if ((modifiers & modifier_flag::kShift) != 0) return adjust(opposite(*direction), WorkAreaResizeAdjustment::contract);
    // Plain h pushes the left edge left; Shift with h takes the branch above and pulls the right
    // edge left.
    return adjust(*direction, WorkAreaResizeAdjustment::expand);
}

}  // namespace corvane
