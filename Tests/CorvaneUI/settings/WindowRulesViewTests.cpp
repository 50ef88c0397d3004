/*
 * Drives the window rules pane and its editor dialog offscreen, from a click through to the stored
 * rules. The controller is wired to closures over the fixture's own state, so a save ends in
 * replaceWindowRules and can be read back from state.rules. Work runs on a deterministic runtime:
 * a test clicks, runs the runtime until idle, lets Qt process its events, and then checks. Names
 * and titles carry markup to show that they are kept and displayed as plain text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/settings/ui/WindowRuleEditorDialog.hpp"
#include "CorvaneCore/settings/ui/WindowRuleEditorDialogHost.hpp"
#include "CorvaneCore/settings/ui/WindowRulesSettingsView.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

WindowRule viewRule(std::string name, std::string title) {
    WindowRule rule;
    // A fixed id, different from the one ending in 399 that the controller's makeUuid returns, so
    // the two can stand in one list.
    rule.id = *Uuid::fromString("00000000-0000-4000-8000-000000000301");
    rule.name = std::move(name);
    rule.bundleIdentifier = "org.example.term";
    rule.applicationName = "Term & Co";
    rule.title = std::move(title);
    return rule;
}

class WindowRulesViewTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so runtime, work and alerts are ready to hand
    // over. The closures hold this and must not run once the fixture is gone.
    WindowRulesViewTest() {
        ensureOffscreenApplication();
        controller = WindowRulesSettingsController::make({
            .ruleState = [this] { return state; },
            .desktops = [] { return std::vector<NativeSpaceInfo>{}; },
            .desktopLayouts = [] { return WindowRuleDesktopLayouts{}; },
            .seeds = [] { return std::vector<WindowRuleSeed>{{"Term & Co", "org.example.term", "<b>log</b>"}}; },
            .replaceWindowRules = [this](const std::vector<WindowRule>& rules, bool, const std::optional<std::vector<WindowRule>>&) { state.rules = rules; },
            .work = work,
            .alerts = alerts,
            .mainQueue = runtime.mainQueue(),
            .notifications = nullptr,
            .makeUuid = [] { return *Uuid::fromString("00000000-0000-4000-8000-000000000399"); },
        });
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    // Built from runtime, which therefore has to stay declared above it.
    std::shared_ptr<SettingsArchiveWork> work = std::make_shared<SettingsArchiveWork>(runtime);
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    WindowRuleStore::State state{{viewRule("<i>Logs</i>", "log")}, std::nullopt, true};
    std::shared_ptr<WindowRulesSettingsController> controller;
};

TEST_F(WindowRulesViewTest, RowsShowNamesAsPlainTextAndTheSwitchSaves) {
    controller->attachPane();
    WindowRulesSettingsView view(controller);
    bool plainName = false;
    // The format matters as well as the text: with automatic detection the same string would be
    // rendered in italics.
    for (auto* label : view.findChildren<QLabel*>()) plainName = plainName || (label->text() == "<i>Logs</i>" && label->textFormat() == Qt::PlainText);
    EXPECT_TRUE(plainName);
    auto switches = view.findChildren<QCheckBox*>();
    ASSERT_EQ(switches.size(), 1);
    EXPECT_EQ(switches[0]->toolTip(), "Turn off this rule");
    switches[0]->click();
    runtime.runUntilIdle(5);
    QApplication::processEvents();
    EXPECT_FALSE(state.rules.at(0).enabled);
}

TEST_F(WindowRulesViewTest, TheEditorWindowListsWindowsAndSavesANewRule) {
    controller->editorHost = makeWindowRuleEditorDialogHost(controller);
    controller->showEditor(std::nullopt, std::nullopt, std::nullopt);
    WindowRuleEditorDialog* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = dynamic_cast<WindowRuleEditorDialog*>(widget); candidate && candidate->isVisible()) shown = candidate;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Add Rule");
    // Saving is off right after opening and comes on once the queued work has run, with nothing
    // typed or picked.
    EXPECT_FALSE(shown->saveButton()->isEnabled());
    runtime.runUntilIdle(5);
    QApplication::processEvents();
    EXPECT_TRUE(shown->saveButton()->isEnabled());
    const auto actions = shown->windowMenu()->menu()->actions();
    QAction* window = nullptr;
    for (QAction* action : actions) {
        if (action->text().trimmed() == "<b>log</b>") window = action;
    }
    ASSERT_NE(window, nullptr);
    bool header = false;
    // Qt takes a single & in action and button text as a mnemonic marker, so "Term & Co" needs two
    // to show one.
    for (QAction* action : actions) header = header || (action->isSeparator() && action->text() == "Term && Co");
    EXPECT_TRUE(header);
    window->trigger();
    EXPECT_EQ(shown->windowMenu()->text(), "Term && Co \u2014 <b>log</b>");
    shown->saveButton()->click();
    runtime.runUntilIdle(5);
    QApplication::processEvents();
    ASSERT_EQ(state.rules.size(), 2u);
    // The new rule follows the existing one and keeps the title unescaped.
    EXPECT_EQ(state.rules[1].title, "<b>log</b>");
    EXPECT_EQ(controller->editor(), nullptr);
}

}  // namespace
}  // namespace corvane
