/*
 * Builds command palette models from hand-made snapshots and checks the rows they offer: their
 * order, texts, actions, enabled state and selection. A snapshot of management, desktop, layers
 * and layouts goes into CommandPaletteModel together with a shortcut lookup; a test then enters a
 * level, sets a query or window results, and reads visibleCommands. The level, query, results and
 * selection live in the model, so the order of calls within a test matters: a push, a move or a
 * replaced snapshot changes what the next read returns.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CorvaneCore/palette/CommandPaletteModel.hpp"

namespace corvane {
namespace {

namespace action = command_palette_action;

// The number goes into the last of the 16 bytes and the rest stay zero, so equal numbers give
// equal ids. Tests rely on this to name the layer or window an action must carry.
Uuid paletteTestUuid(std::uint8_t n) {
    Uuid::Bytes bytes{};
    bytes[15] = n;
    return Uuid(bytes);
}

// The number becomes the id, and number 1 also sets the flag between the name and the active
// state. Tests that mark a layer active pass that separately, so layer 1 need not be the active
// one.
CommandPaletteLayer layer(std::uint8_t n, std::string name, bool active, std::int64_t windows = 0) {
    return CommandPaletteLayer{paletteTestUuid(n), std::move(name), n == 1, active, windows};
}

// The baseline the tests vary: management in effect, a managed Desktop 2, one active layer with 3
// windows, and two layouts of which Full has both flags set and Halves neither. Changing a value
// here shifts expected texts throughout the tests.
CommandPaletteSnapshot managedSnapshot() {
    CommandPaletteSnapshot snapshot;
    snapshot.session = CommandPaletteSessionContext{"display:any|space-uuid:A", 1, std::nullopt, paletteTestUuid(1)};
    snapshot.management = ManagementSnapshot{.effective = true};
    snapshot.desktop = DesktopManagementSnapshot{2, "main", "display:any|space-uuid:A", DesktopManagementMode::managed};
    snapshot.layers = {layer(1, "Main", true, 3)};
    snapshot.layouts = {CommandPaletteLayout{LayoutDefinition{.id = "full", .title = "Full"}, true, true, std::nullopt},
                        CommandPaletteLayout{LayoutDefinition{.id = "halves", .title = "Halves"}, false, false, std::nullopt}};
    snapshot.activeLayoutTitle = "Full";
    return snapshot;
}

// The snapshot is taken by value, so a test can go on editing its own copy and build a second
// model from it. The lookup binds findWindow alone and returns nullopt for other commands.
CommandPaletteModel modelOf(CommandPaletteSnapshot snapshot) {
    return CommandPaletteModel(std::move(snapshot), [](HotKeyCommand command) -> std::optional<HotKeyBinding> {
        if (command == HotKeyCommand::findWindow) {
            HotKeyBinding binding;
            binding.display = "Option+Shift+F";
            return binding;
        }
        return std::nullopt;
    });
}

// Returns a pointer into the given vector, or null when no row has the id. The vector must outlive
// the pointer; passing a temporary works only within the same full expression, as in the
// comparisons with nullptr below.
const CommandPaletteDescriptor* row(const std::vector<CommandPaletteDescriptor>& rows, std::string_view id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const CommandPaletteDescriptor& r) { return r.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

std::vector<std::string> ids(const std::vector<CommandPaletteDescriptor>& rows) {
    std::vector<std::string> result;
    for (const auto& r : rows) result.push_back(r.id);
    return result;
}

// One number serves as both the WorkArea id and its display number, and nullopt for it makes the
// window unmanaged. The item is placed on the current Desktop; a test that wants another one
// overrides isCurrentDesktop and desktopNumber afterwards.
DesktopWindowSearchItem windowItem(std::uint8_t n, std::string app, std::string title, std::optional<std::int64_t> workAreaID, bool active,
                                   std::optional<std::uint8_t> layerNumber = std::nullopt, std::optional<std::string> layerName = std::nullopt) {
    DesktopWindowSearchItem item;
    item.displayNumber = workAreaID;
    item.nativeSpaceID = "display:any|space-uuid:A";
    item.workAreaID = workAreaID;
    item.window = StackHUDItem{.trackingID = paletteTestUuid(n), .pid = 10, .bundleIdentifier = "b", .appName = std::move(app), .title = std::move(title), .isActive = active};
    if (layerNumber) item.layerID = paletteTestUuid(*layerNumber);
    item.layerName = std::move(layerName);
    item.isCurrentDesktop = true;
    return item;
}

TEST(CommandPaletteModel, RootListsEveryCommandInOrderWithShortcutsAndActions) {
    auto snapshot = managedSnapshot();
    // The id 4 and the number 2 differ on purpose of the check: the place-window row must read
    // WorkArea 2, which shows that the number is displayed and not the id.
    snapshot.ruleWindow = WindowRuleSeed{.applicationName = "Mail", .bundleIdentifier = "com.mail", .desktopID = "d", .workAreaID = 4, .workAreaNumber = 2};
    snapshot.excludableApplication = snapshot.ruleWindow;
    const auto rows = modelOf(snapshot).visibleCommands();
    // Comparing the whole id list pins both the order and the absence of extra rows. With one
    // layer there is no layer-switch or layer-delete here, and without a query no layout rows
    // appear.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"find-window", "change-layout", "edit-layout", "save-layout-preset", "layer-new", "layer-rename",
                                                   "dont-manage-window", "place-window", "exclude-app", "window-rules", "pause", "unmanage-desktop",
                                                   "settings", "corvane-menu"}));
    // The binding's text Option+Shift+F comes out as key symbols separated by spaces, while the
    // letter is kept.
    EXPECT_EQ(row(rows, "find-window")->shortcut, "\u2325 \u21E7 F");
    EXPECT_EQ(row(rows, "change-layout")->secondaryText, "Full");
    EXPECT_EQ(row(rows, "place-window")->secondaryText, "Mail \u00B7 WorkArea 2");
    EXPECT_EQ(row(rows, "exclude-app")->title, "Exclude Mail from tiling");
    EXPECT_EQ(row(rows, "dont-manage-window")->title, "Don\u2019t manage windows like this\u2026");
    EXPECT_EQ(row(rows, "unmanage-desktop")->title, "Stop Managing Desktop 2");
    // The action holds the mode to change to, unmanaged, and the key of the Desktop it was built
    // for, so the target is fixed in the row itself.
    EXPECT_EQ(row(rows, "unmanage-desktop")->action,
              CommandPaletteAction(action::SetDesktopManagement{DesktopManagementMode::unmanaged, "display:any|space-uuid:A"}));
}

TEST(CommandPaletteModel, RowsThatCannotRunAreDisabledWithTheirReason) {
    struct Case {
        const char* name;
        ManagementSnapshot management;
        DesktopManagementSnapshot desktop;
        const char* rowID;
        std::optional<std::string> reason;
    };
    const DesktopManagementSnapshot managed{0, "main", "key", DesktopManagementMode::managed};
    // A given withheldReason is shown word for word, and a default sentence stands in when there
    // is none. The last case keeps management in effect but empties the desktop, which yields a
    // row with an id of its own, desktop-unavailable.
    const Case cases[] = {
        {"withheld without a reason", ManagementSnapshot{}, managed, "find-window", "Management is unavailable."},
        {"withheld with a reason", ManagementSnapshot{.withheldReason = "Corvane is paused."}, managed, "layer-new", "Corvane is paused."},
        {"safety pause without a reason", ManagementSnapshot{.safetyPaused = true}, managed, "pause", "Management is safety paused."},
        {"no Desktop identity", ManagementSnapshot{.effective = true}, DesktopManagementSnapshot{}, "desktop-unavailable", "Desktop identity is unavailable."},
    };
    for (const auto& c : cases) {
        auto snapshot = managedSnapshot();
        snapshot.management = c.management;
        snapshot.desktop = c.desktop;
        const auto rows = modelOf(snapshot).visibleCommands();
        const auto* found = row(rows, c.rowID);
        // Has to be an assertion that stops the test, because the next lines dereference the
        // pointer.
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_FALSE(found->isEnabled) << c.name;
        EXPECT_EQ(found->disabledReason, c.reason) << c.name;
    }

    auto safetyPaused = managedSnapshot();
    safetyPaused.management = ManagementSnapshot{.safetyPaused = true};
    // Index 0 stands for a Desktop without a usable number: the title then says Active Desktop,
    // where index 2 gave Desktop 2.
    safetyPaused.desktop.desktopIndex = 0;
    const auto rows = modelOf(safetyPaused).visibleCommands();
    EXPECT_TRUE(row(rows, "unmanage-desktop")->isEnabled) << "the Desktop row ignores the pause";
    EXPECT_EQ(row(rows, "unmanage-desktop")->title, "Stop Managing Active Desktop");
    EXPECT_TRUE(row(rows, "settings")->isEnabled);
    EXPECT_TRUE(row(rows, "corvane-menu")->isEnabled) << "the way to the menu stays open while management is held";

    auto model = modelOf(safetyPaused);
    // Layout rows are held back by the same pause, yet the missing withheldReason is passed on as
    // nullopt and not replaced by a default sentence as at the root.
    model.pushLayouts();
    EXPECT_FALSE(model.visibleCommands().front().isEnabled);
    EXPECT_EQ(model.visibleCommands().front().disabledReason, std::nullopt) << "layout rows carry no default reason";
}

// While management is held, Find Window and the other workspace rows at the
// top cannot run: the selection starts on, and moves between, rows that can.
TEST(CommandPaletteModel, TheSelectionPassesOverRowsThatCannotRun) {
    auto held = managedSnapshot();
    held.management = ManagementSnapshot{.safetyPaused = true};
    auto model = modelOf(held);
    const auto rows = model.visibleCommands();
    // Guards the premise: if the top row could run, index 0 would be a valid start and the checks
    // below would prove nothing about skipping.
    ASSERT_FALSE(rows.front().isEnabled) << rows.front().id;
    // Reads the model afresh at each call, so it follows the selection after every move. The index
    // is signed and is cast for the vector, which requires it to be within the rows.
    const auto selected = [&] { return model.visibleCommands()[static_cast<std::size_t>(model.selectedIndex)]; };
    EXPECT_TRUE(selected().isEnabled) << selected().id;
    const std::int64_t first = model.selectedIndex;

    model.moveSelection(1);
    EXPECT_TRUE(selected().isEnabled) << selected().id;
    EXPECT_GT(model.selectedIndex, first);
    model.moveSelection(-1);
    EXPECT_EQ(model.selectedIndex, first) << "back over the rows it passed";
    // From the first row that can run, one step up meets the disabled rows at the top, so the move
    // has to continue around the end of the list.
    model.moveSelection(-1);
    EXPECT_TRUE(selected().isEnabled) << "wrapping past the disabled top: " << selected().id;

    // A level where nothing can run keeps the top row.
    model.pushLayouts();
    EXPECT_EQ(model.selectedIndex, 0);
}

TEST(CommandPaletteModel, LayerRowsFollowTheLayersOfTheDesktop) {
    auto mainOnly = modelOf(managedSnapshot()).visibleCommands();
    // The suggested name counts one past the existing layers: one layer gives Layer 2, and two
    // layers give Layer 3 in the sub-level test.
    EXPECT_EQ(row(mainOnly, "layer-new")->action, CommandPaletteAction(action::NewLayer{"Layer 2"}));
    EXPECT_EQ(row(mainOnly, "layer-new")->title, "New Layer\u2026");
    EXPECT_EQ(row(mainOnly, "layer-rename")->title, "Rename Layer\u2026");
    // Commands that need a second layer, or a window to move, are left out of the list altogether
    // instead of being shown disabled.
    for (const char* absent : {"layer-switch", "layer-next", "layer-previous", "layer-delete", "layer-move-window"}) {
        EXPECT_EQ(row(mainOnly, absent), nullptr) << absent;
    }

    auto three = managedSnapshot();
    // B is active in the middle, so next and previous resolve to different layers, C and A. The
    // delete action then carries B's id, its name, its count of 0 windows and the name A of a
    // remaining layer.
    three.layers = {layer(1, "A", false, 1), layer(2, "B", true, 0), layer(3, "C", false, 2)};
    three.movableWindow = CommandPaletteMovableWindow{paletteTestUuid(9), "Mail - Inbox"};
    const auto rows = modelOf(three).visibleCommands();
    EXPECT_EQ(row(rows, "layer-next")->secondaryText, "C");
    EXPECT_EQ(row(rows, "layer-previous")->secondaryText, "A");
    EXPECT_EQ(row(rows, "layer-delete")->action, CommandPaletteAction(action::DeleteLayer{paletteTestUuid(2), "B", 0, "A"}));
    EXPECT_EQ(row(rows, "layer-move-window")->secondaryText, "Mail - Inbox");

    three.layers = {layer(1, "A", false), layer(2, "B", false), layer(3, "C", true)};
    EXPECT_EQ(modelOf(three).adjacentLayer(1)->name, "A") << "the next layer wraps around";

    auto noActive = managedSnapshot();
    // Without layers there is no active one either, and the row for a new layer disappears with
    // them.
    noActive.layers.clear();
    EXPECT_EQ(row(modelOf(noActive).visibleCommands(), "layer-new"), nullptr);
}

TEST(CommandPaletteModel, SubLevelsListLayoutsLayersAndMoveTargets) {
    auto snapshot = managedSnapshot();
    snapshot.layers = {layer(1, "Main", false, 1), layer(2, "Work", true, 0)};
    snapshot.movableWindow = CommandPaletteMovableWindow{paletteTestUuid(9), "Mail"};
    auto model = modelOf(snapshot);

    model.pushLayouts();
    auto rows = model.visibleCommands();
    // Full is active and default, so both words appear, joined by a middle dot; Halves is neither
    // and gets an empty text, not a missing one.
    EXPECT_EQ(rows[0].secondaryText, "Current \u00B7 Default");
    EXPECT_EQ(rows[1].secondaryText, "");
    EXPECT_EQ(rows[1].action, CommandPaletteAction(action::ApplyLayout{"halves"}));

    model.pushLayers();
    rows = model.visibleCommands();
    EXPECT_EQ(model.selectedIndex, 1) << "the selection starts on the active layer";
    EXPECT_EQ(rows[0].secondaryText, "1 window");
    EXPECT_EQ(rows[1].secondaryText, "Current \u00B7 0 windows");
    EXPECT_EQ(rows[1].iconName, "checkmark.circle.fill");
    EXPECT_EQ(rows[2].id, "layer-new");
    EXPECT_EQ(rows[2].action, CommandPaletteAction(action::NewLayer{"Layer 3"}));

    model.pushMoveToLayer();
    rows = model.visibleCommands();
    // Of the two layers, the active one is left out as a target, which leaves Main. The action
    // pairs the movable window, id 9, with that layer, id 1.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].action, CommandPaletteAction(action::MoveWindowToLayer{paletteTestUuid(9), paletteTestUuid(1)}));
}

TEST(CommandPaletteModel, SelectionWrapsAndAMovedSelectionSurvivesARefresh) {
    auto snapshot = managedSnapshot();
    snapshot.layers = {layer(1, "A", true), layer(2, "B", false), layer(3, "C", false), layer(4, "D", false)};
    auto model = modelOf(snapshot);
    model.pushLayers();
    // Four layers plus the new-layer row make five, so the last index is 4 and a step up from 0
    // lands there.
    ASSERT_EQ(model.visibleCommands().size(), 5u);
    EXPECT_EQ(model.selectedIndex, 0);
    model.moveSelection(-1);
    EXPECT_EQ(model.selectedIndex, 4);
    model.moveSelection(1);
    EXPECT_EQ(model.selectedIndex, 0);

    // Before the user moves it, a refresh keeps the selection on the active layer.
    auto refreshed = snapshot;
    refreshed.layers[0].isActive = false;
    refreshed.layers[2].isActive = true;
    auto following = modelOf(snapshot);
    following.pushLayers();
    // This model's selection was never moved, so it follows the active flag from index 0 to index
    // 2. The other model below receives the same snapshot after a move and keeps index 1.
    following.replaceSnapshot(refreshed);
    EXPECT_EQ(following.selectedIndex, 2);

    model.moveSelection(1);
    model.replaceSnapshot(refreshed);
    EXPECT_EQ(model.selectedIndex, 1) << "a selection the user moved stays";
    // One layer and the new-layer row remain, so index 1 is now the last valid position.
    refreshed.layers.resize(1);
    model.replaceSnapshot(refreshed);
    EXPECT_EQ(model.selectedIndex, 1) << "clamped to the two rows left";
}

TEST(CommandPaletteModel, LoadingShowsNothingAtAnyLevel) {
    auto snapshot = managedSnapshot();
    // The snapshot still contains layers and layouts; the empty lists come from this flag and not
    // from missing data.
    snapshot.isLoading = true;
    auto model = modelOf(snapshot);
    EXPECT_TRUE(model.visibleCommands().empty());
    model.query = "find";
    model.pushLayers();
    EXPECT_TRUE(model.visibleCommands().empty());
}

TEST(CommandPaletteModel, QueryFiltersAndPutsTitleMatchesFirst) {
    auto model = modelOf(managedSnapshot());
    model.query = "layout";
    // In the unfiltered root, change-layout comes before edit-layout; here they are swapped, so
    // the result is ranked by the match and not merely filtered.
    EXPECT_EQ(ids(model.visibleCommands()), (std::vector<std::string>{"edit-layout", "change-layout", "save-layout-preset"}));
    model.query = "full";
    EXPECT_EQ(ids(model.visibleCommands()), (std::vector<std::string>{"layout-full", "change-layout"}))
        << "the layout by its title, then the row that names it in its secondary text";
    model.query = "   ";
    EXPECT_EQ(model.visibleCommands().size(), modelOf(managedSnapshot()).visibleCommands().size());

    auto snapshot = managedSnapshot();
    // The added order is the reverse of the expected one. Default Columns starts with the query
    // and comes first, Grid by Default has it later in the title, and Full has it only in its text
    // Current · Default.
    snapshot.layouts.push_back(CommandPaletteLayout{LayoutDefinition{.id = "grid", .title = "Grid by Default"}, false, false, std::nullopt});
    snapshot.layouts.push_back(CommandPaletteLayout{LayoutDefinition{.id = "default", .title = "Default Columns"}, false, false, std::nullopt});
    auto layouts = modelOf(snapshot);
    layouts.pushLayouts();
    layouts.query = "default";
    EXPECT_EQ(ids(layouts.visibleCommands()), (std::vector<std::string>{"layout-default", "layout-grid", "layout-full"}))
        << "a match in the secondary text comes after every title match, however late";
}

TEST(CommandPaletteModel, TheRootFindsCommandsByTheNamesUsersKnowThemByAndLayoutsByTheirNames) {
    struct Case {
        const char* query;
        std::vector<std::string> found;
    };
    // The lists are compared in full, so an alias that also matched another row would fail. The
    // mixed-case entries show that case is ignored.
    const Case cases[] = {
        {"resize", {"edit-layout"}},
        {"Resize mode", {"edit-layout"}},
        {"getting started", {"corvane-menu"}},
        {"quit", {"corvane-menu"}},
        {"halves", {"layout-halves"}},
        {"Halv", {"layout-halves"}},
    };
    for (const Case& c : cases) {
        auto model = modelOf(managedSnapshot());
        model.query = c.query;
        EXPECT_EQ(ids(model.visibleCommands()), c.found) << c.query;
    }

    // A layout found at the root applies as it does from the layouts list,
    // under the same rule.
    auto model = modelOf(managedSnapshot());
    model.query = "halves";
    const auto rows = model.visibleCommands();
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].action, CommandPaletteAction(action::ApplyLayout{"halves"}));
    EXPECT_TRUE(rows[0].isEnabled);
    auto withheld = managedSnapshot();
    // Here a reason is given, so the layout row repeats it; with the reason left out, layout rows
    // have none.
    withheld.management = ManagementSnapshot{.effective = false, .withheldReason = "Paused."};
    auto paused = modelOf(withheld);
    paused.query = "halves";
    ASSERT_EQ(paused.visibleCommands().size(), 1U);
    EXPECT_FALSE(paused.visibleCommands()[0].isEnabled);
    EXPECT_EQ(paused.visibleCommands()[0].disabledReason, "Paused.");
}

TEST(CommandPaletteModel, WindowRowsAreFoundByWordsTheyDoNotShow) {
    auto model = modelOf(managedSnapshot());
    model.setLevel(CommandPaletteModel::Level::windows);
    auto unmanaged = windowItem(1, "Terminal", "zsh", std::nullopt, false);
    auto mail = windowItem(2, "Mail", "Inbox", 3, true, 1, "Main");
    auto notes = windowItem(3, "Notes", "notes", 3, false, 1, "Main");
    model.windowResults = {unmanaged, mail, notes};

    // Application Notes and title notes differ in case only, and still count as a repeat.
    EXPECT_EQ(model.windowSubtitle(notes), std::nullopt) << "a title repeating the application name is left out";
    EXPECT_EQ(model.windowSubtitle(mail), "Inbox");

    // Leaves its query set in the model, so a later read without a new query would still be
    // filtered.
    const auto found = [&](const char* query) {
        model.query = query;
        return ids(model.visibleCommands());
    };
    EXPECT_EQ(found("unmanaged"), (std::vector<std::string>{paletteTestUuid(1).uuidString()}));
    EXPECT_EQ(found("current"), (std::vector<std::string>{paletteTestUuid(2).uuidString()}));
    EXPECT_EQ(found("workarea 3").size(), 2u);
    EXPECT_TRUE(found("main").empty()) << "one layer: layer names are not shown, so not searched";

    // The snapshot still has one layer; the second one comes from this result. Mail and Notes are
    // on Main, hence two matches, while Editor is on Work.
    model.windowResults.push_back(windowItem(4, "Editor", "Draft", 1, true, 2, "Work"));
    EXPECT_EQ(found("main").size(), 2u) << "two layers among the results: layer names are shown";

    auto elsewhere = windowItem(5, "Viewer", "Photo", 2, false, 7, "Back");
    elsewhere.isCurrentDesktop = false;
    elsewhere.desktopNumber = 3;
    model.windowResults = {elsewhere};
    // Parts run from the outside in: Desktop, layer, title. On the current Desktop the first part
    // is left out, as with Inbox above.
    EXPECT_EQ(model.windowSubtitle(elsewhere), "Desktop 3 \u00B7 Back \u00B7 Photo");
    EXPECT_EQ(found("desktop 3").size(), 1u);
}

// A program whose desktop entry names it otherwise is still found by what a
// Linux user calls it: its window class and instance and its program's name.
TEST(CommandPaletteModel, AWindowIsFoundByItsApplicationsOtherNamesWhichItsRowDoesNotShow) {
    auto model = modelOf(managedSnapshot());
    model.setLevel(CommandPaletteModel::Level::windows);
    auto demo = windowItem(1, "GTK+ Demo", "Widget Factory", 2, true);
    // Two of these names differ only in case, yet the window must appear once. Of the queries
    // below, widget factory matches the title and gtk+ the application name; the others need this
    // list.
    demo.window.applicationOtherNames = {"Gtk3-demo", "factorywidgets", "gtk3-demo"};
    auto terminal = windowItem(2, "XTerm", "zsh", 1, true);
    terminal.window.applicationOtherNames = {"XTerm", "xterm"};
    model.windowResults = {demo, terminal};

    const std::vector<std::string> onlyDemo{paletteTestUuid(1).uuidString()};
    for (const char* query : {"Gtk3", "gtk3-DEMO", "factorywidgets", "widget factory", "gtk+"}) {
        model.query = query;
        EXPECT_EQ(ids(model.visibleCommands()), onlyDemo) << query;
    }
    // A control query: it matches neither window, which shows that the search does not simply let
    // windows through.
    model.query = "firefox";
    EXPECT_TRUE(model.visibleCommands().empty());
    EXPECT_EQ(model.windowSubtitle(demo), "Widget Factory") << "the other names are searched, not shown";
}

}  // namespace
}  // namespace corvane
