/*
 * Runs an editor for layouts: a list, the texts of the selected layout, a preview kept in step
 * with its JSON, and the commands that store, delete, apply or make default. Selecting goes
 * through load, which overwrites the texts, the preview, the enabled controls and the status line
 * together. Typed JSON flows into the preview through refreshPreviewFromEditor, and edits in the
 * preview flow back through acceptVisualWorkAreas. Commands call the services, catch what they
 * throw and show it as the status; a result that must outlast a reload is set after it. New and
 * duplicated layouts exist only in the list in memory until they are saved.
 */
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"
#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// The first area in reading order, which need not be the first in the list; none if no area has
// number 1.
std::optional<std::int64_t> firstSpatialWorkArea(const std::vector<WorkAreaDefinition>& workAreas) {
    for (const auto& [id, number] : WorkAreaDisplayNumbering::spatialNumbers(workAreas)) {
        if (number == 1) return id;
    }
    return std::nullopt;
}

// Where in `text` the parser stopped, as an editor counts: line and column
// from 1. `byte` is the parser's count of characters read, the last being
// the one it could not take.
std::string workAreasParseErrorSentence(const std::string& text, std::size_t byte) {
    const std::size_t position = std::min(byte == 0 ? 0 : byte - 1, text.size());
    // The search starts one before the position, so a line break that is itself the culprit still
    // belongs to the line it ends.
    const std::size_t lineStart = position == 0 ? 0 : text.rfind('\n', position - 1);
    const std::size_t column = lineStart == std::string::npos || position == 0 ? position + 1 : position - lineStart;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n');
    return "The WorkAreas JSON is not valid at line " + std::to_string(line) + ", column " + std::to_string(column) + ".";
}

}  // namespace

std::shared_ptr<LayoutSettingsController> LayoutSettingsController::make(Services services) {
    // The shared_ptr must own the controller from the start: deleteSelectedLayout takes a weak
    // pointer to it, which would be empty otherwise.
    return std::shared_ptr<LayoutSettingsController>(new LayoutSettingsController(std::move(services)));
}

LayoutSettingsController::LayoutSettingsController(Services services) : services_(std::move(services)) {
    // The preview lives inside the controller, so its callbacks never outlive it.
    preview_.onWorkAreasChanged = [this](const std::vector<WorkAreaDefinition>& workAreas) { acceptVisualWorkAreas(workAreas); };
    // Runs for accepted drag and arrow steps as well as for clicks, so the status line follows the
    // rectangle during a drag. The JSON text catches up only when onWorkAreasChanged fires at the
    // end.
    preview_.onSelectionChanged = [this](std::optional<std::int64_t> id) {
        showSelectedWorkArea(id);
        changed();
    };
}

void LayoutSettingsController::changed() const {
    onChange.notify();
}

// The owner is just a token: its address is compared and never dereferenced.
void LayoutSettingsController::openContent(const void* owner) { contentOwner_ = owner; }

void LayoutSettingsController::closeContent(const void* owner) {
    // When a new view opens before the old one closes, the old one's late call no longer matches
    // and leaves the new content alone.
    if (owner == contentOwner_) closeContent();
}

void LayoutSettingsController::closeContent() {
    contentOwner_ = nullptr;
    // Closing ends a pending shortcut entry; the labels are refreshed only if there was one.
    if (activeShortcutTarget_) {
        activeShortcutTarget_.reset();
        refreshShortcutLabels();
    }
}

std::string LayoutSettingsController::workAreasJSON(const std::vector<WorkAreaDefinition>& workAreas) {
    try {
        return workAreaDefinitionsJSON(workAreas).dump(2);
    } catch (const std::exception&) {
        return "[]";
    }
}

// Bad syntax leaves as invalid_argument with a sentence for the user; whatever the readers of the
// single elements throw passes through unchanged. Callers must expect both.
std::vector<WorkAreaDefinition> LayoutSettingsController::decodeWorkAreas(const std::string& text) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // The parser's own message is for programmers; the user is told where to look.
        throw std::invalid_argument(workAreasParseErrorSentence(text, error.byte));
    }
    std::vector<WorkAreaDefinition> workAreas;
    for (const auto& element : JSONValueReader(json).elements()) workAreas.push_back(WorkAreaDefinition::fromJSON(element));
    return workAreas;
}

