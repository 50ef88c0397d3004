#pragma once

// What one palette row shows, decided from its descriptor: its height and
// lines, its icon, the accessory at its right and how faded it is; the
// section headers above rows; the layout an apply-layout row stands for;
// the context pane's description of the selected row; and the height of a
// whole list. The Qt row view only lays these out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "CorvaneCore/commands/StackHUDItem.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/palette/CommandPaletteDescriptor.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

inline constexpr double kCommandPaletteSingleLineRowHeight = 38;
inline constexpr double kCommandPaletteTwoLineRowHeight = 48;
inline constexpr double kCommandPaletteSectionHeaderHeight = 26;
// The "change-layout" row shows its secondary text at its right.
inline constexpr const char* kCommandPaletteChangeLayoutRowID = "change-layout";

namespace command_palette_row_icon {
// The window's application's icon, else the "macwindow" symbol.
struct ApplicationIcon {
    StackHUDItem window;
    friend bool operator==(const ApplicationIcon&, const ApplicationIcon&) = default;
};
struct LayoutSwatch {
    LayoutDefinition layout;
    friend bool operator==(const LayoutSwatch&, const LayoutSwatch&) = default;
};
// Tinted with the secondary label colour; an unknown name shows nothing.
struct Symbol {
    std::string name;
    friend bool operator==(const Symbol&, const Symbol&) = default;
};
}  // namespace command_palette_row_icon
using CommandPaletteRowIcon =
    std::variant<command_palette_row_icon::ApplicationIcon, command_palette_row_icon::LayoutSwatch, command_palette_row_icon::Symbol>;

namespace command_palette_row_accessory {
struct None {
    friend bool operator==(const None&, const None&) = default;
};
// The "change-layout" row's secondary text, then "›".
struct TrailingText {
    std::string text;
    friend bool operator==(const TrailingText&, const TrailingText&) = default;
};
// The row opens a sub-list: "›", after the badge of the key that also
// opens it, when it has one.
struct SubListChevron {
    std::optional<std::string> shortcut{};
    friend bool operator==(const SubListChevron&, const SubListChevron&) = default;
};
struct ShortcutBadge {
    std::string text;
    friend bool operator==(const ShortcutBadge&, const ShortcutBadge&) = default;
};
}  // namespace command_palette_row_accessory
using CommandPaletteRowAccessory =
    std::variant<command_palette_row_accessory::None, command_palette_row_accessory::TrailingText, command_palette_row_accessory::SubListChevron,
                 command_palette_row_accessory::ShortcutBadge>;

struct CommandPaletteRowContent {
    std::string title;
    // Shown under the title only when non-empty; an empty second line still
    // makes the row two lines high.
    std::optional<std::string> subtitle{};
    double height = kCommandPaletteSingleLineRowHeight;
    CommandPaletteRowIcon icon{};
    Size iconSize{};
    CommandPaletteRowAccessory accessory{};
    // Disabled rows are faded but still take clicks.
    double alpha = 1;
    friend bool operator==(const CommandPaletteRowContent&, const CommandPaletteRowContent&) = default;
};

// `layout` is the layout to draw as the row's icon, or none.
CommandPaletteRowContent commandPaletteRowContent(const CommandPaletteDescriptor& descriptor, const std::optional<LayoutDefinition>& layout);

double commandPaletteRowHeight(const CommandPaletteDescriptor& descriptor);

// The action opens a sub-list (layouts, windows, resize, layers).
bool commandPaletteOpensSubList(const CommandPaletteAction& action);

// What the content view computes about its rows, under the names it uses.
namespace command_palette_view {

// The list's height: each row, and a header above the first row and every
// row whose section differs from the previous one's. Empty: 0.
double rowsHeight(std::span<const CommandPaletteDescriptor> descriptors);

// The header text above a section's first row.
std::string sectionTitle(CommandPaletteSection section);

// The layout an apply-layout row applies, when the snapshot has it.
std::optional<LayoutDefinition> layoutDefinition(const CommandPaletteDescriptor& descriptor, const CommandPaletteSnapshot& snapshot);

// The context pane's description of the selected row (none: no row).
std::string contextText(const CommandPaletteDescriptor* descriptor, const CommandPaletteSnapshot& snapshot);

}  // namespace command_palette_view

}  // namespace corvane
