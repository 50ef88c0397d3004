/*
 * Drives the rules settings controller through its pane, its editor and its alerts, with an
 * in-memory store in place of the real one. An action queues a save or a window load, settle()
 * lets it finish, and the test then looks at the recorded saves, the alerts and the rebuilt pane.
 * Since the controller reads the store through callbacks, a test can change `state` directly to
 * act as another writer. Expectations placed before settle() check what holds while work is still
 * pending.
 */
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/layers/LayersDidChangeNotification.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"
#include "WindowRuleSettingsFixtures.hpp"

namespace corvane {
namespace {

using namespace rules_fixture;
using RuleAction = WindowRule::Action;

// One entry for each attempt to save, including those the store refuses, so the count of saves is
// not the count of successful writes.
struct SaveCall {
    std::vector<WindowRule> rules;
    bool recovering = false;
    std::optional<std::vector<WindowRule>> expected;
};

// A rule store behind the settings queue: refuses a save whose expected
// list is not the stored one, and any but a recovering save while unreadable.
class WindowRulesSettingsControllerTest : public ::testing::Test {
protected:
    WindowRulesSettingsControllerTest() {
        state.rules = {fixtureRule(1, "Hide a", RuleAction::dontManage), fixtureRule(2, "Place b", RuleAction::placeInWorkArea, "b")};
        controller = make();
        // The listener is added before the pane is attached, so tests that count changes take
        // their own starting value instead of assuming zero.
        paneRegistration = controller->onPaneChange.add([this] { ++paneChanges; });
        controller->attachPane();
    }

    // The callbacks capture the fixture and read its members when called, so later changes to
    // `state`, `seeds` or `seedsFail` take effect at once. makeUuid gives the same id each time,
    // so a test can add just one rule with an id of its own.
    std::shared_ptr<WindowRulesSettingsController> make() {
        return WindowRulesSettingsController::make({
            .ruleState = [this] { return state; },
            .desktops = [] { return fixtureDesktops(); },
            .desktopLayouts = [] { return fixtureLayouts(); },
            .seeds = [this] {
                if (seedsFail) throw std::runtime_error("no windows");
                return seeds;
            },
            .replaceWindowRules = [this](const std::vector<WindowRule>& rules, bool recovering, const std::optional<std::vector<WindowRule>>& expected) {
                // Sticky on purpose: a single save on the main thread keeps this true for the rest
                // of the test.
                ranOnMain = ranOnMain || runtime.isMainThread();
                // Recorded ahead of the checks, so that refused saves can be inspected too.
                saves.push_back({rules, recovering, expected});
                if (!state.available && !recovering) throw WindowRuleError::recoveryRequired();
                // An absent expected list skips this comparison, so such a save replaces whatever
                // is stored.
                if (expected && *expected != state.rules) throw WindowRuleError::changed();
                // A save that gets through also clears the warning and marks the store readable
                // again, which is how a reset ends the unreadable state.
                state = WindowRuleStore::State{rules, std::nullopt, true};
            },
            .work = work,
            .alerts = alerts,
            .mainQueue = runtime.mainQueue(),
            .notifications = notifications,
            .makeUuid = [] { return fixtureRuleID(9); },
        });
    }

    std::string id(int n) const { return fixtureRuleID(n).uuidString(); }
    // Saves and window loads complete only when the runtime is run. Without this call a test sees
    // the state just after the request.
    void settle() { runtime.runUntilIdle(5); }

    // Declared first because the notification center and the work queue are built from it. The
    // controller is declared last and so released first, while the things its callbacks use still
    // exist.
    DeterministicRuntime runtime{deterministicTestOptions()};
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<SettingsArchiveWork> work = std::make_shared<SettingsArchiveWork>(runtime);
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    WindowRuleStore::State state;
    std::vector<WindowRuleSeed> seeds = fixtureSeeds();
    bool seedsFail = false;
    std::vector<SaveCall> saves;
    bool ranOnMain = false;
    int paneChanges = 0;
    ViewRegistration paneRegistration;
    std::shared_ptr<WindowRulesSettingsController> controller;
};

TEST_F(WindowRulesSettingsControllerTest, AnEmptyStoreShowsNoRowsAndNoReset) {
    state.rules.clear();
    controller->reload();
    EXPECT_TRUE(controller->pane().rows.empty());
    EXPECT_FALSE(controller->pane().showsReset);
    EXPECT_EQ(controller->pane().warning, std::nullopt);
}

TEST_F(WindowRulesSettingsControllerTest, AnUnreadableStoreIsResetWithARecoveringSaveOfNoRules) {
    state.available = false;
    state.warning = "Window Rules could not be read.";
    controller->reload();
    EXPECT_TRUE(controller->pane().showsReset);
    EXPECT_EQ(controller->pane().warning, "Window Rules could not be read.");

    // An ordinary save does not recover the store, so it is refused and the reason reaches the
    // user as an alert.
    controller->toggleRule(id(1), false);
    settle();
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.informativeText, WindowRuleError::recoveryRequired().description());

