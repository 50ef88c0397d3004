/*
 * Checks the status menu, its icon and the commands behind its rows by running a MenuBarController
 * over a made-up Desktop. MenuWorld holds the state as plain fields, and its model callbacks read
 * those fields at the moment of the call, so a test can arrange them before the start or change
 * them in between. Commands go in through perform(), and their effects come out as recorded calls,
 * log lines, alerts and rebuilt menus. Layer commands and layout resets leave the main thread, so
 * their results can be checked only after the main loop has run for a while.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/archive/FakeSettingsArchiveController.hpp"
#include "Support/archive/FakeUpdateCoordinator.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"
#include "Support/settings/ScriptedLayerNamePrompt.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"
#include "Support/shell/RecordingSupportPresenter.hpp"

namespace corvane {
namespace {

using Item = StatusMenuItem;

const Uuid kMain = *Uuid::fromString("11111111-1111-4111-8111-111111111111");
const Uuid kCoding = *Uuid::fromString("22222222-2222-4222-8222-222222222222");
const Uuid kThird = *Uuid::fromString("33333333-3333-4333-8333-333333333333");

// Keeps each icon and menu it is given, in order. The number of menus therefore counts rebuilds,
// and the number of icons shows whether the icon was set again.
class RecordingStatusItem final : public StatusItem {
public:
    void setIcon(const StatusItemIcon& icon) override { icons.push_back(icon); }
    void setMenu(const std::vector<StatusMenuItem>& items) override { menus.push_back(items); }
    void popUpMenu(const std::optional<Rect>& place) override { popUps.push_back(place); }
    std::vector<StatusItemIcon> icons;
    std::vector<std::optional<Rect>> popUps;
    std::vector<std::vector<StatusMenuItem>> menus;
};

// Two areas side by side: area 1 covers the left half, with its offsets left at their defaults,
// and area 2 starts at half the width. The selection is an area id, so 2 selects the right half.
MenuDesktopLayerState halvesLayer(const Uuid& id, const std::string& name, std::int64_t selected = 1) {
    return {id, name, {{.id = 1, .widthRatio = 0.5, .heightRatio = 1}, {.id = 2, .xRatio = 0.5, .widthRatio = 0.5, .heightRatio = 1}}, selected};
}

// The controller over a Desktop the test describes, recording every model
// call in one list.
struct MenuWorld {
    // The default of 4 counts as finished onboarding, while 3 does not, which decides the wording
    // of the Getting Started row.
    explicit MenuWorld(std::int64_t onboardingVersion = 4) {
        // Written before the onboarding store is created, so the store finds it whenever it reads.
        defaults->setInteger("onboardingCompletedVersion", onboardingVersion);
        onboarding = std::make_shared<OnboardingStateStore>(defaults);
        // These effects do nothing, so any "hotKeys" entry in the list of calls comes from the
        // model's callback and not from here. The availability is also fixed; the field that tests
        // change reaches the controller through the model.
        managementRuntime = std::make_shared<ManagementRuntimeController>(*state, ManagementRuntimeController::Effects{
            .isAutoTileEnabled = [] { return false; }, .startAutoTile = [] {}, .stopAutoTile = [] {}, .reconcilePendingResume = [] {},
            .reconcileHotKeys = [](bool) {}, .hideFeedback = [] {}, .invalidateLaunchAuthority = [] {}, .reconcileLayoutAfterResume = [] {},
            .noteManagementResumed = [](std::shared_ptr<ManagementResumeCompletion>) {}, .managementAvailable = [] { return true; },
            .effectiveAvailability = [] { return EffectiveManagementAvailability{EffectiveManagementAvailability::Available{{}, {}}}; },
            .restoreHiddenLayers = [] {}}, false, log);
        // The callbacks capture this world by address, so it has to stay where it was built; the
        // tests create it as a local variable and do not move it. The status item is always the
        // recording one, and quitting only adds an entry, so a test can go on afterwards.
        controller = MenuBarController::make({
            .runtime = runtime,
            .model = model(),
            .onboardingState = onboarding,
            .managementState = state,
            .managementRuntime = managementRuntime,
            .feedbackPresenter = feedback,
            .settingsArchive = archive,
            .settingsWork = std::make_shared<SettingsArchiveWork>(runtime),
            .diagnosticsExporter = diagnostics,
            .supportPresenter = support,
            .alertPresenter = alerts,
            .updateCoordinator = updates,
            .layerNamePrompt = prompt,
            .unifiedSettings = nullptr,
            .makeStatusItem = [this](std::weak_ptr<StatusItemDelegate>) { return item; },
            .isApplicationRunning = [this] { return applicationRunning; },
            .openCommandPalette = [this] { calls.push_back("palette"); },
            .openURL = [this](const std::string& url) { calls.push_back("open " + url); },
            .changelogURL = "https://corvane.app/changelog",
            .quit = [this] { calls.push_back("quit"); },
            .makeOnboardingController = [](std::function<void(std::function<void()>)>) { return nullptr; },
            .log = log.menu(),
        });
    }

    // Each callback looks up the fields when it is called and not when the model is made. That is
    // why a change to desktop, layers or one of the failure flags takes effect on the next call
    // without building a new controller.
    MenuBarController::Model model() {
        return {
            .activeDesktopManagementSnapshot = [this] { return desktop; },
            .isActiveDesktopManaged = [this] { return desktop.mode == DesktopManagementMode::managed; },
            .effectiveAvailability = [this] { return availability; },
            .menuDesktopLayoutSnapshot = [this](const std::optional<std::string>& expected) -> std::optional<MenuDesktopLayoutSnapshot> {
                // A layout is given out only for space-1 and only if there are layers. When a test
                // moves the Desktop to space-2 the lookup gives nothing, and the summary has to
                // manage without a layout.
                if (!expected || *expected != "space-1" || layers.empty()) return std::nullopt;
                return makeMenuDesktopLayoutSnapshot(layers, activeLayer, presetID, definitions);
            },
            .layoutDefinitions = [this] { return definitions; },
            .setActiveDesktopManagementMode =
                [this](DesktopManagementMode mode) {
                    // Throws before the mode or the list of calls changes, so a failed switch
                    // leaves no trace in either.
                    if (modeChangeFails) throw std::runtime_error("Desktop changed.");
                    desktop.mode = mode;
                    calls.push_back(mode == DesktopManagementMode::managed ? "managed" : "unmanaged");
                },
            .reconcileHotKeys = [this](bool) { calls.push_back("hotKeys"); },
            .hideOverlays = [this] { calls.push_back("hideOverlays"); },
            .setLayout =
                [this](const std::string& id) -> std::string {
                    // Recorded before the possible failure, unlike the mode change above, so a
                    // refused layout still appears among the calls.
                    calls.push_back("layout " + id);
                    if (id == "broken") throw std::runtime_error("No such layout.");
                    return "Layout set to " + id + ".";
                },
            .bootstrapCurrentWindows = [this] { calls.push_back("bootstrap"); },
            .activateLayer =
                [this](const Uuid&, const std::string&) {
                    // The check runs inside the command itself, because the thread can be observed
                    // only there. A controller that ran the layer switch directly from the menu
                    // would fail here.
                    EXPECT_FALSE(runtime.isMainThread()) << "layer commands run on the settings queue";
                    if (layerFails) throw std::runtime_error("Layer is gone.");
                },
            .validatedNewLayerName = [](const std::string& name, const std::string&) { return name; },
            .createLayer = [this](const std::string& name, const std::string&) { created.push_back(name); },
            .resetCustomLayoutSettings = [this] { reset("reset custom layouts"); },
            .resetSpaceLayoutMappings = [this] { reset("reset desktop layouts"); },
        };
    }

    // Notes the attempt before it may fail, so a reset that throws counts as well. The reset test
    // relies on this when it expects two entries after one failure and one success.
    void reset(const std::string& which) {
        EXPECT_FALSE(runtime.isMainThread()) << "resets run on the settings queue";
        resets.push_back(which);
        if (resetFails) throw std::runtime_error("A newer focus transition superseded this operation.");
    }

    // Compares whole lines of the menu category, including the bracketed prefix, so a message with
    // extra text does not match.
    bool logged(const std::string& message) const {
        const auto lines = systemLog.messages("menu");
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }
    // Shows separators as a dash, which lets one list comparison check the rows, their order and
    // their grouping. Only the top level is listed.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const Item& item : controller->menuItems()) result.push_back(item.kind == Item::Kind::separator ? "-" : item.title);
        return result;
    }
    // Searches the top level only; rows of a submenu have to be reached through their parent. The
    // pointer leads into the controller's list, so look the row up again after anything that
    // rebuilds the menu.
    const Item* itemTitled(const std::string& title) const {
        for (const Item& item : controller->menuItems()) {
            if (item.title == title) return &item;
        }
        return nullptr;
    }
    // Throws if no row carries a summary, which ends the test with a clear message instead of a
    // reference to nothing.
    const DesktopMenuSummary& summary() const {
        for (const Item& item : controller->menuItems()) {
            if (item.summary) return *item.summary;
        }
        throw std::logic_error("no summary");
    }
    // One second is longer than the three quarters of a second the menu waits once the application
    // is running, so the first menu exists when this returns.
    void startAndSettle() {
        controller->start();
        runtime.runMainLoopFor(1.0);
    }

    // The order of the members matters. The log is built from the runtime's clock, the system log
    // and the health monitor, and the management state from the log, so each has to be declared
    // after what it uses.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    std::shared_ptr<OnboardingStateStore> onboarding;
    std::shared_ptr<ManagementStateController> state = std::make_shared<ManagementStateController>(nullptr, log);
    std::shared_ptr<ManagementRuntimeController> managementRuntime;
    std::shared_ptr<testing::RecordingFeedbackPresenter> feedback = std::make_shared<testing::RecordingFeedbackPresenter>();
    std::shared_ptr<testing::FakeSettingsArchiveController> archive = std::make_shared<testing::FakeSettingsArchiveController>();
    std::shared_ptr<testing::FakeDiagnosticsExporter> diagnostics = std::make_shared<testing::FakeDiagnosticsExporter>();
    std::shared_ptr<testing::RecordingSupportPresenter> support = std::make_shared<testing::RecordingSupportPresenter>();
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    std::shared_ptr<testing::FakeUpdateCoordinator> updates = std::make_shared<testing::FakeUpdateCoordinator>();
    std::shared_ptr<testing::ScriptedLayerNamePrompt> prompt = std::make_shared<testing::ScriptedLayerNamePrompt>();
    std::shared_ptr<RecordingStatusItem> item = std::make_shared<RecordingStatusItem>();
    bool applicationRunning = true;
    // A managed Desktop 1 on the one Space for which the model gives out a layout. The fields
    // below complete the starting point: one layer named Main, shown with the preset titled Split.
    DesktopManagementSnapshot desktop{.desktopIndex = 1, .nativeSpaceID = std::string("space-1"), .mode = DesktopManagementMode::managed};
    EffectiveManagementAvailability availability{EffectiveManagementAvailability::Available{{}, {}}};
    std::vector<MenuDesktopLayerState> layers = {halvesLayer(kMain, "Main")};
    Uuid activeLayer = kMain;
    std::optional<std::string> presetID = std::string("halves");
    std::vector<LayoutDefinition> definitions = {{.id = "full", .title = "Full"}, {.id = "halves", .title = "Split"}};
    bool modeChangeFails = false;
    bool layerFails = false;
    bool resetFails = false;
    std::vector<std::string> resets;
    std::vector<std::string> calls;
    std::vector<std::string> created;
    // Declared last, so the world lets go of the controller before the fields its callbacks refer
    // to are destroyed.
    std::shared_ptr<MenuBarController> controller;
};

TEST(MenuBar, StartWaitsForTheApplicationAndTheMenuForThreeQuartersOfASecond) {
    MenuWorld world;
    world.applicationRunning = false;
    world.controller->start();
    // No application yet, so the start keeps waiting and there is no menu.
    world.runtime.runMainLoopFor(0.6);
    EXPECT_TRUE(world.controller->menuItems().empty());
    world.applicationRunning = true;
    // By now 0.9 seconds have passed since start(), more than the 0.75 the menu waits. That there
    // is still no menu shows that the wait is counted from when the application runs and not from
    // the call.
    world.runtime.runMainLoopFor(0.3);
    // An early refresh must not bring the menu forward.
    world.controller->refreshStatus();
    EXPECT_TRUE(world.item->menus.empty()) << "no menu before the set-up";
    // Together with the 0.3 seconds above this gives 1.05 seconds with the application running,
    // enough for the wait to end. Exactly one menu is then expected, so the early refresh was not
    // made up for by an extra one.
    world.runtime.runMainLoopFor(0.75);
    EXPECT_TRUE(world.controller->hasStarted());
    EXPECT_EQ(world.item->menus.size(), 1u);
    world.controller->start();
    world.runtime.runMainLoopFor(1.0);
    EXPECT_EQ(world.item->menus.size(), 1u) << "a second start does nothing";
}

TEST(MenuBar, AManagedDesktopListsItsRowsInOrder) {
    MenuWorld world;
    world.startAndSettle();
    // With a single layer the section has its heading and the row for a new layer, but no row for
    // Main, since there is nothing to switch to.
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"Desktop 1", "-", "Layers", "New Layer…", "-", "Stop Managing Desktop 1", "-", "Pause Corvane",
                                                        "Command Palette…", "Settings…", "Layouts", "-", "Check for Updates…", "Getting Started…",
                                                        "What's New", "Support…", "-", "Quit Corvane"}));
    const Item* layouts = world.itemTitled("Layouts");
    ASSERT_TRUE(layouts);
    std::vector<std::string> submenu;
    for (const Item& item : layouts->submenu) submenu.push_back(item.kind == Item::Kind::separator ? "-" : item.title);
    EXPECT_EQ(submenu, (std::vector<std::string>{"Full", "Split", "-", "Reset Custom Layouts…", "Reset Desktop Layouts…"}));
    // The preset id is halves, whose title is Split, so the second row is on and the first is off.
    // Indexes 3 and 4 are the resets, after the separator at index 2.
    EXPECT_EQ(layouts->submenu[0].isOn, false);
    EXPECT_EQ(layouts->submenu[1].isOn, true) << "the preset the Desktop matches";
    EXPECT_EQ(layouts->submenu[3].action, StatusMenuAction::resetCustomLayouts);
    EXPECT_EQ(layouts->submenu[4].action, StatusMenuAction::resetDesktopLayouts);
}

TEST(MenuBar, RowsFollowTheState) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. It changes the
        // world before the start, so the first menu already shows the arranged state.
        void (*arrange)(MenuWorld&);
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Index 0 stands for a Desktop without a number, and the titles then say Active Desktop. The
    // unmanaged case has two layers on purpose: their rows must be missing because of the mode and
    // not for lack of layers. The rows for single layers appear once there is more than one.
    const std::vector<Case> cases = {
        {"a pending recovery comes first",
         [](MenuWorld& w) { w.archive->recovering = true; },
         {"Restore Settings from Backup…"},
         {}},
        {"an unmanaged Desktop without a number",
         [](MenuWorld& w) {
             w.desktop.mode = DesktopManagementMode::unmanaged;
             w.desktop.desktopIndex = 0;
             w.layers = {halvesLayer(kMain, "Main"), halvesLayer(kCoding, "Coding")};
         },
         {"Active Desktop", "Resume Managing Active Desktop"},
         {"Layers", "New Layer…", "Main"}},
        {"three layers, one on",
         [](MenuWorld& w) { w.layers = {halvesLayer(kMain, "Main"), halvesLayer(kCoding, "Coding"), halvesLayer(kThird, "Third")}; },
         {"Layers", "Main", "Coding", "Third", "New Layer…"},
         {}},
        {"the user pause", [](MenuWorld& w) { w.state->setPaused(true); }, {"Resume Corvane"}, {"Pause Corvane"}},
        {"no preset: no layout on", [](MenuWorld& w) { w.presetID.reset(); }, {"Layouts"}, {}},
        {"an update found", [](MenuWorld& w) { w.updates->title = "Update Available: 2.0"; }, {"Update Available: 2.0"}, {"Check for Updates…"}},
    };
    for (const auto& c : cases) {
        MenuWorld world;
        c.arrange(world);
        world.startAndSettle();
        for (const auto& title : c.present) EXPECT_TRUE(world.itemTitled(title)) << c.name << ": " << title;
        for (const auto& title : c.absent) EXPECT_FALSE(world.itemTitled(title)) << c.name << ": " << title;
    }
    // The table checks only which rows exist. Which layer is on, and that no layout is on without
    // a preset, is checked separately from here.
    MenuWorld three;
    three.layers = {halvesLayer(kMain, "Main"), halvesLayer(kCoding, "Coding"), halvesLayer(kThird, "Third")};
    three.activeLayer = kCoding;
    three.startAndSettle();
    EXPECT_EQ(three.itemTitled("Main")->isOn, false);
    EXPECT_EQ(three.itemTitled("Coding")->isOn, true);
    EXPECT_EQ(three.itemTitled("Third")->isOn, false);
    MenuWorld unpresetted;
    unpresetted.presetID.reset();
    unpresetted.startAndSettle();
    for (const Item& layout : unpresetted.itemTitled("Layouts")->submenu) {
        // The submenu also holds a separator and the reset rows, which are not choices and are
        // left out of the check.
        if (layout.action == StatusMenuAction::setLayout) {
            EXPECT_EQ(layout.isOn, false);
        }
    }
}

TEST(MenuBar, GettingStartedReadsContinueUntilFinished) {
    MenuWorld unfinished(3);
    unfinished.startAndSettle();
    EXPECT_TRUE(unfinished.itemTitled("Continue Getting Started…"));
    // A version above the default of 4 counts as finished too, so the test is not for one exact
    // number.
    MenuWorld finished(5);
    finished.startAndSettle();
    EXPECT_TRUE(finished.itemTitled("Getting Started…"));
}

TEST(MenuBar, ASafetyPauseDisablesThePauseRowAndListsTheReasons) {
    MenuWorld world;
    // The reasons are set in the opposite order to the one expected in the tool tip, so the text
    // must not depend on which pause came first.
    world.state->setSafetyPause("onboarding", "B reason");
    world.state->setSafetyPause("accessibility", "A reason");
    // The user's pause is on as well. The safety pause has to win: the row is disabled and does
    // not offer to resume, and the icon is the warning and not the paused one.
    world.state->setPaused(true);
    world.startAndSettle();
    const Item* pause = world.itemTitled("Management Paused");
    ASSERT_TRUE(pause);
    EXPECT_FALSE(pause->isEnabled);
    EXPECT_EQ(pause->toolTip, "A reason; B reason");
    EXPECT_EQ(world.controller->icon(), (StatusItemIcon{"MenuBarIconWarningTemplate", "exclamationmark.triangle", "Corvane needs attention"}));
}

// Each state gets a world of its own, so no icon is left over from an earlier state. The user's
// pause, an unmanaged Desktop and the normal case must be distinguishable, in the spoken
// description too.
TEST(MenuBar, TheIconTellsPausedUnmanagedAndManagedApart) {
    MenuWorld paused;
    paused.state->setPaused(true);
    paused.startAndSettle();
    EXPECT_EQ(paused.controller->icon(), (StatusItemIcon{"MenuBarIconPausedTemplate", "pause.circle", "Corvane is paused"}));
    MenuWorld unmanaged;
    unmanaged.desktop.mode = DesktopManagementMode::unmanaged;
    unmanaged.startAndSettle();
    EXPECT_EQ(unmanaged.controller->icon()->accessibilityDescription, "Active Desktop is not managed");
    MenuWorld managed;
    managed.startAndSettle();
    EXPECT_EQ(managed.controller->icon(), (StatusItemIcon{"MenuBarIconTemplate", "square.grid.2x2", "Corvane"}));
}

TEST(MenuBar, DuringASettingsOperationTheMenuHasThreeRowsAndTheIconStays) {
    MenuWorld world;
    world.startAndSettle();
    const auto iconsBefore = world.item->icons.size();
    // The pause would normally change the icon. Setting it together with the busy archive shows
    // that the icon is held back during the operation while the menu itself is reduced to three
    // rows.
    world.state->setPaused(true);
    world.archive->busy = true;
    world.controller->refreshStatus();
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"Settings operation in progress…", "Settings…", "Quit Corvane"}));
    EXPECT_FALSE(world.controller->menuItems()[0].isEnabled);
    // Compares the count and not the last icon, so setting the same icon again would fail as well.
    EXPECT_EQ(world.item->icons.size(), iconsBefore);
}

TEST(MenuBar, TheSummaryDescribesTheDesktop) {
    struct Case {
        const char* name;
        void (*arrange)(MenuWorld&);
        std::string status;
        std::string layoutTitle;
        std::string label;
        // The height is 150 with a layout to draw and 64 without one.
        int height;
    };
    // The spoken label joins Desktop, status, layout title and active area. With area 2 selected
    // it ends in "WorkArea 2 active"; an unmanaged Desktop leaves that part out although an area
    // is selected, and so does one without a layout. The layer's name goes in front of the title
    // only when there is more than one layer. A safety pause and the user's pause both read
    // Paused, and the availability, not the mode, decides between those and Managed.
    const std::vector<Case> cases = {
        {"managed, the second WorkArea selected", [](MenuWorld& w) { w.layers = {halvesLayer(kMain, "Main", 2)}; }, "Managed", "Split",
         "Desktop 1, Managed, Split, WorkArea 2 active", 150},
        {"two layers name the active one", [](MenuWorld& w) { w.layers = {halvesLayer(kMain, "Main"), halvesLayer(kCoding, "Coding")}, w.activeLayer = kCoding; },
         "Managed", "Coding · Split", "Desktop 1, Managed, Coding · Split, WorkArea 1 active", 150},
        {"resized: no preset", [](MenuWorld& w) { w.presetID.reset(); }, "Managed", "Custom Layout", "Desktop 1, Managed, Custom Layout, WorkArea 1 active",
         150},
        {"unmanaged: no suffix", [](MenuWorld& w) { w.desktop.mode = DesktopManagementMode::unmanaged; }, "Not Managed", "Split",
         "Desktop 1, Not Managed, Split", 150},
        {"a resume pending", [](MenuWorld& w) { w.availability = EffectiveManagementAvailability{EffectiveManagementAvailability::DesktopResumePending{}}; },
         "Resuming…", "Split", "Desktop 1, Resuming…, Split, WorkArea 1 active", 150},
        {"held by Getting Started",
         [](MenuWorld& w) {
             w.availability = EffectiveManagementAvailability{EffectiveManagementAvailability::SafetyPaused{"Finish Getting Started before window management begins"}};
         },
         "Paused", "Split", "Desktop 1, Paused, Split, WorkArea 1 active", 150},
        {"paused by the user", [](MenuWorld& w) { w.availability = EffectiveManagementAvailability{EffectiveManagementAvailability::GloballyPaused{}}; },
         "Paused", "Split", "Desktop 1, Paused, Split, WorkArea 1 active", 150},
        {"another Space: no snapshot", [](MenuWorld& w) { w.desktop.nativeSpaceID = std::string("space-2"); }, "Managed", "Layout unavailable",
         "Desktop 1, Managed, Layout unavailable", 64},
    };
    // A fresh world for each case, since every arrangement changes only what it needs and takes
    // the rest from the defaults.
    for (const auto& c : cases) {
        MenuWorld world;
        c.arrange(world);
        world.startAndSettle();
        EXPECT_EQ(world.summary().status, c.status) << c.name;
        EXPECT_EQ(world.summary().layoutTitle, c.layoutTitle) << c.name;
        EXPECT_EQ(world.summary().accessibilityLabel, c.label) << c.name;
        EXPECT_EQ(world.summary().height(), c.height) << c.name;
    }
}

TEST(MenuDesktopLayoutSnapshot, AreasAreListedByTheirReadingOrderNumber) {
    // Numbered 2, 1, 3 in reading order: the middle definition is top left.
    const MenuDesktopLayerState layer{kMain,
                                      "Main",
                                      {{.id = 7, .xRatio = 0.5, .widthRatio = 0.5, .heightRatio = 0.5},
                                       {.id = 8, .widthRatio = 0.5, .heightRatio = 0.5},
                                       {.id = 9, .yRatio = 0.5, .widthRatio = 1, .heightRatio = 0.5}},
                                      7};
    const auto snapshot = makeMenuDesktopLayoutSnapshot({layer}, kMain, std::nullopt, {});
    ASSERT_TRUE(snapshot);
    std::vector<std::int64_t> numbers;
    for (const auto& area : snapshot->workAreas) numbers.push_back(area.number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3}));
    // The layer selects by id, here 7, while the list goes by number. Area 7 has number 2 and so
    // sits at index 1.
    EXPECT_TRUE(snapshot->workAreas[1].isActive) << "the selected WorkArea is number 2";
    // No preset is given, so the title falls back to the general one, and the only layer is not
    // named.
    EXPECT_EQ(snapshot->title, "Custom Layout");
    EXPECT_FALSE(snapshot->layerName);
    EXPECT_FALSE(makeMenuDesktopLayoutSnapshot({layer}, kCoding, std::nullopt, {})) << "an active layer that is not there";
}

TEST(MenuBar, ToggleActiveDesktopManagementReconcilesAndHidesOverlaysWhenUnmanaged) {
    MenuWorld world;
    world.startAndSettle();
    world.controller->perform(StatusMenuAction::toggleActiveDesktopManagement, "");
    // The mode changes first, so the hot keys are reconciled against the new mode; the overlays
    // are hidden last.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"unmanaged", "hotKeys", "hideOverlays"}));
    EXPECT_TRUE(world.itemTitled("Resume Managing Desktop 1")) << "rebuilt";
    // Empties the list, so that the check below sees only what the failed attempt did.
    world.calls.clear();
    world.modeChangeFails = true;
    // The Desktop is unmanaged now, so this asks for managed and the model throws. Neither the hot
    // keys nor the overlays may be touched after that; the error is logged with its own text.
    world.controller->perform(StatusMenuAction::toggleActiveDesktopManagement, "");
    EXPECT_TRUE(world.calls.empty());
    EXPECT_TRUE(world.logged("[menu] Desktop management change failed: Desktop changed."));
}

TEST(MenuBar, ALayoutChoiceLogsItsMessageAndDoesNotRebuild) {
    MenuWorld world;
    world.startAndSettle();
    // Counted after the start has settled, so the first menu is included and any increase would
    // come from the two choices.
    const auto menus = world.item->menus.size();
    world.controller->perform(StatusMenuAction::setLayout, "full");
    world.controller->perform(StatusMenuAction::setLayout, "broken");
    EXPECT_TRUE(world.logged("[menu] Layout set to full."));
    EXPECT_TRUE(world.logged("[menu] No such layout."));
    EXPECT_EQ(world.item->menus.size(), menus);
    // The failure is told, not only logged.
    ASSERT_EQ(world.alerts->presented.size(), 1u);
    // Two choices were made but only one alert is there, so the successful one is logged without
    // an alert. The heading is fixed and the error's own text goes below it.
    EXPECT_EQ(world.alerts->presented[0].alert.messageText, "The layout could not be set.");
    EXPECT_EQ(world.alerts->presented[0].alert.informativeText, "No such layout.");
}

TEST(MenuBar, NewLayerProposesTheNextNumberAndCancelCreatesNothing) {
    MenuWorld world;
    world.startAndSettle();
    // A prompt answer without a value stands for Cancel.
    world.prompt->typed = {std::nullopt};
    world.controller->perform(StatusMenuAction::createLayer, "");
    ASSERT_EQ(world.prompt->shown.size(), 1u);
    // One layer exists, so the proposed number is 2.
    EXPECT_EQ(world.prompt->shown[0].fieldText, "Layer 2");
    EXPECT_EQ(world.prompt->shown[0].messageText, "New Layer");
    EXPECT_EQ(world.prompt->shown[0].buttonTitle, "Create");
    // Creation would happen later and off the main thread, so the loop has to run before an empty
    // list proves that nothing was queued.
    world.runtime.runMainLoopFor(0.5);
    EXPECT_TRUE(world.created.empty());

    world.prompt->typed = {std::string("Notes")};
    world.controller->perform(StatusMenuAction::createLayer, "");
    world.runtime.runMainLoopFor(0.5);
    EXPECT_EQ(world.created, (std::vector<std::string>{"Notes"}));
    // The feedback is shown once, for the layer that was created; the cancelled prompt adds none.
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layer"}));
}

TEST(MenuBar, ALayerSwitchRunsOffTheMainThreadAndAFailureIsLoggedAndRebuilds) {
    MenuWorld world;
    world.layers = {halvesLayer(kMain, "Main"), halvesLayer(kCoding, "Coding")};
    world.startAndSettle();
    world.layerFails = true;
    const auto menus = world.item->menus.size();
    // The argument is the layer's id as text, which the controller has to turn back into an id.
    world.controller->perform(StatusMenuAction::activateLayer, kCoding.uuidString());
    world.runtime.runMainLoopFor(0.5);
    EXPECT_TRUE(world.logged("[menu] Layer switch failed: Layer is gone."));
    // Exactly one rebuild follows the failure, so the menu again shows the layer that is really
    // active. No feedback appears, since no switch took place.
    EXPECT_EQ(world.item->menus.size(), menus + 1);
    EXPECT_TRUE(world.feedback->shown().empty());
}

// One reset with everything that differs between the two: what runs, what the alert says, which
// pause stays and what a failure logs. The test body is then the same for both.
struct LayoutResetCase {
    StatusMenuAction action;
    std::string call;
    // The other store's pause, which the reset leaves.
    std::string keptPause;
    std::string messageText;
    std::string informativeText;
    // The confirming button comes first and Cancel second; the answers in the test are indexes
    // into this list.
    std::vector<std::string> buttons;
    std::string failureLine;
};

// Each reset asks first; Cancel runs nothing. Confirmed, it runs on the
// settings queue and lifts the pause of the store it rewrote, and only that
// one; a failed reset is logged and leaves the pause.
TEST(MenuBar, ALayoutResetRunsOnlyAfterItsConfirmationAndThenLiftsItsStoresPause) {
    // The pairs cross over: resetting the custom layouts lifts the "layouts" pause and keeps
    // "space-layouts", and resetting the Desktop layouts does the opposite.
    const LayoutResetCase cases[] = {
        {StatusMenuAction::resetCustomLayouts, "reset custom layouts", "space-layouts", "Reset Custom Layouts?",
         "This removes every custom layout and makes Full the default layout. Each Desktop keeps its current WorkAreas.",
         {"Reset Layouts", "Cancel"}, "[menu] Custom layout reset failed: A newer focus transition superseded this operation."},
        {StatusMenuAction::resetDesktopLayouts, "reset desktop layouts", "layouts", "Reset Desktop Layouts?",
         "Every layer of every Desktop gets the WorkAreas of the default layout. Windows on the Desktops in view move into them.",
         {"Reset Desktop Layouts", "Cancel"}, "[menu] Desktop layout reset failed: A newer focus transition superseded this operation."},
    };
    for (const LayoutResetCase& c : cases) {
        MenuWorld world;
        // Both pauses are set in both rounds. With only one of them, a reset that lifted every
        // pause could not be told from one that lifts its own.
        world.state->setSafetyPause("layouts", "Layouts could not be read.");
        world.state->setSafetyPause("space-layouts", "Desktop layouts could not be read.");
        world.startAndSettle();

        world.controller->perform(c.action, "");
        ASSERT_EQ(world.alerts->presented.size(), 1u) << c.call;
        const Alert& alert = world.alerts->presented[0].alert;
        EXPECT_EQ(alert.style, Alert::Style::warning) << c.call;
        EXPECT_EQ(alert.messageText, c.messageText);
        EXPECT_EQ(alert.informativeText, c.informativeText);
        EXPECT_EQ(alert.buttonTitles, c.buttons);
        // Index 1 is Cancel. The loop runs afterwards so that a reset queued by mistake would have
        // had time to show up.
        world.alerts->answerLast(1);
        world.runtime.runMainLoopFor(0.5);
        EXPECT_TRUE(world.resets.empty()) << c.call << ": cancelled";

        // The next attempt is confirmed but fails in the model. It needs a new perform(), because
        // the first alert has been answered and each attempt asks again.
        world.resetFails = true;
        world.controller->perform(c.action, "");
        world.alerts->answerLast(0);
        world.runtime.runMainLoopFor(0.5);
        EXPECT_TRUE(world.logged(c.failureLine)) << c.call;
        EXPECT_EQ(world.state->safetyPauses().size(), 2u) << c.call << ": a failed reset lifts no pause";

        world.resetFails = false;
        // Counted after the failed attempt, so the final check sees only rebuilds caused by the
        // successful one.
        const auto menus = world.item->menus.size();
        world.controller->perform(c.action, "");
        world.alerts->answerLast(0);
        world.runtime.runMainLoopFor(0.5);
        // Two entries: the failed attempt and the successful one. The cancelled one is not among
        // them.
        EXPECT_EQ(world.resets, (std::vector<std::string>{c.call, c.call})) << c.call;
        std::vector<std::string> paused;
        for (const SafetyPauseSnapshot& pause : world.state->safetyPauses()) paused.push_back(pause.source);
        EXPECT_EQ(paused, std::vector<std::string>{c.keptPause}) << c.call;
        // Asks for more menus, not for an exact number, as lifting a pause and finishing the reset
        // may each lead to a rebuild.
        EXPECT_GT(world.item->menus.size(), menus) << c.call << ": rebuilt";
    }
}

TEST(MenuBar, TheNoticeIsOfferedUntilAnsweredAndItsFirstButtonExports) {
    MenuWorld world;
    // Noted before the start, so the very first menu has to contain the row.
    world.controller->noteUnexpectedTermination();
    world.startAndSettle();
    EXPECT_TRUE(world.itemTitled("Previous Session Ended Unexpectedly…"));
    world.controller->perform(StatusMenuAction::showUnexpectedTerminationNotice, "");
    ASSERT_EQ(world.alerts->presented.size(), 1u);
    EXPECT_EQ(world.alerts->presented[0].alert.messageText, "Corvane Didn’t Quit Normally");
    EXPECT_EQ(world.alerts->presented[0].alert.buttonTitles,
              (std::vector<std::string>{"Export Diagnostics…", "Contact Support…", "Dismiss"}));
    // Index 0 is the export button. Any row for the notice must be gone afterwards, so answering
    // has to rebuild the menu as well as start the export.
    world.alerts->answerLast(0);
    EXPECT_EQ(world.diagnostics->calls, (std::vector<std::string>{"export"}));
    EXPECT_FALSE(world.itemTitled("Previous Session Ended Unexpectedly…"));
}

// The rows are triggered one after another in the same world, and each collaborator keeps its own
// record. The list of calls therefore has just three entries, in the order of the commands, and
// the update check, the settings import and the pause are looked up elsewhere.
TEST(MenuBar, SimpleRowsReachTheirCollaborators) {
    MenuWorld world;
    world.startAndSettle();
    world.controller->perform(StatusMenuAction::openCommandPalette, "");
    world.controller->perform(StatusMenuAction::checkForUpdates, "");
    world.controller->perform(StatusMenuAction::openChangelog, "");
    world.controller->perform(StatusMenuAction::openSupport, "");
    world.controller->perform(StatusMenuAction::recoverSettings, "");
    world.controller->perform(StatusMenuAction::quit, "");
    // Comes last because it changes the state: it sets the user's pause, and the rebuilt row then
    // offers to resume.
    world.controller->perform(StatusMenuAction::toggleManagement, "");
    EXPECT_EQ(world.calls, (std::vector<std::string>{"palette", "open https://corvane.app/changelog", "quit"}));
    EXPECT_EQ(world.updates->checks, (std::vector<bool>{true}));
    EXPECT_EQ(world.archive->calls, (std::vector<std::string>{"import recovering"}));
    EXPECT_TRUE(world.state->isUserPaused());
    EXPECT_TRUE(world.itemTitled("Resume Corvane"));
}

}  // namespace
}  // namespace corvane
