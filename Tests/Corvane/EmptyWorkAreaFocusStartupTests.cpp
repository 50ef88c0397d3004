// The empty-WorkArea panel in the whole start-up routine: once Option+L
// rests the logical WorkArea focus on the empty right half, the panel is
// presented over it as a key window of this process, which becomes the
// frontmost application; Option+H back to the left half's window dismisses
// it, and so does a will-sleep. Where the window server applies the panel's
// activation late, a window launched into the right half meanwhile keeps
// the keyboard, and a focus report from before Option+L does not take it
// back. Where the user leaves the panel for a window, the next step starts
// from that window's WorkArea; where a window is taken in behind the panel,
// it gets the keyboard once the pass that took it in has committed; after a
// Desktop round trip the window manager's own pick does not take it, nor
// its pick of a window that a layer switch is hiding.

#include "StartupHarness.hpp"

#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/sim/SimDesktopState.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "Support/focus/SimEmptyWorkAreaPanelHost.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace corvane::testing {
namespace {

// Control+Option+1 for the "50/50" layout; Option+H and Option+L.
constexpr std::uint32_t kHalvesKeyCode = 18;
constexpr std::uint32_t kHalvesModifiers = 0x1800;
constexpr std::uint32_t kFocusLeftKey = 4;
constexpr std::uint32_t kFocusRightKey = 37;
constexpr std::uint32_t kFocusModifiers = 0x800;

struct EmptyPanelRun {
    StartupHarness app;
    std::shared_ptr<SimEmptyWorkAreaPanelHost> panelHost;
    ProcessID mail{};
    WindowNumber inbox{};

    // `activationDelay`: how long the window server takes to apply the
    // panel's activation.
    // `opensInbox`: whether Mail's Inbox is open at the start.
    explicit EmptyPanelRun(double activationDelay = 0, bool opensInbox = true) {
        app.services().makeEmptyWorkAreaPanelHost = [this, world = app.world(), screens = app.platform().screens, activationDelay](const AppLog&,
                                                                                                                                   ProcessID ownProcess) {
            panelHost = std::make_shared<SimEmptyWorkAreaPanelHost>(world, ownProcess, firstScreenMaxYReader(screens), activationDelay);
            return panelHost;
        };
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000D0B2")});
        mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        if (opensInbox) inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 500, 400)});
        std::filesystem::create_directories(app.settingsFolder());
        writeFile(app.settingsFolder() / "layout-hotkeys.json",
                  std::string(R"({"split-50-50": {"keyCode": 18, "modifiers": 6144, "display": "Control+Option+1"}})"));
    }
    bool press(std::uint32_t key, std::uint32_t modifiers) { return std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(key, modifiers); }
    EmptyWorkAreaFocusController& panel() { return *app.session()->components().emptyWorkAreaFocus; }
    // Another change of the focused Desktop's model lands (an enrollment
    // elsewhere, a layout step): its revision moves on.
    void publishAChangeOfTheFocusedDesktop() {
        auto& components = app.session()->components();
        const auto focus = components.logicalWorkAreaFocus->focus();
        ASSERT_TRUE(focus);
        components.modelRuntime->queue()->sync([&] {
            const auto& profiles = components.profileStore->profilesBySpaceID();
            const auto found = profiles.find(focus->nativeSpaceID);
            ASSERT_NE(found, profiles.end());
            found->second->publishSuccessfulMutation();
        });
    }
    // The panel's window as the simulated desktop lists it: owner, and
    // whether it is on screen.
    std::optional<std::pair<ProcessID, bool>> listedPanel() {
        const auto numbers = panel().panelWindowNumbers();
        if (numbers.size() != 1) return std::nullopt;
        const auto state = app.world()->snapshot();
        const auto found = state.windows.find(*numbers.begin());
        if (found == state.windows.end()) return std::nullopt;
        return std::pair{found->second.pid, !found->second.minimized};
    }
};

