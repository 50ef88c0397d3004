/*
 * Drives QtStatusItem and DesktopMenuSummaryView with models built by hand and checks the real Qt
 * objects that come out. Data goes one way as StatusMenuItem rows through setMenu into a QMenu,
 * and control comes back when a triggered QAction reaches the delegate as an action and an id. The
 * tests that open a menu depend on the order of popup, hide, trigger and event processing, since a
 * new model must not disturb an open menu. The remaining tests call static helpers or read widget
 * heights. Whatever touches widgets or images first makes sure of the offscreen application.
 */
#include "CorvaneCore/menubar/ui/DesktopMenuSummaryView.hpp"
#include "CorvaneCore/menubar/ui/QtStatusItem.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

#include <string>
#include <vector>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// Keeps the calls in the order they arrive, so one comparison covers which rows fired, in what
// order and how often. Each id is copied into the list, so it outlasts the reference passed in.
struct PerformRecorder final : StatusItemDelegate {
    void menuNeedsUpdate() override { ++updates; }
    void perform(StatusMenuAction action, const std::string& id) override { performed.emplace_back(action, id); }
    int updates = 0;
    std::vector<std::pair<StatusMenuAction, std::string>> performed;
};

// Leaves the kind at its default. Without an id the row carries an empty string, which is why the
// quit row is expected back as {quit, ""}.
StatusMenuItem row(std::string title, StatusMenuAction action, std::string id = {}) {
    StatusMenuItem item;
    item.title = std::move(title);
    item.action = action;
    item.representedID = std::move(id);
    return item;
}

TEST(StatusItemView, TheMenuHasTheModelsRowsAndTriggersReachTheController) {
    ensureOffscreenApplication();
    auto delegate = std::make_shared<PerformRecorder>();
    QtStatusItem item(delegate, [] { return 900.0; });
    StatusMenuItem summary;
    summary.kind = StatusMenuItem::Kind::summary;
    summary.title = "Desktop 1";
    summary.summary = DesktopMenuSummary{.desktop = "Desktop 1", .status = "Managed", .managed = true, .layoutTitle = "Split"};
    StatusMenuItem separator;
    separator.kind = StatusMenuItem::Kind::separator;
    StatusMenuItem paused = row("Management Paused", StatusMenuAction::toggleManagement);
    paused.isEnabled = false;
    paused.toolTip = "<b>A</b>; B";
    StatusMenuItem layouts;
    layouts.kind = StatusMenuItem::Kind::submenu;
    layouts.title = "Layouts";
    StatusMenuItem split = row("R&D", StatusMenuAction::setLayout, "r-and-d");
    split.isOn = true;
    layouts.submenu = {split};
    item.setMenu({summary, separator, paused, layouts, row("Quit Corvane", StatusMenuAction::quit)});

    const QList<QAction*> actions = item.menu()->actions();
    // An assertion that stops the test, because the lines below index up to actions[4].
    ASSERT_EQ(actions.size(), 5);
    ASSERT_TRUE(dynamic_cast<QWidgetAction*>(actions[0]));
    // The static_cast relies on the dynamic_cast asserted just above.
    EXPECT_TRUE(dynamic_cast<DesktopMenuSummaryView*>(static_cast<QWidgetAction*>(actions[0])->defaultWidget()));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    // Only the angle brackets change: "<b>" becomes "&lt;b&gt;", while the semicolon stays as it
    // was.
    EXPECT_EQ(actions[2]->toolTip(), "&lt;b&gt;A&lt;/b&gt;; B") << "tool tips are never read as markup";
    QMenu* submenu = actions[3]->menu();
    ASSERT_TRUE(submenu);
    ASSERT_EQ(submenu->actions().size(), 1);
    QAction* rAndD = submenu->actions()[0];
    // Qt takes a single ampersand in an action's text as a mnemonic marker and draws a doubled one
    // as a plain "&".
    EXPECT_EQ(rAndD->text(), "R&&D") << "shown as R&D, with no mnemonic";
    EXPECT_TRUE(rAndD->isChecked());

    // trigger() activates a row without opening the menu, first one inside the submenu and then
    // one at the top level, so both must reach the same delegate.
    rAndD->trigger();
    actions[4]->trigger();
    EXPECT_EQ(delegate->performed,
              (std::vector<std::pair<StatusMenuAction, std::string>>{{StatusMenuAction::setLayout, "r-and-d"}, {StatusMenuAction::quit, ""}}));

    // QMenu emits this signal just before it shows; emitting it by hand tests the connection
    // without a popup.
    emit item.menu()->aboutToShow();
    EXPECT_EQ(delegate->updates, 1) << "the menu is rebuilt as it opens";
}

