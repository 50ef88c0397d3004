#pragma once

// The keyboard commands offered as global hot keys. A command's number is
// also the id its hot key is registered under, and the key under which its
// shortcut is stored, so the numbers never change.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

enum class HotKeyCommand : std::uint32_t {
    focusNextActiveWorkArea = 3,
    focusPreviousActiveWorkArea = 4,
    focusWorkAreaLeft = 6,
    focusWorkAreaRight = 7,
    focusWorkAreaDown = 12,
    focusWorkAreaUp = 13,
    assignWorkAreaLeft = 31,
    assignWorkAreaRight = 32,
    assignWorkAreaUp = 33,
    assignWorkAreaDown = 34,
    showCommandPalette = 35,
    resizeWorkArea = 36,
    findWindow = 37,
    reorderStackEarlier = 38,
    reorderStackLater = 39,
    nextLayer = 40,
    previousLayer = 41,
    moveWindowToNextLayer = 42,
    findLayer = 43,
};

namespace hot_key_commands {

// Registered whenever hot keys are wanted, also while management of the
// active Desktop is unavailable.
inline constexpr std::array<HotKeyCommand, 3> kInterface{HotKeyCommand::showCommandPalette, HotKeyCommand::findWindow,
                                                         HotKeyCommand::resizeWorkArea};

// Registered only while management of the active Desktop is available.
inline constexpr std::array<HotKeyCommand, 16> kWorkspace{
    HotKeyCommand::reorderStackEarlier,     HotKeyCommand::reorderStackLater,           HotKeyCommand::assignWorkAreaLeft,
    HotKeyCommand::assignWorkAreaRight,     HotKeyCommand::assignWorkAreaUp,            HotKeyCommand::assignWorkAreaDown,
    HotKeyCommand::focusWorkAreaLeft,       HotKeyCommand::focusWorkAreaRight,          HotKeyCommand::focusWorkAreaUp,
    HotKeyCommand::focusWorkAreaDown,       HotKeyCommand::focusNextActiveWorkArea,     HotKeyCommand::focusPreviousActiveWorkArea,
    HotKeyCommand::nextLayer,               HotKeyCommand::previousLayer,               HotKeyCommand::moveWindowToNextLayer,
    HotKeyCommand::findLayer};

// The interface commands, then the workspace commands: the order of the
// settings rows and of the keyboard-layout refresh.
std::array<HotKeyCommand, 19> all();

}  // namespace hot_key_commands

std::optional<HotKeyCommand> hotKeyCommandFromRawValue(std::uint32_t rawValue);
// A command id as files and archives store it: decimal digits, optionally
// preceded by "+".
std::optional<HotKeyCommand> hotKeyCommandFromIDText(const std::string& id);
std::uint32_t hotKeyCommandID(HotKeyCommand command);
// The text of every message about the command.
std::string hotKeyCommandTitle(HotKeyCommand command);
// The case name, as traces write it.
std::string hotKeyCommandCaseName(HotKeyCommand command);
// Failures of the layer commands are also shown as a layer notice.
bool isLayerHotKeyCommand(HotKeyCommand command);
// The commands that only move the keyboard (to a WorkArea, or along a
// stack): refused, they changed nothing, so they may be served again.
bool isFocusOnlyHotKeyCommand(HotKeyCommand command);

}  // namespace corvane
