#pragma once

// The keyboard layout in use: which character each physical key types.
// Keys are named by virtual key codes, the numbers of the positions of an
// ANSI keyboard (0 is the key labelled A, 4 the key labelled H, 123 the
// left arrow), whatever the layout prints on them; stored shortcuts keep
// these numbers, so a shortcut stays on its key when the layout changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Posted on the distributed notification centre when the selected keyboard
// layout changed (another layout, or the same one with other keys).
namespace distributed_notification {
inline constexpr std::string_view kSelectedKeyboardInputSourceChanged = "com.apple.Carbon.TISNotifySelectedKeyboardInputSourceChanged";
}  // namespace distributed_notification

// Virtual key codes below this are the keys a layout translates.
inline constexpr std::uint32_t kTranslatedKeyCodeCount = 128;

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // What the key types with no modifier held on the current layout, as
    // UTF-8; absent when it types nothing (arrows, function keys, modifiers),
    // when the key is unknown, or when no layout is available.
    virtual std::optional<std::string> characters(std::uint32_t keyCode) = 0;

    // The key that types `character` with no modifier held: the lowest
    // virtual key code below kTranslatedKeyCodeCount whose characters, lower-
    // cased, equal `character` lower-cased. Absent for anything but one
    // character, and for a character that needs a modifier on this layout.
    std::optional<std::uint32_t> keyCode(std::string_view character);
};

// The position of the key a toolkit names by its native scan code, which on
// X11 is the X key code (the kernel's key number plus 8, as Wayland's
// keyboards number them too); absent for a key with no position and for a
// code outside 1-255.
std::optional<std::uint32_t> virtualKeyCodeOfNativeScanCode(std::uint32_t nativeScanCode);

// Lower case of one UTF-8 character for the comparisons above (Latin
// letters, with their accented forms, and Greek and Cyrillic letters);
// other text is returned unchanged. Absent when `text` is not exactly one
// character.
std::optional<std::u32string> lowerCasedCharacter(std::string_view text);

}  // namespace corvane