std::string LayoutSettingsController::rowTitle(std::size_t row) const {
    if (row >= layouts_.size()) return {};
    const LayoutDefinition& layout = layouts_[row];
    return layout.id == defaultLayoutID_ ? layout.title + "  Default" : layout.title;
}

// Replaces the list with what the services hold, which drops layouts not yet saved. Without a
// requested id the default is shown; a requested id that is not in the list clears the selection.
void LayoutSettingsController::reloadLayouts(const std::optional<std::string>& selecting) {
    layouts_ = services_.layoutDefinitions();
    // Fetched before load runs, since load compares against it to set the default button and the
    // status.
    defaultLayoutID_ = services_.defaultLayoutID();
    const std::string shown = selecting.value_or(defaultLayoutID_);
    const auto row = std::find_if(layouts_.begin(), layouts_.end(), [&](const LayoutDefinition& layout) { return layout.id == shown; });
    if (row == layouts_.end()) {
        selectedRow_.reset();
        load(std::nullopt);
    } else {
        selectedRow_ = static_cast<std::size_t>(row - layouts_.begin());
        load(*row);
    }
    changed();
}

// No row, or one past the end, empties the editor instead of failing.
void LayoutSettingsController::selectRow(std::optional<std::size_t> row) {
    if (row && *row < layouts_.size()) {
        selectedRow_ = row;
        load(layouts_[*row]);
    } else {
        selectedRow_.reset();
        load(std::nullopt);
    }
    changed();
}

void LayoutSettingsController::selectLayoutRow(const std::string& id) {
    const auto row = std::find_if(layouts_.begin(), layouts_.end(), [&](const LayoutDefinition& layout) { return layout.id == id; });
    selectRow(row == layouts_.end() ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row - layouts_.begin())));
}

// Overwrites everything typed and the status line, so callers with a message of their own must set
// it after this. It does not notify; callers call changed() when they are done.
void LayoutSettingsController::load(const std::optional<LayoutDefinition>& definition) {
    activeShortcutTarget_.reset();
    selectedLayoutID_ = definition ? std::optional<std::string>(definition->id) : std::nullopt;
    idText_ = definition ? definition->id : std::string();
    nameText_ = definition ? definition->title : std::string();
    workAreasText_ = definition ? workAreasJSON(definition->workAreas) : std::string();
    const std::vector<WorkAreaDefinition> workAreas = definition ? definition->workAreas : std::vector<WorkAreaDefinition>();
    preview_.setWorkAreas(workAreas);
    // Set directly, this does not trigger onSelectionChanged, so the status chosen below is not
    // replaced by the area's measurements.
    preview_.setSelectedWorkAreaID(firstSpatialWorkArea(workAreas));
    preview_.message.reset();
    refreshShortcutLabels();

    const bool builtIn = definition && BuiltInLayouts::ids().contains(definition->id);
    const bool custom = definition && !builtIn && services_.isCustomLayout(definition->id);
    // A layout just created or duplicated is neither built in nor known to the services. It can be
    // edited, saved and duplicated, but not deleted, applied or made the default.
    const bool stored = builtIn || custom;
    const bool isDefault = definition && definition->id == defaultLayoutID_;
    // With nothing selected builtIn is false, so the fields and Save stay enabled while Delete,
    // Duplicate, Apply and the default button are off.
    controls_ = Controls{
        .idEnabled = !builtIn,
        .nameEnabled = !builtIn,
        .workAreasEditable = !builtIn,
        .saveEnabled = !builtIn,
        .deleteEnabled = custom,
        .duplicateEnabled = definition.has_value(),
        .applyEnabled = stored,
        .defaultEnabled = stored && !isDefault,
        .defaultTitle = isDefault ? "Default \u2713" : "Make Default",
    };
    preview_.isEditable = !builtIn;
    // For a built-in layout that is also the default, the hint to duplicate it wins.
    if (builtIn) statusText_ = "Built-in layout: duplicate it to customize.";
    else if (isDefault) statusText_ = "New Desktops use this layout by default.";
    else statusText_.clear();
    // message and isEditable are plain fields that ask for no redraw, so one is requested once
    // both are set.
    if (preview_.onNeedsDisplay) preview_.onNeedsDisplay();
}

