#pragma once

// Qt's key presses and mouse-downs as the palette's local events: keys get
// the platform's key codes (positions of an ANSI keyboard: Return 36,
// keypad Enter 76, Delete 51, Escape 53, the arrows 123 to 126, the other
// named keys by their usual numbers), modifier keys become flags-changed
// events, and a mouse-down carries its button and its global top-left
// location. Letters, digits and punctuation are read from the key's
// position on X11 and from the key the US layout types elsewhere.

#include <QEvent>
#include <cstdint>
#include <optional>

#include "CorvaneCore/palette/CommandPalettePanel.hpp"

namespace corvane {

// A key Qt names that has no platform key code.
inline constexpr std::int64_t kCommandPaletteUnknownKeyCode = -1;

// None for events that are not key presses, modifier releases or mouse-downs.
std::optional<CommandPaletteLocalEvent> commandPaletteLocalEvent(const QEvent& event, WindowNumber window);

}  // namespace corvane
