/*
 * Renders palette models into real widgets and checks what they show, how they are laid out and
 * which callbacks they fire. Most palette cases share a fixture that logs callbacks as strings, so
 * one comparison covers both their arguments and their order. A case changes its model and renders
 * again to move the view to a new state. Row accessories, symbols and the background material are
 * also tested on their own. Scrolling and layout settle in the event loop, so those checks wait or
 * process events before they read geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Support/palette/CommandPaletteTestModels.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteDiagramView.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteMaterialView.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteRowView.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteSymbols.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteView.hpp"
#include "CorvaneCore/palette/ui/WindowSearchMapView.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

namespace action = command_palette_action;
using testing::paletteViewTestModel;
using testing::paletteViewTestSnapshot;
using testing::paletteViewTestWindow;

// The channels are fractions from 0 to 1, not bytes.
const OverlayColor kViewTestAccent{0.2, 0.4, 1.0, 1.0};

// Members initialise in declaration order: the application is ready before the view, and the
// window limit exists before the function that reads it can be called.
class CommandPaletteViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(750, 600);
        // The handlers append to one shared log, so a select that arrives after its run shows up
        // as a different sequence.
        view.setCallbacks({.onQueryChanged = [this](const std::string& text) { calls.push_back("query:" + text); },
                           .onSelect = [this](int index) { calls.push_back("select:" + std::to_string(index)); },
                           .onRun = [this](int index) { calls.push_back("run:" + std::to_string(index)); }});
    }

    // Reads the titles from the row widgets, not from the model.
    std::vector<std::string> rowTitles() const {
        std::vector<std::string> titles;
        for (auto* row : view.rowViews()) titles.push_back(row->titleText().toStdString());
        return titles;
    }

    // Before any widget.
    bool applicationReady = (testing::ensureOffscreenApplication(), true);
    int windowLimit = 12;
    // The limit is passed as a function, so the view can ask for the current value instead of
    // keeping the first one.
    CommandPaletteView view{kViewTestAccent, [this] { return windowLimit; }};
    std::vector<std::string> calls;
};

TEST_F(CommandPaletteViewTest, TheRootListShowsItsRowsUnderSectionHeadersWithTheSelectionFilled) {
    auto model = paletteViewTestModel();
    model.selectedIndex = 1;
    view.render(model);
    const auto rows = model.visibleCommands();
    ASSERT_EQ(view.rowViews().size(), rows.size());
    // Headers run parallel to rows, with a null entry where a row continues its section, so one
    // index serves both lists.
    ASSERT_EQ(view.rowSectionHeaders().size(), rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(view.rowViews()[index]->titleText().toStdString(), rows[index].title);
        EXPECT_EQ(view.rowViews()[index]->isSelected(), index == 1) << index;
        // Row 0 starts a section, as does a row whose section differs from the one before.
        // Sections A, A, B would give headers at 0 and 2 and null at 1.
        const bool startsSection = index == 0 || rows[index].section != rows[index - 1].section;
        ASSERT_EQ(view.rowSectionHeaders()[index] != nullptr, startsSection) << index;
        if (startsSection) {
            EXPECT_EQ(view.rowSectionHeaders()[index]->height(), 26);
            EXPECT_EQ(view.rowSectionHeaders()[index]->findChild<QLabel*>()->text().toStdString(), std::string(rawValue(rows[index].section)));
        }
    }
    EXPECT_EQ(view.emptyStateLabel(), nullptr);
    EXPECT_EQ(view.searchField().placeholderText().toStdString(), "Search commands\u2026");
    EXPECT_TRUE(view.windowCountBadge().isHidden());
    EXPECT_TRUE(view.context().isHidden());
    // With the context pane hidden, the list takes the full 750 of the view's width.
    EXPECT_EQ(view.scrollView().width(), 750);
    EXPECT_EQ(view.contextTitle().text().toStdString(), rows[1].title) << "the pane is filled even while hidden";
    EXPECT_EQ(view.contextDescription().text().toStdString(), "Choose a layout for the current Desktop.");
    EXPECT_TRUE(view.commandRowsHeight().has_value());

    // "Change Layout" shows the active layout at its right; an empty
    // secondary text would still take two lines.
    const auto* changeLayout = view.rowViews()[1];
    // A row with a single line of text is 38 high, and the empty subtitle must not add a second
    // line.
    EXPECT_EQ(changeLayout->height(), 38);
    EXPECT_TRUE(changeLayout->subtitleText().isEmpty());
    EXPECT_EQ(changeLayout->accessory().findChild<QLabel*>()->text().toStdString(), "Full");
}

// What the README's table names: Find Window's and Edit Layout's keys, in
// the platform's key names, drawn inside their rows at the right of the
// title and before the "›" of the list they open.
TEST_F(CommandPaletteViewTest, RowsThatOpenAListShowTheirKeysBesideTheirTitles) {
    auto snapshot = paletteViewTestSnapshot();
    // The bindings below say "Option"; these key names turn "Option+F" into "Alt+F" on the badge.
    snapshot.desktopSystemNames.keyNames = KeyNames::x11();
    // Only two commands get a binding, so the keys that are checked can come from no other
    // command.
    const CommandPaletteModel model(snapshot, [](HotKeyCommand command) -> std::optional<HotKeyBinding> {
        if (command != HotKeyCommand::findWindow && command != HotKeyCommand::resizeWorkArea) return std::nullopt;
        HotKeyBinding binding;
        binding.display = command == HotKeyCommand::findWindow ? "Option+F" : "Option+R";
        return binding;
    });
    // The view has to be shown, because a child of a hidden window never reports itself visible.
    view.show();
    view.render(model);
    const auto rows = model.visibleCommands();
    for (const auto& [id, key] : {std::pair{"find-window", "Alt+F"}, std::pair{"edit-layout", "Alt+R"}}) {
        SCOPED_TRACE(id);
        // The search compares ids, and the position found also indexes the row widgets, which
        // follow the order of the visible commands.
        const auto found = std::ranges::find(rows, std::string(id), &CommandPaletteDescriptor::id);
        ASSERT_NE(found, rows.end());
        auto* row = view.rowViews()[static_cast<std::size_t>(found - rows.begin())];
        auto* badge = row->accessory().findChild<CommandPaletteShortcutBadge*>();
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text().toStdString(), key);
        // Layout runs in the event loop, so the badge has no dependable geometry straight after
        // the render.
        ASSERT_TRUE(QTest::qWaitFor([&] { return badge->isVisible() && badge->width() > 0; }, 2000));
        // The badge sits inside the accessory, so its corner is mapped into row coordinates before
        // it is compared with the row's rectangle.
        const QRect inRow(badge->mapTo(row, QPoint(0, 0)), badge->size());
        EXPECT_TRUE(row->rect().contains(inRow)) << "the badge lies inside its row";
        EXPECT_GE(badge->width(), badge->sizeHint().width()) << "the key is not cut";
        // Direct children only: a label nested inside the badge would otherwise be counted with
        // the chevron.
        const auto labels = row->accessory().findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0]->text().toStdString(), "\u203A");
        // QRect::right() is the last column inside the rectangle, so a greater x means the chevron
        // starts wholly after the badge.
        EXPECT_GT(labels[0]->mapTo(row, QPoint(0, 0)).x(), inRow.right()) << "the chevron follows the key";
    }
    view.hide();
}

TEST_F(CommandPaletteViewTest, AClickSelectsThenRunsItsRowEvenWhenDisabledOrReRenderedOnTheWay) {
    auto snapshot = paletteViewTestSnapshot();
    // The withheld reason disables the first command, as the assertion below confirms before the
    // click.
    snapshot.management = ManagementSnapshot{.withheldReason = "Corvane is paused."};
    auto model = paletteViewTestModel(snapshot);
    view.render(model);
    ASSERT_GT(view.rowViews().size(), 2U);
    auto* disabled = view.rowViews()[0];
    ASSERT_FALSE(model.visibleCommands()[0].isEnabled);
    EXPECT_EQ(disabled->opacity(), 0.4);
    QTest::mouseClick(disabled, Qt::LeftButton);
    // The view reports the click on a disabled row like any other; refusing to run it is left to
    // whoever receives the call.
    EXPECT_EQ(calls, (std::vector<std::string>{"select:0", "run:0"}));

    // The host renders as soon as the selection changes: the clicked row is
    // replaced inside its own handler and the run still arrives.
    calls.clear();
    view.setCallbacks({.onQueryChanged = {},
                       .onSelect =
                           [&](int index) {
                               calls.push_back("select:" + std::to_string(index));
                               model.selectedIndex = index;
                               // Rendering here replaces the row whose click is still being
                               // handled, so the index and the run callback must outlive that
                               // row's part in the view.
                               view.render(model);
                           },
                       .onRun = [&](int index) { calls.push_back("run:" + std::to_string(index)); }});
    QTest::mouseClick(view.rowViews()[2], Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"select:2", "run:2"}));
    EXPECT_TRUE(view.rowViews()[2]->isSelected());
    // No event loop runs in this test, so widgets queued with deleteLater are destroyed here,
    // while the view is still in use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Default-constructed callbacks are empty functions, and calling an empty std::function would
    // throw, so a click has to check them first.
    view.setCallbacks({});
    QTest::mouseClick(view.rowViews()[1], Qt::LeftButton);
    EXPECT_EQ(calls.size(), 2U) << "without callbacks a click does nothing";
}

TEST_F(CommandPaletteViewTest, TypingReportsTheWholeFieldButSettingTheTextDoesNot) {
    view.render(paletteViewTestModel());
    QTest::keyClicks(&view.searchField(), "pa");
    // Keys arrive one at a time, and each report carries the whole text so far: "p", then "pa".
    EXPECT_EQ(calls, (std::vector<std::string>{"query:p", "query:pa"}));
    view.setSearchText("");
    // The text really changes here, from empty to "layer", so the unchanged count of two shows
    // that the setter stays silent.
    view.setSearchText("layer");
    EXPECT_EQ(view.searchText(), "layer");
    EXPECT_EQ(calls.size(), 2U);
}

TEST_F(CommandPaletteViewTest, TheWindowLevelShowsTheCountTheMapAndWhereTheWindowIs) {
    auto model = paletteViewTestModel();
    model.setLevel(CommandPaletteModel::Level::windows);
    // The title contains markup on purpose: it must appear with its tags, as typed, not as bold
    // text.
    model.windowResults = {paletteViewTestWindow(1, "Mail", "<b>Inbox</b>")};
    view.render(model);
    EXPECT_FALSE(view.windowCountBadge().isHidden());
    EXPECT_EQ(view.windowCountLabel().text().toStdString(), "1 window");
    EXPECT_EQ(view.windowCountLabel().accessibleName().toStdString(), "1 window");
    EXPECT_FALSE(view.context().isHidden());
    EXPECT_TRUE(view.diagram().isHidden());
    EXPECT_FALSE(view.windowMap().isHidden());
    // The visible context pane takes 260 of the 750, which leaves 490 for the list.
    EXPECT_EQ(view.scrollView().width(), 490);
    EXPECT_EQ(view.searchField().placeholderText().toStdString(), "Search windows on all desktops\u2026");
    ASSERT_EQ(view.rowViews().size(), 1U);
    EXPECT_EQ(view.rowSectionHeaders()[0], nullptr) << "window results have no section headers";
    EXPECT_EQ(view.rowViews()[0]->subtitleText().toStdString(), "<b>Inbox</b>");
    // The search covers all nested labels, so one added deeper in the row is checked too. Empty
    // labels are skipped.
    for (auto* label : view.rowViews()[0]->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << "text of other applications is never markup";
        }
    }
    EXPECT_EQ(view.contextTitle().text().toStdString(), "Full");
    EXPECT_EQ(view.contextDescription().text().toStdString(), "WorkArea 1");

    model.windowResults.clear();
    // No results plus a request ID means a search is still under way, so both the count and the
    // empty state say so instead of reporting no windows.
    model.windowSearchRequestID = testing::paletteViewTestUuid(5);
    view.render(model);
    EXPECT_EQ(view.windowCountLabel().text().toStdString(), "Searching\u2026");
    ASSERT_NE(view.emptyStateLabel(), nullptr);
    EXPECT_EQ(view.emptyStateLabel()->text().toStdString(), "Searching windows on all desktops\u2026");
    EXPECT_TRUE(view.rowViews().empty());

    model.setLevel(CommandPaletteModel::Level::root);
    auto loading = paletteViewTestSnapshot();
    // While loading, the empty state names the loading, and the window count stays hidden because
    // this model is at the root level.
    loading.isLoading = true;
    view.render(paletteViewTestModel(loading));
    EXPECT_TRUE(view.windowCountBadge().isHidden());
    EXPECT_EQ(view.emptyStateLabel()->text().toStdString(), "Loading\u2026");
}

TEST_F(CommandPaletteViewTest, TheDiagramFollowsTheSelectedLayoutRow) {
    auto model = paletteViewTestModel();
    model.pushLayouts();
    // Index 1 is the "halves" layout, which the title, the diagram and the row's swatch must agree
    // on.
    model.selectedIndex = 1;
    view.render(model);
    EXPECT_FALSE(view.context().isHidden());
    EXPECT_FALSE(view.diagram().isHidden());
    EXPECT_EQ(view.contextTitle().text().toStdString(), "Halves");
    view.diagram().resize(228, 144);
    // One shape for the card plus two for the WorkAreas makes 3.
    EXPECT_EQ(view.diagram().drawing().size(), 3U) << "the card and the layout's two WorkAreas";
    // std::get throws if the icon is of another kind, so this also checks that a layout row
    // carries a swatch.
    EXPECT_EQ(std::get<command_palette_row_icon::LayoutSwatch>(view.rowViews()[1]->content().icon).layout.id, "halves");
    EXPECT_EQ(view.rowViews()[1]->icon().size(), QSize(30, 20));

    // This index selects no row, so the pane falls back to its text for an empty selection and the
    // diagram drops the WorkAreas.
    model.selectedIndex = 7;
    view.render(model);
    EXPECT_EQ(view.contextTitle().text().toStdString(), "No commands");
    EXPECT_EQ(view.diagram().drawing().size(), 1U) << "only the card";
}

TEST_F(CommandPaletteViewTest, TheSelectedRowIsScrolledIntoViewOnTheNextTurn) {
    // A height of 200 is too small for the whole list, so there is something to scroll.
    view.resize(750, 200);
    view.show();
    auto model = paletteViewTestModel();
    model.selectedIndex = static_cast<std::int64_t>(model.visibleCommands().size()) - 1;
    view.render(model);
    auto* bar = view.scrollView().verticalScrollBar();
    EXPECT_EQ(bar->value(), 0) << "not before the main loop turns";
    // qWaitFor runs the event loop until the condition holds or two seconds pass, which lets the
    // postponed scroll happen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 2000));
    auto* last = view.rowViews().back();
    const QRect shown = last->geometry();
    // QRect::bottom() is the last row of pixels inside, hence the + 1. A row at y 400 with height
    // 38 ends at 438, so a viewport 140 high needs a scroll value of at least 298.
    EXPECT_LE(shown.bottom() + 1, bar->value() + view.scrollView().viewport()->height());

    model.selectedIndex = 0;
    view.render(model);
    // The value must reach exactly 0: stopping at the top of the first row would leave its 26-high
    // header out of sight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 2000)) << "the first row brings its section header back into view";
    view.hide();
}

TEST(CommandPaletteRowViewQt, TheAccessoryIsABadgeAChevronOrNothing) {
    testing::ensureOffscreenApplication();
    CommandPaletteDescriptor badge{
        .id = "layer-next", .title = "Next Layer", .iconName = "chevron.down", .shortcut = "\u2325 ]", .action = action::ShowSettings{}};
    // The variants differ in one or two fields: the action decides whether there is a chevron, and
    // the shortcut whether there is a badge.
    auto subList = badge;
    subList.action = action::ChooseLayer{};
    auto plain = badge;
    plain.shortcut.reset();
    plain.iconName = "no.such.symbol";

    CommandPaletteRowView badged(badge, std::nullopt, kViewTestAccent, CommandPaletteInk{}, false, {});
    // A pointer cast gives null for another widget type, which the assertion catches; the
    // reference casts further down throw instead.
    auto* shortcut = dynamic_cast<CommandPaletteShortcutBadge*>(&badged.accessory());
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->text().toStdString(), "\u2325 ]");
    EXPECT_EQ(badged.icon().size(), QSize(22, 22));

    // A row that opens a sub-list shows the key that opens it too, then "›".
    CommandPaletteRowView keyedSubList(subList, std::nullopt, kViewTestAccent, CommandPaletteInk{}, false, {});
    // Direct children come back in the order they were added, so the key is expected first and the
    // chevron second.
    const auto keyAndChevron = keyedSubList.accessory().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(keyAndChevron.size(), 2);
    auto* subListKey = dynamic_cast<CommandPaletteShortcutBadge*>(keyAndChevron[0]);
    ASSERT_NE(subListKey, nullptr);
    EXPECT_EQ(subListKey->text().toStdString(), "\u2325 ]");
    EXPECT_EQ(dynamic_cast<QLabel&>(*keyAndChevron[1]).text().toStdString(), "\u203A");

    auto unboundSubList = subList;
    unboundSubList.shortcut.reset();
    CommandPaletteRowView chevron(unboundSubList, std::nullopt, kViewTestAccent, CommandPaletteInk{}, false, {});
    // With no key to show, the accessory is the chevron label itself, not a container around it.
    EXPECT_EQ(dynamic_cast<QLabel&>(chevron.accessory()).text().toStdString(), "\u203A");

    CommandPaletteRowView bare(plain, std::nullopt, kViewTestAccent, CommandPaletteInk{}, true, {});
    // The accessory still exists as a widget of size zero, so callers can use the reference
    // without a special case.
    EXPECT_EQ(bare.accessory().size(), QSize(0, 0));
    EXPECT_TRUE(dynamic_cast<QLabel&>(bare.icon()).pixmap().isNull()) << "an unknown symbol shows nothing";
    EXPECT_TRUE(bare.isSelected());
}

TEST(CommandPaletteSymbolsQt, KnownSymbolsDrawAndUnknownOnesHaveNoImage) {
    testing::ensureOffscreenApplication();
    for (const char* name : {"magnifyingglass", "pause.fill", "play.fill", "checkmark", "minus", "rectangle.badge.minus", "rectangle.badge.plus",
                             "xmark.app", "plus", "square.stack.3d.up", "pencil", "trash", "square.stack.3d.forward.dottedline",
                             "square.and.arrow.down", "square.and.pencil", "gearshape.fill", "macwindow"}) {
        const QImage image = commandPaletteSymbolImage(name, 22, Qt::white);
        ASSERT_FALSE(image.isNull()) << name;
        // An image can be non-null and still blank, so the scan looks for one pixel with some
        // alpha; both loops stop at the first.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(drawn) << name;
    }
    EXPECT_TRUE(commandPaletteSymbolImage("no.such.symbol", 22, Qt::white).isNull());
    // The lookup and the drawing function must agree on which names are unknown.
    EXPECT_FALSE(hasCommandPaletteSymbol("no.such.symbol"));
}

TEST(CommandPaletteMaterialViewQt, TheTintFollowsTheAppearanceAtOnceAndTheShapeFollowsTheSize) {
    testing::ensureOffscreenApplication();
    CommandPaletteAppearance appearance;
    // The reader captures the appearance by reference, so later edits are seen the next time the
    // view reads it.
    CommandPaletteMaterialView material([&] { return appearance; });
    EXPECT_EQ(material.tint(), (OverlayColor{0.1, 0.1, 0.1, 0.8}));
    appearance.isDark = false;
    QEvent themeChange(QEvent::ThemeChange);
    // sendEvent delivers before it returns, so the tint is checked with no event loop in between:
    // the view has to update inside the event handler.
    QCoreApplication::sendEvent(&material, &themeChange);
    EXPECT_EQ(material.tint(), (OverlayColor{0.98, 0.98, 0.98, 0.82}));
    appearance.reducesTransparency = true;
    // A palette change must also make the view read the appearance again, not only a theme change.
    QEvent paletteChange(QEvent::PaletteChange);
    QCoreApplication::sendEvent(&material, &paletteChange);
    EXPECT_EQ(material.tint().alpha, 1.0);

    EXPECT_EQ(CommandPaletteMaterialView({}).tint(), (OverlayColor{0.1, 0.1, 0.1, 0.8})) << "without a reader: dark";

    material.resize(300, 200);
    material.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(material.maskedSize(), QSize(300, 200));
    // The mask still reaches all four edges; only the corners are missing, as the next check
    // shows.
    EXPECT_EQ(material.mask().boundingRect(), QRect(0, 0, 300, 200));
    EXPECT_FALSE(material.mask().contains(QPoint(1, 1))) << "the rounded corner is cut away";
    // Only the width changes, so a mask kept from the first size would still be 300 wide.
    material.resize(400, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(material.maskedSize(), QSize(400, 200));
    material.hide();
}

}  // namespace
}  // namespace corvane
