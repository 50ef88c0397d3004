/*
 * Answers key-code lookups from one locked, optional table that starts as the US layout. Selecting
 * another table swaps it under the lock and then announces the change, so a listener that reads
 * keys in response finds the new table.
 */
#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"

namespace corvane {

SimKeyboardLayout::SimKeyboardLayout(std::shared_ptr<NamedNotificationCenter> changes)
    : changes_(std::move(changes)), keys_(std::optional<SimKeyTable>(usKeys()), "sim.keyboard-layout") {}

std::optional<std::string> SimKeyboardLayout::characters(std::uint32_t keyCode) {
    return keys_.withLock([&](const std::optional<SimKeyTable>& keys) -> std::optional<std::string> {
        // No layout and an unlisted code both give nullopt: with the US table 0x00 gives "a",
        // while 0x24 has no entry.
        if (!keys) return std::nullopt;
        auto found = keys->find(keyCode);
        if (found == keys->end()) return std::nullopt;
        return found->second;
    });
}

SimKeyTable SimKeyboardLayout::usKeys() {
    // Several codes type the same character, such as 0x12 and 0x53 for "1", so the table cannot be
    // inverted one to one.
    return {
        {0x00, "a"}, {0x01, "s"}, {0x02, "d"}, {0x03, "f"}, {0x04, "h"}, {0x05, "g"}, {0x06, "z"}, {0x07, "x"}, {0x08, "c"},
        {0x09, "v"}, {0x0A, "§"}, {0x0B, "b"}, {0x0C, "q"}, {0x0D, "w"}, {0x0E, "e"}, {0x0F, "r"}, {0x10, "y"}, {0x11, "t"},
        {0x12, "1"}, {0x13, "2"}, {0x14, "3"}, {0x15, "4"}, {0x16, "6"}, {0x17, "5"}, {0x18, "="}, {0x19, "9"}, {0x1A, "7"},
        {0x1B, "-"}, {0x1C, "8"}, {0x1D, "0"}, {0x1E, "]"}, {0x1F, "o"}, {0x20, "u"}, {0x21, "["}, {0x22, "i"}, {0x23, "p"},
        {0x25, "l"}, {0x26, "j"}, {0x27, "'"}, {0x28, "k"}, {0x29, ";"}, {0x2A, "\\"}, {0x2B, ","}, {0x2C, "/"}, {0x2D, "n"},
        {0x2E, "m"}, {0x2F, "."}, {0x31, " "}, {0x32, "`"}, {0x41, "."}, {0x43, "*"}, {0x45, "+"}, {0x4B, "/"}, {0x4E, "-"},
        {0x51, "="}, {0x52, "0"}, {0x53, "1"}, {0x54, "2"}, {0x55, "3"}, {0x56, "4"}, {0x57, "5"}, {0x58, "6"}, {0x59, "7"},
        {0x5B, "8"}, {0x5C, "9"},
    };
}

void SimKeyboardLayout::selectLayout(std::optional<SimKeyTable> keys) {
    keys_.withLock([&](std::optional<SimKeyTable>& current) { current = std::move(keys); });
    // Posted after the lock is released, because an observer may run during this call and look up
    // characters.
    if (changes_) changes_->post(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged));
}

}  // namespace corvane
