#pragma once

// Keyboard layouts for hot-key tests, as tables of what each ANSI key code
// types without modifiers.

#include <map>
#include <string>

#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"

namespace corvane::testing {

// Dvorak: the key labelled J on an ANSI keyboard (38) types "h", and "/"
// sits on the key labelled [ (33).
inline SimKeyTable dvorakKeys() {
    SimKeyTable keys = SimKeyboardLayout::usKeys();
    const std::map<std::uint32_t, std::string> dvorak{
        {12, "'"}, {13, ","}, {14, "."}, {15, "p"}, {17, "y"}, {16, "f"}, {32, "g"}, {34, "c"}, {31, "r"}, {35, "l"}, {33, "/"}, {30, "="},
        {0, "a"},  {1, "o"},  {2, "e"},  {3, "u"},  {5, "i"},  {4, "d"},  {38, "h"}, {40, "t"}, {37, "n"}, {41, "s"}, {39, "-"},
        {6, ";"},  {7, "q"},  {8, "j"},  {9, "k"},  {11, "x"}, {45, "b"}, {46, "m"}, {43, "w"}, {47, "v"}, {44, "z"}, {27, "["}, {24, "]"}};
    for (const auto& [keyCode, character] : dvorak) keys[keyCode] = character;
    return keys;
}

// A layout on which "/" needs Shift: its ANSI key types "-", and no keypad.
inline SimKeyTable shiftedSlashKeys() {
    SimKeyTable keys = SimKeyboardLayout::usKeys();
    keys[44] = "-";
    std::erase_if(keys, [](const auto& key) { return key.first != 44 && key.second == "/"; });
    return keys;
}

// Resolves characters on a fixed table, as the production resolver does on
// the current layout.
inline auto tableResolver(SimKeyTable keys) {
    auto layout = std::make_shared<SimKeyboardLayout>(nullptr);
    layout->selectLayout(std::move(keys));
    return [layout](const std::string& character) { return layout->keyCode(character); };
}

}  // namespace corvane::testing