    controller->confirmReset();
    ASSERT_EQ(alerts->presented.size(), 2u);
    EXPECT_EQ(alerts->presented[1].alert.messageText, "Reset Window Rules?");
    EXPECT_EQ(alerts->presented[1].alert.buttonTitles, (std::vector<std::string>{"Reset Rules", "Cancel"}));
    // Answer 0 is the first button, "Reset Rules". Nothing is saved until it is given.
    alerts->answerLast(0);
    settle();
    // The first entry is the refused toggle and the second is the reset.
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_TRUE(saves[1].rules.empty());
    EXPECT_TRUE(saves[1].recovering);
    EXPECT_TRUE(controller->pane().rows.empty());
    EXPECT_FALSE(controller->pane().showsReset);
}

TEST_F(WindowRulesSettingsControllerTest, ToggleAndRemoveSaveTheWholeListAgainstTheStoredOneOffTheMainThread) {
    // Copied before the toggle, since the save replaces state.rules and the expected list must be
    // the one from before it.
    const auto stored = state.rules;
    controller->toggleRule(id(2), false);
    settle();
    controller->removeRule(id(1));
    settle();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_FALSE(ranOnMain);
    EXPECT_EQ(saves[0].expected, stored);
    EXPECT_EQ(saves[0].rules.size(), 2u);
    EXPECT_TRUE(saves[0].rules[0].enabled);
    EXPECT_FALSE(saves[0].rules[1].enabled);
    EXPECT_EQ(saves[1].rules.size(), 1u);
    EXPECT_EQ(saves[1].rules[0].id, fixtureRuleID(2));
    ASSERT_EQ(controller->pane().rows.size(), 1u);
    // The remaining rule is still off, so the removal was built on the result of the toggle and
    // not on an older list.
    EXPECT_FALSE(controller->pane().rows[0].enabled);
    EXPECT_TRUE(alerts->presented.empty());
}

TEST_F(WindowRulesSettingsControllerTest, AToggleWhileSavingSavesNothingAndTheSwitchReturns) {
    // Left unsettled so that the removal is still pending when the toggle arrives.
    controller->removeRule(id(1));
    const int before = paneChanges;
    controller->toggleRule(id(2), false);
    EXPECT_GT(paneChanges, before);  // the row is rebuilt from the store
    // Both rows are still there because the removal has not landed, and row 1 is rule 2 with its
    // stored value. The pane change is what moves the user's switch back.
    EXPECT_TRUE(controller->pane().rows.at(1).enabled);
    settle();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_FALSE(controller->isSaving());
}

TEST_F(WindowRulesSettingsControllerTest, AVanishedOrMalformedIdDoesNothing) {
    // id(7) is a valid UUID that no rule has; the other two do not parse. Both kinds must end
    // without a save, an editor or an exception.
    for (const std::string& gone : {id(7), std::string("not-a-uuid"), std::string()}) {
        controller->toggleRule(gone, false);
        controller->removeRule(gone);
        controller->editRule(gone);
    }
    settle();
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(controller->editor(), nullptr);
}

TEST_F(WindowRulesSettingsControllerTest, AStaleEditorSaveIsRefusedAndTheEditorStays) {
    controller->editRule(id(1));
    settle();
    ASSERT_NE(controller->editor(), nullptr);
    controller->editor()->setName("Hidden a");
    // Rule 2 goes while rule 1 is being edited. The whole list is compared, so a change to an
    // unrelated rule is enough to refuse the save.
    state.rules.pop_back();  // the palette's controller removed a rule meanwhile
    controller->saveEditor();
    settle();
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, "Window Rules");
    EXPECT_EQ(alerts->presented[0].alert.informativeText, "Window Rules changed while this editor was open. Reopen the rule and try again.");
    ASSERT_NE(controller->editor(), nullptr);
    EXPECT_EQ(controller->editor()->name(), "Hidden a");
    // After a refusal the typed name survives and Save works again, so the user loses no input.
    EXPECT_TRUE(controller->editor()->saveEnabled());
}

