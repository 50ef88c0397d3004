#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"

#include <xcb/xproto.h>

#include <array>
#include <utility>

namespace corvane {

namespace {

// Pairs of (virtual key code, evdev key number).
constexpr std::pair<std::uint8_t, std::uint16_t> kX11KeyPositions[] = {
    // Letters.
    {0x00, 30}, {0x01, 31}, {0x02, 32}, {0x03, 33}, {0x04, 35}, {0x05, 34}, {0x06, 44}, {0x07, 45}, {0x08, 46}, {0x09, 47},
    {0x0B, 48}, {0x0C, 16}, {0x0D, 17}, {0x0E, 18}, {0x0F, 19}, {0x10, 21}, {0x11, 20}, {0x1F, 24}, {0x20, 22}, {0x22, 23},
    {0x23, 25}, {0x25, 38}, {0x26, 36}, {0x28, 37}, {0x2D, 49}, {0x2E, 50},
    // Digits 1 to 0.
    {0x12, 2}, {0x13, 3}, {0x14, 4}, {0x15, 5}, {0x17, 6}, {0x16, 7}, {0x1A, 8}, {0x1C, 9}, {0x19, 10}, {0x1D, 11},
    // Punctuation: = - ] [ ' ; \ , / . ` and the key beside the left Shift of ISO keyboards.
    {0x18, 13}, {0x1B, 12}, {0x1E, 27}, {0x21, 26}, {0x27, 40}, {0x29, 39}, {0x2A, 43}, {0x2B, 51}, {0x2C, 53}, {0x2F, 52},
    {0x32, 41}, {0x0A, 86},
    // Return, Tab, Space, Backspace, Escape, forward Delete, Help (Insert).
    {0x24, 28}, {0x30, 15}, {0x31, 57}, {0x33, 14}, {0x35, 1}, {0x75, 111}, {0x72, 110},
    // Modifiers: Command, Shift, Caps Lock, Option, Control, and their right-hand keys.
    {0x37, 125}, {0x38, 42}, {0x39, 58}, {0x3A, 56}, {0x3B, 29}, {0x36, 126}, {0x3C, 54}, {0x3D, 100}, {0x3E, 97},
    // Function keys F1 to F20.
    {0x7A, 59}, {0x78, 60}, {0x63, 61}, {0x76, 62}, {0x60, 63}, {0x61, 64}, {0x62, 65}, {0x64, 66}, {0x65, 67}, {0x6D, 68},
    {0x67, 87}, {0x6F, 88}, {0x69, 183}, {0x6B, 184}, {0x71, 185}, {0x6A, 186}, {0x40, 187}, {0x4F, 188}, {0x50, 189}, {0x5A, 190},
    // Navigation: Home, Page Up, End, Page Down, and the arrows left, right, down, up.
    {0x73, 102}, {0x74, 104}, {0x77, 107}, {0x79, 109}, {0x7B, 105}, {0x7C, 106}, {0x7D, 108}, {0x7E, 103},
    // Keypad: . * + Clear (Num Lock) / Enter - = 0 to 9.
    {0x41, 83}, {0x43, 55}, {0x45, 78}, {0x47, 69}, {0x4B, 98}, {0x4C, 96}, {0x4E, 74}, {0x51, 117}, {0x52, 82}, {0x53, 79},
    {0x54, 80}, {0x55, 81}, {0x56, 75}, {0x57, 76}, {0x58, 77}, {0x59, 71}, {0x5B, 72}, {0x5C, 73},
    // Volume up, down, mute; the yen, underscore and keypad-comma keys of Japanese keyboards.
    {0x48, 115}, {0x49, 114}, {0x4A, 113}, {0x5D, 124}, {0x5E, 89}, {0x5F, 95},
};

constexpr std::uint8_t kX11EvdevOffset = 8;

struct X11KeyCodeTables {
    std::array<std::optional<std::uint8_t>, 128> byPosition{};
    std::array<std::optional<std::uint32_t>, 256> byKeyCode{};
};

constexpr X11KeyCodeTables makeX11KeyCodeTables() {
    X11KeyCodeTables tables;
    for (const auto& [position, evdev] : kX11KeyPositions) {
        const auto keyCode = static_cast<std::uint8_t>(evdev + kX11EvdevOffset);
        tables.byPosition[position] = keyCode;
        tables.byKeyCode[keyCode] = position;
    }
    return tables;
}

constexpr X11KeyCodeTables kX11KeyCodeTables = makeX11KeyCodeTables();

}  // namespace

std::optional<std::uint8_t> x11KeyCode(std::uint32_t virtualKeyCode) {
    if (virtualKeyCode >= kX11KeyCodeTables.byPosition.size()) return std::nullopt;
    return kX11KeyCodeTables.byPosition[virtualKeyCode];
}

std::optional<std::uint32_t> x11VirtualKeyCode(std::uint8_t keyCode) { return kX11KeyCodeTables.byKeyCode[keyCode]; }

std::optional<std::uint32_t> virtualKeyCodeOfNativeScanCode(std::uint32_t nativeScanCode) {
    if (nativeScanCode == 0 || nativeScanCode > 255) return std::nullopt;
    return x11VirtualKeyCode(static_cast<std::uint8_t>(nativeScanCode));
}

std::uint16_t x11ModifierMask(std::uint32_t hotKeyModifiers) {
    std::uint16_t mask = 0;
    if (hotKeyModifiers & hot_key_modifier::kShift) mask |= XCB_MOD_MASK_SHIFT;
    if (hotKeyModifiers & hot_key_modifier::kControl) mask |= XCB_MOD_MASK_CONTROL;
    if (hotKeyModifiers & hot_key_modifier::kOption) mask |= XCB_MOD_MASK_1;
    if (hotKeyModifiers & hot_key_modifier::kCommand) mask |= XCB_MOD_MASK_4;
    return mask;
}

std::uint64_t x11ModifierFlags(std::uint16_t state) {
    std::uint64_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT) flags |= modifier_flag::kShift;
    if (state & XCB_MOD_MASK_LOCK) flags |= modifier_flag::kCapsLock;
    if (state & XCB_MOD_MASK_CONTROL) flags |= modifier_flag::kControl;
    if (state & XCB_MOD_MASK_1) flags |= modifier_flag::kOption;
    if (state & XCB_MOD_MASK_4) flags |= modifier_flag::kCommand;
    return flags;
}

bool x11IsModifierKey(std::uint32_t virtualKeyCode) { return virtualKeyCode >= 0x36 && virtualKeyCode <= 0x3E; }

std::uint64_t x11ModifierFlagOfKey(std::uint32_t virtualKeyCode) {
    switch (virtualKeyCode) {
        case 0x37:
        case 0x36:
            return modifier_flag::kCommand;
        case 0x38:
        case 0x3C:
            return modifier_flag::kShift;
        case 0x3A:
        case 0x3D:
            return modifier_flag::kOption;
        case 0x3B:
        case 0x3E:
            return modifier_flag::kControl;
        default:
            return 0;
    }
}

}  // namespace corvane
