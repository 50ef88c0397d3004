#include "CorvaneCore/settings/LayerSettingsController.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/layers/LayersDidChangeNotification.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"

namespace corvane {
namespace {

using Action = LayerSettingsController::Action;

// Takes a single digit only: the prefix leaves room for one last character in the UUID, and
// value() would fail on a longer string.
Uuid paneLayerID(int n) { return Uuid::fromString("00000000-0000-4000-8000-00000000010" + std::to_string(n)).value(); }

// Two Desktops: the current one with Main (active, 2 windows) and Work, and
// one on another display.
class LayerSettingsControllerTest : public ::testing::Test {
protected:
    LayerSettingsControllerTest() {
        // Each Desktop lists its id, name, whether it is current, whether it can be edited, and
        // its layers. Each layer lists its id, name, whether it is Main, whether it is active, and
        // its window count.
        rows = {
            {"display:any|space-uuid:A", "Desktop 1", true, true, {{paneLayerID(1), "Main", true, true, 2}, {paneLayerID(2), "Work", false, false, 0}}},
            {"display:any|space-uuid:B", "Desktop 2", false, true, {{paneLayerID(3), "Main", true, true, 0}}},
        };
        // Comes after the rows are filled, because making the controller also loads the model from
        // them.
        controller = makeController();
    }

    // The rows are handed out through a callback, so a test can edit them in place and the next
    // reload sees the change.
    std::shared_ptr<LayerSettingsController> makeController() {
        auto made = LayerSettingsController::make({
            .layerSettingsDesktops = [this] { return rows; },
            .createLayer = [this](const std::string& name, const std::string& space) { command("create " + name + " on " + space); },
            .renameLayer = [this](const Uuid&, const std::string& name, const std::string&) { command("rename " + name); },
            .deleteLayer = [this](const Uuid&, const std::string&) { command("delete"); },
            .reorderLayers = [this](const std::vector<Uuid>& ids, const std::string&) { command("reorder " + std::to_string(ids.size())); },
            .activateLayer = [this](const Uuid&, const std::string&) { command("activate"); },
            .feedbackPresenter = feedback,
            .work = work,
            .alerts = alerts,
            .mainQueue = runtime.mainQueue(),
            .notifications = notifications,
            .workspaceNotifications = workspaceNotifications,
        });
        // Answers no prompt by itself: it stores the request and the commit function, so a test
        // chooses when to commit, or leaves the prompt open as a cancelled one. Requests and
        // commits share an index.
        promptRegistrations.push_back(
            made->promptForName.add([this](const LayerSettingsController::NameRequest& request, std::function<void(const std::string&)> commit) {
                prompts.push_back(request);
                commits.push_back(std::move(commit));
            }));
        made->reloadFromModel();
        return made;
    }

    // Stands in for every layer command. It is recorded before the possible throw, so a failed
    // command still appears in commandsRun, but it posts no change notification.
    void command(const std::string& what) {
        // Sticky on purpose: one command on the main thread is enough to keep this true for the
        // rest of the test.
        ranOnMain = ranOnMain || runtime.isMainThread();
        commandsRun.push_back(what);
        if (failing) throw std::runtime_error("A layer named \u201CWork\u201D already exists.");
        notifications->post(kLayersDidChangeNotification);
    }

    // Runs the queued command, its completion and the reload after the notification. Before this
    // call the pane still shows the state from before the command.
    void settle() { runtime.runUntilIdle(5); }

