/*
 * Checks how commandPaletteRenderPlan turns a palette model and a render environment into what is
 * drawn: size, window frame, texts, visible parts and rows. The environment supplies the window
 * and screen frames, the result limit and a remembered rows height. That height comes out of an
 * unfiltered root plan and must be passed back in by the caller, since a filtered plan takes it
 * from there. The last test covers commandPaletteWindowScreen, which picks the screen a window
 * belongs to.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/palette/CommandPaletteRenderPlan.hpp"
#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"
#include "Support/palette/CommandPaletteTestModels.hpp"

namespace corvane {
namespace {

namespace action = command_palette_action;
using Level = CommandPaletteModel::Level;

using testing::paletteViewTestModel;
using testing::paletteViewTestSnapshot;
using testing::paletteViewTestUuid;

// Sets the WorkArea id and its display number alike, and nullopt makes the window unmanaged. The
// window is put on layer 1; tests that need id and number to differ change the item afterwards.
DesktopWindowSearchItem renderTestWindow(std::uint8_t n, std::string app, std::string title, std::optional<std::int64_t> workArea = 1) {
    auto item = testing::paletteViewTestWindow(n, std::move(app), std::move(title));
    item.workAreaID = workArea;
    item.displayNumber = workArea;
    item.layerID = paletteViewTestUuid(1);
    return item;
}

// A 1920x1080 display whose visible frame leaves 1040 usable; the window
// sits in its middle.
CommandPaletteRenderEnvironment renderTestEnvironment(std::int64_t windowLimit = 12) {
    // The remembered rows height is left unset, which stands for a palette that has not been
    // measured yet. The usable 1040 is 1080 less a margin of 20 at the top and at the bottom.
    return {.windowFrame = Rect(585, 300, 750, 475), .visibleFrame = Rect(0, 0, 1920, 1080), .maximumVisibleWindowResults = windowLimit};
}

TEST(CommandPaletteRenderPlan, TheRootHeightIsTheUnfilteredListsAndTypingKeepsIt) {
    auto model = paletteViewTestModel();
    const auto rows = model.visibleCommands();
    // Needed before the span below, which reads 12 rows from the vector without a bounds check.
    // More than 12 are required so that the cut itself is tested.
    ASSERT_GT(rows.size(), 12U);
    const double measured = command_palette_view::rowsHeight(std::span<const CommandPaletteDescriptor>(rows.data(), 12));

    auto environment = renderTestEnvironment();
    const auto unfiltered = commandPaletteRenderPlan(model, environment);
    EXPECT_EQ(unfiltered.commandRowsHeight, measured) << "only the first 12 rows are measured";
    // The 70 is the height outside the rows; it returns in the window list and in 534 + 70 = 604
    // below.
    EXPECT_EQ(unfiltered.size.height, measured + 70);

    model.query = "pause";
    // Hands the measure back as a caller has to between two plans. Without it, the same query
    // gives the base height of 475, as the fresh environment below shows.
    environment.commandRowsHeight = unfiltered.commandRowsHeight;
    const auto typing = commandPaletteRenderPlan(model, environment);
    EXPECT_EQ(typing.commandRowsHeight, measured);
    EXPECT_EQ(typing.size.height, measured + 70) << "typing never changes the height";
    EXPECT_EQ(commandPaletteRenderPlan(model, renderTestEnvironment()).size.height, 475) << "nothing remembered yet";
    auto twelveSingleLineRows = environment;
    twelveSingleLineRows.commandRowsHeight = 534;
    EXPECT_EQ(commandPaletteRenderPlan(model, twelveSingleLineRows).size.height, 604);

    model.query = "  \n";
    EXPECT_EQ(commandPaletteRenderPlan(model, environment).commandRowsHeight, measured) << "a blank query counts as none";

    auto loading = paletteViewTestSnapshot();
    // Loading leaves no command rows, so the measure must stay unset; a stored value would
    // otherwise hold the palette at a placeholder's height while typing.
    loading.isLoading = true;
    const auto whileLoading = commandPaletteRenderPlan(paletteViewTestModel(loading), renderTestEnvironment());
    EXPECT_EQ(whileLoading.commandRowsHeight, std::nullopt) << "the placeholder is not measured";
    EXPECT_EQ(whileLoading.size.height, 475);

    auto shortRoot = environment;
    // The environment remembers 100, but the layers level ignores it and yields 475.
    shortRoot.commandRowsHeight = 100;
    model.setLevel(Level::layers);
    EXPECT_EQ(commandPaletteRenderPlan(model, shortRoot).size.height, 475) << "other levels keep the base height";
}

TEST(CommandPaletteRenderPlan, TheWindowListMeasuresBetweenEightAndEighteenResults) {
    auto model = paletteViewTestModel();
    model.setLevel(Level::windows);
    EXPECT_EQ(commandPaletteRenderPlan(model, renderTestEnvironment()).windowListHeight, 70) << "no results";
    // Thirty results exceed every limit in the table, so the row count is decided by the limit and
    // its bounds and not by running out of results.
    for (std::uint8_t n = 0; n < 30; ++n) model.windowResults.push_back(renderTestWindow(n, "Mail", "Message " + std::to_string(n)));
    // The first result has no subtitle: its title is its application's name.
    model.windowResults[0].window.title = "Mail";

    struct Case {
        std::int64_t limit;
        Rect visibleFrame;
        double listHeight;
        double height;
    };
    // The limit is kept between 8 and 18. A limit of 25 counts 18 rows: 70 + 38 + 17 * 48 = 924,
    // where 38 is the row without a subtitle. A limit of 3 counts 8 rows, which is 444, and the
    // height rises to the base of 475. On the 900 high screen the list still measures 924, but the
    // height stops at 900 - 40 = 860.
    const Case cases[] = {
        {25, Rect(0, 0, 1920, 2000), 70 + 38 + 17 * 48, 924},
        {25, Rect(0, 0, 1920, 900), 924, 860},
        {3, Rect(0, 0, 1920, 2000), 70 + 38 + 7 * 48, 475},
        {12, Rect(0, 0, 1920, 2000), 70 + 38 + 11 * 48, 636},
    };
    for (const auto& c : cases) {
        auto environment = renderTestEnvironment(c.limit);
        environment.visibleFrame = c.visibleFrame;
        const auto plan = commandPaletteRenderPlan(model, environment);
        EXPECT_EQ(plan.windowListHeight, c.listHeight) << c.limit;
        EXPECT_EQ(plan.size.height, c.height) << c.limit;
    }

    // Once the title differs from the application name, the first row gets a subtitle and grows
    // from 38 to 48.
    model.windowResults[0].window.title = "Message";
    auto environment = renderTestEnvironment(25);
    environment.visibleFrame = Rect(0, 0, 1920, 2000);
    EXPECT_EQ(commandPaletteRenderPlan(model, environment).size.height, 70 + 18 * 48) << "every result subtitled: 934";
}

TEST(CommandPaletteRenderPlan, TheWidthFitsTheScreenAndNarrowsTheListBesideTheContextPane) {
    struct Case {
        Level level;
        std::optional<Rect> visibleFrame;
        double width;
        double resultsWidth;
    };
    // The screen width less two margins of 20 gives 700 - 40 = 660, and 750 is used without a
    // screen. Layouts and windows give 260 of that to the context pane: 660 - 260 = 400 and 750 -
    // 260 = 490. A 30 wide screen would come out negative, so both widths stop at 1.
    const Case cases[] = {
        {Level::root, Rect(0, 0, 700, 900), 660, 660},     {Level::layouts, Rect(0, 0, 700, 900), 660, 400},
        {Level::windows, Rect(0, 0, 700, 900), 660, 400},  {Level::layers, Rect(0, 0, 700, 900), 660, 660},
        {Level::moveToLayer, std::nullopt, 750, 750},      {Level::layouts, std::nullopt, 750, 490},
        {Level::layouts, Rect(0, 0, 30, 30), 1, 1},
    };
    for (const auto& c : cases) {
        auto model = paletteViewTestModel();
        model.setLevel(c.level);
        auto environment = renderTestEnvironment();
        environment.visibleFrame = c.visibleFrame;
        const auto plan = commandPaletteRenderPlan(model, environment);
        EXPECT_EQ(plan.size.width, c.width) << static_cast<int>(c.level);
        EXPECT_EQ(plan.resultsWidth, c.resultsWidth) << static_cast<int>(c.level);
    }

    auto model = paletteViewTestModel();
    auto environment = renderTestEnvironment();
    environment.visibleFrame.reset();
    // A remembered measure, kept while a query is typed.
    model.query = "pause";
    // With the fixed 70 this asks for 2070. The limit of 860 belongs to the case without a screen;
    // on a 2000 high screen the window list above reaches 924.
    environment.commandRowsHeight = 2000;
    EXPECT_EQ(commandPaletteRenderPlan(model, environment).size.height, 860) << "without a screen the height stops at 860";
    // 30 less the margins is -10, which is raised to 1 so that the size stays positive.
    environment.visibleFrame = Rect(0, 0, 1920, 30);
    EXPECT_EQ(commandPaletteRenderPlan(model, environment).size.height, 1) << "a screen too small leaves one point";
}

TEST(CommandPaletteRenderPlan, TheFrameKeepsItsCentreAndTopInsideTheScreensMargins) {
    auto model = paletteViewTestModel();
    model.setLevel(Level::layers);
    struct Case {
        const char* name;
        std::optional<Rect> windowFrame;
        std::optional<Rect> visibleFrame;
        std::optional<Rect> frame;
    };
    // The y axis points up, so the top edge is y plus height. In the first case the centre stays
    // at 500 + 425 = 925, giving x = 925 - 375 = 550, and the top stays at 800, giving y = 800 -
    // 475 = 325. In the second, the largest origin inside the margins is 1920 - 20 - 750 = 1150
    // and 1080 - 20 - 475 = 585.
    const Case cases[] = {
        {"in the middle", Rect(500, 300, 850, 500), Rect(0, 0, 1920, 1080), Rect(550, 325, 750, 475)},
        {"past the right and top edges", Rect(1800, 900, 750, 475), Rect(0, 0, 1920, 1080), Rect(1150, 585, 750, 475)},
        {"past the left and bottom edges", Rect(-400, -100, 750, 475), Rect(0, 0, 1920, 1080), Rect(20, 20, 750, 475)},
        {"on a second screen", Rect(2000, 200, 750, 475), Rect(1920, 0, 1280, 1000), Rect(2000, 200, 750, 475)},
        {"without a screen it is not kept inside", Rect(-400, -100, 750, 475), std::nullopt, Rect(-400, -100, 750, 475)},
        {"without a window nothing moves", std::nullopt, Rect(0, 0, 1920, 1080), std::nullopt},
    };
    for (const auto& c : cases) {
        auto environment = renderTestEnvironment();
        environment.windowFrame = c.windowFrame;
        environment.visibleFrame = c.visibleFrame;
        EXPECT_EQ(commandPaletteRenderPlan(model, environment).windowFrame, c.frame) << c.name;
    }

    auto tiny = renderTestEnvironment();
    // With a size of 1 the upper bound for the origin is 30 - 20 - 1 = 9, below the lower bound of
    // 20. The order of clamping decides the result, so changing it would move the window to 9.
    tiny.visibleFrame = Rect(0, 0, 30, 30);
    EXPECT_EQ(commandPaletteRenderPlan(model, tiny).windowFrame, Rect(20, 20, 1, 1)) << "the lower bounds win";
}

TEST(CommandPaletteRenderPlan, EachLevelShowsItsPartsAndPlaceholder) {
    struct Case {
        Level level;
        bool badge;
        bool context;
        bool diagram;
        bool windowMap;
        const char* placeholder;
    };
    // The context pane belongs to layouts and windows. The window list is also the one level with
    // a count badge, and it shows the window map in place of the layout diagram.
    const Case cases[] = {
        {Level::root, false, false, true, false, "Search commands\u2026"},
        {Level::layouts, false, true, true, false, "Layout\u2026"},
        {Level::windows, true, true, false, true, "Search windows on all desktops\u2026"},
        {Level::layers, false, false, true, false, "Layer\u2026"},
        {Level::moveToLayer, false, false, true, false, "Layer\u2026"},
    };
    for (const auto& c : cases) {
        auto model = paletteViewTestModel();
        model.setLevel(c.level);
        const auto plan = commandPaletteRenderPlan(model, renderTestEnvironment());
        EXPECT_TRUE(plan.showsSearchField);
        EXPECT_EQ(plan.showsWindowCountBadge, c.badge) << c.placeholder;
        EXPECT_EQ(plan.showsContext, c.context) << c.placeholder;
        EXPECT_EQ(plan.showsDiagram, c.diagram) << c.placeholder;
        EXPECT_EQ(plan.showsWindowMap, c.windowMap) << c.placeholder;
        EXPECT_EQ(plan.placeholder, c.placeholder);
    }
}

TEST(CommandPaletteRenderPlan, TheWindowCountBadgeSaysHowManyMatch) {
    auto model = paletteViewTestModel();
    model.setLevel(Level::windows);
    // A single result checks the singular form; without a query the badge gives the plain total.
    model.windowResults = {renderTestWindow(1, "Mail", "Inbox")};
    auto plan = commandPaletteRenderPlan(model, renderTestEnvironment());
    EXPECT_EQ(plan.windowCountText, "1 window");
    EXPECT_EQ(plan.windowCountAccessibilityLabel, "1 window");

    model.windowResults.clear();
    // Numbers 0 to 2 are Mail and the other nine are Notes, so the query mail gives 3 of 12.
    for (std::uint8_t n = 0; n < 12; ++n) model.windowResults.push_back(renderTestWindow(n, n < 3 ? "Mail" : "Notes", "Page"));
    EXPECT_EQ(commandPaletteRenderPlan(model, renderTestEnvironment()).windowCountText, "12 windows");
    model.query = "mail";
    plan = commandPaletteRenderPlan(model, renderTestEnvironment());
    EXPECT_EQ(plan.windowCountText, "3 of 12");
    EXPECT_EQ(plan.windowCountAccessibilityLabel, "3 of 12 windows match your search");

    // A request id marks a search in flight. The query and the 12 results are still set, so this
    // shows that the searching text takes precedence over the count.
    model.windowSearchRequestID = paletteViewTestUuid(9);
    plan = commandPaletteRenderPlan(model, renderTestEnvironment());
    EXPECT_EQ(plan.windowCountText, "Searching\u2026") << "whatever the count";
    EXPECT_EQ(plan.windowCountAccessibilityLabel, "Searching windows on all desktops");
}

TEST(CommandPaletteRenderPlan, RowsGetSectionHeadersOutsideTheWindowListAndAnEmptyListSaysWhy) {
    auto model = paletteViewTestModel();
    auto plan = commandPaletteRenderPlan(model, renderTestEnvironment());
    ASSERT_FALSE(plan.rows.empty());
    EXPECT_EQ(plan.emptyStateText, std::nullopt);
    for (std::size_t index = 0; index < plan.rows.size(); ++index) {
        // Works out the expected headers from the neighbouring rows, so that a header is due where
        // the section changes. The test therefore needs no change when rows or sections are added.
        const bool starts = index == 0 || plan.rows[index].descriptor.section != plan.rows[index - 1].descriptor.section;
        EXPECT_EQ(plan.rows[index].sectionHeader.has_value(), starts) << index;
    }
    EXPECT_EQ(plan.rows[0].sectionHeader, std::string(rawValue(plan.rows[0].descriptor.section)));
    EXPECT_TRUE(plan.rows[0].isSelected);
    EXPECT_FALSE(plan.rows[1].isSelected);
    EXPECT_EQ(plan.selectedRow, 0U);

    model.pushLayouts();
    // Selecting the second layout directly must move the diagram, the title and the description
    // along with it, since all three describe the selected row.
    model.selectedIndex = 1;
    plan = commandPaletteRenderPlan(model, renderTestEnvironment());
    EXPECT_EQ(plan.rows[1].layout, model.snapshot().layouts[1].definition) << "layout rows carry their layout";
    EXPECT_EQ(plan.diagramLayout, model.snapshot().layouts[1].definition);
    EXPECT_EQ(plan.contextTitle, "Halves");
    EXPECT_EQ(plan.contextDescription, "Re-tiles the current Desktop using this layout.");

    model.setLevel(Level::windows);
    model.windowResults = {renderTestWindow(1, "Mail", "Inbox"), renderTestWindow(2, "Mail", "Sent")};
    plan = commandPaletteRenderPlan(model, renderTestEnvironment());
    EXPECT_FALSE(plan.rows[0].sectionHeader);
    EXPECT_FALSE(plan.rows[1].sectionHeader);

    struct Case {
        const char* name;
        Level level;
        bool loading;
        bool searching;
        const char* text;
    };
    // Each case also has a query that matches nothing. The first shows that loading takes
    // precedence over the no-match text; the last sets loading and searching together and expects
    // the searching text.
    const Case cases[] = {
        {"loading", Level::root, true, false, "Loading\u2026"},
        {"nothing matches", Level::root, false, false, "No matching commands"},
        {"no window matches", Level::windows, false, false, "No matching windows on any desktop"},
        {"a search in flight", Level::windows, true, true, "Searching windows on all desktops\u2026"},
    };
    for (const auto& c : cases) {
        auto snapshot = paletteViewTestSnapshot();
        snapshot.isLoading = c.loading;
        auto empty = paletteViewTestModel(snapshot);
        empty.setLevel(c.level);
        empty.query = "zzzz";
        if (c.searching) empty.windowSearchRequestID = paletteViewTestUuid(3);
        const auto emptyPlan = commandPaletteRenderPlan(empty, renderTestEnvironment());
        EXPECT_TRUE(emptyPlan.rows.empty()) << c.name;
        EXPECT_EQ(emptyPlan.emptyStateText, c.text) << c.name;
    }
}

TEST(CommandPaletteRenderPlan, ASelectionOutOfRangeShowsNoCommand) {
    for (const std::int64_t index : {-1, 99}) {
        auto model = paletteViewTestModel();
        // Written straight to the field, past moveSelection, to produce an index no row has. The
        // plan must treat it as no selection instead of reading outside the rows.
        model.selectedIndex = index;
        const auto plan = commandPaletteRenderPlan(model, renderTestEnvironment());
        EXPECT_EQ(plan.selectedRow, std::nullopt) << index;
        EXPECT_EQ(plan.diagramAction, std::nullopt) << index;
        EXPECT_EQ(plan.contextTitle, "No commands") << index;
        EXPECT_EQ(plan.contextDescription, "No matching commands.") << index;
        // The rows are still listed; they merely lack a selected one, although the context says No
        // commands.
        for (const auto& row : plan.rows) EXPECT_FALSE(row.isSelected);
    }
}

TEST(CommandPaletteRenderPlan, TheWindowListsContextSaysWhereTheSelectedWindowIs) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> workArea;
        std::optional<std::int64_t> displayNumber;
        bool twoLayers;
        std::string description;
    };
    // The id 7 and the number 3 differ to show the order of preference: the number is displayed
    // when present, and the id stands in for it otherwise. Without an id the window counts as
    // unmanaged.
    const Case cases[] = {
        {"unmanaged", std::nullopt, std::nullopt, false, "Unmanaged window"},
        {"managed", 7, 3, false, "WorkArea 3"},
        {"by id without a number", 7, std::nullopt, false, "WorkArea 7"},
        {"with layer names shown", 7, 3, true, "Main \u00B7 WorkArea 3"},
    };
    for (const auto& c : cases) {
        auto snapshot = paletteViewTestSnapshot();
        // The item has the layer name Main in every case, but it reaches the description only once
        // the snapshot has this second layer.
        if (c.twoLayers) snapshot.layers.push_back(CommandPaletteLayer{paletteViewTestUuid(2), "Side", false, false, 0});
        auto model = paletteViewTestModel(snapshot);
        model.setLevel(Level::windows);
        auto item = renderTestWindow(1, "Mail", "Inbox", c.workArea);
        item.displayNumber = c.displayNumber;
        item.layerName = "Main";
        model.windowResults = {item};
        const auto plan = commandPaletteRenderPlan(model, renderTestEnvironment());
        EXPECT_EQ(plan.contextTitle, "Full") << c.name;
        EXPECT_EQ(plan.contextDescription, c.description) << c.name;
    }

    auto model = paletteViewTestModel();
    model.setLevel(Level::windows);
    // An empty window list keeps the title it has with a window selected and blanks the
    // description, unlike the root, which says No commands.
    const auto none = commandPaletteRenderPlan(model, renderTestEnvironment());
    EXPECT_EQ(none.contextTitle, "Full");
    EXPECT_EQ(none.contextDescription, "") << "no selection leaves it empty";
}

TEST(CommandPaletteRenderPlan, AWindowIsOnTheScreenItOverlapsMost) {
    const ScreenDescription left{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1050), 1};
    const ScreenDescription right{Rect(1920, 0, 1280, 1080), Rect(1920, 0, 1280, 1080), 2};
    const std::vector<ScreenDescription> screens{left, right};
    // The window spans 1500 to 2250 and the screens meet at 1920, so 420 of its width is on the
    // left and 330 on the right. Starting at 1800 it has 120 on the left and 630 on the right, and
    // the answer changes.
    EXPECT_EQ(commandPaletteWindowScreen(Rect(1500, 100, 750, 475), screens, left), left);
    EXPECT_EQ(commandPaletteWindowScreen(Rect(1800, 100, 750, 475), screens, left), right);
    // The right screen is passed as the main one here, so falling back to the first in the list
    // would fail.
    EXPECT_EQ(commandPaletteWindowScreen(Rect(9000, 100, 750, 475), screens, right), right) << "off every screen: the main one";
    EXPECT_EQ(commandPaletteWindowScreen(std::nullopt, screens, left), left);
    // With neither screens nor a main one there is nothing to fall back to, and callers have to
    // handle the empty result.
    EXPECT_EQ(commandPaletteWindowScreen(Rect(0, 0, 10, 10), {}, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace corvane
