/*
 * Turns a palette descriptor into plain values to draw, keeping no state between calls. One test
 * for a second line decides both the row's height and whether it can have a subtitle, and the
 * list's total height sums the same per-row heights, so rows and list agree. The accessory and the
 * chevron share one test for actions that open a sub-list. The context text follows a separate
 * path: it looks at the selection first, then at whether the row is enabled, and only then at the
 * action.
 */
#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"

namespace corvane {

namespace {

namespace act = command_palette_action;

bool paletteRowIsChangeLayout(const CommandPaletteDescriptor& descriptor) { return descriptor.id == kCommandPaletteChangeLayoutRowID; }

// Every row but "change-layout" shows its secondary text, even an empty
// one, as a second line.
bool paletteRowHasSecondLine(const CommandPaletteDescriptor& descriptor) {
    // Height and subtitle both depend on this. The change-layout row is left out because its
    // secondary text goes to the right-hand accessory, so it stays one line high.
    return !paletteRowIsChangeLayout(descriptor) && descriptor.secondaryText.has_value();
}

// The first matching case wins, so a row gets one accessory: trailing text, then chevron, then
// badge, then none. A change-layout row without secondary text falls through to the later cases.
CommandPaletteRowAccessory paletteRowAccessory(const CommandPaletteDescriptor& descriptor) {
    if (paletteRowIsChangeLayout(descriptor) && descriptor.secondaryText) {
        return command_palette_row_accessory::TrailingText{*descriptor.secondaryText};
    }
    // An empty shortcut counts as no shortcut, so neither the badge nor the chevron ever carries
    // an empty key text.
    const bool hasShortcut = descriptor.shortcut && !descriptor.shortcut->empty();
    // A key that opens a sub-list is shown too: the palette is where the
    // keys in force are learnt.
    if (commandPaletteOpensSubList(descriptor.action)) {
        return command_palette_row_accessory::SubListChevron{hasShortcut ? descriptor.shortcut : std::nullopt};
    }
    if (hasShortcut) return command_palette_row_accessory::ShortcutBadge{*descriptor.shortcut};
    return command_palette_row_accessory::None{};
}

// With "Main" as the target, a count of 0 gives "switches to “Main”.", 1 gives "its window merges
// into “Main”." and 3 gives "its 3 windows merge into “Main”."
std::string paletteDeleteLayerText(const act::DeleteLayer& action) {
    const std::string into = "\u201C" + action.mergesInto + "\u201D.";
    if (action.windowCount == 0) return "Deletes the active layer and switches to " + into;
    const std::string windows = action.windowCount == 1 ? std::string("window merges") : std::to_string(action.windowCount) + " windows merge";
    return "Deletes the active layer; its " + windows + " into " + into;
}

std::string paletteActionContextText(const CommandPaletteAction& action, const DesktopSystemNames& names) {
    return std::visit(
        [&names](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            // The branch is picked at compile time for each alternative of the action. The final
            // else takes whatever no branch names, so a newly added action compiles without a text
            // of its own and shows the window rules text.
            if constexpr (std::is_same_v<A, act::SelectWindow> || std::is_same_v<A, act::FindWindow>)
                return "Find a managed window on the current desktop.";
            else if constexpr (std::is_same_v<A, act::ApplyLayout>) return "Re-tiles the current Desktop using this layout.";
            else if constexpr (std::is_same_v<A, act::SetGlobalPaused>)
                return "Pauses or resumes automatic and explicit window management on all displays.";
            else if constexpr (std::is_same_v<A, act::SetDesktopManagement>)
                return "Changes management only for the current " + names.desktopQualifier + " Desktop.";
            else if constexpr (std::is_same_v<A, act::CreateWindowRule>) return "Create a rule from the window focused before the palette opened.";
            else if constexpr (std::is_same_v<A, act::CreatePlacementRule>) return "Open windows like the focused one in the WorkArea it is in now.";
            else if constexpr (std::is_same_v<A, act::ExcludeApplication>)
                return "Stops tiling every window of this app, now and when it opens new ones. Undo in Settings \u2192 Excluded Apps.";
            else if constexpr (std::is_same_v<A, act::NewLayer>)
                return "Adds an empty layer with a copy of this layout and switches to it. No window moves.";
            else if constexpr (std::is_same_v<A, act::ActivateLayer> || std::is_same_v<A, act::ChooseLayer>)
                return "Brings a layer\u2019s windows to the front. Other layers\u2019 windows stay where they are, behind.";
            else if constexpr (std::is_same_v<A, act::RenameLayer>) return "Renames the active layer.";
            else if constexpr (std::is_same_v<A, act::DeleteLayer>) return paletteDeleteLayerText(a);
            else if constexpr (std::is_same_v<A, act::MoveWindowToLayer> || std::is_same_v<A, act::ChooseMoveToLayer>)
                return "Moves the window that was focused when the palette opened into another layer without switching layers.";
            else if constexpr (std::is_same_v<A, act::ChooseLayout>) return "Choose a layout for the current Desktop.";
            else if constexpr (std::is_same_v<A, act::SaveLayoutPreset>) return "Save a named copy of this desktop\u2019s layout for reuse.";
            else if constexpr (std::is_same_v<A, act::ChooseResize>)
                return "Preview splits, merges, and resizing across the desktop. Return applies the layout to your windows; Escape discards the preview.";
            else if constexpr (std::is_same_v<A, act::ShowSettings>) return "Open Corvane settings.";
            else if constexpr (std::is_same_v<A, act::ShowCorvaneMenu>) return "Pause, layouts, Getting Started, support and Quit.";
            else return "Choose which windows Corvane leaves unmanaged or places.";  // showWindowRules
        },
        action);
}

}  // namespace

// Decides the chevron in paletteRowAccessory. SelectWindow is not in the list although it shares
// its context text with FindWindow: its row stands for one window.
bool commandPaletteOpensSubList(const CommandPaletteAction& action) {
    return std::holds_alternative<act::ChooseLayout>(action) || std::holds_alternative<act::FindWindow>(action) ||
           std::holds_alternative<act::ChooseResize>(action) || std::holds_alternative<act::ChooseLayer>(action) ||
           std::holds_alternative<act::ChooseMoveToLayer>(action);
}

double commandPaletteRowHeight(const CommandPaletteDescriptor& descriptor) {
    return paletteRowHasSecondLine(descriptor) ? kCommandPaletteTwoLineRowHeight : kCommandPaletteSingleLineRowHeight;
}

CommandPaletteRowContent commandPaletteRowContent(const CommandPaletteDescriptor& descriptor, const std::optional<LayoutDefinition>& layout) {
    CommandPaletteRowContent content;
    content.title = descriptor.title;
    // The second-line test has already established that the text is present, so the dereference
    // holds. An empty text leaves the subtitle unset while the height stays 48.
    if (paletteRowHasSecondLine(descriptor) && !descriptor.secondaryText->empty()) content.subtitle = descriptor.secondaryText;
    content.height = commandPaletteRowHeight(descriptor);
    content.iconSize = Size{22, 22};
    // The window test comes before the layout test, so a window row keeps its application icon
    // even when a layout is passed in.
    if (const auto* window = std::get_if<act::SelectWindow>(&descriptor.action)) {
        content.icon = command_palette_row_icon::ApplicationIcon{window->item.window};
    } else if (layout) {
        content.icon = command_palette_row_icon::LayoutSwatch{*layout};
        // The swatch is wider than the square 22 by 22 set above for the other two kinds of icon.
        content.iconSize = Size{30, 20};
    } else {
        content.icon = command_palette_row_icon::Symbol{descriptor.iconName};
    }
    content.accessory = paletteRowAccessory(descriptor);
    content.alpha = descriptor.isEnabled ? 1.0 : 0.4;
    return content;
}

namespace command_palette_view {

// Two rows in one section, of 38 and 48, followed by a 38 row in another give 26 + 38 + 48 + 26 +
// 38 = 176.
double rowsHeight(std::span<const CommandPaletteDescriptor> descriptors) {
    double height = 0;
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
        // The index test must come first, as it keeps the first row from reading before the span.
        // Only neighbours are compared, so a section that returns after another one adds a second
        // header.
        const bool startsSection = index == 0 || descriptors[index].section != descriptors[index - 1].section;
        if (startsSection) height += kCommandPaletteSectionHeaderHeight;
        height += commandPaletteRowHeight(descriptors[index]);
    }
    return height;
}

std::string sectionTitle(CommandPaletteSection section) { return std::string(rawValue(section)); }

// Returns a copy of the first layout whose id matches. None, for another action or an id not in
// the snapshot, makes commandPaletteRowContent fall back to the descriptor's symbol when passed on
// to it.
std::optional<LayoutDefinition> layoutDefinition(const CommandPaletteDescriptor& descriptor, const CommandPaletteSnapshot& snapshot) {
    const auto* apply = std::get_if<act::ApplyLayout>(&descriptor.action);
    if (!apply) return std::nullopt;
    for (const auto& layout : snapshot.layouts) {
        if (layout.definition.id == apply->layoutID) return layout.definition;
    }
    return std::nullopt;
}

std::string contextText(const CommandPaletteDescriptor* descriptor, const CommandPaletteSnapshot& snapshot) {
    if (!descriptor) return "No matching commands.";
    // A disabled row explains why it is disabled instead of what it does. The fallback replaces
    // only an absent reason; an empty one is returned as it is.
    if (!descriptor->isEnabled) return descriptor->disabledReason.value_or("Unavailable.");
    return paletteActionContextText(descriptor->action, snapshot.desktopSystemNames);
}

}  // namespace command_palette_view

}  // namespace corvane
