// Running a row: a disabled row only takes the selection, a row that
// stands for a level opens it, and any other row's action runs once the
// palette has faded out, with the session of the snapshot shown when it
// was chosen. A newer presentation drops the run.

#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"

#include <algorithm>

#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"

namespace corvane {

void CommandPaletteWindowController::runSelected() {
    if (!model_) return;
    const auto rows = model_->visibleCommands();
    const auto selected = model_->selectedIndex;
    if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size()) return;
    const std::string& id = rows[static_cast<std::size_t>(selected)].id;
    const auto first = std::find_if(rows.begin(), rows.end(), [&](const CommandPaletteDescriptor& row) { return row.id == id; });
    runCommand(first - rows.begin());
}

void CommandPaletteWindowController::runCommand(std::int64_t index) {
    if (!lifecycle_.isVisible() || !model_) return;
    const auto rows = model_->visibleCommands();
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
    model_->setSelectionFollowsActiveLayer(false);
    model_->selectedIndex = index;
    const CommandPaletteDescriptor& row = rows[static_cast<std::size_t>(index)];
    if (!row.isEnabled) {
        render();
        return;
    }
    if (opensLevel(row.action)) {
        if (enterModeLevel(row.action)) return;
        pushListLevel(row.action);
        if (panel_) panel_->contentView().makeSearchFieldFirstResponder();
        clearSearchField();
        render();
        return;
    }
    CommandPaletteInvocation invocation{row.action, model_->snapshot().session};
    if (panel_) invocation.paletteFrame = panel_->frame();
    dismiss([weak = weak_from_this(), invocation = std::move(invocation)] {
        const auto controller = weak.lock();
        if (controller && controller->collaborators_.performer) controller->collaborators_.performer->execute(invocation);
    });
}

}  // namespace corvane