TEST(EmptyWorkAreaFocusStartup, TheEmptyRightHalfHoldsTheKeyboardUntilTheFocusGoesBack) {
    EmptyPanelRun run;
    const auto ownProcess = static_cast<ProcessID>(::getpid());
    std::optional<LogicalWorkAreaFocus> presented, presentedAfterReturn;
    std::optional<std::pair<ProcessID, bool>> listed, listedAfterReturn;
    std::optional<ProcessID> frontmost, frontmostAfterReturn;
    run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
    run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
    run.app.at(2.5, [&] {
        presented = run.panel().presentedFocus();
        listed = run.listedPanel();
        frontmost = run.app.world()->frontmostPID();
        EXPECT_TRUE(run.press(kFocusLeftKey, kFocusModifiers));
    });
    run.app.at(3.5, [&] {
        presentedAfterReturn = run.panel().presentedFocus();
        listedAfterReturn = run.listedPanel();
        frontmostAfterReturn = run.app.world()->frontmostPID();
    });
    run.app.quitAt(4);
    run.app.run();

    ASSERT_TRUE(presented) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_EQ(presented->workAreaID, 2);
    EXPECT_EQ(listed, (std::pair{ownProcess, true}));
    EXPECT_EQ(frontmost, ownProcess);
    const auto traces = run.app.traces("workspace.empty-focus.presented");
    ASSERT_EQ(traces.size(), 1U);
    EXPECT_NE(traces[0].find("workAreaID=2"), std::string::npos) << traces[0];
    EXPECT_NE(traces[0].find("keyWindow=true"), std::string::npos) << traces[0];

    const auto hotKeyLines = run.app.messages("hotkey");
    ASSERT_FALSE(hotKeyLines.empty());
    EXPECT_TRUE(hotKeyLines.back().starts_with("[hotkey] Focused Desktop 1, WorkArea 1: Mail - Inbox")) << hotKeyLines.back();
    EXPECT_FALSE(presentedAfterReturn);
    EXPECT_EQ(listedAfterReturn, (std::pair{ownProcess, false}));
    EXPECT_EQ(frontmostAfterReturn, run.mail);
}

// Option+L rests the focus on the empty right half, and the panel's refresh
// has read the model when another change of the Desktop's model lands,
// before the refresh's result is checked: the panel still takes the
// keyboard.
TEST(EmptyWorkAreaFocusStartup, AChangeOfTheModelBetweenThePanelsReadingAndItsCheckStillGivesThePanelTheKeyboard) {
    EmptyPanelRun run;
    const auto ownProcess = static_cast<ProcessID>(::getpid());
    const auto targets = run.app.holdableQueue(EmptyWorkAreaFocusController::kTargetQueueLabel);
    std::optional<LogicalWorkAreaFocus> presented;
    std::optional<ProcessID> frontmost;
    bool changedUnderTheRefresh = false;
    run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
    run.app.at(1.9, [&] { targets->hold(); });
    run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
    run.app.atFirst(2, 3, [&] { return targets->waiting() > 0; }, [&] {
        targets->runWaitingHere();
        run.publishAChangeOfTheFocusedDesktop();
        changedUnderTheRefresh = true;
    });
    run.app.at(3.5, [&] {
        presented = run.panel().presentedFocus();
        frontmost = run.app.world()->frontmostPID();
    });
    run.app.quitAt(4);
    run.app.run();

    ASSERT_TRUE(changedUnderTheRefresh) << "the refresh was never parked";
    ASSERT_TRUE(presented) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_EQ(presented->workAreaID, 2);
    EXPECT_EQ(frontmost, ownProcess) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_EQ(run.app.traces("workspace.empty-focus.presented").size(), 1U);
}

TEST(EmptyWorkAreaFocusStartup, AWillSleepDismissesThePanel) {
    EmptyPanelRun run;
    bool presentedBeforeSleep = false;
    std::optional<LogicalWorkAreaFocus> presentedAfterSleep;
    run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
    run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
    run.app.at(2.5, [&] {
        presentedBeforeSleep = run.panel().presentedFocus().has_value();
        run.app.world()->systemWillSleep();
    });
    run.app.at(3.5, [&] { presentedAfterSleep = run.panel().presentedFocus(); });
    run.app.quitAt(4);
    run.app.run();

    EXPECT_TRUE(presentedBeforeSleep);
    EXPECT_FALSE(presentedAfterSleep);
}

