// The edited rule as the form assembles it, its suggested name, the live
// preview line and the checks Save makes before handing the list over.

#include "CorvaneCore/settings/WindowRuleEditorState.hpp"

#include "CorvaneCore/model/UserText.hpp"

namespace corvane {

std::optional<std::string> WindowRuleEditorState::suggestedName() const {
    if (!seed_) return std::nullopt;
    return WindowRule::suggestedName(seed_->applicationName, trimmingWhitespaceAndNewlines(title_));
}

// Builds the rule afresh from the form on each call and does not judge it; updatePreview() and
// checkSave() do that. Nothing comes back until a window is chosen, because the application and
// bundle identifier come only from seed_.
std::optional<WindowRule> WindowRuleEditorState::draft() const {
    if (!seed_) return std::nullopt;
    WindowRule rule;
    // The stored id is kept so that listSaving() replaces the edited rule and the duplicate check
    // skips it.
    rule.id = editingRule_ ? editingRule_->id : newRuleID_;
    rule.name = trimmingWhitespaceAndNewlines(name_);
    if (rule.name.empty()) rule.name = suggestedName().value_or("");
    rule.enabled = editingRule_ ? editingRule_->enabled : true;
    rule.bundleIdentifier = seed_->bundleIdentifier;
    rule.applicationName = seed_->applicationName;
    rule.title = title_;
    // An index outside 0 to 3 becomes 0 before the cast, so -1 and 4 both select the first match
    // kind.
    rule.titleMatch = static_cast<WindowRule::TitleMatch>(matchIndex_ < 0 || matchIndex_ > 3 ? 0 : matchIndex_);
    rule.matchCase = matchCase_;
    rule.desktopID = selectedDesktopID();
    // A Desktop id here means selectedDesktopID() found selectedScope_ set and in range, which the
    // unchecked indexing below relies on.
    if (rule.desktopID) {
        // The entry of a Desktop no longer known carries a decorated title;
        // the rule keeps the name it had so the decoration never piles up.
        const auto& item = scopeItems_[*selectedScope_];
        bool known = false;
        for (const auto& desktop : desktops_) known = known || desktop.desktopManagementKey() == rule.desktopID;
        rule.desktopName = known ? item.title : (editingRule_ && editingRule_->desktopID == rule.desktopID ? editingRule_->desktopName : seed_->desktopName);
    }
    rule.action = placing() ? WindowRule::Action::placeInWorkArea : WindowRule::Action::dontManage;
    // The placement stays empty unless the chosen WorkArea exists in the layout of the selected
    // layer. checkSave() turns that gap into the missing WorkArea error.
    if (placing() && rule.desktopID && placementWorkAreaID_) {
        const DesktopLayerSet* layers = layerSet(rule.desktopID);
        const auto layout = editorLayout(*rule.desktopID);
        bool present = false;
        if (layout) {
            for (const auto& area : layout->workAreas) present = present || area.id == *placementWorkAreaID_;
        }
        if (layers && present) {
            const auto stored = WindowRuleLayerPresentation::storedLayer(selectedLayerID(*layers), *layers);
            // The fingerprint records the layout the WorkArea id was picked from, so a later
            // change of layout can be told from the stored rule alone.
            rule.placement = WindowRulePlacement{*placementWorkAreaID_, WorkAreaLayoutFingerprint::of(layout->workAreas), stored.layerID, stored.layerName};
        }
    }
    return rule;
}

void WindowRuleEditorState::updatePreview() {
    const auto rule = draft();
    if (!rule || rule->title.empty()) updateNotice(std::nullopt, {});
    namePlaceholder_ = suggestedName().value_or("Optional");
    if (!rule) {
        preview_ = {"Choose a window to check for matches.", WindowRuleTone::secondary};
        return;
    }
    if (rule->title.empty()) {
        preview_ = {"Enter a title to check for matches.", WindowRuleTone::secondary};
        return;
    }
    // Matching runs on an enabled copy, so the on or off state of the rule being edited has no
    // part in the preview.
    WindowRule enabled = *rule;
    enabled.enabled = true;
    if (const auto error = enabled.patternError()) {
        preview_ = {"Invalid regular expression: " + *error, WindowRuleTone::orange};
        return;
    }
    std::vector<WindowRuleSeed> matching;
    for (const auto& window : seeds_) {
        if (enabled.matches(window.bundleIdentifier, window.title, window.desktopID)) matching.push_back(window);
    }
    updateNotice(enabled, matching);
    preview_ = {WindowRuleSeedPresentation::matchSummary(matching), matching.empty() ? WindowRuleTone::secondary : WindowRuleTone::green};
}

// Exactly one of the three results is filled: an error, an existing duplicate or the rule to save.
// The order decides which one the user sees: a missing WorkArea comes before general validity, and
// a duplicate comes before a bad pattern.
WindowRuleEditorState::SaveCheck WindowRuleEditorState::checkSave() const {
    const auto rule = draft();
    if (rule && rule->action == WindowRule::Action::placeInWorkArea && !rule->placement) return {WindowRuleError::missingWorkArea(), {}, {}};
    if (!rule || !rule->isValid()) return {WindowRuleError::invalid(), {}, {}};
    if (auto existing = WindowRuleLayerPresentation::duplicate(*rule, editorRules_, desktopLayouts_)) return {std::nullopt, std::move(existing), {}};
    if (const auto error = rule->patternError()) return {WindowRuleError::invalidPattern(*error), {}, {}};
    return {std::nullopt, std::nullopt, rule};
}

// Works on a copy of editorRules_. A rule with a known id keeps its place in the list, and a new
// one goes to the end.
std::vector<WindowRule> WindowRuleEditorState::listSaving(const WindowRule& rule) const {
    std::vector<WindowRule> rules = editorRules_;
    for (auto& stored : rules) {
        if (stored.id == rule.id) {
            stored = rule;
            return rules;
        }
    }
    rules.push_back(rule);
    return rules;
}

}  // namespace corvane
