// The rows of each palette level, built from the snapshot.

#include "CorvaneCore/palette/CommandPaletteModel.hpp"

#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"
#include "CorvaneCore/model/UserText.hpp"

namespace corvane {
namespace {

namespace action = command_palette_action;

// A middle dot with a space on either side, between the notes of a row's secondary text.
constexpr const char* kPaletteSeparator = " \u00B7 ";

// The default is an enabled row, so callers pass {} for rows that can run in every state.
struct PaletteRowEnabling {
    bool enabled = true;
    std::optional<std::string> reason{};
};

// The reason is dropped for an enabled row, so callers can pass one rule with its reason already
// filled in, whether or not it applies.
CommandPaletteDescriptor paletteRow(std::string id, std::string title, CommandPaletteSection section, std::optional<std::string> secondaryText,
                                    std::string iconName, std::optional<std::string> shortcut, const PaletteRowEnabling& enabling,
                                    CommandPaletteAction action) {
    return CommandPaletteDescriptor{
        .id = std::move(id),
        .title = std::move(title),
        .section = section,
        .secondaryText = std::move(secondaryText),
        .iconName = std::move(iconName),
        .shortcut = std::move(shortcut),
        .isEnabled = enabling.enabled,
        .disabledReason = enabling.enabled ? std::nullopt : enabling.reason,
        .action = std::move(action),
    };
}

// Only 1 takes the singular; an empty layer reads "0 windows".
std::string paletteWindowCountText(std::int64_t count) { return count == 1 ? "1 window" : std::to_string(count) + " windows"; }

// The separator goes in only once there is text before it: "Current" and "3 windows" give "Current
// · 3 windows", and no parts give an empty string.
std::string paletteJoined(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : kPaletteSeparator) + part;
    return joined;
}

// Compares case-folded copies, so "Mail" and "mail" count as the same.
bool paletteSameIgnoringCase(std::string_view a, std::string_view b) { return caseFolded(a) == caseFolded(b); }

}  // namespace

// Tests the function first, because calling an empty std::function throws. No function and no
// binding both give a row without a shortcut; key names come from the snapshot.
std::optional<std::string> CommandPaletteModel::shortcut(HotKeyCommand command) const {
    const auto binding = shortcutBinding_ ? shortcutBinding_(command) : std::nullopt;
    if (!binding) return std::nullopt;
    return shortcutDisplayTitle(binding->display, snapshot_.desktopSystemNames.keyNames);
}