// The panel's activation lands a second after Option+L; a terminal
// launched into the empty right half before that keeps the keyboard, and
// without one the panel still takes it.
TEST(EmptyWorkAreaFocusStartup, ALateActivationOfThePanelLeavesTheKeyboardWithAWindowLaunchedIntoTheWorkArea) {
    for (const bool launches : {true, false}) {
        SCOPED_TRACE(launches ? "a terminal launched meanwhile" : "nothing launched");
        EmptyPanelRun run(/*activationDelay=*/1.0);
        const auto ownProcess = static_cast<ProcessID>(::getpid());
        std::optional<ProcessID> terminal;
        std::optional<WindowNumber> shell;
        bool pendingAtLaunch = false;
        std::optional<ProcessID> frontmost;
        std::optional<WindowNumber> focusedTerminalWindow;
        run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
        run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
        if (launches) {
            run.app.at(2.4, [&] {
                pendingAtLaunch = run.panel().presentedFocus().has_value() && run.app.world()->frontmostPID() == run.mail;
                terminal = run.app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal", .activates = true});
                shell = run.app.world()->openWindow({.pid = *terminal, .title = "shell", .frame = Rect(800, 100, 500, 400)});
            });
        }
        run.app.at(4, [&] {
            frontmost = run.app.world()->frontmostPID();
            if (terminal) focusedTerminalWindow = run.app.world()->focusedWindow(*terminal);
        });
        run.app.quitAt(4.5);
        run.app.run();

        const auto dropped = run.app.traces("workspace.empty-focus.activation-dropped");
        if (launches) {
            EXPECT_TRUE(pendingAtLaunch) << "the panel was presented and its activation still pending";
            EXPECT_EQ(frontmost, terminal) << ::testing::PrintToString(run.app.allMessages());
            EXPECT_EQ(focusedTerminalWindow, shell);
            EXPECT_FALSE(dropped.empty()) << "the late activation came and was dropped";
        } else {
            EXPECT_EQ(frontmost, ownProcess) << ::testing::PrintToString(run.app.allMessages());
            EXPECT_TRUE(dropped.empty()) << ::testing::PrintToString(dropped);
        }
    }
}

