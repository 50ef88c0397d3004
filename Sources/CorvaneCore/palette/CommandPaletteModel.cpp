/*
 * Holds the palette's navigation state and turns a snapshot into the rows to show. Level, query,
 * window results and snapshot are the inputs; visibleCommands() rebuilds the rows from them at
 * every call, so nothing has to be invalidated when one changes. The selection is only an index
 * into that list, and so it is computed again whenever a level is entered or the snapshot is
 * replaced. Without a query the level's rows keep their own order; with one they are ranked by
 * title and by a search text that also holds words the row does not show.
 */
#include "CorvaneCore/palette/CommandPaletteModel.hpp"

#include <algorithm>
#include <set>

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/palette/CommandPaletteSearchRanking.hpp"

namespace corvane {

CommandPaletteModel::CommandPaletteModel(CommandPaletteSnapshot snapshot, ShortcutBinding shortcutBinding)
    : snapshot_(std::move(snapshot)), shortcutBinding_(std::move(shortcutBinding)) {
    // Runs after the members are set, since finding the first row builds the rows and may ask
    // shortcutBinding_.
    selectFirstRow();
}

// Holds the manager weakly, so the palette does not keep it alive; once it is gone, rows simply
// show no shortcut.
CommandPaletteModel::CommandPaletteModel(CommandPaletteSnapshot snapshot, std::weak_ptr<const GlobalHotKeyManager> hotKeyManager)
    : CommandPaletteModel(std::move(snapshot), [hotKeyManager = std::move(hotKeyManager)](HotKeyCommand command) -> std::optional<HotKeyBinding> {
          const auto manager = hotKeyManager.lock();
          if (!manager) return std::nullopt;
          return manager->binding(command);
      }) {}

void CommandPaletteModel::replaceSnapshot(CommandPaletteSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    // With a query the rows are filtered and reordered, so a layer's position in the snapshot
    // would no longer be its row.
    if (selectionFollowsActiveLayer_ && level_ == Level::layers && query.empty()) selectedIndex = firstActiveLayerIndex();
    const auto count = static_cast<std::int64_t>(visibleCommands().size());
    // Clamps to the new list, then moves on to a row that can run. With 3 rows left and index 5,
    // the search starts at 2; with no rows it ends at 0.
    selectedIndex = enabledRowFrom(std::max<std::int64_t>(0, std::min(selectedIndex, count - 1)), 1);
}

std::vector<CommandPaletteDescriptor> CommandPaletteModel::levelCommands() const {
    switch (level_) {
    case Level::root: return rootCommands();
    case Level::layouts: return layoutCommands();
    case Level::windows: return windowCommands();
    case Level::layers: return switchLayerCommands();
    case Level::moveToLayer: return moveToLayerCommands();
    }
    return {};
}

std::vector<CommandPaletteDescriptor> CommandPaletteModel::searchedCommands() const {
    std::vector<CommandPaletteDescriptor> rows = levelCommands();
    if (level_ != Level::root) return rows;
    // Layouts go after the root's rows, so at equal rank a command comes before a layout.
    for (auto& layout : layoutCommands()) rows.push_back(std::move(layout));
    return rows;
}

std::vector<CommandPaletteDescriptor> CommandPaletteModel::visibleCommands() const {
    if (snapshot_.isLoading) return {};
    const CommandPaletteSearchRanking::Matcher matcher(CommandPaletteSearchRanking::terms(query));
    if (!matcher.hasTerms()) return levelCommands();
    std::vector<CommandPaletteDescriptor> rows = searchedCommands();

    struct RankedRow {
        CommandPaletteSearchRanking::Rank rank;
        std::size_t index = 0;
    };
    const bool showsLayerNames = level_ == Level::windows && showsWindowLayerNames();
    std::vector<RankedRow> ranked;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (const auto rank = matcher.rank(rows[index].title, searchText(rows[index], showsLayerNames))) ranked.push_back({*rank, index});
    }
    // std::sort is not stable, so the index breaks ties and keeps rows of equal rank in their
    // level's order.
    std::sort(ranked.begin(), ranked.end(), [](const RankedRow& a, const RankedRow& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.index < b.index;
    });
    std::vector<CommandPaletteDescriptor> result;
    result.reserve(ranked.size());
    // Rows are moved out only after ranking has read them; each index occurs once in ranked, so no
    // row is moved twice.
    for (const auto& row : ranked) result.push_back(std::move(rows[row.index]));
    return result;
}

namespace {

// The names the mode and the menu go by elsewhere: the mode's messages say
// "resize", and the menu is where Getting Started is found again.
std::string paletteUnshownCommandWords(const CommandPaletteAction& action) {
    if (std::holds_alternative<command_palette_action::ChooseResize>(action)) return " Resize mode";
    if (std::holds_alternative<command_palette_action::ShowCorvaneMenu>(action)) return " Getting Started Support Quit";
    return "";
}

}  // namespace

