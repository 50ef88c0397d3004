/*
 * Fills the rule editor's values from an opening and reacts to edits of the text and match fields
 * and to the background load. The constructor settles placement, layer, fields and action first,
 * then builds the Desktop menu and applies the row layout from them. The four field setters store
 * their value and then refresh the preview. Save starts disabled, and either outcome of the load
 * enables it.
 */
#include "CorvaneCore/settings/WindowRuleEditorState.hpp"

#include <utility>

namespace corvane {

// The index follows the order of kMatchTitles; 0 and anything out of range get the exact-match
// text.
const char* WindowRuleEditorState::matchExplanation(int matchIndex) {
    switch (matchIndex) {
        case 1: return "The title must include this text anywhere.";
        case 2: return "Matches the whole title. * matches any text and ? matches one character, so Preferences* matches any title starting with Preferences.";
        case 3: return "Matches the whole title. (General|Appearance) matches either title; add .* to match part of a title.";
        default: return "The whole title must be exactly this text.";
    }
}

WindowRuleEditorState::WindowRuleEditorState(Opening opening)
    : editingRule_(std::move(opening.rule)),
      editorRules_(std::move(opening.rules)),
      desktopLayouts_(std::move(opening.desktopLayouts)),
      seeds_(std::move(opening.seeds)),
      desktops_(std::move(opening.desktops)),
      seedIsWindow_(opening.seed.has_value()),
      newRuleID_(opening.newRuleID) {
    const auto& rule = editingRule_;
    const auto& givenSeed = opening.seed;
    // An edited rule's own WorkArea wins over the seed's. A rule without a placement falls through
    // to the seed, if one was given.
    if (rule && rule->placement) placementWorkAreaID_ = rule->placement->workAreaID;
    else if (givenSeed) placementWorkAreaID_ = givenSeed->workAreaID;

    if (givenSeed) {
        seed_ = givenSeed;
    } else if (rule) {
        // Without a given seed, the rule stands in for the window it was made from. seedIsWindow_
        // stays false then, so the overlap check doesn't count this seed as an open window.
        seed_ = WindowRuleSeed{rule->applicationName, rule->bundleIdentifier, rule->title, rule->desktopID, rule->desktopName, std::nullopt, std::nullopt,
                               rule->placement ? rule->placement->layerID : std::nullopt};
    }

    if (rule && rule->placement && rule->placement->layerID) {
        const DesktopLayerSet* layers = layerSet(rule->desktopID);
        // The rule's layer is gone from its Desktop: keep its name for the notice and drop the
        // WorkArea, so that a new one has to be chosen. When the Desktop has no known layer set,
        // the placement is left as it was.
        if (layers && !layers->layerWithID(*rule->placement->layerID)) {
            removedLayerName_ = rule->placement->layerName.value_or("this rule\u2019s layer");
            placementWorkAreaID_.reset();
        }
    }
    const auto openingDesktop = rule ? rule->desktopID : (givenSeed ? givenSeed->desktopID : std::nullopt);
    if (const DesktopLayerSet* layers = layerSet(openingDesktop)) {
        placementLayerID_ = WindowRuleLayerPresentation::defaultLayerID(seed_ ? seed_->layerID : std::nullopt, *layers);
    }

    std::optional<WindowRule> openingRule = rule;
    if (!openingRule && givenSeed) {
        WindowRule fresh;
        fresh.id = newRuleID_;
        fresh.name = WindowRule::suggestedName(givenSeed->applicationName, givenSeed->title);
        fresh.bundleIdentifier = givenSeed->bundleIdentifier;
        fresh.applicationName = givenSeed->applicationName;
        fresh.title = givenSeed->title;
        openingRule = fresh;
    }
    if (openingRule) {
        name_ = openingRule->name;
        title_ = openingRule->title;
        // The enum's values must keep the order of kMatchTitles, because the number is used
        // directly as the menu index.
        matchIndex_ = static_cast<int>(openingRule->titleMatch);
        matchCase_ = openingRule->matchCase;
    }
    if (givenSeed) windowLabel_ = givenSeed->title.empty() ? givenSeed->applicationName : givenSeed->applicationName + " \u2014 " + givenSeed->title;
    else if (rule) windowLabel_ = rule->title.empty() ? rule->applicationName : rule->applicationName + " \u2014 " + rule->title;

    // An action given by the opener wins over the rule's own; with neither, a new rule starts as
    // "Don't manage".
    const auto action = opening.action ? *opening.action : (rule ? rule->action : WindowRule::Action::dontManage);
    actionIndex_ = action == WindowRule::Action::placeInWorkArea ? 1 : 0;
    std::optional<std::string> selecting;
    // A seed's Desktop is preselected only when the editor was opened to place the window.
    if (rule) selecting = rule->desktopID;
    else if (givenSeed && opening.action == WindowRule::Action::placeInWorkArea) selecting = givenSeed->desktopID;
    rebuildScopeMenu(selecting, rule ? rule->desktopName : std::nullopt);
    applyActionLayout();
    focusesWindowMenu_ = !givenSeed && !rule;
    // Rows shown or hidden during setup don't count as changes, so the window's first fit starts
    // from 0.
    layoutRevision_ = 0;
}

std::vector<WindowRuleSeedPresentation::MenuItem> WindowRuleEditorState::windowMenuItems() const {
    return WindowRuleSeedPresentation::windowMenuItems(windowLabel_.value_or("Choose a Window"), seeds_);
}

std::string WindowRuleEditorState::titlePlaceholder() const {
    switch (matchIndex_) {
        case 1: return "Preferences";
        case 2: return "Preferences*";
        case 3: return "(General|Appearance)";
        default: return "Editor Preferences";
    }
}

void WindowRuleEditorState::setName(std::string text) {
    name_ = std::move(text);
    updatePreview();
}

void WindowRuleEditorState::setTitle(std::string text) {
    title_ = std::move(text);
    updatePreview();
}

void WindowRuleEditorState::setMatchIndex(int index) {
    // An index outside 0 to 3 becomes 0, the exact match: both -1 and 4 give "Is".
    matchIndex_ = index < 0 || index > 3 ? 0 : index;
    updatePreview();
}

void WindowRuleEditorState::setMatchCase(bool on) {
    matchCase_ = on;
    updatePreview();
}

void WindowRuleEditorState::loaded(std::vector<WindowRuleSeed> seeds, std::vector<NativeSpaceInfo> desktops) {
    seeds_ = std::move(seeds);
    desktops_ = std::move(desktops);
    // A Desktop already selected in the menu survives the load; the edited rule's Desktop is used
    // only when none is selected.
    const auto selecting = selectedDesktopID() ? selectedDesktopID() : (editingRule_ ? editingRule_->desktopID : std::nullopt);
    rebuildScopeMenu(selecting, editingRule_ ? editingRule_->desktopName : std::nullopt);
    applyActionLayout();
    saveEnabled_ = true;
}

void WindowRuleEditorState::loadFailed() {
    // Only the preview line and Save change here; the windows and Desktops from the earlier load
    // stay in the menus.
    preview_ = {"Couldn\u2019t check open windows. You can still save the rule.", WindowRuleTone::orange};
    saveEnabled_ = true;
}

}  // namespace corvane
