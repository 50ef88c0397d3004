#pragma once

// The window-rule editor without widgets: every control's content as values
// (menus as item lists carrying their keys), which rows show, the preview
// line, the notice and the Save button's state, and the reactions to each
// control. It keeps the Desktop menu, the layer menu and the WorkArea
// picker consistent with the action, assembles the edited rule (`draft`)
// and says what is wrong with or already decided for it. It reads only the
// values captured when the editor opened and by its background load; it
// never writes a store. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/system/WindowRule.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"
#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"
#include "CorvaneCore/settings/WindowRuleLayerPresentation.hpp"
#include "CorvaneCore/settings/WindowRuleListRow.hpp"
#include "CorvaneCore/settings/WindowRuleSeedPresentation.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class WindowRuleEditorState {
public:
    struct Opening {
        std::optional<WindowRule> rule;
        std::optional<WindowRuleSeed> seed;
        std::optional<WindowRule::Action> action;
        // The stored rules and the layer sets, read when the editor opens.
        std::vector<WindowRule> rules;
        WindowRuleDesktopLayouts desktopLayouts;
        // The last background load's results, kept across editors.
        std::vector<WindowRuleSeed> seeds;
        std::vector<NativeSpaceInfo> desktops;
        Uuid newRuleID;
    };

    struct ScopeItem {
        std::string title;
        std::optional<std::string> desktopID;
        friend bool operator==(const ScopeItem&, const ScopeItem&) = default;
    };
    struct LayerItem {
        std::string title;
        Uuid id;
        friend bool operator==(const LayerItem&, const LayerItem&) = default;
    };
    struct Line {
        std::string text;
        WindowRuleTone tone = WindowRuleTone::secondary;
        friend bool operator==(const Line&, const Line&) = default;
    };

    static constexpr const char* kMatchTitles[] = {"Is", "Contains", "Wildcard", "Regex"};
    static constexpr const char* kActionTitles[] = {"Don\u2019t manage", "Place in WorkArea"};
    static const char* matchExplanation(int matchIndex);

    explicit WindowRuleEditorState(Opening opening);

    // The form.
    std::string windowTitle() const { return editingRule_ ? "Edit Rule" : "Add Rule"; }
    std::string saveTitle() const { return editingRule_ ? "Save" : "Add Rule"; }
    bool focusesWindowMenu() const { return focusesWindowMenu_; }
    const std::string& name() const { return name_; }
    const std::string& title() const { return title_; }
    int matchIndex() const { return matchIndex_; }
    bool matchCase() const { return matchCase_; }
    int actionIndex() const { return actionIndex_; }
    bool placing() const { return actionIndex_ > 0; }
    std::vector<WindowRuleSeedPresentation::MenuItem> windowMenuItems() const;
    const std::vector<ScopeItem>& scopeItems() const { return scopeItems_; }
    std::optional<std::size_t> selectedScope() const { return selectedScope_; }
    std::string scopeLabel() const { return placing() ? "Desktop" : "Desktops"; }
    const std::vector<LayerItem>& layerItems() const { return layerItems_; }
    std::optional<std::size_t> selectedLayer() const;
    bool showsLayerRow() const { return showsLayerRow_; }
    bool showsWorkAreaRow() const { return placing(); }
    const std::vector<WorkAreaDefinition>& pickerWorkAreas() const { return pickerWorkAreas_; }
    std::optional<std::int64_t> pickerSelection() const { return placementWorkAreaID_; }
    const std::optional<std::string>& pickerMessage() const { return pickerMessage_; }
    const Line& preview() const { return preview_; }
    const Line& notice() const { return notice_; }
    bool showsNotice() const { return showsNotice_; }
    std::string namePlaceholder() const { return namePlaceholder_; }
    std::string titlePlaceholder() const;
    bool saveEnabled() const { return saveEnabled_; }
    // Counts the changes of the shown rows (the notice row, the layer and
    // WorkArea rows): the window fits its content again only then.
    int layoutRevision() const { return layoutRevision_; }

    // What the user does.
    void setName(std::string text);
    void setTitle(std::string text);
    void setMatchIndex(int index);
    void setMatchCase(bool on);
    void chooseWindow(std::optional<std::size_t> seedIndex);
    void setActionIndex(int index);
    void chooseScope(std::size_t index);
    void chooseLayer(std::size_t index);
    // None: a click outside every WorkArea.
    void chooseWorkArea(std::optional<std::int64_t> id);

    // The background load.
    void loaded(std::vector<WindowRuleSeed> seeds, std::vector<NativeSpaceInfo> desktops);
    void loadFailed();
    void setSaveEnabled(bool enabled) { saveEnabled_ = enabled; }

    // The rule as it would be saved; none without a window.
    std::optional<WindowRule> draft() const;
    std::optional<std::string> suggestedName() const;
    std::optional<std::string> selectedDesktopID() const;
    const std::vector<WindowRule>& editorRules() const { return editorRules_; }
    const std::optional<WindowRule>& editingRule() const { return editingRule_; }
    const std::vector<WindowRuleSeed>& seeds() const { return seeds_; }
    const std::vector<NativeSpaceInfo>& desktops() const { return desktops_; }
    const WindowRuleDesktopLayouts& desktopLayouts() const { return desktopLayouts_; }
    const std::optional<std::string>& removedLayerName() const { return removedLayerName_; }
    const std::optional<Uuid>& placementLayerID() const { return placementLayerID_; }

    // Checks of Save before the list is built, in order; none: save. The
    // duplicate is returned apart: the controller asks about it.
    struct SaveCheck {
        std::optional<WindowRuleError> error;
        std::optional<WindowRule> duplicate;
        std::optional<WindowRule> rule;
    };
    SaveCheck checkSave() const;
    // editorRules with the rule replaced in place, or appended.
    std::vector<WindowRule> listSaving(const WindowRule& rule) const;

    // Exposed for the checks' tests.
    std::optional<std::string> overlapMessage(const WindowRule& rule, const std::vector<WindowRuleSeed>& windows) const;