void LayoutSettingsController::setIDText(std::string text) {
    idText_ = std::move(text);
    refreshPreviewFromEditor();
    refreshShortcutLabels();
    changed();
}

void LayoutSettingsController::setNameText(std::string text) {
    nameText_ = std::move(text);
    refreshPreviewFromEditor();
    refreshShortcutLabels();
    changed();
}

void LayoutSettingsController::setWorkAreasText(std::string text) {
    // Stored before the preview is refreshed, because the refresh parses this member. The text
    // stays as typed even if it cannot be parsed.
    workAreasText_ = std::move(text);
    refreshPreviewFromEditor();
    changed();
}

void LayoutSettingsController::refreshPreviewFromEditor() {
    std::vector<WorkAreaDefinition> workAreas;
    try {
        workAreas = decodeWorkAreas(workAreasText_);
    } catch (const std::exception&) {
        // Only the areas are emptied. The selected id stays, so it can be picked up again once the
        // JSON parses, and passing through invalid text while typing does not lose it.
        preview_.setWorkAreas({});
        preview_.message = "Invalid WorkAreas JSON";
        if (preview_.onNeedsDisplay) preview_.onNeedsDisplay();
        return;
    }
    const auto selected = preview_.selectedWorkAreaID();
    const bool keeps = selected && std::any_of(workAreas.begin(), workAreas.end(), [&](const WorkAreaDefinition& area) { return area.id == *selected; });
    // A selection that has gone moves to the first area in the list, not to the first in reading
    // order as load does.
    const std::optional<std::int64_t> selection = keeps ? selected : (workAreas.empty() ? std::nullopt : std::optional<std::int64_t>(workAreas.front().id));
    preview_.setWorkAreas(std::move(workAreas));
    preview_.setSelectedWorkAreaID(selection);
    preview_.message.reset();
    if (preview_.onNeedsDisplay) preview_.onNeedsDisplay();
}

void LayoutSettingsController::acceptVisualWorkAreas(const std::vector<WorkAreaDefinition>& workAreas) {
    workAreasText_ = workAreasJSON(workAreas);
    // The preview's callback and the methods below pass the preview's own list; setting it again
    // would only copy it and redraw.
    if (&workAreas != &preview_.workAreas()) preview_.setWorkAreas(workAreas);
    preview_.message.reset();
    // Runs after the list is in place, since the numbers and percentages are read from the
    // preview.
    showSelectedWorkArea(preview_.selectedWorkAreaID());
    changed();
}

// Only writes the status text; callers notify. Without an id, or with one that is not in the list,
// the previous status stays.
void LayoutSettingsController::showSelectedWorkArea(std::optional<std::int64_t> id) {
    if (!id) return;
    const auto& workAreas = preview_.workAreas();
    const auto area = std::find_if(workAreas.begin(), workAreas.end(), [&](const WorkAreaDefinition& candidate) { return candidate.id == *id; });
    if (area == workAreas.end()) return;
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(workAreas);
    statusText_ = "WorkArea " + std::to_string(numbers.at(area->id)) + ": x " + layoutPreviewPercent(area->xRatio) + "%, y " +
                  layoutPreviewPercent(area->yRatio) + "%, " + layoutPreviewPercent(area->widthRatio) + "% \u00D7 " + layoutPreviewPercent(area->heightRatio) +
                  "%";
}

