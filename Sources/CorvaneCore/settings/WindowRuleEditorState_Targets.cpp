// The editor's target controls: the Desktop menu ("All Desktops" only when
// not placing), the layer menu, the WorkArea picker and the chosen WorkArea
// and layer, kept consistent while the action, Desktop and layer change.

#include "CorvaneCore/settings/WindowRuleEditorState.hpp"

namespace corvane {

// The pointer refers into desktopLayouts_ and lasts only as long as that entry. A set without
// layers counts as missing, so callers that get a pointer can rely on a first layer.
const DesktopLayerSet* WindowRuleEditorState::layerSet(const std::optional<std::string>& desktopID) const {
    if (!desktopID) return nullptr;
    const auto found = desktopLayouts_.find(*desktopID);
    return found != desktopLayouts_.end() && !found->second.layers.empty() ? &found->second : nullptr;
}

// An empty result means either no selection or the "All Desktops" entry; callers treat the two
// alike.
std::optional<std::string> WindowRuleEditorState::selectedDesktopID() const {
    if (!selectedScope_ || *selectedScope_ >= scopeItems_.size()) return std::nullopt;
    return scopeItems_[*selectedScope_].desktopID;
}

std::optional<std::size_t> WindowRuleEditorState::selectedLayer() const {
    for (std::size_t index = 0; index < layerItems_.size(); ++index) {
        if (placementLayerID_ && layerItems_[index].id == *placementLayerID_) return index;
    }
    return std::nullopt;
}

// A chosen layer that has left the set gives way to the first one, so the menu, the picker and the
// saved placement agree on one layer.
Uuid WindowRuleEditorState::selectedLayerID(const DesktopLayerSet& layers) const {
    if (placementLayerID_ && layers.layerWithID(*placementLayerID_)) return *placementLayerID_;
    return layers.layers.empty() ? Uuid{} : layers.layers.front().id;
}

std::optional<DesktopWorkAreaConfiguration> WindowRuleEditorState::editorLayout(const std::string& desktopID) const {
    const DesktopLayerSet* layers = layerSet(desktopID);
    if (!layers) return std::nullopt;
    const auto layer = layers->layerWithID(selectedLayerID(*layers));
    if (!layer) return std::nullopt;
    return layer->configuration;
}

// True only when the edited rule has a placement on this Desktop and its layer is the one now
// selected. applyActionLayout() needs this before comparing fingerprints, since another layer's
// layout says nothing about the saved one.
bool WindowRuleEditorState::targetsEditedRuleLayer(const std::string& desktopID) const {
    if (!editingRule_ || editingRule_->desktopID != desktopID || !editingRule_->placement) return false;
    const DesktopLayerSet* layers = layerSet(desktopID);
    if (!layers) return false;
    const auto layer = layers->layerNamedBy(editingRule_->placement->layerID);
    return layer && layer->id == selectedLayerID(*layers);
}

// Selection is restored by Desktop id, not by index, because positions shift with the action: the
// first Desktop is entry 1 below "All Desktops" but entry 0 while placing.
void WindowRuleEditorState::rebuildScopeMenu(const std::optional<std::string>& selecting, const std::optional<std::string>& fallbackName) {
    scopeItems_.clear();
    if (!placing()) scopeItems_.push_back({"All Desktops", std::nullopt});
    for (const auto& desktop : desktops_) scopeItems_.push_back({"Desktop " + std::to_string(desktop.desktopIndex), desktop.desktopManagementKey()});
    if (selecting) {
        bool listed = false;
        for (const auto& item : scopeItems_) listed = listed || item.desktopID == selecting;
        if (!listed) {
            // With Desktops known but this one not among them, a fallback name of "Desktop 2"
            // reads "Desktop 2 — unavailable". With no Desktops known at all, the plain name is
            // used.
            const std::string title = desktops_.empty() ? fallbackName.value_or("Selected Desktop") : fallbackName.value_or("Desktop") + " \u2014 unavailable";
            scopeItems_.push_back({title, selecting});
        }
    }
    std::optional<std::string> wanted = selecting;
    // Placing needs a concrete Desktop, so the chosen window's Desktop is tried first and then the
    // first known one. When not placing, an empty id stays wanted and matches "All Desktops".
    if (!selecting && placing()) {
        if (seed_ && seed_->desktopID) wanted = seed_->desktopID;
        else if (!desktops_.empty()) wanted = desktops_.front().desktopManagementKey();
    }
    // Entry 0 stands when the wanted id is not listed, for instance when the window's Desktop is
    // not in desktops_.
    selectedScope_ = scopeItems_.empty() ? std::nullopt : std::optional<std::size_t>(0);
    for (std::size_t index = 0; index < scopeItems_.size(); ++index) {
        if (scopeItems_[index].desktopID == wanted) {
            selectedScope_ = index;
            break;
        }
    }
}

void WindowRuleEditorState::rebuildLayerMenu() {
    layerItems_.clear();
    const DesktopLayerSet* layers = layerSet(selectedDesktopID());
    if (!layers) return;
    // Writing the resolved id back replaces a stale choice with the first layer, so
    // selectedLayer() finds an entry for it.
    placementLayerID_ = selectedLayerID(*layers);
    for (const auto& choice : WindowRuleLayerPresentation::choices(*layers)) layerItems_.push_back({choice.title, choice.id});
}

void WindowRuleEditorState::setRowShown(bool& row, bool shown) {
    if (row == shown) return;
    row = shown;
    ++layoutRevision_;
}

// The order matters: the layer menu settles placementLayerID_ first, editorLayout() then reads it,
// and the preview comes last because draft() uses the WorkArea kept or cleared here.
void WindowRuleEditorState::applyActionLayout() {
    rebuildLayerMenu();
    const auto desktopID = selectedDesktopID();
    const DesktopLayerSet* layers = layerSet(desktopID);
    // One layer leaves nothing to choose, so the row shows from two layers up, or while a removed
    // layer's name is still set.
    setRowShown(showsLayerRow_, placing() && ((layers && layers->layers.size() > 1) || removedLayerName_));
    if (placing()) {
        const auto layout = desktopID ? editorLayout(*desktopID) : std::nullopt;
        if (layout) {
            pickerMessage_.reset();
            pickerWorkAreas_ = layout->workAreas;
            bool present = false;
            for (const auto& area : pickerWorkAreas_) present = present || (placementWorkAreaID_ && area.id == *placementWorkAreaID_);
            if (!present) placementWorkAreaID_.reset();
            const auto& placement = editingRule_ ? editingRule_->placement : std::nullopt;
            // In a changed layout the saved id may stand for a different area, so it is cleared
            // and must be picked again. chooseWorkArea() does not pass through here, so picking
            // the same id sticks.
            if (placement && targetsEditedRuleLayer(*desktopID) && placement->layout != WorkAreaLayoutFingerprint::of(pickerWorkAreas_) &&
                placementWorkAreaID_ == placement->workAreaID) {
                placementWorkAreaID_.reset();
            }
        } else {
            pickerWorkAreas_.clear();
            pickerMessage_ = "Choose a Desktop";
        }
    }
    updatePreview();
}

void WindowRuleEditorState::setActionIndex(int index) {
    const bool wasPlacing = placing();
    actionIndex_ = index > 0 ? 1 : 0;
    // The selected id is copied out of the old menu before the rebuild clears it.
    rebuildScopeMenu(selectedDesktopID(), editingRule_ ? editingRule_->desktopName : std::nullopt);
    if (wasPlacing != placing()) ++layoutRevision_;
    applyActionLayout();
}

void WindowRuleEditorState::chooseScope(std::size_t index) {
    if (index >= scopeItems_.size()) return;
    selectedScope_ = index;
    const auto desktopID = selectedDesktopID();
    const bool onSeedDesktop = desktopID == (seed_ ? seed_->desktopID : std::nullopt);
    // WorkArea ids mean something only within one layout. Leaving the window's Desktop drops the
    // choice, and being on it with none chosen takes the window's own WorkArea.
    if (!onSeedDesktop) placementWorkAreaID_.reset();
    else if (!placementWorkAreaID_ && seed_) placementWorkAreaID_ = seed_->workAreaID;
    const DesktopLayerSet* layers = layerSet(desktopID);
    placementLayerID_ = layers ? std::optional<Uuid>(WindowRuleLayerPresentation::defaultLayerID(
                                     onSeedDesktop && seed_ ? seed_->layerID : std::nullopt, *layers))
                               : std::nullopt;
    // The removed layer belongs to the edited rule's Desktop, so its name goes once another
    // Desktop is chosen.
    if (desktopID != (editingRule_ ? editingRule_->desktopID : std::nullopt)) removedLayerName_.reset();
    applyActionLayout();
}

void WindowRuleEditorState::chooseLayer(std::size_t index) {
    // Choosing the current layer again stops here, which keeps the chosen WorkArea.
    if (index >= layerItems_.size() || layerItems_[index].id == placementLayerID_) return;
    placementLayerID_ = layerItems_[index].id;
    placementWorkAreaID_.reset();
    removedLayerName_.reset();
    applyActionLayout();
}

void WindowRuleEditorState::chooseWorkArea(std::optional<std::int64_t> id) {
    // An empty id keeps the earlier choice; the preview is refreshed either way.
    if (id) placementWorkAreaID_ = id;
    updatePreview();
}

}  // namespace corvane
