/*
 * Connects the rules list and the rule editor to the stored rules. Rows are rebuilt from the
 * services by reload(), which runs when the pane attaches, when layers change and after each save.
 * Toggling, removing and resetting read the stored list, work out a new one and pass both to
 * save(), which runs the replacement through the work service and allows one save at a time.
 * Callbacks that may outlive the controller hold it weakly and do nothing once it is gone.
 */
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/layers/LayersDidChangeNotification.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"

namespace corvane {

std::shared_ptr<WindowRulesSettingsController> WindowRulesSettingsController::make(Services services) {
    auto controller = std::shared_ptr<WindowRulesSettingsController>(new WindowRulesSettingsController(std::move(services)));
    // Observing needs weak_from_this(), which yields a usable pointer only once a shared_ptr owns
    // the object, so it cannot happen in the constructor.
    controller->observe();
    return controller;
}

WindowRulesSettingsController::WindowRulesSettingsController(Services services) : services_(std::move(services)) {}

WindowRulesSettingsController::~WindowRulesSettingsController() {
    if (layersObserver_ && services_.notifications) services_.notifications->removeObserver(*layersObserver_);
}

void WindowRulesSettingsController::observe() {
    if (!services_.notifications) return;
    std::weak_ptr<WindowRulesSettingsController> weakSelf = weak_from_this();
    // The callback carries its own copy of the queue and moves to it before touching the
    // controller, which is looked up only when the queued block runs.
    layersObserver_ = services_.notifications->addObserver(kLayersDidChangeNotification, [weakSelf, main = services_.mainQueue](const Notification&) {
        if (!main) return;
        main->async([weakSelf] {
            if (const auto self = weakSelf.lock()) self->reload();
        });
    });
}

void WindowRulesSettingsController::paneChanged() const {
    onPaneChange.notify();
}

void WindowRulesSettingsController::editorChanged() const {
    if (const auto host = editorHost) host->editorChanged();
}

void WindowRulesSettingsController::attachPane() {
    // Must be set before reload(), which does nothing without a pane.
    hasPane_ = true;
    reload();
}

void WindowRulesSettingsController::reload() {
    if (!hasPane_) return;
    // A service that is not set counts as empty data, so the pane still gets a state to show.
    const auto state = services_.ruleState ? services_.ruleState() : WindowRuleStore::State{};
    std::set<std::string> available;
    if (services_.desktops) {
        for (const auto& desktop : services_.desktops()) {
            // Desktops without a key are left out, as no rule could refer to them.
            if (auto key = desktop.desktopManagementKey()) available.insert(std::move(*key));
        }
    }
    const auto layouts = services_.desktopLayouts ? services_.desktopLayouts() : WindowRuleDesktopLayouts{};
    pane_ = Pane{state.warning, !state.available, {}};
    for (const auto& rule : state.rules) pane_.rows.push_back(WindowRuleListRow::of(rule, available, layouts));
    paneChanged();
}

// Text that is not a UUID, an unknown id and a missing rule service all give nothing. A found rule
// therefore proves that ruleState is set, and toggleRule() and removeRule() call it without
// checking again.
std::optional<WindowRule> WindowRulesSettingsController::rule(std::string_view identifier) const {
    const auto id = Uuid::fromString(identifier);
    if (!id || !services_.ruleState) return std::nullopt;
    for (const auto& stored : services_.ruleState().rules) {
        if (stored.id == *id) return stored;
    }
    return std::nullopt;
}

void WindowRulesSettingsController::toggleRule(std::string_view identifier, bool on) {
    const auto found = rule(identifier);
    if (!found) return;
    if (isSaving_) {
        // The request is dropped; the rebuilt row shows the stored state again.
        reload();
        return;
    }
    // The untouched list travels with the changed copy, so replaceWindowRules receives both the
    // state the change started from and the result.
    const auto stored = services_.ruleState().rules;
    auto rules = stored;
    for (auto& each : rules) {
        if (each.id == found->id) {
            each.enabled = on;
            break;
        }
    }
    save(std::move(rules), false, false, stored);
}

void WindowRulesSettingsController::removeRule(std::string_view identifier) {
    const auto found = rule(identifier);
    if (!found) return;
    const auto stored = services_.ruleState().rules;
    std::vector<WindowRule> rules;
    for (const auto& each : stored) {
        if (each.id != found->id) rules.push_back(each);
    }
    save(std::move(rules), false, false, stored);
}

void WindowRulesSettingsController::editRule(std::string_view identifier) {
    if (const auto found = rule(identifier)) showEditor(found, std::nullopt, std::nullopt);
}

void WindowRulesSettingsController::confirmReset() {
    if (!hasPane_ || !services_.alerts) return;
    const Alert alert{Alert::Style::warning, "Reset Window Rules?", "This removes saved rules and resumes normal window eligibility.", {"Reset Rules", "Cancel"}};
    std::weak_ptr<WindowRulesSettingsController> weakSelf = weak_from_this();
    services_.alerts->present(alert, paneWindow, [weakSelf](int response) {
        if (response != AlertPresenter::firstButtonResponse) return;
        const auto self = weakSelf.lock();
        // Checked when the answer arrives, because a save may have begun while the alert was open.
        if (!self || self->isSaving_) return;
        const auto stored = self->services_.ruleState ? self->services_.ruleState().rules : std::vector<WindowRule>{};
        // An empty list removes every rule. Unlike toggling and removing, a reset passes
        // recovering as true.
        self->save({}, false, true, stored);
    });
}

void WindowRulesSettingsController::present(const std::exception_ptr& error) {
    if (!services_.alerts) return;
    const auto host = editorHost;
    // The alert attaches to the editor while one is open and has a host, otherwise to the pane's
    // window.
    AlertSheetHost* window = editor_ && host ? host->editorSheetHost() : paneWindow;
    services_.alerts->present(Alert{Alert::Style::warning, "Window Rules", describeException(error), {}}, window, [](int) {});
}

void WindowRulesSettingsController::confirmDuplicate(const WindowRule& existing) {
    const auto host = editorHost;
    if (!editor_ || !services_.alerts) return;
    const Alert alert{Alert::Style::warning, "This rule already exists",
                      "\u201C" + existing.name + "\u201D matches the same windows and does the same thing.", {"Edit That Rule", "Cancel"}};
    std::weak_ptr<WindowRulesSettingsController> weakSelf = weak_from_this();
    // The existing rule is captured by value, since the answer comes after this call's reference
    // may have ended.
    services_.alerts->present(alert, host ? host->editorSheetHost() : nullptr, [weakSelf, existing](int response) {
        if (response != AlertPresenter::firstButtonResponse) return;
        const auto self = weakSelf.lock();
        if (!self) return;
        // The current editor is closed first, so its unsaved changes give way to the existing
        // rule.
        self->closeEditor();
        self->showEditor(existing, std::nullopt, std::nullopt);
    });
}

void WindowRulesSettingsController::save(std::vector<WindowRule> rules, bool close, bool recovering, std::optional<std::vector<WindowRule>> expectedRules) {
    // A request made during a save, or without the needed services, is dropped without a message.
    if (isSaving_ || !services_.work || !services_.replaceWindowRules) return;
    isSaving_ = true;
    if (editor_) {
        editor_->setSaveEnabled(false);
        editorChanged();
    }
    std::weak_ptr<WindowRulesSettingsController> weakSelf = weak_from_this();
    // Remembers which editor asked for the save. If the count was 4 at the start and is 5 at the
    // end, the editor now open is a different one and is not closed.
    const std::uint64_t generation = editorGeneration_;
    services_.work->run<void>(
        [replace = services_.replaceWindowRules, rules = std::move(rules), recovering, expectedRules = std::move(expectedRules)] {
            replace(rules, recovering, expectedRules);
        },
        [weakSelf, close, generation](SettingsWorkResult<void> result) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (result) {
                if (close && self->editorGeneration_ == generation) self->closeEditor();
            } else {
                self->present(result.error());
            }
            // Runs after a failure too, so a switch flipped for a rejected change returns to its
            // stored position.
            self->reload();
            self->isSaving_ = false;
            // Checked again because closeEditor() may have run above. An editor still open gets
            // its Save button back, including after an error.
            if (self->editor_) {
                self->editor_->setSaveEnabled(true);
                self->editorChanged();
            }
        });
}

}  // namespace corvane
