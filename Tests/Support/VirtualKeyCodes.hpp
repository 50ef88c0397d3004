/*
 * Names key codes as compile-time integers that tests can pass wherever a key is given by its
 * number. The values don't follow the alphabet (Q, E and R are 0x0C, 0x0E and 0x0F), so a code
 * cannot be computed from its letter.
 */
#pragma once

// Virtual key codes of the keys the live tests press, as the core names keys.

#include <cstdint>

namespace corvane::testing {

// Zero is a real key here, so it cannot double as "no key".
constexpr std::uint32_t kVirtualKeyA = 0x00;
constexpr std::uint32_t kVirtualKeyF = 0x03;
constexpr std::uint32_t kVirtualKeyH = 0x04;
constexpr std::uint32_t kVirtualKeyX = 0x07;
constexpr std::uint32_t kVirtualKeyQ = 0x0C;
constexpr std::uint32_t kVirtualKeyE = 0x0E;
constexpr std::uint32_t kVirtualKeyR = 0x0F;
constexpr std::uint32_t kVirtualKeyT = 0x11;
constexpr std::uint32_t kVirtualKeyU = 0x20;
constexpr std::uint32_t kVirtualKeyReturn = 0x24;
constexpr std::uint32_t kVirtualKeyL = 0x25;
constexpr std::uint32_t kVirtualKeyTab = 0x30;
constexpr std::uint32_t kVirtualKeySlash = 0x2C;
constexpr std::uint32_t kVirtualKeyN = 0x2D;
constexpr std::uint32_t kVirtualKeyM = 0x2E;
// Backspace on a PC keyboard.
constexpr std::uint32_t kVirtualKeyDelete = 0x33;
constexpr std::uint32_t kVirtualKeyEscape = 0x35;
// Modifiers are key codes too, not bit flags: 0x37 | 0x38 gives 0x3F, which is neither key.
constexpr std::uint32_t kVirtualKeyCommand = 0x37;
constexpr std::uint32_t kVirtualKeyShift = 0x38;
constexpr std::uint32_t kVirtualKeyOption = 0x3A;
constexpr std::uint32_t kVirtualKeyControl = 0x3B;
constexpr std::uint32_t kVirtualKeyRightArrow = 0x7C;
constexpr std::uint32_t kVirtualKeyDownArrow = 0x7D;
constexpr std::uint32_t kVirtualKeyUpArrow = 0x7E;

}  // namespace corvane::testing
