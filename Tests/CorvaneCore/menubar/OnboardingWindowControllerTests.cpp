/*
 * Drives the Getting Started window controller through its five steps without a real window, login
 * item or layouts file. OnboardingWorld wires the controller to in-memory stores and to callbacks
 * that append to calls or read fields a test can change. Tests act through the controller or the
 * recorded window, then read the latest state that window was shown. Finishing is split in two:
 * the controller hands a completion to onFinish, and the window stays open until the test runs
 * that completion or moves the main loop past the fallback.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/menubar/OnboardingWindowController.hpp"
#include "CorvanePlatform/sim/SimLoginItems.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/menubar/RecordingOnboardingWindow.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"

namespace corvane {
namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;
using testing::RecordingOnboardingWindow;

// Each layout gets a single WorkArea whatever its id suggests, because these tests look only at
// ids and titles.
LayoutDefinition starter(const std::string& id, const std::string& title) {
    return LayoutDefinition{.id = id, .title = title, .workAreas = {WorkAreaDefinition{.id = 1}}};
}

// The controller over in-memory stores, a recorded window and a finish
// callback that keeps the completion it is handed.
struct OnboardingWorld {
    OnboardingWorld() {
        // Built in the body, before the controller, because the controller receives this pointer
        // by value in the options below. The other members are already initialised by now.
        launchAtLogin = std::make_shared<LaunchAtLoginController>(preferences, std::make_shared<MainAppLaunchAtLoginService>(loginItems),
                                                                  LaunchAtLoginEligibility::automatic(), Logger(runtime.clock(), log, "app"));
        // The callbacks capture this and read the fields when they are called, so a test can
        // change health, definitions or defaultID after construction. It also means the world must
        // not be copied or moved.
        controller = OnboardingWindowController::make({
            .runtime = runtime,
            .makeWindow =
                [this](std::weak_ptr<OnboardingWindowDelegate> delegate) {
                    // Each build replaces the recorder, so shown() reads the newest window. The
                    // world keeps its own reference, which lets a test inspect closeCount and the
                    // shown states after the controller has closed the window.
                    window = std::make_shared<RecordingOnboardingWindow>(std::move(delegate));
                    ++windowsBuilt;
                    return window;
                },
            .stateStore = stateStore,
            .appearanceSettings = appearance,
            .performExplicitly =
                [this](const std::function<void()>& body) {
                    // Recorded before the body runs, so "perform" comes ahead of whatever the body
                    // itself records.
                    calls.push_back("perform");
                    body();
                },
            .applyLayout = [this] { calls.push_back("applyLayout"); },
            .isManagementAvailable = [this] { return managementAvailable; },
            .invalidateUndoOperation = [this] { calls.push_back("invalidateUndo"); },
            .layoutDefinitions = [this] { return definitions; },
            .defaultLayoutID = [this] { return defaultID; },
            .setDefaultLayout =
                [this](const std::string& id) -> std::string {
                    // Throws before the assignment, so a refused change leaves defaultID as it
                    // was. The exception's text is what the page is expected to display.
                    if (refuseDefault) throw std::runtime_error("The layouts file could not be written.");
                    defaultID = id;
                    return "New Desktops will use " + id + ".";
                },
            .accessibilityHealth = [this] { return health; },
            .refreshAccessibilityHealth = [this] { calls.push_back("refreshHealth"); },
            .promptForAccessibility = [this] { calls.push_back("prompt"); },
            .feedbackPresenter = feedback,
            .launchAtLogin = launchAtLogin,
            .onFinish = [this](std::function<void()> completion) { completions.push_back(std::move(completion)); },
            .log = &menuLog,
        });
    }

    // Needs a window that has been shown at least once: window is null until the controller builds
    // one, and back() on an empty list is undefined.
    const OnboardingWindowState& shown() const { return window->shown.back(); }
    // Use it only for a step at or ahead of the current one. It presses forward until the steps
    // match, so a step already passed would never end the loop.
    void goTo(OnboardingStep step) {
        while (controller->currentStep() != step) controller->goForward();
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog log;
    // Takes the runtime's clock and the log, so both have to be declared above it.
    Logger menuLog{runtime.clock(), log, "menu"};
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    std::shared_ptr<OnboardingStateStore> stateStore = std::make_shared<OnboardingStateStore>(defaults);
    std::shared_ptr<AppearanceSettingsStore> appearance = std::make_shared<AppearanceSettingsStore>(defaults);
    std::shared_ptr<SimLoginItems> loginItems = std::make_shared<SimLoginItems>();
    // The login wish starts as enableRequested, and the login box test expects the box to be on
    // before anyone touches it.
    std::shared_ptr<LaunchAtLoginPreferenceStore> preferences = std::make_shared<LaunchAtLoginPreferenceStore>(defaults, Mode::enableRequested);
    std::shared_ptr<LaunchAtLoginController> launchAtLogin;
    std::shared_ptr<testing::RecordingFeedbackPresenter> feedback = std::make_shared<testing::RecordingFeedbackPresenter>();
    std::vector<LayoutDefinition> definitions = {starter("full", "Full"), starter("split-30-70", "Split"), starter("split-50-50", "Halves")};
    // Already the recommended layout, so a test about the first-run choice has to set another
    // default before opening the window.
    std::string defaultID = "split-30-70";
    bool refuseDefault = false;
    bool managementAvailable = false;
    // Trusted by default, so Continue works on the last step unless a test sets another health
    // before opening the window.
    AccessibilityHealth health = AccessibilityHealth::trusted;
    std::vector<std::string> calls;
    // Completions are kept and not run, which lets a test decide when, how often or whether the
    // finish is reported back.
    std::vector<std::function<void()>> completions;
    std::shared_ptr<RecordingOnboardingWindow> window;
    int windowsBuilt = 0;
    // Declared last, so the world drops its reference to the controller before the fields that the
    // callbacks point into are destroyed.
    std::shared_ptr<OnboardingWindowController> controller;
};

TEST(OnboardingWindow, StepsRunFromWelcomeToControlsWithBackHiddenOnlyFirst) {
    OnboardingWorld world;
    world.controller->show(true);
    EXPECT_EQ(world.shown().progress, "STEP 1 OF 5");
    EXPECT_TRUE(world.shown().isBackHidden);
    EXPECT_EQ(world.shown().page.title, "Your Mac already has workspaces");
    EXPECT_EQ(world.window->presentCount, 1);

    // Holds the titles of steps 2 to 5, since step 1 is checked above. Index 0 is therefore seen
    // after one goForward and expects "STEP 2 OF 5".
    const std::vector<std::string> titles = {"Desktops, WorkAreas, and stacks", "Choose a default layout", "Make WorkAreas feel at home",
                                             "Controls and Accessibility"};
    for (std::size_t index = 0; index < titles.size(); ++index) {
        world.controller->goForward();
        EXPECT_EQ(world.shown().progress, "STEP " + std::to_string(index + 2) + " OF 5");
        EXPECT_FALSE(world.shown().isBackHidden);
        EXPECT_EQ(world.shown().page.title, titles[index]);
    }
    // The loop ends on step 5, so one step back lands on appearance, the fourth.
    world.controller->goBack();
    EXPECT_EQ(world.controller->currentStep(), OnboardingStep::appearance);
}

TEST(OnboardingWindow, SetUpLaterKeepsTheHoldAndTheMenuReopensAtWelcome) {
    OnboardingWorld world;
    world.controller->show(true);
    // Leaves the welcome step first, so that "STEP 1 OF 5" after reopening proves the position was
    // reset and not merely never moved.
    world.goTo(OnboardingStep::layout);
    world.controller->setUpLater();

    EXPECT_FALSE(world.controller->isOpen());
    EXPECT_FALSE(world.stateStore->isCompleted());
    EXPECT_FALSE(world.defaults->integerValue("onboardingCompletedVersion"));
    world.controller->show(true);
    EXPECT_EQ(world.windowsBuilt, 2) << "a fresh window after a close";
    EXPECT_EQ(world.shown().progress, "STEP 1 OF 5");
}

TEST(OnboardingWindow, PuttingItOffSaysOnceThatManagementWaitsAndHowToContinue) {
    // The whole sentence is compared, including the ellipsis character written as an escape, so a
    // change to the controller's wording has to be repeated here.
    const std::string said =
        "Corvane waits for Getting Started before it manages any window. To continue it, open the command palette (Command-/) and choose "
        "Corvane Menu, then Continue Getting Started\u2026";
    struct Case {
        const char* name;
        std::function<void(OnboardingWorld&)> closeIt;
        std::vector<std::string> logged;
    };
    // Both ways a user puts setup off log the message once. Closing through the controller and
    // finishing log nothing, and for these two the list must stay empty even after the later Set
    // Up Later.
    const Case cases[] = {
        {"Set Up Later", [](OnboardingWorld& world) { world.controller->setUpLater(); }, {said}},
        {"the window's close button", [](OnboardingWorld& world) { world.window->close(); }, {said}},
        {"the program ending", [](OnboardingWorld& world) { world.controller->close(); }, {}},
        {"completion",
         [](OnboardingWorld& world) {
             world.goTo(OnboardingStep::controls);
             world.controller->goForward();
             // onFinish only stores the completion, so it has to be run by hand for the window to
             // close. at(0) throws if the forward press did not begin finishing.
             world.completions.at(0)();
         },
         {}},
    };
    for (const Case& c : cases) {
        OnboardingWorld world;
        world.controller->show(true);
        c.closeIt(world);
        EXPECT_FALSE(world.controller->isOpen()) << c.name;
        // The second opening and closing is what tests "once": the full list of menu messages is
        // compared, so a repeated message would fail the case.
        world.controller->show(true);
        world.controller->setUpLater();
        EXPECT_EQ(world.log.messages("menu"), c.logged) << c.name << ", then closed a second time";
    }
}

TEST(OnboardingWindow, ResumingAccessibilitySetupOpensOnControls) {
    OnboardingWorld world;
    world.controller->showResumingAccessibilitySetup();
    EXPECT_EQ(world.shown().progress, "STEP 5 OF 5");
    EXPECT_EQ(world.shown().page.title, "Controls and Accessibility");
    // An ASSERT, because the next check indexes the second card and must not run on a shorter
    // list.
    ASSERT_EQ(world.shown().page.cards.size(), 3u);
    EXPECT_EQ(world.shown().page.cards[1].body, "Option-Shift-H / J / K / L moves the focused window between WorkAreas.")
        << "without the platform's key names, the shortcuts' own words";
}

TEST(OnboardingWindow, UntrustedAccessibilityHoldsContinueUntilARefreshSeesTheGrant) {
    OnboardingWorld world;
    // Set before the window opens, so the first state shown is already the blocked one.
    world.health = AccessibilityHealth::unavailable;
    world.controller->showResumingAccessibilitySetup();
    EXPECT_EQ(world.shown().nextTitle, "Enable Accessibility to Continue");
    EXPECT_FALSE(world.shown().isNextEnabled);
    EXPECT_EQ(world.shown().page.accessibilityStatus, (OnboardingStatusLine{"Accessibility: Required to continue", OnboardingTone::orange}));

    world.controller->goForward();
    EXPECT_TRUE(world.completions.empty()) << "Continue does nothing while untrusted";
    world.controller->enableAccessibility();
    // The order matters here: the prompt is requested first and health is refreshed after it. Only
    // these two calls are expected, so the blocked forward press recorded nothing.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"prompt", "refreshHealth"}));

    // Changing the field does not touch the page by itself. The controller picks up the new health
    // when refresh() reads it through the callback.
    world.health = AccessibilityHealth::trusted;
    world.controller->refresh();
    EXPECT_EQ(world.shown().nextTitle, "Continue");
    EXPECT_TRUE(world.shown().isNextEnabled);
    EXPECT_EQ(world.shown().page.accessibilityStatus,
              (OnboardingStatusLine{"Accessibility: Enabled — ready to continue", OnboardingTone::green}));
}

TEST(OnboardingWindow, CompletionStoresFourBeforeClosingAndRunsOnce) {
    OnboardingWorld world;
    world.controller->showResumingAccessibilitySetup();
    // The first press on the last step stores the version, shows the busy button and hands over
    // one completion. The second arrives while that completion is still pending and must not
    // produce another.
    world.controller->goForward();
    world.controller->goForward();

    ASSERT_EQ(world.completions.size(), 1u) << "a second press while completing does nothing";
    // Guards the index below. The busy state is expected through the window's immediate display
    // path, exactly once despite the two presses.
    ASSERT_EQ(world.window->displayedImmediately.size(), 1u);
    EXPECT_EQ(world.window->displayedImmediately[0]->nextTitle, "Preparing Desktop…");
    EXPECT_FALSE(world.window->displayedImmediately[0]->isNextEnabled);
    // The version is stored while the window is still open, so completion does not depend on the
    // callback ever arriving.
    EXPECT_EQ(world.defaults->integerValue("onboardingCompletedVersion"), 4);
    EXPECT_TRUE(world.controller->isOpen());

    // Trusted health would normally enable Continue, so this refresh shows that pending completion
    // takes priority over health.
    world.health = AccessibilityHealth::trusted;
    world.controller->refresh();
    EXPECT_FALSE(world.shown().isNextEnabled) << "a refresh while completing keeps the button disabled";

    world.completions[0]();
    EXPECT_FALSE(world.controller->isOpen());
    EXPECT_EQ(world.window->closeCount, 1);
    // Runs the same completion again and then lets 6 seconds pass, beyond the point where the
    // fallback would act. Neither may close the window a second time or show feedback.
    world.completions[0]();
    world.runtime.runMainLoopFor(6.0);
    EXPECT_EQ(world.window->closeCount, 1) << "closes once, and the fallback was cancelled";
    EXPECT_TRUE(world.feedback->shown().empty());
}

TEST(OnboardingWindow, AFinishCallbackThatNeverCallsBackIsCoveredByTheFallback) {
    OnboardingWorld world;
    world.controller->showResumingAccessibilitySetup();
    world.controller->goForward();
    // The two runs bracket the fallback: nothing has happened at 4.9 seconds, and 0.2 seconds
    // more, 5.1 in total, must trigger it.
    world.runtime.runMainLoopFor(4.9);
    EXPECT_TRUE(world.controller->isOpen());
    EXPECT_TRUE(world.feedback->shown().empty());

    // Set before time moves on, so the presenter runs the completion it is given when the fallback
    // shows its "layout" feedback. That completion closes the window.
    world.feedback->runsCompletions = true;
    world.runtime.runMainLoopFor(0.2);
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layout"}));
    EXPECT_FALSE(world.controller->isOpen());
    EXPECT_TRUE(world.stateStore->isCompleted());
    // The real completion arrives after the fallback has done its work and must find nothing left
    // to close.
    world.completions[0]();
    EXPECT_EQ(world.window->closeCount, 1);
}

TEST(OnboardingWindow, ClosingWhileCompletingKeepsCompletionAndDropsTheLateAction) {
    OnboardingWorld world;
    world.controller->showResumingAccessibilitySetup();
    world.controller->goForward();
    // Closes from the window's side while the completion is pending. The version was stored by the
    // forward press, so it survives. The elapsed fallback time and the late completion must then
    // have no effect.
    world.window->close();
    world.runtime.runMainLoopFor(6.0);
    world.completions[0]();

    EXPECT_TRUE(world.stateStore->isCompleted());
    EXPECT_EQ(world.window->closeCount, 1);
    EXPECT_TRUE(world.feedback->shown().empty()) << "no fallback after the close";
}

TEST(OnboardingWindow, TheLayoutPageOffersTheStartersThatExist) {
    struct Case {
        const char* name;
        std::vector<LayoutDefinition> definitions;
        std::string defaultID;
        std::vector<std::string> titles;
        std::vector<bool> on;
        std::optional<std::string> note;
    };
    // Choices follow a fixed order, not that of the definitions: in the third case Halves is
    // listed before Full, yet Full is shown first. The note needs a default that is defined but
    // not among the starters, so "wide" gets one while "full" and the undefined "gone" do not.
    const std::vector<Case> cases = {
        {"all starters, the recommended default",
         {starter("full", "Full"), starter("split-30-70", "Split"), starter("split-50-50", "Halves")},
         "split-30-70",
         {"Full — Simplest", "Split — Recommended", "Halves"},
         {false, true, false},
         std::nullopt},
        {"a custom default",
         {starter("full", "Full"), starter("split-30-70", "Split"), starter("split-50-50", "Halves"), starter("wide", "Wide")},
         "wide",
         {"Full — Simplest", "Split — Recommended", "Halves"},
         {false, false, false},
         "Current default: Wide. Leave the choices below unselected to keep this custom layout."},
        {"a missing starter is skipped",
         {starter("split-50-50", "Halves"), starter("full", "Full")},
         "full",
         {"Full — Simplest", "Halves"},
         {true, false},
         std::nullopt},
        {"a default that names no layout has no note", {starter("full", "Full")}, "gone", {"Full — Simplest"}, {false}, std::nullopt},
    };
    for (const auto& c : cases) {
        OnboardingWorld world;
        world.definitions = c.definitions;
        world.defaultID = c.defaultID;
        world.controller->show(true);
        // Arriving here on a first run must not replace the custom "wide", nor "full" when the
        // recommended layout is not defined.
        world.goTo(OnboardingStep::layout);
        std::vector<std::string> titles;
        std::vector<bool> on;
        for (const auto& choice : world.shown().page.layoutChoices) {
            titles.push_back(choice.title);
            on.push_back(choice.isOn);
        }
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(on, c.on) << c.name;
        EXPECT_EQ(world.shown().page.customDefaultNote, c.note) << c.name;
    }
}

// A first run's layouts file starts on the built-in Full, which nobody
// chose: the layout page starts on the recommended 30/70, stored as the
// default. The user's own pick is kept when they come back to the page,
// and a Getting Started finished before leaves the default alone.
TEST(OnboardingWindow, AFirstRunStartsOnTheRecommendedLayoutAndKeepsTheUsersPick) {
    const struct {
        const char* name;
        bool finishedBefore;
        std::string shownDefault;
        std::vector<bool> on;
    } cases[] = {
        {"a first run", false, "split-30-70", {false, true, false}},
        {"finished before", true, "full", {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingWorld world;
        world.defaultID = "full";
        // Completed before the window opens, because reaching the layout page is what would
        // otherwise move the default from full to split-30-70.
        if (c.finishedBefore) world.stateStore->complete();
        world.controller->show(true);
        world.goTo(OnboardingStep::layout);
        EXPECT_EQ(world.defaultID, c.shownDefault);
        std::vector<bool> on;
        for (const auto& choice : world.shown().page.layoutChoices) on.push_back(choice.isOn);
        EXPECT_EQ(on, c.on);

        // Tag 0 is Full, the very default that the first visit replaced. Leaving and re-entering
        // the page shows that the replacement is not repeated over an explicit choice.
        world.controller->defaultLayoutChanged(0);
        world.controller->goBack();
        world.controller->goForward();
        EXPECT_EQ(world.defaultID, "full") << "the user's pick stays";
        EXPECT_TRUE(world.shown().page.layoutChoices[0].isOn);
    }
}

TEST(OnboardingWindow, ChoosingALayoutByTagSetsTheDefaultAndAFailureKeepsTheRadios) {
    OnboardingWorld world;
    // Listed in the opposite order to the page, which shows Full and then Halves. Tag 0 must give
    // full, whereas indexing this list directly would give split-50-50.
    world.definitions = {starter("split-50-50", "Halves"), starter("full", "Full")};
    world.controller->show(true);
    world.goTo(OnboardingStep::layout);

    world.controller->defaultLayoutChanged(0);
    EXPECT_EQ(world.defaultID, "full") << "tag 0 is the first choice shown, not the first starter id";
    EXPECT_EQ(world.shown().page.layoutStatus, (OnboardingStatusLine{"New Desktops will use full.", OnboardingTone::secondary}));
    EXPECT_TRUE(world.shown().page.layoutChoices[0].isOn);

    // Two choices are shown, so the valid tags are 0 and 1, and 7 must be ignored without changing
    // the default.
    world.controller->defaultLayoutChanged(7);
    EXPECT_EQ(world.defaultID, "full") << "a tag outside the choices does nothing";

    // The callback now throws before storing anything. Its text becomes the red status line, and
    // the selection stays on Full because that is still the default.
    world.refuseDefault = true;
    world.controller->defaultLayoutChanged(1);
    EXPECT_EQ(world.shown().page.layoutStatus, (OnboardingStatusLine{"The layouts file could not be written.", OnboardingTone::red}));
    EXPECT_TRUE(world.shown().page.layoutChoices[0].isOn);
    EXPECT_FALSE(world.shown().page.layoutChoices[1].isOn);
}

TEST(OnboardingWindow, AGapChangedDuringOnboardingIsStoredWithoutRetiling) {
    // The gap is saved and "layout" feedback is shown in both runs. Only the calls differ: with
    // management available, undo is invalidated before the layout is applied, and without it
    // neither call is made.
    for (const bool available : {false, true}) {
        OnboardingWorld world;
        world.managementAvailable = available;
        world.controller->show(true);
        world.goTo(OnboardingStep::appearance);
        world.controller->gapChanged(14);

        EXPECT_EQ(world.appearance->settings().windowGap, 14);
        EXPECT_EQ(world.shown().page.appearance->windowGap, 14);
        EXPECT_EQ(world.shown().page.personalizationStatus, (OnboardingStatusLine{"Appearance saved.", OnboardingTone::secondary}));
        EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layout"}));
        const std::vector<std::string> expected =
            available ? std::vector<std::string>{"perform", "invalidateUndo", "applyLayout"} : std::vector<std::string>{"perform"};
        EXPECT_EQ(world.calls, expected) << "available: " << available;
    }
}

TEST(OnboardingWindow, ACustomColourSwitchesTheModeToCustom) {
    OnboardingWorld world;
    world.controller->show(true);
    world.goTo(OnboardingStep::appearance);
    // Passing no colour still switches the mode to custom, and the colour then shown is the
    // default border colour, so the page has a value to display.
    world.controller->customColorChanged(std::nullopt);
    EXPECT_EQ(world.shown().page.appearance->borderColorMode, WorkAreaBorderColorMode::custom);
    EXPECT_EQ(world.shown().page.appearance->customBorderColor, AppearanceSettings::kDefaultBorderColor);
}

TEST(OnboardingWindow, TheLoginBoxStoresAWishBeforeCompletionAndRegistersAfterIt) {
    OnboardingWorld world;
    world.controller->showResumingAccessibilitySetup();
    EXPECT_EQ(world.shown().page.launchAtLoginOn, true);
    world.controller->launchAtLoginChanged(false);
    // Before completion only the wish is stored. The register and unregister counts are added, so
    // a total of 0 rules out both kinds of call.
    EXPECT_EQ(world.preferences->preference().mode, Mode::disableRequested);
    EXPECT_EQ(world.loginItems->script().registerCalls + world.loginItems->script().unregisterCalls, 0);
    // Going back and forward rebuilds the controls page, so the box has to be restored from the
    // stored wish and not from the old page.
    world.controller->goBack();
    world.controller->goForward();
    EXPECT_EQ(world.shown().page.launchAtLoginOn, false) << "kept across a rebuild of the page";

    // Marks completion directly on the shared store while the window stays open. The next change
    // of the box must notice this and register at once, with no reopening in between.
    world.stateStore->complete();
    world.controller->launchAtLoginChanged(true);
    EXPECT_EQ(world.loginItems->script().registerCalls, 1) << "after completion the box registers at once";
    EXPECT_EQ(world.shown().page.launchAtLoginOn, true);
}

}  // namespace
}  // namespace corvane
