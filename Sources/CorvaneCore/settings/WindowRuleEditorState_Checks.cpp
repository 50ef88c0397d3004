// The editor's notice (what is wrong with, or already decided for, the
// edited rule) and the reaction to picking an open window.

#include "CorvaneCore/settings/WindowRuleEditorState.hpp"

namespace corvane {

// Compares the rule with the other enabled rules through actual windows: two rules overlap only if
// both match the same one. The first conflict in list order gives the message, and without windows
// there is none.
std::optional<std::string> WindowRuleEditorState::overlapMessage(const WindowRule& rule, const std::vector<WindowRuleSeed>& windows) const {
    if (windows.empty()) return std::nullopt;
    // A rule not yet in the list counts as coming last, as listSaving would append it. With three
    // stored rules its position is 3, so each of them comes before it.
    std::size_t position = editorRules_.size();
    for (std::size_t index = 0; index < editorRules_.size(); ++index) {
        if (editorRules_[index].id == rule.id) {
            position = index;
            break;
        }
    }
    const bool placingRule = rule.action == WindowRule::Action::placeInWorkArea;
    for (std::size_t index = 0; index < editorRules_.size(); ++index) {
        const auto& other = editorRules_[index];
        if (!other.enabled || other.id == rule.id) continue;
        bool caught = false;
        for (const auto& window : windows) {
            if (other.matches(window.bundleIdentifier, window.title, window.desktopID) && rule.matches(window.bundleIdentifier, window.title, window.desktopID)) {
                caught = true;
                break;
            }
        }
        if (!caught) continue;
        const bool otherPlaces = other.action == WindowRule::Action::placeInWorkArea;
        // List order isn't considered here: a rule that doesn't manage the window blocks placing
        // from any position. Between two placing rules only an earlier one matters, so when
        // editing the rule at index 1, a placing rule at 0 is reported and one at 2 is not.
        if (placingRule && !otherPlaces) return "\u201C" + other.name + "\u201D doesn\u2019t manage this window, so this rule won\u2019t place it.";
        if (placingRule && otherPlaces && index < position) return "\u201C" + other.name + "\u201D already places this window and comes first.";
        if (!placingRule && !otherPlaces) return "\u201C" + other.name + "\u201D already doesn\u2019t manage this window.";
    }
    return std::nullopt;
}

// Shows one message at most, in this order: a missing WorkArea, a duplicate rule, an overlap with
// another rule. Without a rule the message stays empty and the row hides.
void WindowRuleEditorState::updateNotice(const std::optional<WindowRule>& rule, const std::vector<WindowRuleSeed>& matching) {
    std::string message;
    WindowRuleTone tone = WindowRuleTone::orange;
    if (rule) {
        const std::string desktopName =
            selectedScope_ && *selectedScope_ < scopeItems_.size() ? scopeItems_[*selectedScope_].title : std::string("This Desktop");
        if (rule->action == WindowRule::Action::placeInWorkArea && !placementWorkAreaID_) {
            const auto editedDesktop = editingRule_ ? editingRule_->desktopID : std::nullopt;
            std::optional<DesktopWorkAreaConfiguration> layout;
            if (rule->desktopID) layout = editorLayout(*rule->desktopID);
            // The removed layer is mentioned only while the rule's original Desktop is selected;
            // another Desktop gets one of the messages below.
            if (removedLayerName_ && rule->desktopID == editedDesktop) {
                message = "The layer \u201C" + *removedLayerName_ + "\u201D this rule placed into was removed. Choose a layer and WorkArea to turn it back on.";
            } else if (editingRule_ && editingRule_->placement && rule->desktopID && targetsEditedRuleLayer(*rule->desktopID) && layout &&
                       WorkAreaLayoutFingerprint::of(layout->workAreas) != editingRule_->placement->layout) {
                message = desktopName + "\u2019s layout changed since this rule was saved. Choose a WorkArea to turn it back on.";
            } else {
                message = "Choose the WorkArea matching windows open in.";
                tone = WindowRuleTone::secondary;
            }
        } else if (const auto existing = WindowRuleLayerPresentation::duplicate(*rule, editorRules_, desktopLayouts_)) {
            message = "A rule for this window already exists: " + existing->name + ".";
        } else {
            std::vector<WindowRuleSeed> windows = matching;
            // The chosen window may already be among the matching ones; a repeat changes nothing,
            // as one shared window is enough for an overlap.
            if (seedIsWindow_ && seed_) windows.push_back(*seed_);
            message = overlapMessage(*rule, windows).value_or("");
        }
    }
    notice_ = {message, tone};
    setRowShown(showsNotice_, !message.empty());
}

void WindowRuleEditorState::chooseWindow(std::optional<std::size_t> seedIndex) {
    // No index, or one past the end of the current seeds, leaves the editor untouched.
    if (!seedIndex || *seedIndex >= seeds_.size()) return;
    seed_ = seeds_[*seedIndex];
    seedIsWindow_ = true;
    windowLabel_ = seed_->title.empty() ? seed_->applicationName : seed_->applicationName + " \u2014 " + seed_->title;
    title_ = seed_->title;
    if (!placing()) {
        updatePreview();
        return;
    }
    // Worked out before the Desktop menu is rebuilt, because it depends on the Desktop selected
    // until now.
    const auto chosen = WindowRuleLayerPresentation::placementAfterChoosing(*seed_, selectedDesktopID(), desktopLayouts_);
    // A window without a known Desktop keeps the current selection.
    if (seed_->desktopID) rebuildScopeMenu(seed_->desktopID, std::nullopt);
    placementWorkAreaID_ = chosen.workAreaID;
    placementLayerID_ = chosen.layerID;
    // The new choice replaces the lost layer, so the notice must stop naming it.
    removedLayerName_.reset();
    applyActionLayout();
}

}  // namespace corvane