// Builds the root in display order, which is also the order that breaks ties in a search. Rows
// that act on managed windows follow managementRule; rules, settings and the menu stay enabled
// while management is withheld.
std::vector<CommandPaletteDescriptor> CommandPaletteModel::rootCommands() const {
    const auto& management = snapshot_.management;
    const std::string managementReason = management.withheldReason.value_or("Management is unavailable.");
    const PaletteRowEnabling managementRule{management.effective, managementReason};
    const PaletteRowEnabling enabled{};
    using S = CommandPaletteSection;

    std::vector<CommandPaletteDescriptor> rows;
    rows.push_back(paletteRow("find-window", "Find Window", S::windows, std::nullopt, "magnifyingglass", shortcut(HotKeyCommand::findWindow), managementRule,
                              action::FindWindow{}));
    // Needs at least one layout besides effective management, since the level it opens would
    // otherwise be empty. The active layout's title is its secondary text, and so is searched too.
    rows.push_back(paletteRow("change-layout", "Change Layout", S::layout, snapshot_.activeLayoutTitle, "rectangle.3.group", std::nullopt,
                              {management.effective && !snapshot_.layouts.empty(), managementReason}, action::ChooseLayout{}));
    rows.push_back(paletteRow("edit-layout", "Edit Layout", S::layout, std::nullopt, "square.and.pencil", shortcut(HotKeyCommand::resizeWorkArea),
                              managementRule, action::ChooseResize{}));
    rows.push_back(paletteRow("save-layout-preset", "Save Current Layout as Preset", S::layout, std::nullopt, "square.and.arrow.down", std::nullopt,
                              managementRule, action::SaveLayoutPreset{}));
    // Shares the root's rule and reason, so layer rows are enabled and disabled together with the
    // other management rows.
    for (auto& row : layerCommands(management.effective, managementReason)) rows.push_back(std::move(row));

    // Both rule rows carry a copy of the seed in their action, so they act on the window the
    // snapshot described, even if another has become active since.
    if (const auto& seed = snapshot_.ruleWindow) {
        rows.push_back(paletteRow("dont-manage-window", "Don\u2019t manage windows like this\u2026", S::management, seed->applicationName,
                                  "rectangle.badge.minus", std::nullopt, enabled, action::CreateWindowRule{*seed}));
        // A placement needs a place: without both a Desktop and a WorkArea only the row above is
        // offered.
        if (seed->desktopID && seed->workAreaID) {
            // The number is preferred for display and the ID stands in when there is none: no
            // number and ID 3 read "WorkArea 3". The cast makes both branches the same type.
            const std::int64_t number = seed->workAreaNumber ? static_cast<std::int64_t>(*seed->workAreaNumber) : *seed->workAreaID;
            rows.push_back(paletteRow("place-window", "Always open windows like this here\u2026", S::management,
                                      seed->applicationName + kPaletteSeparator + "WorkArea " + std::to_string(number), "rectangle.badge.plus",
                                      std::nullopt, enabled, action::CreatePlacementRule{*seed}));
        }
    }
    // Independent of the rule window above: either row can appear without the other.
    if (const auto& excludable = snapshot_.excludableApplication) {
        rows.push_back(paletteRow("exclude-app", "Exclude " + excludable->applicationName + " from tiling", S::management, "All its windows", "xmark.app",
                                  std::nullopt, enabled, action::ExcludeApplication{*excludable}));
    }
    rows.push_back(paletteRow("window-rules", "Manage Window Rules\u2026", S::management, std::nullopt, "line.3.horizontal.decrease.circle", std::nullopt,
                              enabled, action::ShowWindowRules{}));
    // Looks at the safety pause and not at management.effective: a user pause must not disable
    // Resume, the row that ends it.
    const PaletteRowEnabling pauseEnabling{!management.safetyPaused, management.withheldReason.value_or("Management is safety paused.")};
    // Exactly one of the two rows is listed, so the action carries the state to set and not a
    // toggle.
    if (management.userPaused) {
        rows.push_back(paletteRow("resume", "Resume Corvane", S::management, std::nullopt, "play.fill", std::nullopt, pauseEnabling,
                                  action::SetGlobalPaused{false}));
    } else {
        rows.push_back(paletteRow("pause", "Pause Corvane", S::management, std::nullopt, "pause.fill", std::nullopt, pauseEnabling,
                                  action::SetGlobalPaused{true}));
    }
    rows.push_back(desktopCommand());
    rows.push_back(paletteRow("settings", "Settings", S::application, std::nullopt, "gearshape", std::nullopt, enabled, action::ShowSettings{}));
    // Enabled in every state: while management is held it is how Getting
    // Started is reached again.
    rows.push_back(paletteRow("corvane-menu", "Corvane Menu", S::application, std::nullopt, "square.grid.2x2", std::nullopt, enabled,
                              action::ShowCorvaneMenu{}));
    return rows;
}

// Returns a row in every case, so the root always has one for the Desktop: stop, resume, or a
// disabled row when the Desktop cannot be told. An index below 1 has no number to show and reads
// "Active Desktop"; 3 reads "Desktop 3".
CommandPaletteDescriptor CommandPaletteModel::desktopCommand() const {
    const auto& desktop = snapshot_.desktop;
    const std::string name = desktop.desktopIndex < 1 ? "Active Desktop" : "Desktop " + std::to_string(desktop.desktopIndex);
    const auto section = CommandPaletteSection::management;
    // Both are needed: the mode picks which way to switch, and the space ID goes into the action
    // so that it names the Desktop of the snapshot.
    if (desktop.nativeSpaceID && desktop.mode) {
        if (*desktop.mode == DesktopManagementMode::managed) {
            return paletteRow("unmanage-desktop", "Stop Managing " + name, section, std::nullopt, "rectangle.badge.minus", std::nullopt, {},
                              action::SetDesktopManagement{DesktopManagementMode::unmanaged, *desktop.nativeSpaceID});
        }
        return paletteRow("manage-desktop", "Resume Managing " + name, section, std::nullopt, "rectangle.badge.checkmark", std::nullopt, {},
                          action::SetDesktopManagement{DesktopManagementMode::managed, *desktop.nativeSpaceID});
    }
    // A descriptor needs some action; as the row is disabled, the selection passes over it while
    // any other row can run.
    return paletteRow("desktop-unavailable", "Manage " + name, section, std::nullopt, "rectangle.badge.xmark", std::nullopt,
                      {false, "Desktop identity is unavailable."}, action::ShowSettings{});
}