TEST_F(WindowRulesSettingsControllerTest, TwoQuickSavesWriteOnceAndReenableTheButton) {
    controller->showEditor(std::nullopt, seeds[1], std::nullopt);
    settle();
    // A plain pointer that is valid only while the editor is open. A successful save closes it, so
    // after settle() the controller is asked again.
    auto* editor = controller->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->saveEnabled());
    controller->saveEditor();
    EXPECT_FALSE(editor->saveEnabled());
    // The first save is still pending, so this call must not queue a second one, which would add
    // the rule twice.
    controller->saveEditor();
    settle();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].rules.back().name, "Term \u2014 b");
    EXPECT_EQ(controller->editor(), nullptr);  // closed on success
    EXPECT_FALSE(controller->isSaving());
    // Two stored rules plus the new one.
    EXPECT_EQ(controller->pane().rows.size(), 3u);
}

TEST_F(WindowRulesSettingsControllerTest, ASecondOpenOnlyFrontsAndALateLoadChangesNothing) {
    controller->showEditor(std::nullopt, std::nullopt, std::nullopt);
    // Save stays disabled until the load of open windows has ended.
    EXPECT_FALSE(controller->editor()->saveEnabled());
    controller->editor()->setName("typed");
    // An editor is already open, so the rule passed here is ignored: the typed name and the "Add
    // Rule" title both stay.
    controller->showEditor(state.rules[0], std::nullopt, std::nullopt);
    EXPECT_EQ(controller->editor()->name(), "typed");
    EXPECT_EQ(controller->editor()->windowTitle(), "Add Rule");

    controller->closeEditor();
    settle();  // the closed editor's load ends now and is dropped
    EXPECT_EQ(controller->editor(), nullptr);
    controller->showEditor(std::nullopt, std::nullopt, std::nullopt);
    // The seeds are still empty, which shows that the earlier load left nothing behind; the four
    // arrive only with this editor's own load.
    EXPECT_TRUE(controller->editor()->seeds().empty());
    settle();
    EXPECT_EQ(controller->editor()->seeds().size(), 4u);
}

TEST_F(WindowRulesSettingsControllerTest, AFailedLoadSaysSoAndStillAllowsSaving) {
    // The seeds callback now throws. The failure must reach the preview as text and must not leave
    // Save disabled.
    seedsFail = true;
    controller->showEditor(std::nullopt, std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(controller->editor()->preview().text, "Couldn\u2019t check open windows. You can still save the rule.");
    EXPECT_EQ(controller->editor()->preview().tone, WindowRuleTone::orange);
    EXPECT_TRUE(controller->editor()->saveEnabled());
}

TEST_F(WindowRulesSettingsControllerTest, ADuplicateAsksAndEditThatRuleReopensIt) {
    controller->showEditor(std::nullopt, seeds[0], std::nullopt);
    settle();
    controller->saveEditor();
    // No settle() is needed after saveEditor(): the duplicate is found and the question shown
    // before any save is queued.
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, "This rule already exists");
    EXPECT_EQ(alerts->presented[0].alert.informativeText, "\u201CHide a\u201D matches the same windows and does the same thing.");
    alerts->answerLast(0);
    ASSERT_NE(controller->editor(), nullptr);
    // Answer 0 swaps the new draft for an editor on the existing rule, and the draft is never
    // saved.
    EXPECT_EQ(controller->editor()->editingRule(), state.rules[0]);
    EXPECT_TRUE(saves.empty());
}

TEST_F(WindowRulesSettingsControllerTest, ALayerChangeRebuildsThePaneAndAGoneControllerIsQuiet) {
    const int before = paneChanges;
    notifications->post(kLayersDidChangeNotification);
    settle();
    EXPECT_GT(paneChanges, before);
    controller.reset();
    notifications->post(kLayersDidChangeNotification);
    // No expectation follows, because the point is that delivery does not touch the released
    // controller.
    settle();
}

}  // namespace
}  // namespace corvane