// Each added word starts with a space, to keep it apart from what precedes it. An active window in
// WorkArea 2 of the current Desktop adds " WorkArea 2 Current".
std::string CommandPaletteModel::searchText(const CommandPaletteDescriptor& row, bool showsLayerNames) const {
    std::string text = row.secondaryText.value_or("") + paletteUnshownCommandWords(row.action);
    const auto* selection = std::get_if<command_palette_action::SelectWindow>(&row.action);
    if (!selection) return text;
    const auto& item = selection->item;
    if (!item.workAreaID) {
        text += " Unmanaged";
    } else {
        text += " WorkArea " + std::to_string(item.displayNumber.value_or(*item.workAreaID));
    }
    if (item.window.isActive) text += " Current";
    if (item.isCurrentDesktop) {
        if (showsLayerNames && item.layerName) text += " " + *item.layerName;
    } else {
        if (item.desktopNumber) text += " Desktop " + std::to_string(*item.desktopNumber);
        if (item.layerName) text += " " + *item.layerName;
    }
    // A program is also known by names its row does not show (on X11 its
    // window class and its program's name).
    for (const auto& name : item.window.applicationOtherNames) text += " " + name;
    return text;
}

// True when the snapshot has several layers, or when the current Desktop's results alone span two
// different ones; windows on other Desktops do not count.
bool CommandPaletteModel::showsWindowLayerNames() const {
    if (snapshot_.layers.size() > 1) return true;
    std::set<Uuid> layerIDs;
    for (const auto& item : windowResults) {
        if (item.isCurrentDesktop && item.layerID) layerIDs.insert(*item.layerID);
        if (layerIDs.size() > 1) return true;
    }
    return false;
}

std::optional<CommandPaletteLayer> CommandPaletteModel::adjacentLayer(std::int64_t offset) const {
    const auto& layers = snapshot_.layers;
    if (layers.size() < 2) return std::nullopt;
    const auto active = std::find_if(layers.begin(), layers.end(), [](const CommandPaletteLayer& layer) { return layer.isActive; });
    if (active == layers.end()) return std::nullopt;
    const auto count = static_cast<std::int64_t>(layers.size());
    // The remainder of a negative number is negative or zero in C++, so count is added before the
    // second remainder. With 3 layers, the first active and offset -1: -1 % 3 is -1, plus 3 is 2,
    // the last layer.
    const std::int64_t index = ((active - layers.begin() + offset) % count + count) % count;
    return layers[static_cast<std::size_t>(index)];
}

std::int64_t CommandPaletteModel::firstActiveLayerIndex() const {
    const auto& layers = snapshot_.layers;
    const auto active = std::find_if(layers.begin(), layers.end(), [](const CommandPaletteLayer& layer) { return layer.isActive; });
    return active == layers.end() ? 0 : active - layers.begin();
}

// Level and query are set before the selection, because selectFirstRow() looks at the rows they
// produce.
void CommandPaletteModel::enterLevel(Level level) {
    // Leaving a level abandons the window search in flight; its results stay.
    windowSearchRequestID.reset();
    awaitingWindowResults = false;
    selectionFollowsActiveLayer_ = false;
    level_ = level;
    query.clear();
    selectFirstRow();
}

void CommandPaletteModel::selectFirstRow() { selectedIndex = enabledRowFrom(0, 1); }

std::int64_t CommandPaletteModel::enabledRowFrom(std::int64_t index, std::int64_t step) const {
    const std::vector<CommandPaletteDescriptor> rows = visibleCommands();
    const auto count = static_cast<std::int64_t>(rows.size());
    // Tries each row at most once, so it ends even when none can run; an empty list skips the loop
    // and the remainder by zero in it.
    for (std::int64_t tried = 0; tried < count; ++tried) {
        const std::int64_t candidate = ((index + step * tried) % count + count) % count;
        if (rows[static_cast<std::size_t>(candidate)].isEnabled) return candidate;
    }
    return index;
}

void CommandPaletteModel::pushLayouts() { enterLevel(Level::layouts); }
void CommandPaletteModel::pushMoveToLayer() { enterLevel(Level::moveToLayer); }
void CommandPaletteModel::pop() { enterLevel(Level::root); }

void CommandPaletteModel::pushLayers() {
    enterLevel(Level::layers);
    // A layer's index is also its row, as switchLayerCommands() lists the layers first and in
    // snapshot order. Both this and the flag below must follow enterLevel(), which resets them.
    selectedIndex = firstActiveLayerIndex();
    selectionFollowsActiveLayer_ = true;
}

void CommandPaletteModel::moveSelection(std::int64_t step) {
    // The user has now chosen a row, so a later snapshot must not pull the selection back to the
    // active layer.
    selectionFollowsActiveLayer_ = false;
    const auto count = static_cast<std::int64_t>(visibleCommands().size());
    if (count == 0) {
        selectedIndex = 0;
        return;
    }
    // Lands on the wrapped target, then passes over disabled rows one at a time in the direction
    // of travel. With 5 rows, step 1 from row 4 gives 0; if row 0 is disabled, row 1 is taken.
    selectedIndex = enabledRowFrom(((selectedIndex + step) % count + count) % count, step < 0 ? -1 : 1);
}

}  // namespace corvane