// Used at the root and at the end of the layers level, with the same id in both. The suggested
// name counts the layers: with 2 of them it is "Layer 3".
CommandPaletteDescriptor CommandPaletteModel::newLayerCommand(bool enabled, const std::string& reason) const {
    return paletteRow("layer-new", "New Layer\u2026", CommandPaletteSection::layers, std::nullopt, "square.stack.3d.up.badge.plus", std::nullopt,
                      {enabled, reason}, action::NewLayer{"Layer " + std::to_string(snapshot_.layers.size() + 1)});
}

// Without an active layer there are no layer rows at all, not even New Layer. Switching, next and
// previous need two layers, and moving a window also needs a movable one.
std::vector<CommandPaletteDescriptor> CommandPaletteModel::layerCommands(bool enabled, const std::string& reason) const {
    const auto active = snapshot_.activeLayer();
    if (!active) return {};
    const PaletteRowEnabling enabling{enabled, reason};
    const bool hasOthers = snapshot_.layers.size() >= 2;
    using S = CommandPaletteSection;

    std::vector<CommandPaletteDescriptor> rows;
    rows.push_back(newLayerCommand(enabled, reason));
    if (hasOthers) {
        rows.push_back(paletteRow("layer-switch", "Switch to Layer", S::layers, active->name, "square.stack.3d.up", shortcut(HotKeyCommand::findLayer),
                                  enabling, action::ChooseLayer{}));
        // Both are dereferenced below, which relies on adjacentLayer() finding two or more layers
        // and an active one; hasOthers covers the count. With exactly two layers, both rows lead
        // to the same other layer.
        const auto next = adjacentLayer(1);
        const auto previous = adjacentLayer(-1);
        rows.push_back(paletteRow("layer-next", "Next Layer", S::layers, next->name, "chevron.down", shortcut(HotKeyCommand::nextLayer), enabling,
                                  action::ActivateLayer{next->id}));
        rows.push_back(paletteRow("layer-previous", "Previous Layer", S::layers, previous->name, "chevron.up", shortcut(HotKeyCommand::previousLayer),
                                  enabling, action::ActivateLayer{previous->id}));
    }
    rows.push_back(paletteRow("layer-rename", "Rename Layer\u2026", S::layers, active->name, "pencil", std::nullopt, enabling,
                              action::RenameLayer{active->id, active->name}));
    // The main layer gets no delete row.
    if (!active->isMain) {
        // The first layer in the snapshot is named as the one that takes over the windows. The
        // name and the window count travel in the action, so they are those of the snapshot.
        const std::string mergesInto = snapshot_.layers.empty() ? "Main" : snapshot_.layers.front().name;
        rows.push_back(paletteRow("layer-delete", "Delete Layer\u2026", S::layers, active->name, "trash", std::nullopt, enabling,
                                  action::DeleteLayer{active->id, active->name, active->windowCount, mergesInto}));
    }
    if (hasOthers && snapshot_.movableWindow) {
        rows.push_back(paletteRow("layer-move-window", "Move Window to Layer", S::layers, snapshot_.movableWindow->title,
                                  "square.stack.3d.forward.dottedline", shortcut(HotKeyCommand::moveWindowToNextLayer), enabling,
                                  action::ChooseMoveToLayer{}));
    }
    return rows;
}

// Serves the layouts level and also a search at the root, so a layout row must make sense among
// commands. Its shortcut comes with the layout in the snapshot, not from shortcut(). A layout that
// is neither current nor default gets an empty secondary text.
std::vector<CommandPaletteDescriptor> CommandPaletteModel::layoutCommands() const {
    const auto& management = snapshot_.management;
    // The withheld reason as it is: a layout row has no default reason.
    const PaletteRowEnabling enabling{management.effective, management.withheldReason};
    std::vector<CommandPaletteDescriptor> rows;
    for (const auto& layout : snapshot_.layouts) {
        std::vector<std::string> notes;
        if (layout.isActive) notes.emplace_back("Current");
        if (layout.isDefault) notes.emplace_back("Default");
        rows.push_back(paletteRow("layout-" + layout.definition.id, layout.definition.title, CommandPaletteSection::layout, paletteJoined(notes),
                                  "rectangle.split.3x1", layout.shortcut, enabling, action::ApplyLayout{layout.definition.id}));
    }
    return rows;
}