    DeterministicRuntime runtime{deterministicTestOptions()};
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<SimNotificationCenter> workspaceNotifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<SettingsArchiveWork> work = std::make_shared<SettingsArchiveWork>(runtime);
    std::shared_ptr<testing::RecordingFeedbackPresenter> feedback = std::make_shared<testing::RecordingFeedbackPresenter>();
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    std::vector<LayerSettingsDesktop> rows;
    std::vector<LayerSettingsController::NameRequest> prompts;
    std::vector<std::function<void(const std::string&)>> commits;
    std::vector<ViewRegistration> promptRegistrations;
    std::vector<std::string> commandsRun;
    bool failing = false;
    bool ranOnMain = false;
    // Declared last so that it is destroyed first, while the rows, recorders and queues its
    // callbacks use still exist.
    std::shared_ptr<LayerSettingsController> controller;
};

TEST_F(LayerSettingsControllerTest, AddRunsOffTheMainThreadOneAtATimeAndShowsTheLayer) {
    EXPECT_EQ(controller->model().selectedLayerID, paneLayerID(1));
    controller->run(Action::add);
    ASSERT_EQ(prompts.size(), 1u);
    // The Desktop already has two layers, so the suggested name counts on from there.
    EXPECT_EQ(prompts[0].initialName, "Layer 3");
    EXPECT_EQ(prompts[0].buttonTitle, "Add");
    commits[0]("Layer 3");
    // The pane turns busy as soon as the name is committed, not when the command starts, which
    // leaves no gap for a second action.
    EXPECT_TRUE(controller->isBusy());
    EXPECT_FALSE(controller->isEnabled(Action::add));
    controller->run(Action::activate);  // dropped while busy
    settle();
    // A single entry shows that the activate request was dropped and not queued behind the create.
    EXPECT_EQ(commandsRun, std::vector<std::string>{"create Layer 3 on display:any|space-uuid:A"});
    EXPECT_FALSE(ranOnMain);
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(feedback->shown(), std::vector<std::string>{"layer"});
    EXPECT_EQ(controller->model().selectedLayerID, paneLayerID(1));  // the selection is kept
}

TEST_F(LayerSettingsControllerTest, AFailedCommandShowsItsErrorAndNoFeedback) {
    // Row 1 is Work; the prompt below has to name the selected layer and not the active one.
    controller->tableSelectionChanged(1);
    failing = true;
    controller->run(Action::rename);
    EXPECT_EQ(prompts.at(0).informativeText, "Enter a new name for \u201CWork\u201D.");
    commits[0]("Work");
    settle();
    // The exception's text is shown word for word, so command errors must be readable by the user.
    EXPECT_EQ(controller->errorText(), "A layer named \u201CWork\u201D already exists.");
    EXPECT_TRUE(feedback->shown().empty());
    EXPECT_TRUE(controller->isEnabled(Action::rename));
    // Choosing a Desktop, even the one already shown, clears the error and moves the selection
    // from Work back to the active layer, Main.
    controller->desktopChanged("display:any|space-uuid:A");
    EXPECT_EQ(controller->errorText(), std::nullopt);
    EXPECT_EQ(controller->model().selectedLayerID, paneLayerID(1));
}

TEST_F(LayerSettingsControllerTest, RemovingTheActiveLayerAsksAndShowsTheNewOne) {
    // Makes Work the active layer, since Main cannot be removed. The reload is needed because the
    // pane works on its own copy of the rows.
    rows[0].layers[1].isActive = true;
    rows[0].layers[0].isActive = false;
    controller->reloadFromModel();
    controller->tableSelectionChanged(1);
    controller->run(Action::remove);
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, "Remove Layer \u201CWork\u201D?");
    EXPECT_EQ(alerts->presented[0].alert.informativeText, "The layer has no windows. This can\u2019t be undone.");
    // The first argument picks the alert, the second the button. Button 1 cancels, so no command
    // may follow; the second request raises a new alert at index 1.
    alerts->answer(0, 1);
    settle();
    EXPECT_TRUE(commandsRun.empty());
    controller->run(Action::remove);
    alerts->answer(1, 0);
    settle();
    EXPECT_EQ(commandsRun, std::vector<std::string>{"delete"});
    // Deleting the active layer brings another one on screen, hence the same feedback as for a
    // switch.
    EXPECT_EQ(feedback->shown(), std::vector<std::string>{"layer"});
}

TEST_F(LayerSettingsControllerTest, ChangesMadeElsewhereShowUpAndAReplacedControllerIsQuiet) {
    rows[0].layers[1].name = "Focus";
    notifications->post(kLayersDidChangeNotification);
    settle();
    EXPECT_EQ(controller->model().desktop()->layers[1].name, "Focus");
    rows[1].isCurrent = true;
    rows[0].isCurrent = false;
    // Desktop switches arrive through the separate workspace center, so this fails if the pane
    // listens only to the one used for layer changes.
    workspaceNotifications->post(std::string(workspace_notification::kActiveSpaceDidChange));
    settle();
    EXPECT_TRUE(controller->model().desktops[1].isCurrent);

    int redraws = 0;
    controller->run(Action::activate);
    // Registered after run() so that redraws made while starting the action are not counted.
    const auto redrawRegistration = controller->onChange.add([&] { ++redraws; });
    // The command is already under way when the controller goes. It still has to finish, as the
    // user asked for it, but its completion must not redraw or give feedback for a page that is
    // gone.
    controller.reset();  // the page shown again replaces it
    settle();
    EXPECT_EQ(redraws, 0);
    EXPECT_FALSE(commandsRun.empty());
    EXPECT_TRUE(feedback->shown().empty());
}

TEST_F(LayerSettingsControllerTest, CancellingOrOtherDesktopsRunNothingVisible) {
    controller->run(Action::add);
    settle();
    EXPECT_TRUE(commandsRun.empty());  // the prompt was never answered
    controller->desktopChanged("display:any|space-uuid:B");
    // This Desktop can be edited but is not current, which blocks activation while still allowing
    // a layer to be added.
    EXPECT_FALSE(controller->isEnabled(Action::activate));
    EXPECT_EQ(controller->model().note(), "Switch to Desktop 2 to activate one of its layers.");
    controller->run(Action::add);
    // Uses back() because the first prompt's unanswered commit still sits at index 0.
    commits.back()("Side");
    settle();
    EXPECT_EQ(commandsRun, std::vector<std::string>{"create Side on display:any|space-uuid:B"});
    // The new layer is on a Desktop that is not current, so nothing visible changed and no
    // feedback is due.
    EXPECT_TRUE(feedback->shown().empty());
    // An unknown count gives a dash and not "0 windows", which would claim that the layer is
    // empty.
    EXPECT_EQ(LayerSettingsController::windowsText({paneLayerID(1), "Main", true, true, std::nullopt}), "\u2014");
    EXPECT_EQ(LayerSettingsController::windowsText({paneLayerID(1), "Main", true, true, 1}), "1 window");
    EXPECT_EQ(LayerSettingsController::windowsText({paneLayerID(1), "Main", true, true, 0}), "0 windows");
}

}  // namespace
}  // namespace corvane
