/*
 * Translates commands to and from their numbers, stored id texts, names and titles, and sorts them
 * into groups. One table ties each command to its two names, and the lookups scan it. An id text
 * is first parsed as a number and then looked up in the same table, so a number without a command
 * yields no value instead of an invalid enumerator.
 */
#include "CorvaneCore/commands/HotKeyCommand.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace corvane {

namespace {

struct HotKeyCommandNames {
    HotKeyCommand command;
    const char* caseName;
    const char* title;
};

// A new command needs a row here and a larger size. If the size grows without a row, the spare
// entry is zero-filled, with null names.
constexpr std::array<HotKeyCommandNames, 19> kHotKeyCommandNames{{
    {HotKeyCommand::focusNextActiveWorkArea, "focusNextActiveWorkArea", "Focus next window in active WorkArea"},
    {HotKeyCommand::focusPreviousActiveWorkArea, "focusPreviousActiveWorkArea", "Focus previous window in active WorkArea"},
    {HotKeyCommand::focusWorkAreaLeft, "focusWorkAreaLeft", "Focus WorkArea left"},
    {HotKeyCommand::focusWorkAreaRight, "focusWorkAreaRight", "Focus WorkArea right"},
    {HotKeyCommand::focusWorkAreaDown, "focusWorkAreaDown", "Focus WorkArea down"},
    {HotKeyCommand::focusWorkAreaUp, "focusWorkAreaUp", "Focus WorkArea up"},
    {HotKeyCommand::assignWorkAreaLeft, "assignWorkAreaLeft", "Move focused window to WorkArea left"},
    {HotKeyCommand::assignWorkAreaRight, "assignWorkAreaRight", "Move focused window to WorkArea right"},
    {HotKeyCommand::assignWorkAreaUp, "assignWorkAreaUp", "Move focused window to WorkArea up"},
    {HotKeyCommand::assignWorkAreaDown, "assignWorkAreaDown", "Move focused window to WorkArea down"},
    {HotKeyCommand::showCommandPalette, "showCommandPalette", "Show Command Palette"},
    {HotKeyCommand::resizeWorkArea, "resizeWorkArea", "Edit Layout"},
    {HotKeyCommand::findWindow, "findWindow", "Find Window"},
    {HotKeyCommand::reorderStackEarlier, "reorderStackEarlier", "Move window earlier in stack"},
    {HotKeyCommand::reorderStackLater, "reorderStackLater", "Move window later in stack"},
    {HotKeyCommand::nextLayer, "nextLayer", "Next Layer"},
    {HotKeyCommand::previousLayer, "previousLayer", "Previous Layer"},
    {HotKeyCommand::moveWindowToNextLayer, "moveWindowToNextLayer", "Move Window to Next Layer"},
    {HotKeyCommand::findLayer, "findLayer", "Find Layer"},
}};

// The search result is dereferenced without a check for the end, so the command must be one that
// has a row in the table.
const HotKeyCommandNames& hotKeyCommandNames(HotKeyCommand command) {
    return *std::find_if(kHotKeyCommandNames.begin(), kHotKeyCommandNames.end(),
                         [command](const HotKeyCommandNames& names) { return names.command == command; });
}

}  // namespace

// The 3 interface and 16 workspace commands fill the 19 places exactly. A longer group would write
// past the end unless the size here and in the header grows with it.
std::array<HotKeyCommand, 19> hot_key_commands::all() {
    std::array<HotKeyCommand, 19> commands{};
    const auto afterInterface = std::copy(kInterface.begin(), kInterface.end(), commands.begin());
    std::copy(kWorkspace.begin(), kWorkspace.end(), afterInterface);
    return commands;
}

std::optional<HotKeyCommand> hotKeyCommandFromRawValue(std::uint32_t rawValue) {
    // Searching the table instead of casting respects the gaps in the numbering: 35 gives
    // showCommandPalette, while 5 and 44 give no value.
    for (const HotKeyCommandNames& names : kHotKeyCommandNames) {
        if (static_cast<std::uint32_t>(names.command) == rawValue) return names.command;
    }
    return std::nullopt;
}

std::optional<HotKeyCommand> hotKeyCommandFromIDText(const std::string& id) {
    // An archive may write an id with a leading "+", which its validation
    // accepts; an import must then take the same id.
    const std::string_view digits = id.starts_with('+') ? std::string_view(id).substr(1) : std::string_view(id);
    // Both an empty id and a lone "+" end here.
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    // from_chars takes neither a plus sign, a minus sign for an unsigned value, nor leading
    // spaces, so "++35", "+-35" and " 35" fail.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: "35x" parses as 35 but stops before the end, and "4294967296" reaches
    // the end but is out of range. Leading zeros pass, so "035" is read as 35.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return hotKeyCommandFromRawValue(value);
}

std::uint32_t hotKeyCommandID(HotKeyCommand command) { return static_cast<std::uint32_t>(command); }

std::string hotKeyCommandTitle(HotKeyCommand command) { return hotKeyCommandNames(command).title; }

std::string hotKeyCommandCaseName(HotKeyCommand command) { return hotKeyCommandNames(command).caseName; }

bool isLayerHotKeyCommand(HotKeyCommand command) {
    return command == HotKeyCommand::nextLayer || command == HotKeyCommand::previousLayer || command == HotKeyCommand::moveWindowToNextLayer ||
           command == HotKeyCommand::findLayer;
}

bool isFocusOnlyHotKeyCommand(HotKeyCommand command) {
    switch (command) {
        case HotKeyCommand::focusNextActiveWorkArea:
        case HotKeyCommand::focusPreviousActiveWorkArea:
        case HotKeyCommand::focusWorkAreaLeft:
        case HotKeyCommand::focusWorkAreaRight:
        case HotKeyCommand::focusWorkAreaUp:
        case HotKeyCommand::focusWorkAreaDown: return true;
        // Assigning, reordering, layer and interface commands fall through to here, as would a new
        // focus command that is not listed above.
        default: return false;
    }
}

}  // namespace corvane