// Layers must stay first and in snapshot order, because firstActiveLayerIndex() is used as a row
// index here. No layers means no rows, without New Layer as well.
std::vector<CommandPaletteDescriptor> CommandPaletteModel::switchLayerCommands() const {
    if (snapshot_.layers.empty()) return {};
    const auto& management = snapshot_.management;
    const std::string reason = management.withheldReason.value_or("Management is unavailable.");
    const PaletteRowEnabling enabling{management.effective, reason};
    std::vector<CommandPaletteDescriptor> rows;
    for (const auto& layer : snapshot_.layers) {
        std::vector<std::string> notes;
        if (layer.isActive) notes.emplace_back("Current");
        // The count is always present, so these notes are never empty: the active layer with one
        // window reads "Current · 1 window".
        notes.push_back(paletteWindowCountText(layer.windowCount));
        rows.push_back(paletteRow("layer-switch-" + layer.id.uuidString(), layer.name, CommandPaletteSection::layers, paletteJoined(notes),
                                  layer.isActive ? "checkmark.circle.fill" : "square.stack.3d.up", std::nullopt, enabling,
                                  action::ActivateLayer{layer.id}));
    }
    // Last, so that it does not shift the layers' row numbers.
    rows.push_back(newLayerCommand(management.effective, reason));
    return rows;
}

// Empty without a movable window. Each action names that window by its tracking ID, so the choice
// of a layer applies to the window the snapshot held.
std::vector<CommandPaletteDescriptor> CommandPaletteModel::moveToLayerCommands() const {
    const auto& movable = snapshot_.movableWindow;
    if (!movable) return {};
    const auto& management = snapshot_.management;
    const PaletteRowEnabling enabling{management.effective, management.withheldReason.value_or("Management is unavailable.")};
    std::vector<CommandPaletteDescriptor> rows;
    for (const auto& layer : snapshot_.layers) {
        // The active layer is no target, so at this level a row's index can differ from its
        // layer's index in the snapshot.
        if (layer.isActive) continue;
        rows.push_back(paletteRow("layer-move-window-" + layer.id.uuidString(), layer.name, CommandPaletteSection::layers,
                                  paletteWindowCountText(layer.windowCount), "square.stack.3d.forward.dottedline", std::nullopt, enabling,
                                  action::MoveWindowToLayer{movable->trackingID, layer.id}));
    }
    return rows;
}

std::vector<CommandPaletteDescriptor> CommandPaletteModel::windowCommands() const {
    // Worked out once for the whole list, as the answer can take a pass over all results and is
    // the same for each row.
    const bool showsLayerNames = showsWindowLayerNames();
    std::vector<CommandPaletteDescriptor> rows;
    rows.reserve(windowResults.size());
    for (const auto& item : windowResults) {
        // The application's name is the title and the window's own title goes into the subtitle.
        // Rows keep the order of windowResults and are enabled whatever the state of management.
        rows.push_back(paletteRow(item.window.trackingID.uuidString(), item.window.appName, CommandPaletteSection::windows,
                                  windowSubtitle(item, showsLayerNames), "macwindow",
                                  std::nullopt, {}, action::SelectWindow{item}));
    }
    return rows;
}

std::optional<std::string> CommandPaletteModel::windowSubtitle(const DesktopWindowSearchItem& item) const {
    return windowSubtitle(item, showsWindowLayerNames());
}

// Where the window is comes first, then its title. A window titled "Inbox" of "Mail" in layer
// "Web" on Desktop 2 reads "Desktop 2 · Web · Inbox"; on the current Desktop with layer names off
// it is just "Inbox".
std::optional<std::string> CommandPaletteModel::windowSubtitle(const DesktopWindowSearchItem& item, bool showsLayerNames) const {
    std::vector<std::string> parts;
    if (!item.isCurrentDesktop && item.desktopNumber) parts.push_back("Desktop " + std::to_string(*item.desktopNumber));
    // On another Desktop the layer is named whenever it is known; on the current one only when
    // there is more than one to tell apart.
    if (item.layerName && (!item.isCurrentDesktop || showsLayerNames)) parts.push_back(*item.layerName);
    const std::string title = trimmingWhitespaceAndNewlines(item.window.title);
    // A title that only repeats the application's name, in whatever case, would show the row's
    // title twice.
    if (!title.empty() && !paletteSameIgnoringCase(title, item.window.appName)) parts.push_back(title);
    // Nothing to say gives no subtitle, not an empty one.
    if (parts.empty()) return std::nullopt;
    return paletteJoined(parts);
}

}  // namespace corvane