void LayoutSettingsController::addWorkArea() {
    if (!preview_.isEditable) return;
    std::vector<WorkAreaDefinition> workAreas = preview_.workAreas();
    std::set<std::int64_t> used;
    for (const auto& area : workAreas) used.insert(area.id);
    // The set is ordered, so its last element is the largest id; it must not be read when the set
    // is empty.
    const std::int64_t maxID = workAreas.empty() ? 0 : *used.rbegin();
    std::optional<std::size_t> widest;
    for (std::size_t index = 0; index < workAreas.size(); ++index) {
        // Half of 0.1 is 0.05, the smallest width a resize aims for. Written as a negated test it
        // also skips a NaN width, which would pass a plain "less than" check.
        if (!(workAreas[index].widthRatio >= 0.1)) continue;
        // Strictly wider, so among equals the earliest in the list is divided.
        if (!widest || workAreas[index].widthRatio > workAreas[*widest].widthRatio) widest = index;
    }
    if (!widest) {
        statusText_ = "No WorkArea is wide enough to divide.";
        changed();
        return;
    }
    // Past the largest id there is no next one: the smallest unused positive id is taken.
    std::int64_t newID = 1;
    if (maxID < std::numeric_limits<std::int64_t>::max()) {
        newID = maxID + 1;
    } else {
        while (used.contains(newID)) ++newID;
    }
    WorkAreaDefinition& divided = workAreas[*widest];
    // The left part is snapped to a whole percent and the right part takes the rest: a width of
    // 0.25 becomes 0.13 and 0.12, which add up to the old width.
    const double half = layoutPreviewSnap(divided.widthRatio * 0.5);
    // Built before divided is narrowed, because it needs the old width.
    const WorkAreaDefinition added{newID, divided.xRatio + half, divided.yRatio, divided.widthRatio - half, divided.heightRatio};
    divided.widthRatio = half;
    // May move the elements and so invalidate divided, which must not be used from here on.
    workAreas.push_back(added);
    preview_.setWorkAreas(workAreas);
    preview_.setSelectedWorkAreaID(newID);
    // Passes the preview's own list, so the JSON, the status and the views follow without setting
    // the areas twice.
    acceptVisualWorkAreas(preview_.workAreas());
}

void LayoutSettingsController::removeSelectedWorkArea() {
    if (!preview_.isEditable || !preview_.selectedWorkAreaID()) return;
    std::vector<WorkAreaDefinition> workAreas = preview_.workAreas();
    if (workAreas.size() < 2) {
        statusText_ = "A layout must contain at least one WorkArea.";
        changed();
        return;
    }
    const std::int64_t selected = *preview_.selectedWorkAreaID();
    // Removes every area with that id. If typed JSON gave one id to several areas the list can end
    // up empty, hence the check before front() below.
    std::erase_if(workAreas, [&](const WorkAreaDefinition& area) { return area.id == selected; });
    preview_.setWorkAreas(workAreas);
    preview_.setSelectedWorkAreaID(workAreas.empty() ? std::nullopt : std::optional<std::int64_t>(workAreas.front().id));
    acceptVisualWorkAreas(preview_.workAreas());
}

// Compares with the list in memory, unsaved layouts included. With "custom-layout" and
// "custom-layout-2" present, the result is "custom-layout-3".
std::string LayoutSettingsController::uniqueLayoutID(const std::string& base) const {
    std::set<std::string> ids;
    for (const auto& layout : layouts_) ids.insert(layout.id);
    if (!ids.contains(base)) return base;
    for (int n = 2; n <= 999; ++n) {
        std::string candidate = base + "-" + std::to_string(n);
        if (!ids.contains(candidate)) return candidate;
    }
    // Every numbered id is taken: a time stamp is as good as unique.
    const double seconds = services_.clock ? services_.clock->wallClockSeconds() : 0;
    return base + "-" + std::to_string(static_cast<std::int64_t>(seconds));
}

void LayoutSettingsController::createNewLayout() {
    const std::string id = uniqueLayoutID("custom-layout");
    // Starts with a single area, id 1, that fills the whole layout and is also the primary one.
    layouts_.push_back(LayoutDefinition{id, "Custom Layout", 1, {{1, 0, 0, 1, 1}}});
    selectLayoutRow(id);
    // Set after the selection, because load writes its own status.
    statusText_ = "New layout ready. Edit it, then Save.";
    changed();
}

