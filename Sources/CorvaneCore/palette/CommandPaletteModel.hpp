#pragma once

// The open palette's view model: the snapshot taken when it opened, the
// level the user drilled into, the query and the selected row; it turns
// the snapshot into rows. Rows that cannot run now stay in the list,
// disabled with the reason. Main thread only; it never reads the live model.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/HotKeyBinding.hpp"
#include "CorvaneCore/commands/HotKeyCommand.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchItem.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchResult.hpp"
#include "CorvaneCore/palette/CommandPaletteDescriptor.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class GlobalHotKeyManager;

class CommandPaletteModel {
public:
    enum class Level { root, layouts, windows, layers, moveToLayer };
    using ShortcutBinding = std::function<std::optional<HotKeyBinding>(HotKeyCommand)>;

    CommandPaletteModel(CommandPaletteSnapshot snapshot, ShortcutBinding shortcutBinding);
    // Shortcuts read from the manager's current bindings at every call.
    CommandPaletteModel(CommandPaletteSnapshot snapshot, std::weak_ptr<const GlobalHotKeyManager> hotKeyManager);

    const CommandPaletteSnapshot& snapshot() const { return snapshot_; }
    Level level() const { return level_; }
    bool selectionFollowsActiveLayer() const { return selectionFollowsActiveLayer_; }

    // Written directly by the controller and the window search.
    std::string query;
    std::int64_t selectedIndex = 0;
    std::vector<DesktopWindowSearchItem> windowResults;
    std::optional<Uuid> windowSearchRequestID;
    bool awaitingWindowResults = false;
    void setLevel(Level level) { level_ = level; }
    void setSelectionFollowsActiveLayer(bool follows) { selectionFollowsActiveLayer_ = follows; }

    void replaceSnapshot(CommandPaletteSnapshot snapshot);
    // The current level's rows, filtered and ordered by the query; none while loading.
    std::vector<CommandPaletteDescriptor> visibleCommands() const;

    void pushLayouts();
    void pushLayers();
    void pushMoveToLayer();
    void pop();
    // Wraps around at both ends, passing over rows that cannot run.
    void moveSelection(std::int64_t step);
    // The first row that can run, from the top; the top row when none can.
    void selectFirstRow();

    // The window search. Only the newest request of the open level may fill
    // it: results of any other request, or arriving at another level, are
    // ignored.
    struct WindowSearchOutcome {
        enum class Kind { dismiss, ignored, applied };
        Kind kind = Kind::ignored;
        // With `dismiss`: close with the system beep.
        bool beep = false;
        static WindowSearchOutcome dismiss(bool beep) { return {Kind::dismiss, beep}; }
        static WindowSearchOutcome ignored() { return {Kind::ignored, false}; }
        static WindowSearchOutcome applied() { return {Kind::applied, false}; }
        friend bool operator==(const WindowSearchOutcome&, const WindowSearchOutcome&) = default;
    };
    // Enters the windows level with the items, current Desktop first, then
    // by Desktop number, first-met layer and WorkArea number; unmanaged last.
    void pushWindows(const std::vector<DesktopWindowSearchItem>& items);
    bool completeWindowSearch(const std::vector<DesktopWindowSearchItem>& items, const Uuid& requestID);
    // The listed windows under the titles a later search found for them;
    // the list, its order, the query and the selection stay. Whether any
    // title changed.
    bool retitleWindowResults(const std::vector<DesktopWindowSearchItem>& items);
    WindowSearchOutcome finishWindowSearch(const DesktopWindowSearchResult& result, const Uuid& requestID, const std::string& nativeSpaceID);

    std::optional<std::string> windowSubtitle(const DesktopWindowSearchItem& item) const;
    bool showsWindowLayerNames() const;
    // The layer that many steps from the active one, wrapping; none with
    // fewer than two layers or none active.
    std::optional<CommandPaletteLayer> adjacentLayer(std::int64_t offset) const;

private:
    std::vector<CommandPaletteDescriptor> levelCommands() const;
    std::vector<CommandPaletteDescriptor> rootCommands() const;
    std::vector<CommandPaletteDescriptor> layoutCommands() const;
    std::vector<CommandPaletteDescriptor> switchLayerCommands() const;
    std::vector<CommandPaletteDescriptor> moveToLayerCommands() const;
    std::vector<CommandPaletteDescriptor> windowCommands() const;
    std::vector<CommandPaletteDescriptor> layerCommands(bool enabled, const std::string& reason) const;
    CommandPaletteDescriptor newLayerCommand(bool enabled, const std::string& reason) const;
    CommandPaletteDescriptor desktopCommand() const;
    std::optional<std::string> shortcut(HotKeyCommand command) const;
    // The rows a query searches: the level's, and at the root the layouts
    // too, so that a layout is found and applied by its name.
    std::vector<CommandPaletteDescriptor> searchedCommands() const;
    // The row's search text: its secondary text, and the words that are
    // searched but not shown (for a window, where it is; for a command, the
    // other names a user knows it by).
    std::string searchText(const CommandPaletteDescriptor& row, bool showsLayerNames) const;
    std::optional<std::string> windowSubtitle(const DesktopWindowSearchItem& item, bool showsLayerNames) const;
    void enterLevel(Level level);
    std::int64_t firstActiveLayerIndex() const;
    // From `index` on in the direction of `step`, wrapping, the first row
    // that can run; `index` itself when none can.
    std::int64_t enabledRowFrom(std::int64_t index, std::int64_t step) const;

    CommandPaletteSnapshot snapshot_;
    ShortcutBinding shortcutBinding_;
    Level level_ = Level::root;
    bool selectionFollowsActiveLayer_ = false;
};

}  // namespace corvane
