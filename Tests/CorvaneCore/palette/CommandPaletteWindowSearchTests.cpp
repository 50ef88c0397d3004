/*
 * Tests the palette's window search, first on the model alone and then through the controller with
 * a fake panel. The model tests push items or hand over an answer directly and check the order,
 * the outcome and the state left behind. In the controller tests a world object stores a search
 * instead of running it, so the test decides when and in which order answers arrive. Control runs
 * from showFindWindows or openWindowSearch through the loaded snapshot to a stored search, and
 * back through its completion into the model. Work stays queued until settle or answer runs it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandPaletteCaptureParts.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/palette/ResizeModeGuideContent.hpp"
#include "CorvaneCore/system/DesktopWindowSearchError.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"
#include "Support/palette/CommandPaletteTestModels.hpp"
#include "Support/palette/FakeCommandPalettePanel.hpp"
#include "Support/palette/ScriptedCommandPaletteAlerts.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"

namespace corvane::testing {
namespace {

using Outcome = CommandPaletteModel::WindowSearchOutcome;

// Builds one result named "App n", recognised later by its number n. The current flag also picks
// the Space: a current item lies on "space-A", the Space the model tests finish their searches
// with. The two have to agree, because a current window on another Space makes the model dismiss
// the search.
DesktopWindowSearchItem searchItem(std::uint8_t n, bool current, std::optional<std::int64_t> desktop, std::optional<std::uint8_t> layer,
                                   std::optional<std::int64_t> number, std::optional<std::int64_t> workArea) {
    DesktopWindowSearchItem item = paletteViewTestWindow(n, "App " + std::to_string(n), "");
    item.nativeSpaceID = current ? "space-A" : "space-B";
    item.isCurrentDesktop = current;
    item.desktopNumber = desktop;
    item.layerID = layer ? std::optional(paletteViewTestUuid(*layer)) : std::nullopt;
    item.displayNumber = number;
    item.workAreaID = workArea;
    return item;
}

// Turns the listed windows back into their test numbers by reading the last of the 16 bytes of the
// tracking id. This relies on paletteViewTestWindow putting n there, so a number has to fit in one
// byte.
std::vector<std::uint8_t> order(const CommandPaletteModel& model) {
    std::vector<std::uint8_t> numbers;
    for (const auto& item : model.windowResults) numbers.push_back(item.window.trackingID.bytes()[15]);
    return numbers;
}

// Of the current windows, 7, 8 and 3 are on layer 30, the first met. 7 has no number, so its
// WorkArea id 1 stands in and it leads 8, which has number 1 but id 2; 3 has number 2. Unmanaged 5
// closes that group, and 6 on layer 10 follows. On other Desktops, 4 (Desktop 2) precedes 1
// (Desktop 3), and 2, which has no Desktop number, is last.
TEST(CommandPaletteWindowSearchModel, resultsListTheCurrentDesktopThenByNumberLayerMetFirstAndWorkAreaWithUnmanagedLast) {
    auto model = paletteViewTestModel();
    // Query and selection start away from their reset values, so the checks after the push show
    // that pushWindows itself resets them.
    model.query = "typed";
    model.selectedIndex = 3;
    model.pushWindows({
        searchItem(3, true, std::nullopt, 30, 2, 5),
        searchItem(1, false, 3, 20, 1, 1),
        searchItem(2, false, std::nullopt, 20, 1, 1),
        searchItem(4, false, 2, 20, 1, 1),
        searchItem(5, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt),  // unmanaged
        searchItem(6, true, std::nullopt, 10, 1, 9),
        searchItem(7, true, std::nullopt, 30, std::nullopt, 1),  // unnumbered: its id
        searchItem(8, true, std::nullopt, 30, 1, 2),
    });
    // Layers met: 30 first, then 20, then 10; a layerless item ties with the first met.
    EXPECT_EQ(order(model), (std::vector<std::uint8_t>{7, 8, 3, 5, 6, 4, 1, 2}));
    EXPECT_EQ(model.level(), CommandPaletteModel::Level::windows);
    EXPECT_EQ(model.query, "");
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_FALSE(model.awaitingWindowResults);
}

// An answer is taken if its request id and Space match and the window level is still open. An
// answer that fails one of these is dropped without touching the palette, while a failure of the
// right request dismisses it.
TEST(CommandPaletteWindowSearchModel, onlyTheNewestRequestOfTheOpenLevelIsTakenAndFailuresSayWhetherToBeep) {
    const Uuid request = paletteViewTestUuid(40), older = paletteViewTestUuid(41);
    const std::vector<DesktopWindowSearchItem> found{searchItem(1, true, std::nullopt, 1, 1, 1), searchItem(2, true, std::nullopt, 1, 2, 2)};
    // Each case needs a fresh model, because finishWindowSearch changes it. The request, the flag
    // and the query are set after pushWindows, which empties the query and leaves the level not
    // waiting.
    auto waiting = [&] {
        auto model = paletteViewTestModel();
        model.pushWindows({});
        model.windowSearchRequestID = request;
        model.awaitingWindowResults = true;
        model.query = "app";
        return model;
    };
    // Taking the exception as auto keeps its concrete type inside the exception_ptr, which lets
    // the model tell a changed Desktop or layer from other failures.
    auto error = [](auto thrown) { return DesktopWindowSearchResult(std::unexpected(std::make_exception_ptr(thrown))); };
    struct Case {
        const char* name;
        DesktopWindowSearchResult result;
        Uuid id;
        std::string space;
        Outcome outcome;
    };
    // The second window stays marked as current but now lies on space-B. The id and Space of the
    // answer still match the request, so the item alone causes the dismissal.
    std::vector<DesktopWindowSearchItem> misplaced = found;
    misplaced[1].nativeSpaceID = "space-B";
    // The argument of dismiss says whether to beep. The two ignored rows differ from the first row
    // in one value each, the id or the Space, so each check is tested by itself.
    const Case cases[] = {
        {"results of the request", found, request, "space-A", Outcome::applied()},
        {"an older request", found, older, "space-A", Outcome::ignored()},
        {"another Desktop's request", found, request, "space-B", Outcome::ignored()},
        {"the Desktop changed", error(CommandPaletteSessionError::desktopChanged()), request, "space-A", Outcome::dismiss(false)},
        {"the layer changed", error(CommandPaletteSessionError::activeLayerChanged()), request, "space-A", Outcome::dismiss(false)},
        {"the window list is unreadable", error(DesktopWindowSearchError::snapshotUnavailable()), request, "space-A", Outcome::dismiss(true)},
        {"any other failure", error(std::runtime_error("no")), request, "space-A", Outcome::dismiss(true)},
        {"a current window on another Space", misplaced, request, "space-A", Outcome::dismiss(false)},
    };
    for (const auto& c : cases) {
        auto model = waiting();
        EXPECT_EQ(model.finishWindowSearch(c.result, c.id, c.space), c.outcome) << c.name;
        // An ignored answer has to leave the request open, since the right answer may still come.
        // An applied or dismissed one clears both the flag and the id.
        const bool settled = c.outcome != Outcome::ignored();
        EXPECT_EQ(model.awaitingWindowResults, !settled) << c.name;
        EXPECT_EQ(model.windowSearchRequestID.has_value(), !settled) << c.name;
    }

    // The first answer clears the request id, so the same answer given again finds no request to
    // match.
    auto applied = waiting();
    ASSERT_EQ(applied.finishWindowSearch(found, request, "space-A"), Outcome::applied());
    EXPECT_EQ(applied.query, "app") << "what was typed while waiting stays";
    EXPECT_EQ(applied.windowResults.size(), 2u);
    EXPECT_EQ(applied.finishWindowSearch(found, request, "space-A"), Outcome::ignored()) << "taken once";

    // Leaving the level gives up the request, although the id and Space of the answer are still
    // the right ones.
    auto left = waiting();
    left.pop();
    EXPECT_EQ(left.finishWindowSearch(found, request, "space-A"), Outcome::ignored()) << "the level was left";
}

// Desktop 1 in halves with Mail's Inbox in WorkArea 1, the palette over it
// with a recording panel, and a window search the test answers by hand.
struct WindowSearchPaletteWorld : WithCommandPaletteCapture<LayoutWorld> {
    // One call to the windowSearch collaborator with its completion still to be run. Entries stay
    // in the list once answered, so searches.size() counts the searches made so far, finished ones
    // included.
    struct PendingSearch {
        std::string nativeSpaceID;
        std::optional<Uuid> activeLayerID;
        std::function<void(DesktopWindowSearchResult)> completion;
    };

    // The member initialisers, the controller's among them, have run before this body starts, so
    // the layout is set up under an existing controller. The window has to be opened before its
    // number is looked up, because at() throws for an unknown title.
    WindowSearchPaletteWorld() {
        layout(halves());
        profile->setInitialized(true);
        inbox = open("Mail", "Inbox");
        stack(1, {inbox});
        world().focusWindow(windowNumbers.at("Inbox"));
    }

    // Needs a panel, so a test shows the palette before it presses a key.
    bool key(std::int64_t code) {
        InputEvent event;
        event.keyCode = code;
        return panel->deliver({event, ""});
    }
    // The first run does queued work such as loading the snapshot, then the fades are ended by
    // hand, and the second run does whatever their end has queued. Until the palette is first
    // shown there is no panel with fades to end.
    void settle() {
        runtime.runUntilIdle();
        if (panel) panel->finishFades();
        runtime.runUntilIdle();
    }
    // Answers the search made `index` searches ago (0: the latest), then lets the main queue run.
    void answer(std::size_t index, DesktopWindowSearchResult result) {
        // Counts back from the end: with two searches made, index 1 picks searches[0] and index 0
        // picks searches[1]. A failed ASSERT_LT leaves this helper but not the test that called
        // it.
        ASSERT_LT(index, searches.size());
        searches[searches.size() - 1 - index].completion(std::move(result));
        runtime.runUntilIdle();
    }
    // The list is taken by value so the names can be moved out. Numbers run from 50 in list order,
    // and the Space is the profile's own, the same one a search is made for.
    std::vector<DesktopWindowSearchItem> results(std::vector<std::string> apps) const {
        std::vector<DesktopWindowSearchItem> items;
        std::uint8_t n = 50;
        for (auto& app : apps) {
            auto item = paletteViewTestWindow(n++, std::move(app), "");
            item.nativeSpaceID = profile->nativeSpaceID();
            items.push_back(std::move(item));
        }
        return items;
    }
    std::shared_ptr<CommandPaletteModel> model() const { return controller->model(); }
    // Hidden means that the whole lifecycle equals its default value, not just that the panel is
    // out of sight. Tests call settle first so that a closing fade has ended.
    bool isHidden() const { return controller->presentationLifecycle() == CommandPalettePresentationLifecycle{}; }

    // Copied out each time managementSnapshot is called, so a change made after the controller is
    // built still takes effect.
    ManagementSnapshot management{.effective = true};
    // Not owned: makePanel stores the address here and hands the panel to the controller. The
    // field stands before the controller so that its null initialiser cannot overwrite a pointer
    // stored while the controller is being made.
    FakeCommandPalettePanel* panel = nullptr;
    std::vector<PendingSearch> searches;
    int beeps = 0;
    bool resizeOpen = false;
    std::vector<DesktopWindowSearchItem> selected;
    // Has to be declared before the controller, whose initialiser takes it; members are
    // initialised in the order of their declaration.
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
        .selectDesktopWindowSearchItem =
            [this](const DesktopWindowSearchItem& item) {
                // Records the choice instead of focusing a window. The returned text for an item
                // of Notes is "Focused Notes."
                selected.push_back(item);
                return "Focused " + item.window.appName + ".";
            },
        .uuids = std::make_shared<SeededUuidGenerator>(3),
        .log = log});
    std::shared_ptr<CommandPaletteWindowController> controller = CommandPaletteWindowController::make({
        .runtime = runtime,
        .capture = palette,
        .logicalWorkAreaFocus = logicalFocus,
        .managementSnapshot = [this] { return management; },
        .hotKeyManager = {},
        .appearance = appearance,
        .exclusions = nullptr,
        .performer = performer,
        .windowSearch =
            [this](const std::string& nativeSpaceID, const std::optional<Uuid>& activeLayerID, std::function<void(DesktopWindowSearchResult)> completion) {
                // Keeps the completion without calling it, so the search stays open until answer
                // runs it.
                searches.push_back({nativeSpaceID, activeLayerID, std::move(completion)});
            },
        .beep = [this] { ++beeps; },
        .makePanel =
            [this](const CommandPalettePanelConfiguration&) {
                // The address is taken before the unique_ptr is returned, because ownership leaves
                // this function with it.
                auto made = std::make_unique<FakeCommandPalettePanel>();
                panel = made.get();
                return made;
            },
        .displays = geometry,
        .screens = platform.screens,
        .input = input,
        .mouseLocation = overlayPointerLocationReader(platform.windowServer, firstScreenMaxYReader(platform.screens)),
        .uuids = std::make_shared<SeededUuidGenerator>(11),
    });
    std::shared_ptr<ManagedWindow> inbox;
};

// The macOS virtual key code of Return.
constexpr std::int64_t kReturn = 36;

// The level opens at once with a request id, but the search needs the Desktop and layer from the
// snapshot, which loads when the queue runs. That gives two waiting phases, before and after the
// search is made, and the typed text has to survive both.
TEST(CommandPaletteWindowSearch, findWindowWaitsForTheSnapshotThenSearchesItsDesktopAndKeepsWhatWasTyped) {
    WindowSearchPaletteWorld world;
    world.controller->showFindWindows();
    ASSERT_NE(world.model(), nullptr);
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::windows) << "the level shows at once";
    EXPECT_TRUE(world.model()->awaitingWindowResults);
    EXPECT_TRUE(world.model()->windowSearchRequestID.has_value());
    EXPECT_TRUE(world.searches.empty()) << "nothing to check a search against yet";
    world.panel->view.type("mai");

    world.settle();
    ASSERT_EQ(world.searches.size(), 1u);
    EXPECT_EQ(world.searches[0].nativeSpaceID, world.profile->nativeSpaceID());
    EXPECT_EQ(world.searches[0].activeLayerID, world.profile->activeLayerID());
    EXPECT_EQ(world.model()->query, "mai");
    EXPECT_TRUE(world.model()->awaitingWindowResults);

    // Both apps arrive, and the kept query "mai" filters the rows down to Mail.
    world.answer(0, world.results({"Notes", "Mail"}));
    EXPECT_FALSE(world.model()->awaitingWindowResults);
    EXPECT_EQ(world.model()->query, "mai");
    ASSERT_EQ(world.model()->visibleCommands().size(), 1u);
    EXPECT_EQ(world.model()->visibleCommands()[0].title, "Mail");

    world.controller->showFindWindows();
    world.settle();
    EXPECT_TRUE(world.isHidden()) << "the hot key closes an open window search";
    EXPECT_EQ(world.beeps, 0);
}

// A Return pressed too early is remembered in two stages: first for the snapshot, then, once the
// search is made, under the id of that search's request. Tying it to the id keeps it from running
// a result of a later search.
TEST(CommandPaletteWindowSearch, aReturnWhileWaitingRunsTheFirstResultOfThatRequestOnly) {
    WindowSearchPaletteWorld world;
    world.controller->showFindWindows();
    world.key(kReturn);
    EXPECT_TRUE(world.controller->runsSelectionAfterSnapshot()) << "pressed before the snapshot loaded";
    world.settle();
    ASSERT_EQ(world.searches.size(), 1u);
    EXPECT_EQ(world.controller->runsSelectionAfterWindowSearch(), world.model()->windowSearchRequestID);

    // A newer search before the first answers: the queued Return is not for it.
    world.controller->openWindowSearch(true);
    ASSERT_EQ(world.searches.size(), 2u);
    // Index 1 is the first of the two searches, whose request has been replaced by now.
    world.answer(1, world.results({"Stale"}));
    EXPECT_TRUE(world.model()->windowResults.empty()) << "results of an older request change nothing";
    // These results are taken, but the remembered Return belongs to the first request, so nothing
    // is run and the palette stays open.
    world.answer(0, world.results({"Notes", "Mail"}));
    world.settle();
    EXPECT_TRUE(world.selected.empty());
    EXPECT_FALSE(world.isHidden());

    // Index 1 is Mail in the list shown now. If that selection carried over to the new search, the
    // Return would run Mail instead of Notes.
    world.model()->selectedIndex = 1;
    world.controller->openWindowSearch(false);
    world.key(kReturn);
    world.answer(0, world.results({"Notes", "Mail"}));
    world.settle();
    ASSERT_EQ(world.selected.size(), 1u);
    EXPECT_EQ(world.selected[0].window.appName, "Notes") << "the first result, whatever was selected before";
    EXPECT_TRUE(world.isHidden());
}

// Follows a failure from the search's completion to the closed panel, with the same split between
// silent and beeping errors that the model's outcomes make.
TEST(CommandPaletteWindowSearch, aChangedLayerClosesSilentlyAndOtherFailuresWithABeep) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        int beeps;
    };
    const Case cases[] = {
        {"layer changed", std::make_exception_ptr(CommandPaletteSessionError::activeLayerChanged()), 0},
        {"Desktop changed", std::make_exception_ptr(CommandPaletteSessionError::desktopChanged()), 0},
        {"window list unreadable", std::make_exception_ptr(DesktopWindowSearchError::snapshotUnavailable()), 1},
    };
    for (const auto& c : cases) {
        // A failure closes the palette and beeps add up, so each case gets its own world.
        WindowSearchPaletteWorld world;
        world.controller->showFindWindows();
        world.settle();
        ASSERT_EQ(world.searches.size(), 1u) << c.name;
        world.answer(0, std::unexpected(c.error));
        world.settle();
        EXPECT_TRUE(world.isHidden()) << c.name;
        EXPECT_EQ(world.beeps, c.beeps) << c.name;
    }
}

// Windows that took new titles while Find Window lists them: the list shows
// the new titles and keeps its windows, order and selection; a
// window the later search adds, or a failed search, changes nothing.
TEST(CommandPaletteWindowSearch, aListedWindowShowsItsNewTitleWithTheListAndSelectionKept) {
    WindowSearchPaletteWorld world;
    // Numbers run from 50 by position, so Notes, Mail and Terminal stay windows 50, 51 and 52 in
    // each answer and can be matched to the listed rows. Browser, in fourth place, becomes 53,
    // which the list does not hold.
    const auto titled = [&](std::vector<std::pair<std::string, std::string>> windows) {
        std::vector<DesktopWindowSearchItem> items;
        std::uint8_t n = 50;
        for (auto& [app, title] : windows) {
            auto item = paletteViewTestWindow(n++, std::move(app), std::move(title));
            item.nativeSpaceID = world.profile->nativeSpaceID();
            items.push_back(std::move(item));
        }
        return items;
    };
    const auto subtitles = [&] {
        std::vector<std::string> shown;
        for (const auto& row : world.model()->visibleCommands()) shown.push_back(row.title + ": " + row.secondaryText.value_or(""));
        return shown;
    };
    world.controller->refreshTitlesIfVisible();
    EXPECT_TRUE(world.searches.empty()) << "no search for a closed palette";
    world.controller->showFindWindows();
    world.settle();
    // This call makes no search but is not lost: once the pending results arrive, a title search
    // follows, which is the second one counted below.
    world.controller->refreshTitlesIfVisible();
    ASSERT_EQ(world.searches.size(), 1u) << "none while the level waits for its own results";
    world.answer(0, titled({{"Notes", "Ideas"}, {"Mail", "Inbox"}, {"Terminal", "t"}}));
    ASSERT_EQ(world.searches.size(), 2u) << "titles that changed while the results were on their way are asked again";
    world.answer(0, titled({{"Notes", "Ideas"}, {"Mail", "Inbox"}, {"Terminal", "t0"}}));
    // Selects the middle row, so a refresh that reset the selection to 0 would be noticed.
    world.model()->selectedIndex = 1;
    const auto before = subtitles();
    ASSERT_EQ(before, (std::vector<std::string>{"Notes: Ideas", "Mail: Inbox", "Terminal: t0"}));

    world.controller->refreshTitlesIfVisible();
    ASSERT_EQ(world.searches.size(), 3u);
    world.answer(0, titled({{"Notes", "Ideas"}, {"Mail", "Inbox (3)"}, {"Terminal", "t1"}, {"Browser", "News"}}));
    EXPECT_EQ(subtitles(), (std::vector<std::string>{"Notes: Ideas", "Mail: Inbox (3)", "Terminal: t1"}));
    EXPECT_EQ(world.model()->selectedIndex, 1);

    // The same error closes the palette with a beep when the level waits for its first results;
    // here a list is already on show and stays as it was.
    world.controller->refreshTitlesIfVisible();
    world.answer(0, std::unexpected(std::make_exception_ptr(DesktopWindowSearchError::snapshotUnavailable())));
    EXPECT_EQ(subtitles(), (std::vector<std::string>{"Notes: Ideas", "Mail: Inbox (3)", "Terminal: t1"}));
    EXPECT_FALSE(world.isHidden()) << "a failed title refresh closes nothing";
    EXPECT_EQ(world.beeps, 0);
}

// The row is run after the snapshot has loaded, so the search is made within runCommand, without
// another settle.
TEST(CommandPaletteWindowSearch, theFindWindowRowClearsTheFieldAndAPaletteWithoutDesktopBeeps) {
    WindowSearchPaletteWorld world;
    world.controller->show();
    world.settle();
    world.panel->view.type("find");
    const auto rows = world.model()->visibleCommands();
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows[0].id, "find-window");
    world.controller->runCommand(0);
    // The field's text and the model's query are separate values, and both have to be emptied, or
    // the filter and the visible text would disagree.
    EXPECT_EQ(world.panel->view.text, "");
    EXPECT_EQ(world.model()->query, "");
    EXPECT_EQ(world.model()->level(), CommandPaletteModel::Level::windows);
    EXPECT_EQ(world.searches.size(), 1u);

    world.controller->dismiss();
    world.settle();
    // An empty Spaces snapshot leaves the palette without a Desktop to search. The world is used
    // again, so the search count stays at the 1 made above.
    world.spaces->setSnapshot({});
    world.controller->show();
    world.settle();
    world.controller->openWindowSearch(false);
    world.settle();
    EXPECT_TRUE(world.isHidden());
    EXPECT_EQ(world.beeps, 1);
    EXPECT_EQ(world.searches.size(), 1u) << "no search without a Desktop";
}

}  // namespace
}  // namespace corvane::testing