void LayoutSettingsController::duplicateSelectedLayout() {
    // This is a copy, so it stays valid when push_back moves the elements of the list.
    const auto source = selectedDefinition();
    if (!source) return;
    const std::string id = uniqueLayoutID(source->id + "-copy");
    layouts_.push_back(LayoutDefinition{id, source->title + " Copy", source->primaryWorkAreaID, source->workAreas});
    selectLayoutRow(id);
    statusText_ = "Duplicated layout ready. Save to keep it.";
    changed();
}

// Gives the layout as the list holds it, without what has been typed into the editor since.
std::optional<LayoutDefinition> LayoutSettingsController::selectedDefinition() const {
    if (!selectedLayoutID_) return std::nullopt;
    const auto found = std::find_if(layouts_.begin(), layouts_.end(), [&](const LayoutDefinition& layout) { return layout.id == *selectedLayoutID_; });
    return found == layouts_.end() ? std::nullopt : std::optional<LayoutDefinition>(*found);
}

// Keeps the selected layout's primary area as long as the edited list still has its id. If the
// primary was 2 and only 1 and 3 remain, the first of these in reading order takes over.
std::optional<std::int64_t> LayoutSettingsController::automaticFallbackWorkAreaID(const std::vector<WorkAreaDefinition>& workAreas) const {
    if (const auto selected = selectedDefinition()) {
        const std::int64_t primary = selected->resolvedPrimaryWorkAreaID();
        if (std::any_of(workAreas.begin(), workAreas.end(), [&](const WorkAreaDefinition& area) { return area.id == primary; })) return primary;
    }
    return firstSpatialWorkArea(workAreas);
}

LayoutDefinition LayoutSettingsController::editedDefinition() const {
    std::vector<WorkAreaDefinition> workAreas = decodeWorkAreas(workAreasText_);
    // Worked out while workAreas is still filled; the next statement moves it away.
    const auto primary = automaticFallbackWorkAreaID(workAreas);
    return LayoutDefinition{editedID(), trimmed(nameText_), primary, std::move(workAreas)};
}

void LayoutSettingsController::saveSelectedLayout() {
    LayoutDefinition edited;
    std::optional<std::string> replacing;
    std::string message;
    // Reading the text, checking the id and storing share one try, so a failure in any of them
    // leaves the list, the typed texts and the shortcuts untouched.
    try {
        edited = editedDefinition();
        // Set only if the selected layout is already stored as a custom one; then the save
        // replaces it, even under a new id. For a draft it stays empty and the layout is saved as
        // new.
        if (selectedLayoutID_ && services_.isCustomLayout(*selectedLayoutID_)) replacing = selectedLayoutID_;
        message = services_.saveLayout(edited, replacing);
    } catch (...) {
        statusText_ = describeException(std::current_exception());
        changed();
        return;
    }
    // A shortcut is bound to the layout's id, so it has to move along when the id changes. Failing
    // here does not undo the save; it is logged and added to the message.
    if (replacing && *replacing != edited.id && services_.hotKeyManager) {
        try {
            services_.hotKeyManager->renameLayoutBinding(*replacing, edited.id, edited.title.empty() ? edited.id : edited.title);
        } catch (...) {
            const std::string description = describeException(std::current_exception());
            if (services_.hotKeyLog) services_.hotKeyLog->error("[hotkey] Layout was renamed but its shortcut could not be migrated: " + description);
            message += " Its shortcut could not be migrated.";
        }
    }
    // Kept for later instead of returning at once, since the list still has to be reloaded. The
    // hot keys are reloaded after the binding was renamed, so that they see the new id.
    std::optional<std::string> reloadError;
    if (services_.hotKeyManager) {
        try {
            services_.hotKeyManager->reloadLayoutHotKeys();
        } catch (...) {
            reloadError = describeException(std::current_exception());
        }
    }
    // The layout is stored either way: the list must know it under its saved
    // id, or the next Save would take it for a new layout and refuse it.
    reloadLayouts(edited.id);
    // Comes after the reload, whose load writes a status of its own. A hot key error takes
    // precedence over the success message.
    statusText_ = reloadError ? *reloadError : message;
    changed();
}