// Mail reports its focused window just before Option+L, and the report comes
// through only after the step (the listing of Mail's windows waits for its
// time-out): within the second in which the step's launch destination
// expects its source window to be focused again, or after it. The panel's
// activation lands two seconds after the step. The report must not take the
// keyboard back from the empty right half on the strength of a focus the
// step has not had time to move, while a click on Drafts after the step is
// still followed.
TEST(EmptyWorkAreaFocusStartup, AFocusReportFromBeforeOptionLDoesNotUndoTheStepButALaterClickIsFollowed) {
    const struct {
        const char* name;
        std::optional<double> reportDelay;
        bool clickedAfterTheStep;
    } cases[] = {
        {"a report from before the step, through within the second", 0.5, false},
        {"a report from before the step, through after the second", 1.4, false},
        {"Drafts clicked after the step", std::nullopt, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EmptyPanelRun run(/*activationDelay=*/2.0);
        const auto ownProcess = static_cast<ProcessID>(::getpid());
        const WindowNumber drafts = run.app.world()->openWindow({.pid = run.mail, .title = "Drafts", .frame = Rect(150, 150, 500, 400)});
        run.app.world()->focusWindow(run.inbox);
        std::optional<WindowNumber> focusedMailWindow;
        std::optional<LogicalWorkAreaFocus> presentedAfterReport;
        std::optional<ProcessID> frontmost;
        run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
        run.app.at(1.9, [&] {
            auto& accessibility = *run.app.platform().accessibility;
            const AXElement mailElement = accessibility.applicationElement(run.mail);
            if (testCase.reportDelay) {
                accessibility.setMessagingTimeout(mailElement, *testCase.reportDelay);
                run.app.world()->injectApplicationFault(run.mail, {.name = std::string(ax_attribute::kWindows), .timesOut = true, .remainingUses = 1});
            }
            run.app.world()->deliverAXNotification(run.mail, mailElement, std::string(ax_notification::kFocusedWindowChanged),
                                                   run.app.world()->element(run.inbox));
        });
        run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
        if (testCase.clickedAfterTheStep) run.app.at(2.5, [&] { run.app.world()->focusWindow(drafts); });
        std::optional<std::int64_t> selectedWorkArea;
        run.app.at(3.6, [&] {
            presentedAfterReport = run.panel().presentedFocus();
            auto& components = run.app.session()->components();
            selectedWorkArea = components.modelRuntime->queue()->syncResult([&] {
                const auto& profiles = components.profileStore->profilesBySpaceID();
                return profiles.empty() ? std::nullopt : std::optional(profiles.begin()->second->activeLayer()->selectedWorkAreaID());
            });
        });
        run.app.at(4.5, [&] {
            frontmost = run.app.world()->frontmostPID();
            focusedMailWindow = run.app.world()->focusedWindow(run.mail);
        });
        run.app.quitAt(5);
        run.app.run();

        const auto hotKeyLines = run.app.messages("hotkey");
        ASSERT_FALSE(hotKeyLines.empty());
        EXPECT_TRUE(hotKeyLines.back().starts_with("[hotkey] Selected Desktop 1, empty WorkArea 2.")) << hotKeyLines.back();
        if (testCase.clickedAfterTheStep) {
            EXPECT_FALSE(presentedAfterReport);
            EXPECT_EQ(frontmost, run.mail) << ::testing::PrintToString(run.app.allMessages());
            EXPECT_EQ(focusedMailWindow, drafts);
            continue;
        }
        ASSERT_TRUE(presentedAfterReport) << ::testing::PrintToString(run.app.allMessages());
        EXPECT_EQ(presentedAfterReport->workAreaID, 2);
        EXPECT_EQ(selectedWorkArea, 2);
        EXPECT_EQ(frontmost, ownProcess) << ::testing::PrintToString(run.app.allMessages());
        for (const auto& line : run.app.traces("model.focus.committed")) EXPECT_EQ(line.find("cause=observed-external-focus"), std::string::npos) << line;
    }
}

// Where the window manager picks the keyboard's window on its own, the
// user leaves the empty right half for Mail's Inbox with a key of the window
// manager's, within the second in which Option+L's launch destination would
// have expected its source window to be focused again, and presses Option+L
// once more: the step starts from the Inbox's WorkArea, where the user is.
TEST(EmptyWorkAreaFocusStartup, AFocusTheUserMovesBackFromThePanelIsWhereTheNextStepStarts) {
    EmptyPanelRun run;
    run.app.platform().picksTheKeyboardsWindowOnItsOwn = true;
    run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
    run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
    run.app.at(2.3, [&] {
        // The window manager hands the keyboard back to the Inbox; Mail
        // counts as the active program all along, so only its focused
        // window's change is reported.
        run.app.input().keyDown(0, 0);
        run.app.world()->configure([&](SimDesktopState& state) {
            for (auto& application : state.applications) {
                if (application.pid != run.mail) continue;
                application.focusedWindow = run.inbox;
                state.frontmostInstance = application.instance;
            }
        });
        auto& accessibility = *run.app.platform().accessibility;
        run.app.world()->deliverAXNotification(run.mail, accessibility.applicationElement(run.mail),
                                               std::string(ax_notification::kFocusedWindowChanged), run.app.world()->element(run.inbox));
    });
    run.app.at(2.6, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
    run.app.quitAt(4);
    run.app.run();

    std::vector<std::string> steps;
    std::ranges::copy_if(run.app.messages("hotkey"), std::back_inserter(steps),
                         [](const std::string& line) { return line.starts_with("[hotkey] Selected") || line.starts_with("[hotkey] No visible"); });
    EXPECT_EQ(steps, (std::vector<std::string>{"[hotkey] Selected Desktop 1, empty WorkArea 2.", "[hotkey] Selected Desktop 1, empty WorkArea 2."}))
        << ::testing::PrintToString(run.app.allMessages());
}

// Where the window manager picks the keyboard's window on its own, a
// terminal opens into the empty right half whose panel has the keyboard, or
// is shown with its activation still on its way (a window manager that
// starts late): the pass that takes it in commits with its message, none of
// its effects cut short by the focus that follows, and then the terminal has
// the keyboard.
TEST(EmptyWorkAreaFocusStartup, AWindowEnrolledBehindThePanelIsFocusedOnceItsPassHasCommitted) {
    for (const double activationDelay : {0.0, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "panel activation delay " << activationDelay);
        EmptyPanelRun run(activationDelay);
        run.app.platform().picksTheKeyboardsWindowOnItsOwn = true;
        std::optional<ProcessID> terminal;
        std::optional<WindowNumber> shell;
        bool panelWasShown = false;
        std::optional<ProcessID> frontmost;
        std::optional<WindowNumber> focusedTerminalWindow;
        run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
        run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
        run.app.at(2.5, [&] {
            panelWasShown = run.panel().presentedFocus().has_value();
            terminal = run.app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal", .activates = false});
            shell = run.app.world()->openWindow({.pid = *terminal, .title = "shell", .frame = Rect(800, 100, 500, 400)});
        });
        run.app.at(4, [&] {
            frontmost = run.app.world()->frontmostPID();
            if (terminal) focusedTerminalWindow = run.app.world()->focusedWindow(*terminal);
        });
        run.app.quitAt(4.5);
        run.app.run();

        EXPECT_TRUE(panelWasShown);
        std::vector<std::string> said;
        std::ranges::copy_if(run.app.allMessages(), std::back_inserter(said), [](const std::string& line) {
            return line.find("enrollment") != std::string::npos || line.find("lease changed") != std::string::npos ||
                   line.starts_with("Focused Desktop 1, WorkArea 2") || line.starts_with("Selected Desktop 1, empty WorkArea 2");
        });
        EXPECT_EQ(said, (std::vector<std::string>{"[autotile] Committed event-driven enrollment for window " + std::to_string(*shell) + " on Desktop 1.",
                                                  "Focused Desktop 1, WorkArea 2: Terminal - shell."}))
            << ::testing::PrintToString(run.app.allMessages());
        EXPECT_EQ(frontmost, terminal);
        EXPECT_EQ(focusedTerminalWindow, shell);
    }
}

// Where the window manager picks the keyboard's window on its own, Corvane
// starts with no window open and the selected WorkArea's panel is to take
// the keyboard; a terminal maps at once, while the refresh that would show
// the panel is still on its way, parked before it reads the model: the
// refresh then finds the WorkArea holding the terminal and shows nothing,
// and the keyboard meant for the panel goes to the terminal, in the model
// as on the screen, not to nobody.
TEST(EmptyWorkAreaFocusStartup, AWindowEnrolledBeforeThePanelIsShownGetsTheKeyboardItWasMeantToHold) {
    EmptyPanelRun run(/*activationDelay=*/0, /*opensInbox=*/false);
    run.app.platform().picksTheKeyboardsWindowOnItsOwn = true;
    const auto targets = run.app.holdableQueue(EmptyWorkAreaFocusController::kTargetQueueLabel);
    targets->hold();
    std::optional<ProcessID> terminal;
    std::optional<WindowNumber> shell;
    bool panelShownBeforeTheTerminal = true;
    std::optional<ProcessID> frontmost;
    std::optional<WindowNumber> focusedTerminalWindow;
    std::optional<WindowNumber> modelFront;
    run.app.atFirst(0, 2, [&] { return targets->waiting() > 0; }, [&] {
        panelShownBeforeTheTerminal = run.panel().presentedFocus().has_value();
        terminal = run.app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal", .activates = false});
        shell = run.app.world()->openWindow({.pid = *terminal, .title = "shell", .frame = Rect(300, 100, 500, 400)});
    });
    const auto enrolled = [&] {
        const auto lines = run.app.messages("autotile");
        return shell && std::ranges::any_of(lines, [&](const std::string& line) {
                   return line == "[autotile] Committed event-driven enrollment for window " + std::to_string(*shell) + " on Desktop 1.";
               });
    };
    run.app.atFirst(0, 3, enrolled, [&] { targets->release(); });
    run.app.at(4, [&] {
        frontmost = run.app.world()->frontmostPID();
        if (terminal) focusedTerminalWindow = run.app.world()->focusedWindow(*terminal);
        auto& components = run.app.session()->components();
        components.modelRuntime->queue()->sync([&] {
            const auto& profiles = components.profileStore->profilesBySpaceID();
            if (profiles.empty()) return;
            const auto layer = profiles.begin()->second->activeLayer();
            const auto selected = layer->workAreas().find(layer->selectedWorkAreaID());
            if (selected == layer->workAreas().end()) return;
            const auto windows = selected->second->windows();
            const int front = selected->second->focusedIndex();
            if (front < 0 || front >= static_cast<int>(windows.size())) return;
            if (const auto identity = windows[static_cast<std::size_t>(front)]->nativeWindowIdentity()) modelFront = identity->windowID;
        });
    });
    run.app.quitAt(4.5);
    run.app.run();

    ASSERT_TRUE(shell) << "the refresh was never parked: " << ::testing::PrintToString(run.app.traces("startup.empty-workarea-focus"));
    EXPECT_FALSE(panelShownBeforeTheTerminal);
    EXPECT_TRUE(run.app.traces("workspace.empty-focus.presented").empty());
    const auto said = run.app.allMessages();
    EXPECT_NE(std::ranges::find(said, "Focused Desktop 1, WorkArea 1: Terminal - shell."), said.end());
    EXPECT_EQ(modelFront, shell) << "the selected WorkArea's front";
    EXPECT_EQ(frontmost, terminal);
    EXPECT_EQ(focusedTerminalWindow, shell);
}

// Where the window manager picks the keyboard's window on its own, the
// panel of the empty right half has the keyboard and keys are typed into
// it; the user goes to the second Desktop and straight back, and on the way
// back the window manager gives the keyboard to Mail's Inbox on its own. Its
// report is observed before the visit back has ended, and taken in only
// after it (the listing of Mail's windows waits for its time-out), before
// the panel is shown again; the panel dismissed on the way hears only after
// the visit that it lost the keyboard. The visit chose the empty right half
// again: its panel has the keyboard, and the Inbox is not adopted as the
// user's choice, also when another change of the Desktop's model lands
// after the panel's refresh read the model and before its result is
// checked. A click on the Inbox after the visit, or an activation another
// program asked for, is followed.
TEST(EmptyWorkAreaFocusStartup, TheWindowManagersPickOnTheWayBackFromADesktopLeavesTheKeyboardWithThePanel) {
    enum class After { nothing, modelChangedUnderTheRefresh, click, requestedActivation };
    const struct {
        const char* name;
        After after;
    } cases[] = {
        {"the window manager's pick alone", After::nothing},
        {"the pick, and a change of the model under the panel's refresh", After::modelChangedUnderTheRefresh},
        {"the Inbox clicked after the visit", After::click},
        {"an activation another program asked for after the visit", After::requestedActivation},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EmptyPanelRun run;
        run.app.platform().picksTheKeyboardsWindowOnItsOwn = true;
        auto requested = std::make_shared<std::atomic<std::uint64_t>>(0);
        run.app.platform().requestedActivationRevision = [requested] { return requested->load(); };
        const SimDisplay shown = run.app.world()->snapshot().displays.front();
        const SpaceID first = shown.currentSpace;
        const SpaceID second = run.app.world()->addSpace(shown.id, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000D0B3")});
        const auto ownProcess = static_cast<ProcessID>(::getpid());
        const auto givesInboxTheKeyboard = [&] {
            run.app.world()->configure([&](SimDesktopState& state) {
                for (auto& application : state.applications) {
                    if (application.pid != run.mail) continue;
                    application.focusedWindow = run.inbox;
                    state.frontmostInstance = application.instance;
                }
            });
        };
        std::optional<LogicalWorkAreaFocus> presentedBeforeTheTrip;
        std::optional<LogicalWorkAreaFocus> presentedAfterTheTrip;
        std::optional<ProcessID> frontmost;
        run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
        run.app.at(2, [&] { EXPECT_TRUE(run.press(kFocusRightKey, kFocusModifiers)); });
        run.app.at(2.5, [&] {
            presentedBeforeTheTrip = run.panel().presentedFocus();
            // Keys typed into the panel: the user's input, after its take.
            run.app.input().keyDown(0, 0);
            run.app.input().keyDown(1, 0);
        });
        const auto targets = run.app.holdableQueue(EmptyWorkAreaFocusController::kTargetQueueLabel);
        run.app.at(3.5, [&] {
            // The panel's refresh after the visit is slower than the report.
            targets->hold();
            // The visit to the second Desktop is overtaken by the one back.
            run.app.world()->showSpace(second);
            run.app.world()->showSpace(first);
            givesInboxTheKeyboard();
            auto& accessibility = *run.app.platform().accessibility;
            const AXElement mailElement = accessibility.applicationElement(run.mail);
            accessibility.setMessagingTimeout(mailElement, 0.5);
            run.app.world()->injectApplicationFault(run.mail, {.name = std::string(ax_attribute::kWindows), .timesOut = true, .remainingUses = 1});
            run.app.world()->deliverAXNotification(run.mail, mailElement, std::string(ax_notification::kFocusedWindowChanged),
                                                   run.app.world()->element(run.inbox));
        });
        // The panel shown before the trip hears that it lost the keyboard
        // once the visit back has chosen the empty right half again.
        run.app.at(3.6, [&] { run.panelHost->tellPanelItResignedKey(); });
        run.app.at(4.2, [&] {
            if (testCase.after != After::modelChangedUnderTheRefresh) {
                targets->release();
                return;
            }
            targets->runWaitingHere();
            run.publishAChangeOfTheFocusedDesktop();
        });
        if (testCase.after == After::click) {
            run.app.at(4.5, [&] {
                run.app.input().click(Point(300, 300));
                run.app.world()->focusWindow(run.inbox);
            });
        } else if (testCase.after == After::requestedActivation) {
            run.app.at(4.5, [&] {
                requested->fetch_add(1);
                run.app.world()->focusWindow(run.inbox);
            });
        }
        run.app.at(5.5, [&] {
            presentedAfterTheTrip = run.panel().presentedFocus();
            frontmost = run.app.world()->frontmostPID();
        });
        run.app.quitAt(6);
        run.app.run();

        ASSERT_TRUE(presentedBeforeTheTrip) << ::testing::PrintToString(run.app.allMessages());
        const auto visits = run.app.messages("desktop");
        EXPECT_NE(std::ranges::find(visits, "[desktop] Visited Desktop 1; saved fronts restored. Selected Desktop 1, empty WorkArea 2."), visits.end())
            << ::testing::PrintToString(visits);
        if (testCase.after == After::nothing || testCase.after == After::modelChangedUnderTheRefresh) {
            ASSERT_TRUE(presentedAfterTheTrip) << ::testing::PrintToString(run.app.allMessages());
            EXPECT_EQ(presentedAfterTheTrip->workAreaID, 2);
            EXPECT_EQ(frontmost, ownProcess) << ::testing::PrintToString(run.app.allMessages());
            for (const auto& line : run.app.traces("model.focus.committed")) EXPECT_EQ(line.find("cause=observed-external-focus"), std::string::npos) << line;
        } else {
            EXPECT_FALSE(presentedAfterTheTrip);
            EXPECT_EQ(frontmost, run.mail) << ::testing::PrintToString(run.app.allMessages());
        }
    }
}

// Mail's Inbox and a Note in the left half, the Note with the keyboard, and
// the right half empty. A switch to a layer whose selected WorkArea is empty
// (a new layer, or one the user comes back to) hides both windows, and as it
// begins to, the window manager gives the keyboard to the Inbox, still
// shown; the panel's refresh comes only after that pick is heard. The empty
// WorkArea's panel has the keyboard once the switch is over. An activation
// of a window of the layer left that another program asks for once the
// switch is over (a taskbar) brings that layer back, as it always does.
TEST(EmptyWorkAreaFocusStartup, TheWindowManagersPickOfAWindowALayerSwitchHidesLeavesTheKeyboardWithTheNewLayersPanel) {
    enum class Switch { newLayer, backToAnEmptyLayer, newLayerThenTheNoteActivatedLater };
    const struct {
        const char* name;
        Switch to;
    } cases[] = {
        {"a new layer", Switch::newLayer},
        {"back to a layer left empty", Switch::backToAnEmptyLayer},
        {"a new layer, and an activation of the Note another program asks for after it", Switch::newLayerThenTheNoteActivatedLater},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EmptyPanelRun run;
        run.app.platform().picksTheKeyboardsWindowOnItsOwn = true;
        auto requested = std::make_shared<std::atomic<std::uint64_t>>(0);
        run.app.platform().requestedActivationRevision = [requested] { return requested->load(); };
        const ProcessID notes = run.app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        const WindowNumber note = run.app.world()->openWindow({.pid = notes, .title = "Note", .frame = Rect(800, 100, 500, 400)});
        const auto ownProcess = static_cast<ProcessID>(::getpid());
        LayoutManagerLayerCommands* layers = nullptr;
        // As the switch begins to hide the windows, the window manager hands
        // the keyboard to the Inbox, which is still shown.
        const auto pickTheInboxAsTheSwitchHidesTheWindows = [&] {
            run.app.world()->holdMinimise(0, [&run] { run.app.world()->focusWindow(run.inbox); });
        };
        std::optional<LogicalWorkAreaFocus> presented;
        std::optional<ProcessID> frontmost;
        run.app.at(1, [&] { EXPECT_TRUE(run.press(kHalvesKeyCode, kHalvesModifiers)); });
        run.app.at(2, [&] { layers = run.app.session()->components().layerCommands.get(); });
        if (testCase.to == Switch::backToAnEmptyLayer) {
            run.app.at(2.5, [&] { layers->createLayer("Work", std::nullopt); });
            run.app.at(3.5, [&] { layers->activateAdjacentLayer(-1, std::nullopt); });
        }
        // The panel's refresh after the switch is slower than the window manager's pick.
        const auto targets = run.app.holdableQueue(EmptyWorkAreaFocusController::kTargetQueueLabel);
        run.app.at(4.5, [&] {
            ASSERT_EQ(run.app.world()->frontmostPID(), notes) << "the Note has the keyboard before the switch";
            targets->hold();
            pickTheInboxAsTheSwitchHidesTheWindows();
            if (testCase.to == Switch::backToAnEmptyLayer) {
                layers->activateAdjacentLayer(1, std::nullopt);
            } else {
                layers->createLayer("Work", std::nullopt);
            }
        });
        run.app.at(4.7, [&] { targets->release(); });
        run.app.at(5.5, [&] {
            presented = run.panel().presentedFocus();
            frontmost = run.app.world()->frontmostPID();
            if (testCase.to != Switch::newLayerThenTheNoteActivatedLater) return;
            requested->fetch_add(1);
            run.app.world()->focusWindow(note);
        });
        std::optional<ProcessID> frontmostAfterTheRequest;
        run.app.at(6.5, [&] { frontmostAfterTheRequest = run.app.world()->frontmostPID(); });
        run.app.quitAt(7);
        run.app.run();

        ASSERT_TRUE(presented) << ::testing::PrintToString(run.app.allMessages());
        EXPECT_EQ(frontmost, ownProcess) << ::testing::PrintToString(run.app.allMessages());
        EXPECT_FALSE(run.app.traces("layer.switch.fallback-activation-withheld").empty()) << ::testing::PrintToString(run.app.allMessages());
        if (testCase.to == Switch::newLayerThenTheNoteActivatedLater) {
            EXPECT_FALSE(run.app.traces("layer.auto-switch.requested").empty()) << ::testing::PrintToString(run.app.allMessages());
            EXPECT_EQ(frontmostAfterTheRequest, notes);
        }
    }
}

}  // namespace
}  // namespace corvane::testing