private:
    // Targets.
    void rebuildScopeMenu(const std::optional<std::string>& selecting, const std::optional<std::string>& fallbackName);
    void rebuildLayerMenu();
    Uuid selectedLayerID(const DesktopLayerSet& layers) const;
    const DesktopLayerSet* layerSet(const std::optional<std::string>& desktopID) const;
    std::optional<DesktopWorkAreaConfiguration> editorLayout(const std::string& desktopID) const;
    bool targetsEditedRuleLayer(const std::string& desktopID) const;
    void applyActionLayout();
    // Checks and preview.
    void updateNotice(const std::optional<WindowRule>& rule, const std::vector<WindowRuleSeed>& matching);
    void updatePreview();
    void setRowShown(bool& row, bool shown);

    std::optional<WindowRule> editingRule_;
    std::vector<WindowRule> editorRules_;
    WindowRuleDesktopLayouts desktopLayouts_;
    std::vector<WindowRuleSeed> seeds_;
    std::vector<NativeSpaceInfo> desktops_;
    std::optional<WindowRuleSeed> seed_;
    bool seedIsWindow_ = false;
    std::optional<std::string> windowLabel_;
    Uuid newRuleID_;

    std::string name_;
    std::string title_;
    int matchIndex_ = 0;
    bool matchCase_ = false;
    int actionIndex_ = 0;
    bool focusesWindowMenu_ = true;

    std::vector<ScopeItem> scopeItems_;
    std::optional<std::size_t> selectedScope_;
    std::vector<LayerItem> layerItems_;
    bool showsLayerRow_ = false;
    std::vector<WorkAreaDefinition> pickerWorkAreas_;
    std::optional<std::string> pickerMessage_;

    std::optional<std::int64_t> placementWorkAreaID_;
    std::optional<Uuid> placementLayerID_;
    std::optional<std::string> removedLayerName_;

    Line preview_;
    Line notice_;
    bool showsNotice_ = false;
    std::string namePlaceholder_ = "Optional";
    bool saveEnabled_ = false;
    int layoutRevision_ = 0;
};

}  // namespace corvane
