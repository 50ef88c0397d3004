#pragma once

// The Rules pane and the window-rule editor, without widgets. The pane lists
// the stored rules, turns them on and off, removes them and resets an
// unreadable rules file; the editor (see WindowRuleEditorState) adds and
// edits one rule. Every change saves the complete new list together with
// the list it was based on, on the settings work queue, one save at a time
// (requests made meanwhile are dropped), so a concurrent change elsewhere
// fails the save instead of being overwritten. The Settings window keeps
// one controller with a pane; the command palette keeps its own, without
// one, to open the editor. Main thread; completions and observers hold the
// controller weakly.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"
#include "CorvaneCore/palette/WindowRuleEditorOpening.hpp"
#include "CorvaneCore/settings/WindowRuleEditorHost.hpp"
#include "CorvaneCore/settings/WindowRuleEditorState.hpp"
#include "CorvaneCore/settings/WindowRuleListRow.hpp"
#include "CorvaneCore/shell/ViewObservers.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/system/WindowRule.hpp"
#include "CorvaneCore/system/WindowRuleStore.hpp"
#include "CorvanePlatform/Notifications.hpp"

namespace corvane {

class AlertPresenter;
class AlertSheetHost;
class DispatchQueue;
class SettingsArchiveWork;

class WindowRulesSettingsController : public std::enable_shared_from_this<WindowRulesSettingsController>, public WindowRuleEditorOpening {
public:
    struct Services {
        std::function<WindowRuleStore::State()> ruleState;
        // Read on the model queue; the main thread waits.
        std::function<std::vector<NativeSpaceInfo>()> desktops;
        std::function<WindowRuleDesktopLayouts()> desktopLayouts;
        // Read on the settings work queue for the editor.
        std::function<std::vector<WindowRuleSeed>()> seeds;
        // Throws WindowRuleError (changed, recoveryRequired, …) or the write's error.
        std::function<void(const std::vector<WindowRule>& rules, bool recovering, const std::optional<std::vector<WindowRule>>& expectedRules)>
            replaceWindowRules;
        std::shared_ptr<SettingsArchiveWork> work;
        std::shared_ptr<AlertPresenter> alerts;
        std::shared_ptr<DispatchQueue> mainQueue;
        // The default centre: "corvane.layers-did-change".
        std::shared_ptr<NotificationCenter> notifications;
        // New rule ids.
        std::function<Uuid()> makeUuid;
    };

    // What the pane shows below its title and explanation.
    struct Pane {
        std::optional<std::string> warning;
        bool showsReset = false;
        // Empty: "No rules yet."
        std::vector<WindowRuleListRow> rows;
    };

    static std::shared_ptr<WindowRulesSettingsController> make(Services services);
    // Virtual so that the command palette opens the editor without linking the panes.
    virtual ~WindowRulesSettingsController();

    // The pane's view: set when the Rules page shows the pane.
    ViewObservers<void()> onPaneChange;
    AlertSheetHost* paneWindow = nullptr;
    // The editor's window; none: the editor has no window (tests).
    std::shared_ptr<WindowRuleEditorHost> editorHost;

    // Marks the pane as shown and rebuilds it from the store.
    void attachPane();
    bool hasPane() const { return hasPane_; }
    const Pane& pane() const { return pane_; }
    void reload();

    // The row controls carry the rule's id as text; an id no longer stored does nothing.
    void toggleRule(std::string_view identifier, bool on);
    void removeRule(std::string_view identifier);
    void editRule(std::string_view identifier);
    std::optional<WindowRule> rule(std::string_view identifier) const;
    void confirmReset();

    void present(const std::exception_ptr& error);
    void confirmDuplicate(const WindowRule& existing);
    void save(std::vector<WindowRule> rules, bool close, bool recovering, std::optional<std::vector<WindowRule>> expectedRules);
    bool isSaving() const { return isSaving_; }

    // No rule: a new one, seeded from the window, with the action preset when given.
    void showEditor(const std::optional<WindowRule>& rule, const std::optional<WindowRuleSeed>& seed,
                    const std::optional<WindowRule::Action>& action) override;
    void closeEditor();
    // The open editor, or null.
    WindowRuleEditorState* editor() { return editor_.get(); }
    // The editor's Save button.
    void saveEditor();

private:
    explicit WindowRulesSettingsController(Services services);
    void observe();
    void paneChanged() const;
    void editorChanged() const;
    void loadEditor(std::uint64_t generation);

    Services services_;
    bool hasPane_ = false;
    Pane pane_;
    bool isSaving_ = false;
    std::unique_ptr<WindowRuleEditorState> editor_;
    std::uint64_t editorGeneration_ = 0;
    std::optional<NotificationObserverToken> layersObserver_;
    // The last background load's results: a reopened editor shows them until its own load ends.
    std::vector<WindowRuleSeed> lastSeeds_;
    std::vector<NativeSpaceInfo> lastDesktops_;
};

}  // namespace corvane