// Opened from the palette the menu has the keyboard: the first Down
// highlights the first row one can choose, past the Desktop's summary and
// a section's heading, and the summary still reads as it always does.
TEST(StatusItemView, TheFirstDownHighlightsTheFirstRowPastTheSummary) {
    ensureOffscreenApplication();
    auto delegate = std::make_shared<PerformRecorder>();
    QtStatusItem item(delegate, [] { return 900.0; });
    StatusMenuItem summary;
    summary.kind = StatusMenuItem::Kind::summary;
    summary.title = "Desktop 1";
    summary.summary = DesktopMenuSummary{.desktop = "Desktop 1", .status = "Managed", .managed = true, .layoutTitle = "Split"};
    StatusMenuItem separator;
    separator.kind = StatusMenuItem::Kind::separator;
    StatusMenuItem header;
    header.kind = StatusMenuItem::Kind::sectionHeader;
    header.title = "Layers";
    // The summary, separator and heading take indexes 0 to 2, so a single Down has to land on
    // index 3.
    item.setMenu({summary, separator, header, row("New Layer…", StatusMenuAction::createLayer), row("Quit Corvane", StatusMenuAction::quit)});
    QMenu& menu = *item.menu();
    menu.popup(QPoint(10, 10));
    // The key press is sent only once the window is exposed, as the popup appears asynchronously.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Down);
    ASSERT_NE(menu.activeAction(), nullptr);
    EXPECT_EQ(menu.activeAction()->text().toStdString(), "New Layer…");

    auto* shown = static_cast<DesktopMenuSummaryView*>(static_cast<QWidgetAction*>(menu.actions()[0])->defaultWidget());
    // If the widget were already enabled, both pictures below would show the same state and their
    // equality would prove nothing.
    ASSERT_FALSE(shown->isEnabled());
    const QImage passedBy = shown->grab().toImage();
    shown->setEnabled(true);
    EXPECT_EQ(passedBy, shown->grab().toImage()) << "not greyed";
    menu.hide();
}

// The controller rebuilds the menu whenever the status changes; the open
// menu must keep the item the user has highlighted until it has been chosen.
TEST(StatusItemView, ANewMenuWaitsUntilTheOpenMenuHasClosedAndItsChoiceIsMade) {
    ensureOffscreenApplication();
    auto delegate = std::make_shared<PerformRecorder>();
    QtStatusItem item(delegate, [] { return 900.0; });
    item.setMenu({row("Getting Started…", StatusMenuAction::showGettingStarted), row("Quit Corvane", StatusMenuAction::quit)});
    QMenu& menu = *item.menu();
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(menu.isVisible());
    // Held as a pointer so that the later check compares identity: a rebuilt row with the same
    // text would not pass.
    QAction* highlighted = menu.actions()[0];
    menu.setActiveAction(highlighted);

    // One row against the two on show, so the row count alone tells the old menu from the new.
    item.setMenu({row("Continue Getting Started…", StatusMenuAction::showGettingStarted)});
    EXPECT_TRUE(menu.isVisible()) << "news does not close the open menu";
    ASSERT_EQ(menu.actions().size(), 2) << "the open menu keeps what it showed";
    EXPECT_EQ(menu.activeAction(), highlighted);

    // Qt hides the menu first, then triggers what was chosen.
    menu.hide();
    // No events are processed between hide and trigger. Rows replaced during hide itself could
    // leave this pointer dangling and lose the choice.
    highlighted->trigger();
    EXPECT_EQ(delegate->performed, (std::vector<std::pair<StatusMenuAction, std::string>>{{StatusMenuAction::showGettingStarted, ""}}));
    // Gives the postponed model its turn; until then the old rows may still be in place.
    QCoreApplication::processEvents();
    ASSERT_EQ(menu.actions().size(), 1) << "the closed menu has the news";
    EXPECT_EQ(menu.actions()[0]->text(), "Continue Getting Started…");
}

TEST(StatusItemView, AMissingImageFallsBackToTheRowsSymbol) {
    ensureOffscreenApplication();
    EXPECT_FALSE(QtStatusItem::iconImage({"MenuBarIconPausedTemplate", "pause.circle", "Corvane is paused"}).isNull());
    // Neither an image nor a symbol of this kind is expected to exist, yet the tray must still get
    // a picture.
    EXPECT_FALSE(QtStatusItem::iconImage({"MenuBarIconTemplate", "no.such.symbol", "Corvane"}).isNull()) << "the grid stands in";
}

TEST(DesktopMenuSummaryView, TheCheckMarkNeedsFortyFourPoints) {
    const DesktopMenuSummaryArea area{.number = 2, .isActive = true};
    // The limit is inclusive: 44 gives the mark and 43.9 drops it. The area is active in all three
    // cases, so at 80 only the false flag keeps the mark away.
    EXPECT_EQ(DesktopMenuSummaryView::areaLabel(area, true, 44), QString::fromUtf8("2 ✓"));
    EXPECT_EQ(DesktopMenuSummaryView::areaLabel(area, true, 43.9), "2");
    EXPECT_EQ(DesktopMenuSummaryView::areaLabel(area, false, 80), "2") << "no mark without the highlight";
}

TEST(DesktopMenuSummaryView, ItIsTallerWithAMiniature) {
    ensureOffscreenApplication();
    // A single area is enough for the taller form, 150 against 64 with none.
    const DesktopMenuSummaryView withAreas(DesktopMenuSummary{.areas = {{.number = 1}}});
    const DesktopMenuSummaryView without(DesktopMenuSummary{});
    EXPECT_EQ(withAreas.minimumHeight(), 150);
    EXPECT_EQ(without.minimumHeight(), 64);
}

}  // namespace
}  // namespace corvane
