/*
 * Drives the palette's window controller through showing, loading, key and mouse input, running a
 * row and fading out, with a fake panel in place of a real one. Showing puts up a loading model at
 * once and requests a capture; the capture arrives when the test runs the runtime, and a fade ends
 * when the test says so. Holding these two clocks apart lets a test place a dismissal, a second
 * show or a key press between any two steps. The rules under test are that a late capture or fade
 * end can't touch a newer presentation, and that a chosen command waits until the palette has
 * faded away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CommandPaletteCaptureParts.hpp"
#include "CorvaneCore/enrollment/UserAppExclusion.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/palette/CommandPalettePanelPlacement.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/palette/ResizeModeGuideContent.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"
#include "Support/palette/FakeCommandPalettePanel.hpp"
#include "Support/palette/ScriptedCommandPaletteAlerts.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"

namespace corvane::testing {
namespace {

namespace key {
// Key codes as the events carry them. Letter A is code 0, so a zero code is a real key here and
// not a missing one.
constexpr std::int64_t kReturn = 36, kDelete = 51, kEscape = 53, kRight = 124, kDown = 125, kUp = 126, kA = 0;
}  // namespace key

// Desktop 1 in halves with Mail's Inbox focused in WorkArea 1, and the
// palette over it with a recording panel whose fades wait for the test.
struct PaletteControllerWorld : WithCommandPaletteCapture<LayoutWorld> {
    // The member initializers below have all run before this body, so the controller already
    // exists while the workspace is being set up. The seed is passed on to the base world, and
    // most tests keep 0.
    explicit PaletteControllerWorld(std::uint64_t seed = 0) : WithCommandPaletteCapture<LayoutWorld>(AppConfiguration{}, seed) {
        layout(halves());
        profile->setInitialized(true);
        inbox = open("Mail", "Inbox");
        stack(1, {inbox});
        world().focusWindow(windowNumbers.at("Inbox"));
    }

    // Takes the Space generation separately so that a test can write a focus that no longer
    // matches the current Space. The geometry generation is always the current one.
    void focusLogically(std::int64_t workAreaID, std::string display, std::uint64_t spaceGeneration) {
        logicalFocus->set(LogicalWorkAreaFocus{.nativeSpaceID = space.key(), .displayIdentifier = std::move(display), .workAreaID = workAreaID,
                                               .spaceGeneration = spaceGeneration, .geometryGeneration = geometryGate.generation});
    }
    // A focus that is up to date in every respect, on Desktop 1's own display, so just the
    // WorkArea differs.
    void focusLogically(std::int64_t workAreaID) { focusLogically(workAreaID, displayIdentifier, desktopShortcutAuthority->currentGeneration.load()); }

    // Returns the panel's answer: true when the palette used the key, false when the event passes
    // on to the text field or the system. It needs a panel, so a show must come first.
    bool key(std::int64_t code, std::string typed = "") {
        InputEvent event;
        event.keyCode = code;
        return panel->deliver({event, std::move(typed)});
    }
    // Lets every waiting capture arrive. It ends no fade, which takes finishFades on the panel.
    void load() { runtime.runUntilIdle(); }
    // Asks the controller each time, since each presentation has its own model and a hidden
    // palette has none. Holding on to an earlier result means looking at an earlier presentation.
    std::shared_ptr<CommandPaletteModel> model() const { return controller->model(); }
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const auto& row : model()->visibleCommands()) ids.push_back(row.id);
        return ids;
    }
    // Goes by row id because positions shift with the state and the query. It sets the index
    // directly and runs nothing; an id that isn't visible fails the test and leaves the selection
    // alone.
    void select(const std::string& id) {
        const auto ids = rowIDs();
        const auto found = std::find(ids.begin(), ids.end(), id);
        ASSERT_NE(found, ids.end()) << id;
        model()->selectedIndex = found - ids.begin();
    }
    // An id that isn't listed gives the number of rows, one past the last index. Tests compare
    // with that number to ask whether a row is there.
    std::int64_t indexOf(const std::string& id) const {
        const auto ids = rowIDs();
        return std::find(ids.begin(), ids.end(), id) - ids.begin();
    }
    // The log lines of the "menu" category, which the tests read as proof that a palette command
    // did or didn't run.
    std::vector<std::string> paletteLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : systemLog.entries()) {
            if (entry.category == "menu") lines.push_back(entry.message);
        }
        return lines;
    }
    // Hidden means equal to a default lifecycle. This is stricter than not being visible, since a
    // palette that is fading out is neither visible nor hidden.
    bool isHidden() const { return controller->presentationLifecycle() == CommandPalettePresentationLifecycle{}; }

    std::shared_ptr<UserAppExclusionFileStore> exclusions =
        std::make_shared<UserAppExclusionFileStore>(runtime, log.desktop(), nullptr, platform.applicationBundles, folder / "excluded-apps.json");
    // Read afresh through the controller's callback, so a test can change it between steps and see
    // when the controller looks again.
    ManagementSnapshot management{.effective = true};
    // Counts how often the controller asked for the management state, which shows how many
    // snapshots it built.
    int managementReads = 0;
    bool reducesMotion = false;
    // Borrowed: makePanel hands the owning pointer to the controller and keeps this one for the
    // test. It stays null until the first panel is made.
    FakeCommandPalettePanel* panel = nullptr;
    int panelsMade = 0;
    std::optional<CommandPalettePanelConfiguration> panelConfiguration;
    // A real performer, so a test can follow a command to its effect on managementState and the
    // log. It has to be declared before the controller, because members are initialized in the
    // order of their declaration and the controller takes a copy of this pointer.
    std::shared_ptr<CommandPaletteCommandPerformer> performer = std::make_shared<CommandPaletteCommandPerformer>(CommandPaletteCommandPerformer::Collaborators{
        .layoutManager = manager,
        .session = palette,
        .modelQueue = modelRuntime->queue(),
        .explicitController = explicitController,
        .explicitModel = std::make_shared<RecordingExplicitWorkspaceModel>(),
        .managementState = managementState,
        .managementRuntime = nullptr,
        .feedback = nullptr,
        .alerts = std::make_shared<ScriptedCommandPaletteAlerts>(),
        .uuids = std::make_shared<SeededUuidGenerator>(3),
        .log = log});
    // The callbacks capture the world and read its fields when called, so values set after
    // construction still count. onVisibilityChanged goes through this very member, which holds the
    // controller only once make has returned.
    std::shared_ptr<CommandPaletteWindowController> controller = CommandPaletteWindowController::make({
        .runtime = runtime,
        .capture = palette,
        .logicalWorkAreaFocus = logicalFocus,
        .managementSnapshot =
            [this] {
                ++managementReads;
                return management;
            },
        .hotKeyManager = {},
        .appearance = appearance,
        .exclusions = exclusions,
        .performer = performer,
        .makePanel =
            [this](const CommandPalettePanelConfiguration& configuration) {
                ++panelsMade;
                panelConfiguration = configuration;
                auto made = std::make_unique<FakeCommandPalettePanel>();
                panel = made.get();
                return made;
            },
        .displays = geometry,
        .screens = platform.screens,
        .input = input,
        .mouseLocation = overlayPointerLocationReader(platform.windowServer, firstScreenMaxYReader(platform.screens)),
        .reducesMotion = [this] { return reducesMotion; },
        .systemAccentColor = [] { return OverlayColor{0.1, 0.2, 0.3, 1}; },
        .uuids = std::make_shared<SeededUuidGenerator>(11),
        .onVisibilityChanged = [this] { visibilityTurns.push_back(controller->visibility()); },
    });
    // What the palette's visibility turned to, each time it turned.
    std::vector<bool> visibilityTurns;
    std::shared_ptr<ManagedWindow> inbox;
};

// Follows one presentation through its whole life. The fades stay pending until finishFades, so
// the state in the middle of a fade can be inspected.
TEST(CommandPaletteController, aPresentationFadesInThenOutAndOnlyThenRunsItsCompletion) {
    PaletteControllerWorld world;
    world.controller->show();
    const auto id = world.controller->presentationLifecycle().visibleID();
    ASSERT_TRUE(id.has_value());
    ASSERT_NE(world.panel, nullptr);
    EXPECT_TRUE(world.panel->visible);
    EXPECT_TRUE(world.controller->visibility());
    ASSERT_EQ(world.panel->pendingFades.size(), 1u);
    EXPECT_EQ(world.panel->pendingFades[0].target, 1);
    EXPECT_DOUBLE_EQ(world.panel->pendingFades[0].seconds, 0.2);
    EXPECT_EQ(world.panel->currentAlpha, 0) << "fades in from nothing";
    EXPECT_EQ(world.panel->view.firstResponderRequests, 1);
    EXPECT_EQ(world.visibilityTurns, std::vector<bool>{true});
    world.panel->finishFades();

    int completions = 0;
    world.controller->dismiss([&] { ++completions; });
    // Fading out keeps the id of the presentation that is ending, so that the end of the fade can
    // be matched to it.
    EXPECT_EQ(world.controller->presentationLifecycle().phase, CommandPalettePresentationLifecycle::dismissing(*id));
    EXPECT_FALSE(world.controller->visibility()) << "input goes back to the system as the fade starts";
    EXPECT_DOUBLE_EQ(world.panel->pendingFades.back().seconds, 0.18);
    world.controller->dismiss([&] { ++completions; });
    // The fade-in was finished above, so the one pending entry is the first dismissal's fade-out.
    EXPECT_EQ(world.panel->pendingFades.size(), 1u) << "a second dismissal starts no fade";
    EXPECT_EQ(world.visibilityTurns, (std::vector<bool>{true, false})) << "told once as it turns, not at the second dismissal";
    EXPECT_TRUE(world.panel->visible);

    world.panel->finishFades();
    EXPECT_TRUE(world.isHidden());
    EXPECT_FALSE(world.panel->visible);
    // Alpha returns to 1 once the panel is off screen, although the fade-out ended elsewhere.
    EXPECT_EQ(world.panel->currentAlpha, 1);
    EXPECT_EQ(world.model(), nullptr);
    // Two dismissals passed a completion during one fade, and one of them ran. The third call
    // finds a hidden palette and its completion is dropped, so a caller can't count on its
    // completion running.
    EXPECT_EQ(completions, 1);
    world.controller->dismiss([&] { ++completions; });
    EXPECT_EQ(completions, 1) << "nothing to dismiss: no completion";
    EXPECT_EQ(world.panelsMade, 1);
    EXPECT_EQ(world.panelConfiguration->accentColor, (OverlayColor{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(world.panelConfiguration->maximumVisibleWindowResults(), 12);
}

// Showing during the fade-out starts a new presentation with a new id instead of reviving the old
// one. That difference is what keeps the old fade's end from hiding the palette again or running
// its completion.
TEST(CommandPaletteController, togglingDuringTheFadeOutShowsItAgainAndTheOldCompletionNeverRuns) {
    PaletteControllerWorld world;
    world.controller->toggle();
    const auto first = world.controller->presentationLifecycle().visibleID();
    bool oldCompletionRan = false;
    world.controller->dismiss([&] { oldCompletionRan = true; });
    world.controller->toggle();
    const auto second = world.controller->presentationLifecycle().visibleID();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
    world.panel->finishFades();
    EXPECT_FALSE(oldCompletionRan);
    EXPECT_TRUE(world.panel->visible);
    EXPECT_EQ(world.controller->presentationLifecycle().visibleID(), second);
    EXPECT_TRUE(world.controller->visibility());

    world.controller->toggle();
    world.panel->finishFades();
    EXPECT_TRUE(world.isHidden()) << "toggling a visible palette dismisses it";
}

// Reduced motion shortens the fades to zero seconds but keeps them as fades. The order of hiding
// and completion is therefore the same as with animation, and nothing runs inside dismiss itself.
TEST(CommandPaletteController, withReducedMotionBothFadesTakeNoTimeAndTheCompletionStillRuns) {
    PaletteControllerWorld world;
    world.reducesMotion = true;
    world.controller->show();
    bool completed = false;
    world.controller->dismiss([&] { completed = true; });
    // Neither fade has been finished yet, so the fade-in is still in the list before the fade-out.
    ASSERT_EQ(world.panel->pendingFades.size(), 2u);
    EXPECT_EQ(world.panel->pendingFades[0].seconds, 0);
    EXPECT_EQ(world.panel->pendingFades[1].seconds, 0);
    EXPECT_FALSE(completed) << "the completion waits for the (instant) fade to end";
    world.panel->finishFades();
    EXPECT_TRUE(completed);
}

// The same command opens, switches or closes, depending on what is showing: hidden opens at the
// layers level, the layers level closes, and the root changes to the layers level.
TEST(CommandPaletteController, findLayersOpensTheLayersLevelAndClosesItWhenItIsShowing) {
    PaletteControllerWorld world;
    world.controller->showFindLayers();
    world.load();
    ASSERT_NE(world.model(), nullptr);
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::layers);
    EXPECT_EQ(world.panel->view.text, "");

    world.controller->showFindLayers();
    EXPECT_FALSE(world.controller->presentationLifecycle().isVisible()) << "at the layers level it closes";
    world.panel->finishFades();

    world.controller->show();
    world.load();
    // Text typed at the root must not carry over as a filter on the layers, so both the field and
    // the model's query have to be empty after the switch.
    world.panel->view.type("zzz");
    world.controller->showFindLayers();
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::layers) << "from the root it opens the layers level";
    EXPECT_EQ(world.panel->view.text, "");
    EXPECT_EQ(world.model()->query, "");
}

// The returned value matters as much as the effect: a key that the palette takes must not also
// reach the text field, and a key that it leaves must still get there.
TEST(CommandPaletteController, keysMoveTheSelectionOpenAndCloseLevelsAndDismiss) {
    PaletteControllerWorld world;
    world.controller->show();
    world.load();
    const auto rows = world.rowIDs();
    ASSERT_GE(rows.size(), 3u);

    // From the first row Up goes to the last, and the Down that follows wraps from the last row
    // back to index 0.
    EXPECT_TRUE(world.key(key::kUp));
    EXPECT_EQ(world.model()->selectedIndex, static_cast<std::int64_t>(rows.size()) - 1) << "Up wraps to the last row";
    EXPECT_TRUE(world.key(key::kDown));
    EXPECT_EQ(world.model()->selectedIndex, 0);
    EXPECT_FALSE(world.key(key::kA, "a")) << "typing goes to the field";
    EXPECT_FALSE(world.key(key::kDelete)) << "at the root Delete edits the field";

    world.select("settings");
    EXPECT_FALSE(world.key(key::kRight)) << "a row without a level";
    world.select("change-layout");
    EXPECT_TRUE(world.key(key::kRight));
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::layouts);

    // Delete has two meanings inside a level: it edits while the field has text and goes back to
    // the root once the field is empty. Without the check on the text, correcting a typo would
    // throw the user out of the level.
    world.panel->view.type("h");
    EXPECT_FALSE(world.key(key::kDelete)) << "with text in the field Delete never pops";
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::layouts);
    world.panel->view.type("");
    EXPECT_TRUE(world.key(key::kDelete));
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::root);

    EXPECT_TRUE(world.key(key::kEscape));
    EXPECT_FALSE(world.controller->presentationLifecycle().isVisible());
    // During the fade the key passes on, so typing already reaches whatever is underneath.
    EXPECT_FALSE(world.key(key::kEscape)) << "the filter is gone once the fade starts";
}

TEST(CommandPaletteController, anotherApplicationsMouseDownOutsideThePanelDismissesIt) {
    PaletteControllerWorld world;
    SimInput& input = *world.input;
    world.controller->show();
    world.load();
    const Rect frame = world.panel->frame();
    const double firstScreenMaxY = world.platform.screens->screens().front().frame.maxY();
    // Global top-left points for the sim: inside, then outside the panel.
    const Point inside{frame.minX() + 10, firstScreenMaxY - frame.minY() - 10};
    // The cursor has to move before the button goes down, because the controller's pointer
    // location is read from the window server.
    world.platform.windowServer->warpCursor(inside);
    input.mouseDown(inside);
    world.load();
    EXPECT_TRUE(world.controller->presentationLifecycle().isVisible());
    // This click comes through the panel and not through the simulated system input, which is the
    // route of the application's own events.
    InputEvent ownClick;
    ownClick.type = InputEventType::leftMouseDown;
    EXPECT_FALSE(world.panel->deliver({ownClick, ""})) << "a click of our own passes on";
    EXPECT_TRUE(world.controller->presentationLifecycle().isVisible());

    world.platform.windowServer->warpCursor(Point{5, 5});
    input.mouseDown(Point{5, 5});
    world.load();
    EXPECT_FALSE(world.controller->presentationLifecycle().isVisible());
}

TEST(CommandPaletteController, thePanelSitsAQuarterDownTheFreeHeightKeptInsideTheVisibleFrame) {
    struct Case {
        const char* name;
        Rect visibleFrame;
        Point expected;
    };
    const Size panel{750, 475};
    // In the first case x is (1440 - 750) / 2 = 345, and of the 401 points of free height three
    // quarters lie below the panel: 300.75. On the second display the origin is added: 1440 + 125
    // and 100 + 150. In the last case the free height is -75, and a quarter rule alone would give
    // -56.25 and push the top to 418.75, so y is held at -75 and the top meets 400.
    for (const Case& c : {Case{"centred with a quarter above", Rect(0, 0, 1440, 876), Point{345, 300.75}},
                          Case{"on a second display", Rect(1440, 100, 1000, 675), Point{1565, 250}},
                          Case{"shorter than the panel: the top stays inside", Rect(0, 0, 1000, 400), Point{125, -75}}}) {
        EXPECT_EQ(commandPalettePanelOrigin(c.visibleFrame, panel), c.expected) << c.name;
    }
}

// The opening position is a guess made before the capture is there. The capture then has the last
// word on the display, and the panel moves if the guess was wrong.
TEST(CommandPaletteController, thePanelOpensOnTheLogicalFocussDisplayAndMovesToTheCapturesDisplay) {
    PaletteControllerWorld world;
    const DisplayID second = world.world().addDisplay({.uuid = "SECOND-DISPLAY", .bounds = Rect(1440, 0, 1280, 800)});
    const std::string secondIdentifier = SystemDisplayGeometryProvider::displayIdentifier(*world.platform.windowServer, second);
    const auto screens = world.platform.screens->screens();
    ASSERT_EQ(screens.size(), 2u);
    // A focus from before the last Space change: the capture ignores it.
    world.focusLogically(1, secondIdentifier, world.desktopShortcutAuthority->currentGeneration.load() + 1);

    world.controller->show();
    // The stale focus still decides where the panel opens, since at this moment nothing better is
    // known.
    EXPECT_EQ(world.panel->frame().origin, commandPalettePanelOrigin(screens[1].visibleFrame, world.panel->frame().size));
    world.load();
    EXPECT_EQ(world.panel->frame().origin, commandPalettePanelOrigin(screens[0].visibleFrame, world.panel->frame().size));
    EXPECT_EQ(world.controller->lastTargetDisplayIdentifier(), world.displayIdentifier);

    world.logicalFocus->clear();
    world.controller->dismiss();
    world.panel->finishFades();
    // Moves the panel away first, so that the expected origin can only come from the new show and
    // not from where the panel was left.
    world.panel->setFrameOrigin({0, 0});
    world.controller->show();
    EXPECT_EQ(world.panel->frame().origin, commandPalettePanelOrigin(screens[0].visibleFrame, world.panel->frame().size))
        << "without a logical focus it opens where the last snapshot was";
}

// Return pressed during loading is remembered rather than ignored, so a dismissal has to clear it.
// Otherwise the user would leave the palette and still have a command run.
TEST(CommandPaletteController, dismissingWhileLoadingDropsTheCaptureAndForgetsReturn) {
    PaletteControllerWorld world;
    world.controller->show();
    EXPECT_TRUE(world.model()->snapshot().isLoading);
    EXPECT_TRUE(world.rowIDs().empty());
    EXPECT_TRUE(world.key(key::kReturn));
    EXPECT_TRUE(world.controller->runsSelectionAfterSnapshot());
    // Keeps the model alive past the dismissal, so the test can see that the late capture left it
    // loading.
    const auto loadingModel = world.model();
    world.controller->dismiss();
    EXPECT_FALSE(world.controller->runsSelectionAfterSnapshot());
    world.load();
    EXPECT_TRUE(loadingModel->snapshot().isLoading) << "the capture found no presentation to fill";
    world.panel->finishFades();
    EXPECT_TRUE(world.paletteLines().empty());
    EXPECT_FALSE(world.managementState->isUserPaused());
}

// Each show asks for its own snapshot under a new request id. Both captures arrive in the same
// load, and the id tells the controller which of them still belongs to the shown palette.
TEST(CommandPaletteController, aQuickReShowIgnoresTheFirstCaptureAndInstallsTheSecond) {
    PaletteControllerWorld world;
    world.controller->show();
    const auto firstRequest = world.controller->pendingSnapshotID();
    world.controller->dismiss();
    world.controller->show();
    const auto secondRequest = world.controller->pendingSnapshotID();
    ASSERT_NE(firstRequest, secondRequest);
    // Taken after both shows, because each placeholder already reads the management state once.
    // What is added after this point comes from captures alone.
    const int readsBefore = world.managementReads;
    world.load();
    EXPECT_EQ(world.managementReads - readsBefore, 1) << "exactly one capture was turned into a snapshot";
    EXPECT_FALSE(world.model()->snapshot().isLoading);
    EXPECT_EQ(world.controller->pendingSnapshotID(), std::nullopt);
    EXPECT_EQ(world.model()->snapshot().session->activeWorkAreaID, 1);
}

TEST(CommandPaletteController, returnWhileLoadingRunsTheRowSelectedWhenTheSnapshotArrives) {
    PaletteControllerWorld world;
    world.controller->show();
    EXPECT_TRUE(world.key(key::kReturn));
    // Typed after Return, and still it decides what runs: the selection is looked up when the
    // snapshot arrives, not when the key was pressed.
    world.panel->view.type("pause");
    world.load();
    EXPECT_FALSE(world.controller->presentationLifecycle().isVisible()) << "the row ran and the palette fades";
    EXPECT_TRUE(world.paletteLines().empty()) << "the command waits for the fade";
    // The command runs as the completion of the dismissal, which is why the log stays empty until
    // this point.
    world.panel->finishFades();
    EXPECT_EQ(world.paletteLines(), (std::vector<std::string>{"[palette] Corvane paused."}));
    EXPECT_TRUE(world.managementState->isUserPaused());
}

TEST(CommandPaletteController, aDisabledRowOnlySelectsAndANewPresentationDropsAPendingRun) {
    PaletteControllerWorld world;
    // Withheld management disables change-layout but leaves pause usable, so one palette offers
    // both a disabled and an enabled row.
    world.management = ManagementSnapshot{.effective = false, .withheldReason = "Management is unavailable."};
    world.controller->show();
    world.load();
    const auto disabled = world.indexOf("change-layout");
    world.panel->view.click(static_cast<int>(disabled));
    EXPECT_EQ(world.model()->selectedIndex, disabled);
    EXPECT_TRUE(world.controller->presentationLifecycle().isVisible());
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::root);

    world.panel->view.click(static_cast<int>(world.indexOf("pause")));
    EXPECT_FALSE(world.controller->presentationLifecycle().isVisible());
    // Comes before the fade ends, so the pause command is still waiting and is dropped together
    // with the old presentation.
    world.controller->show();
    world.panel->finishFades();
    world.load();
    EXPECT_TRUE(world.paletteLines().empty()) << "the re-shown palette dropped the run";
    EXPECT_FALSE(world.managementState->isUserPaused());

    world.panel->view.click(static_cast<int>(world.indexOf("pause")));
    // The rows can still be looked up because the model lives until the fade ends, but the
    // controller must turn the second run down. Without that, two quick clicks would run two
    // commands.
    world.controller->runCommand(world.indexOf("settings"));
    world.panel->finishFades();
    EXPECT_EQ(world.paletteLines(), (std::vector<std::string>{"[palette] Corvane paused."})) << "a fading palette runs no second row";
}

// A refresh rereads the state for the palette on screen. It may update what is shown but must not
// carry the palette over to another workspace, since the rows were built for the captured one.
TEST(CommandPaletteController, aRefreshUpdatesTheShownStateOrHidesWhenTheWorkspaceMovedOn) {
    PaletteControllerWorld world;
    world.controller->show();
    world.load();
    world.panel->finishFades();
    world.management.userPaused = true;
    world.controller->refreshIfVisible();
    EXPECT_TRUE(world.model()->snapshot().management.userPaused);
    // The row count is what indexOf gives for a missing row, so this says that "resume" is now
    // listed.
    EXPECT_NE(world.indexOf("resume"), static_cast<std::int64_t>(world.rowIDs().size()));

    // The capture was made with WorkArea 1 active. Now WorkArea 2 has the focus, with generations
    // that are current, so the WorkArea alone makes the palette out of date.
    world.focusLogically(2);
    world.controller->refreshIfVisible();
    EXPECT_TRUE(world.isHidden()) << "another WorkArea: the palette hides at once";
    EXPECT_FALSE(world.panel->visible);
    EXPECT_FALSE(world.controller->visibility());
    EXPECT_EQ(world.model(), nullptr);
    EXPECT_TRUE(world.panel->pendingFades.empty());
}

// Cancelling skips the rest of the fade and drops the waiting completion with it. Ending the fades
// afterwards must not bring that completion back.
TEST(CommandPaletteController, cancellingThePresentationHidesAtOnceAndDropsTheFadesCompletion) {
    PaletteControllerWorld world;
    world.controller->show();
    world.load();
    bool completed = false;
    world.controller->dismiss([&] { completed = true; });
    world.controller->cancelPalettePresentation();
    EXPECT_TRUE(world.isHidden());
    EXPECT_FALSE(world.panel->visible);
    world.panel->finishFades();
    EXPECT_FALSE(completed);
}

// Calls the snapshot builder directly with a handmade capture, so no palette has to be shown.
TEST(CommandPaletteController, theSnapshotOffersOnlyApplicationsThatCanStillBeExcluded) {
    PaletteControllerWorld world;
    CommandPaletteCapture capture;
    // Listed as b before a, so that any sorting by id or title would show.
    capture.definitions = {LayoutDefinition{.id = "b", .title = "B"}, LayoutDefinition{.id = "a", .title = "A"}};
    capture.defaultLayoutID = "a";
    capture.ruleWindow = WindowRuleSeed{.applicationName = "Mail", .bundleIdentifier = "com.example.mail"};

    auto snapshot = world.controller->snapshot(capture);
    EXPECT_EQ(snapshot.session, std::nullopt);
    EXPECT_EQ(snapshot.activeLayoutTitle, "No active layout");
    ASSERT_EQ(snapshot.layouts.size(), 2u);
    EXPECT_EQ(snapshot.layouts[0].definition.id, "b") << "the capture's order";
    EXPECT_TRUE(snapshot.layouts[1].isDefault);
    EXPECT_EQ(snapshot.layouts[1].shortcut, std::nullopt);
    EXPECT_EQ(snapshot.excludableApplication, capture.ruleWindow);

    // The capture itself hasn't changed. The exclusion list is consulted when the snapshot is
    // built, so the same capture now offers no application.
    world.exclusions->replaceOrAppend(UserAppExclusion{"com.example.mail", "Mail", std::nullopt});
    EXPECT_EQ(world.controller->snapshot(capture).excludableApplication, std::nullopt) << "already excluded";

    // The active layout comes from the captured workspace, and its title is found through the
    // definitions: id "a" gives "A". Without a workspace the text was "No active layout".
    CommandPaletteWorkspaceSnapshot workspace;
    workspace.activeLayoutID = "a";
    capture.workspace = workspace;
    snapshot = world.controller->snapshot(capture);
    EXPECT_EQ(snapshot.activeLayoutTitle, "A");
    EXPECT_TRUE(snapshot.layouts[1].isActive);
    EXPECT_FALSE(snapshot.layouts[0].isActive);
}

// Shows, dismissals, fade ends and captures arriving in a seeded order: a
// visible palette only ever holds its own presentation's snapshot, and a
// hidden one holds none.
TEST(CommandPaletteController, onlyTheLatestPresentationsCaptureIsInstalledUnderManySeeds) {
    for (std::uint64_t seed = 0; seed < 12; ++seed) {
        // A fresh world for every seed, so no presentation leaks into the next run. The seed feeds
        // both the world and the choice of steps, so a failing seed can be run again by itself.
        PaletteControllerWorld world(seed);
        std::mt19937_64 random(seed);
        int shows = 0;
        // Holds only right after a load, since a palette that was just shown is rightly still
        // loading. A palette that is fading out meets neither condition and is left unchecked.
        const auto check = [&](int step) {
            const auto model = world.model();
            if (world.controller->presentationLifecycle().isVisible()) {
                ASSERT_NE(model, nullptr) << "seed " << seed;
                EXPECT_FALSE(model->snapshot().isLoading) << "seed " << seed << " step " << step;
                EXPECT_EQ(world.controller->pendingSnapshotID(), std::nullopt) << "seed " << seed;
            }
            if (world.isHidden()) {
                EXPECT_EQ(model, nullptr) << "seed " << seed;
            }
        };
        for (int step = 0; step < 16; ++step) {
            switch (random() % 4) {
            case 0:
                world.controller->show();
                ++shows;
                break;
            case 1: world.controller->dismiss(); break;
            case 2:
                // The first steps may come before any show, when no panel has been made.
                if (world.panel) world.panel->finishFades();
                break;
            default:
                // Captures of every presentation still waiting arrive now, in the seed's order.
                world.load();
                check(step);
                break;
            }
        }
        // Brings in the captures left over from the last steps, so every sequence ends with a
        // check.
        world.load();
        check(16);
        // Each presentation's placeholder read the state once, and at most
        // one capture per presentation was installed.
        EXPECT_LE(world.managementReads, 2 * shows) << "seed " << seed;
    }
}

}  // namespace
}  // namespace corvane::testing
