#pragma once

// What the command palette shows, taken from the model when it opens: the
// Desktop it acts on with its WorkAreas, layers and focused window, the
// layouts, the management state and the Desktop's management mode. The
// session context is the part that must still hold when a command runs.
// Plain values without references into the model: they cross threads freely.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaNavigation.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct CommandPaletteSessionContext {
    std::string nativeSpaceID;
    std::int64_t activeWorkAreaID = 0;
    std::optional<NativeWindowIdentity> focusedWindowIdentity{};
    std::optional<Uuid> activeLayerID{};
    friend bool operator==(const CommandPaletteSessionContext&, const CommandPaletteSessionContext&) = default;
};

// A WorkArea's frame in window-system coordinates (origin bottom left).
struct CommandPaletteWorkArea {
    std::int64_t id = 0;
    Rect frame{};
    friend bool operator==(const CommandPaletteWorkArea&, const CommandPaletteWorkArea&) = default;
};

struct CommandPaletteLayer {
    Uuid id{};
    std::string name;
    bool isMain = false;
    bool isActive = false;
    // Windows in the stacks of all the layer's WorkAreas.
    std::int64_t windowCount = 0;
    friend bool operator==(const CommandPaletteLayer&, const CommandPaletteLayer&) = default;
};

// The focused window when it sits in one of the Desktop's WorkAreas.
struct CommandPaletteMovableWindow {
    Uuid trackingID{};
    std::string title;
    friend bool operator==(const CommandPaletteMovableWindow&, const CommandPaletteMovableWindow&) = default;
};

struct CommandPaletteLayout {
    LayoutDefinition definition;
    bool isActive = false;
    bool isDefault = false;
    // The display text of the layout's own hot key.
    std::optional<std::string> shortcut{};
    friend bool operator==(const CommandPaletteLayout&, const CommandPaletteLayout&) = default;
};

struct CommandPaletteWorkspaceSnapshot {
    CommandPaletteSessionContext context;
    // The active layer's WorkAreas, ascending by id.
    std::vector<CommandPaletteWorkArea> workAreas;
    std::optional<VisibleWorkAreaNavigationSnapshot> navigation{};
    // The saved layout the active layer still matches, or "".
    std::string activeLayoutID;
    // In the profile's order.
    std::vector<CommandPaletteLayer> layers;
    std::optional<CommandPaletteMovableWindow> movableWindow{};
};

struct CommandPaletteCapture {
    // None when no usable Desktop was found.
    std::optional<CommandPaletteWorkspaceSnapshot> workspace{};
    std::vector<LayoutDefinition> definitions;
    std::string defaultLayoutID;
    std::optional<WindowRuleSeed> ruleWindow{};
    DesktopManagementSnapshot desktop{};
    std::optional<std::string> targetDisplayIdentifier{};
};

struct CommandPaletteSnapshot {
    // None when the capture found no usable Desktop.
    std::optional<CommandPaletteSessionContext> session{};
    std::vector<CommandPaletteWorkArea> workAreas;
    std::optional<VisibleWorkAreaNavigationSnapshot> navigation{};
    ManagementSnapshot management{};
    DesktopManagementSnapshot desktop{};
    std::vector<CommandPaletteLayout> layouts;
    std::string activeLayoutTitle;
    std::optional<WindowRuleSeed> ruleWindow{};
    // The rule seed when its application may still be excluded from tiling.
    std::optional<WindowRuleSeed> excludableApplication{};
    std::vector<CommandPaletteLayer> layers;
    std::optional<CommandPaletteMovableWindow> movableWindow{};
    // Only the placeholder shown before the first capture arrives.
    bool isLoading = false;
    // How the texts name the system the Desktop belongs to.
    DesktopSystemNames desktopSystemNames{};

    // The first active layer, or none.
    std::optional<CommandPaletteLayer> activeLayer() const;

    // The newer snapshot with this one's session, rule seeds and movable
    // window (under the newer one's title when it is the same window), so a
    // refresh updates what is shown without changing what a command will act
    // on; none when the newer one is of another Desktop, WorkArea or layer.
    std::optional<CommandPaletteSnapshot> refreshing(const CommandPaletteSnapshot& newer) const;
};

}  // namespace corvane