// None without a hot key manager or without a binding for this id; callers then leave out the
// sentence about the shortcut.
std::optional<std::string> LayoutSettingsController::layoutShortcutDisplay(const std::string& id) const {
    if (!services_.hotKeyManager) return std::nullopt;
    const auto& bindings = services_.hotKeyManager->layoutBindings();
    const auto binding = bindings.find(id);
    if (binding == bindings.end()) return std::nullopt;
    return shortcutDisplayTitle(binding->second.display, services_.keyNames);
}

std::string LayoutSettingsController::deletionConsequences(const std::string& id) const {
    const auto definition = selectedDefinition();
    // Uses the title from the list, not the one being typed, and falls back to the id if it is
    // empty.
    const std::string title = definition && !definition->title.empty() ? definition->title : id;
    // Every layout but the built-in one can be deleted, the starter layouts
    // too: the alert says all that goes with it, so nothing goes silently.
    std::string text = "This deletes the layout “" + title + "”; it does not come back.";
    if (const auto shortcut = layoutShortcutDisplay(id)) text += " Its shortcut " + *shortcut + " is cleared.";
    if (id == defaultLayoutID_) text += " New Desktops will use " + BuiltInLayouts::full().title + ", the built-in layout.";
    return text + " Desktops that show it keep their WorkAreas.";
}

void LayoutSettingsController::deleteSelectedLayout() {
    if (!selectedLayoutID_ || !services_.alerts) return;
    // Copied, because the selection can change before the alert is answered; the layout named in
    // the alert is the one deleted.
    const std::string id = *selectedLayoutID_;
    Alert alert{Alert::Style::warning, "Delete layout?", deletionConsequences(id), {"Delete", "Cancel"}};
    // The alert can outlive the controller. A strong pointer would keep it alive until the answer,
    // and a bare this could dangle.
    std::weak_ptr<LayoutSettingsController> weakSelf = weak_from_this();
    services_.alerts->present(alert, window, [weakSelf, id](int response) {
        if (response != AlertPresenter::firstButtonResponse) return;
        if (const auto self = weakSelf.lock()) self->finishDeletion(id);
    });
}

void LayoutSettingsController::finishDeletion(const std::string& id) {
    // Read before anything is removed; once the binding is cleared its text can no longer be
    // looked up.
    const auto shortcut = layoutShortcutDisplay(id);
    try {
        statusText_ = services_.deleteLayout(id);
    } catch (...) {
        statusText_ = describeException(std::current_exception());
        changed();
        // The deletion failed, so the binding, the list and the selection stay as they are.
        return;
    }
    if (services_.hotKeyManager) {
        try {
            services_.hotKeyManager->clearLayoutBinding(id, id);
        } catch (...) {
            // A shortcut left behind names a layout that is gone; it does nothing.
        }
        if (shortcut) statusText_ += " Its shortcut " + *shortcut + " was cleared.";
        try {
            services_.hotKeyManager->reloadLayoutHotKeys();
        } catch (...) {
            statusText_ = describeException(std::current_exception());
            changed();
            return;
        }
    }
    const std::string told = statusText_;
    // Asked afresh, since the deleted layout may have been the default and the cached id would
    // then name it still.
    reloadLayouts(services_.defaultLayoutID());
    // The reload shows the default layout's own line; the deletion's stays.
    statusText_ = told;
    changed();
}

void LayoutSettingsController::makeSelectedLayoutDefault() {
    if (!selectedLayoutID_) return;
    const std::string id = *selectedLayoutID_;
    std::string message;
    try {
        message = services_.setDefaultLayout(id);
    } catch (...) {
        statusText_ = describeException(std::current_exception());
        changed();
        return;
    }
    // Selects the same layout again so that the button title and the list show the new default.
    // The message waits in a local variable because load overwrites the status.
    reloadLayouts(id);
    statusText_ = message;
    changed();
}

void LayoutSettingsController::applySelectedLayout() {
    if (!selectedLayoutID_) return;
    try {
        // Passes only the id, so edits not yet saved play no part. The list does not change, so
        // there is no reload and the typed texts remain.
        statusText_ = services_.applyLayout(*selectedLayoutID_);
    } catch (...) {
        statusText_ = describeException(std::current_exception());
    }
    changed();
}

}  // namespace corvane
