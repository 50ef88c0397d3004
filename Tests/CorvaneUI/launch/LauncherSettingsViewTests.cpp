// The Launchers pane's Qt view over its model: what the table shows, which
// rows can be selected, the Remove and Reset buttons and the status line.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/launch/ui/LauncherSettingsView.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

// Builds the view over a real store and controller, with one user launcher and one built-in, so
// the rows pass through the same path as in the pane.
TEST(LauncherSettingsView, UserRowsComeFirstAndOnlyTheyCanBeSelectedAndRemoved) {
    testing::ensureOffscreenApplication();
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    Logger log{runtime.clock(), systemLog, "desktop"};
    auto store = std::make_shared<LauncherFileStore>(runtime, log, nullptr, nullptr,
                                                     LauncherFileStore::Configuration{.builtIns = {{"com.apple.Spotlight"}, {"Spotlight"}}});
    // The name holds markup on purpose: the cell has to give back "Quick <b>" character for
    // character.
    store->replaceAll({UserLauncher{"com.example.quick", "Quick <b>", std::nullopt}});
    auto controller = LauncherSettingsController::make({.store = store});
    // Loads the list before the view is built, and the two rows are expected as soon as the
    // constructor returns.
    controller->reload();
    LauncherSettingsView view(controller);

    QTableWidget* table = view.table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "Quick <b>");
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), "com.example.quick");
    EXPECT_EQ(table->item(1, 0)->text().toStdString(), "Spotlight");
    EXPECT_EQ(table->item(1, 1)->text().toStdString(), "Built in \u00B7 com.apple.Spotlight");
    EXPECT_FALSE(table->item(1, 0)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(view.resetButton()->isHidden()) << "a healthy list needs no reset";
    // Plain text keeps QLabel from detecting rich text, so tags in a message show as typed.
    EXPECT_EQ(view.statusLabel()->textFormat(), Qt::PlainText);

    // Row 1 lacks the selectable flag, so selecting it leaves nothing selected and Remove stays
    // off; row 0 then turns it on.
    table->selectRow(1);
    EXPECT_FALSE(view.removeButton()->isEnabled());
    table->selectRow(0);
    EXPECT_TRUE(view.removeButton()->isEnabled());
}

}  // namespace
}  // namespace corvane
