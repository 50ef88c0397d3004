// Opening, loading, closing and saving the rule editor.

#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"

#include <utility>

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"

namespace corvane {

namespace {

// Carries both lists from the work queue to the completion as one value, so they come from the
// same run.
struct RuleEditorLoad {
    std::vector<WindowRuleSeed> seeds;
    std::vector<NativeSpaceInfo> desktops;
};

}  // namespace

// At most one editor exists: if one is open it is brought forward and the passed rule, seed and
// action are ignored, leaving its state untouched. Otherwise the new editor is shown at once with
// the lists of the last load, while a fresh load runs.
void WindowRulesSettingsController::showEditor(const std::optional<WindowRule>& rule, const std::optional<WindowRuleSeed>& seed,
                                               const std::optional<WindowRule::Action>& action) {
    const auto host = editorHost;
    if (editor_) {
        if (host) host->frontEditor();
        return;
    }
    WindowRuleEditorState::Opening opening;
    opening.rule = rule;
    opening.seed = seed;
    opening.action = action;
    if (services_.ruleState) opening.rules = services_.ruleState().rules;
    if (services_.desktopLayouts) opening.desktopLayouts = services_.desktopLayouts();
    opening.seeds = lastSeeds_;
    opening.desktops = lastDesktops_;
    opening.newRuleID = services_.makeUuid ? services_.makeUuid() : Uuid{};
    editor_ = std::make_unique<WindowRuleEditorState>(std::move(opening));
    // The load carries this number, and its result counts only while the number still matches.
    // Opening gives 1, closing 2 and reopening 3, so a late result carrying 1 is dropped although
    // an editor is open again.
    const std::uint64_t generation = ++editorGeneration_;
    if (host) host->showEditor();
    loadEditor(generation);
}

void WindowRulesSettingsController::loadEditor(std::uint64_t generation) {
    if (!services_.work) return;
    std::weak_ptr<WindowRulesSettingsController> weakSelf = weak_from_this();
    // The work gets copies of the two functions and no pointer to the controller, whose members
    // stay with the main thread.
    services_.work->run<RuleEditorLoad>(
        [seeds = services_.seeds, desktops = services_.desktops] {
            RuleEditorLoad load;
            if (seeds) load.seeds = seeds();
            if (desktops) load.desktops = desktops();
            return load;
        },
        [weakSelf, generation](SettingsWorkResult<RuleEditorLoad> result) {
            const auto self = weakSelf.lock();
            // A result for an editor that was closed or replaced is dropped.
            if (!self || !self->editor_ || self->editorGeneration_ != generation) return;
            if (result) {
                // Copied before the moves below empty the result. A failed load leaves both lists
                // as they were for the next opening.
                self->lastSeeds_ = result->seeds;
                self->lastDesktops_ = result->desktops;
                self->editor_->loaded(std::move(result->seeds), std::move(result->desktops));
            } else {
                self->editor_->loadFailed();
            }
            // A save may be running when the load ends, so Save is blocked again after the state
            // has taken the result.
            if (self->isSaving_) self->editor_->setSaveEnabled(false);
            self->editorChanged();
        });
}

void WindowRulesSettingsController::closeEditor() {
    if (!editor_) return;
    // The state goes first, so a nested closeEditor call finds no editor and returns.
    editor_.reset();
    ++editorGeneration_;
    if (const auto host = editorHost) host->closeEditor();
}

void WindowRulesSettingsController::saveEditor() {
    if (!editor_ || isSaving_) return;
    const auto check = editor_->checkSave();
    if (check.error) {
        present(std::make_exception_ptr(*check.error));
        return;
    }
    if (check.duplicate) {
        confirmDuplicate(*check.duplicate);
        return;
    }
    save(editor_->listSaving(*check.rule), true, false, editor_->editorRules());
}

}  // namespace corvane
