/*
 * Runs the settings panes and their dialogs as widgets on an offscreen application. For layouts, a
 * controller sits between a fake library and the view: clicks, drags and edits in the view must
 * change the controller or the library, and changes there must show in the view. Recording a
 * shortcut belongs to the controller but ends with the pane or window that began it. Qt deletes
 * some objects later, through its event queue, so tests that look for such an effect empty that
 * queue themselves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/ui/AdvancedJSONDialog.hpp"
#include "CorvaneCore/settings/ui/AppExclusionSettingsView.hpp"
#include "CorvaneCore/settings/ui/LayerSettingsView.hpp"
#include "CorvaneCore/settings/ui/LayoutPreviewView.hpp"
#include "CorvaneCore/settings/ui/LayoutSettingsView.hpp"
#include "CorvaneCore/settings/ui/LayoutSettingsWindow.hpp"
#include "CorvaneCore/settings/ui/QtLayerNamePrompt.hpp"
#include "CorvaneCore/settings/ui/ShortcutControls.hpp"
#include "CorvaneCore/settings/ui/WorkAreaPreviewLabel.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/settings/FakeLayoutLibrary.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// Translates the platform key code to its X11 code and passes that as the event's native scan
// code. The result is dereferenced unchecked, so the code given must have an X11 counterpart.
// sendEvent returns after delivery, so callers can check the effect on the next line.
void pressSettingsKey(QWidget* receiver, std::uint32_t virtualKeyCode, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, *x11KeyCode(virtualKeyCode), 0, 0, text);
    QApplication::sendEvent(receiver, &event);
}

TEST(ShortcutControls, AClickRunsTheHandlerOnce) {
    ensureOffscreenApplication();
    int shortcutClicks = 0;
    int iconClicks = 0;
    ShortcutButton shortcut("Unassigned", [&] { ++shortcutClicks; });
    IconActionButton icon("xmark", [&] { ++iconClicks; });
    QTest::mouseClick(&shortcut, Qt::LeftButton);
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(shortcutClicks, 1);
    EXPECT_EQ(iconClicks, 1);
    // A click by itself does not put the button into recording; it just runs the handler.
    EXPECT_FALSE(shortcut.isRecording);
}

// The views' classes carry no meta-object of their own, so they are found by accessible name.
QPushButton* layoutShortcutButton(const QWidget& view) {
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->accessibleName() == "Shortcut for the selected layout") return button;
    }
    return nullptr;
}

// Holds a library with one custom layout, "split", as the default. The library is declared before
// the controller, so it outlives the controller that works on its services.
class LayoutSettingsViewTest : public ::testing::Test {
protected:
    LayoutSettingsViewTest() {
        ensureOffscreenApplication();
        // After its id, each WorkArea lists x, y, width and height as shares of the display: two
        // halves side by side.
        library.custom["split"] = {"split", "Split", 1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};
        library.defaultID = "split";
        controller = LayoutSettingsController::make(library.services());
        controller->reloadLayouts(std::nullopt);
    }
    // Runs the deletions Qt has put off while the controller and the library still exist, since a
    // destructor's body runs before the members go. Without an event loop they have to be asked
    // for by type.
    ~LayoutSettingsViewTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    testing::FakeLayoutLibrary library;
    std::shared_ptr<LayoutSettingsController> controller;
};

TEST_F(LayoutSettingsViewTest, ShowsTheListAndTheSelectedLayout) {
    LayoutSettingsView view(controller);
    // The list holds the built-in "full" in row 0 and the custom "split" in row 1, which starts
    // out selected as the default.
    ASSERT_EQ(view.layoutList()->count(), 2);
    EXPECT_EQ(view.layoutList()->item(1)->text().toStdString(), "Split  Default");
    EXPECT_EQ(view.layoutList()->currentRow(), 1);
    EXPECT_EQ(view.idField()->text().toStdString(), "split");
    // The button is looked up by its current text, so finding it also proves the tick. It is
    // disabled because the layout is the default already.
    EXPECT_EQ(view.button("Default \u2713")->isEnabled(), false);
    // Changing the row in the widget must reach the controller, and a built-in layout then locks
    // Save and the id field.
    view.layoutList()->setCurrentRow(0);
    EXPECT_EQ(controller->selectedLayoutID(), "full");
    EXPECT_FALSE(view.button("Save")->isEnabled());
    EXPECT_FALSE(view.idField()->isEnabled());
    EXPECT_EQ(view.statusLabel()->text().toStdString(), "Built-in layout: duplicate it to customize.");
}

TEST_F(LayoutSettingsViewTest, DraggingTheHandleResizesAndTheJSONFollows) {
    LayoutSettingsView view(controller);
    view.resize(900, 800);
    view.show();
    LayoutPreviewView* preview = view.preview();
    // WorkArea 1 is selected: its handle sits near the bottom-right of the left half.
    const QPoint handle(12 + 268 - 6, 12 + 236 - 6);
    QTest::mousePress(preview, Qt::LeftButton, {}, handle);
    // A move changes no button, so NoButton comes first; the held LeftButton after it is what
    // makes this a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle - QPoint(80, 0)), preview->mapToGlobal(QPointF(handle - QPoint(80, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &move);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, handle - QPoint(80, 0));
    // Decoding the controller's text, not the view's state, shows that the drag rewrote the JSON.
    const auto areas = LayoutSettingsController::decodeWorkAreas(controller->workAreasText());
    ASSERT_EQ(areas.size(), 2u);
    // Half the width is 268 pixels, so the whole is 536. Dragging 80 to the left leaves 188 / 536
    // = 0.3507, and the exact 0.35 shows that the ratio is rounded.
    EXPECT_DOUBLE_EQ(areas[0].widthRatio, 0.35);
    EXPECT_EQ(view.statusLabel()->text().toStdString(), "WorkArea 1: x 0%, y 0%, 35% \u00D7 100%");
}

// The JSON editor is a dialog of the window showing the pane, centred on
// it, with Save and Cancel: text that is no JSON stays in it with a
// sentence naming the line and column, Cancel puts the opening text back,
// and Save stores what decodes.
TEST_F(LayoutSettingsViewTest, TheAdvancedJSONDialogSavesOrSaysWhereTheMistakeIs) {
    QWidget host;
    // Inside the offscreen display, which keeps a dialog on it.
    host.setGeometry(50, 40, 720, 520);
    // The host owns the view and deletes it on leaving the test, before the fixture's controller
    // goes.
    auto* view = new LayoutSettingsView(controller, &host);
    view->resize(host.size());
    host.show();
    view->showAdvancedJSONEditor();
    AdvancedJSONDialog* dialog = view->advancedJSONDialog();
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    // The dialog belongs to the window, not to the pane inside it.
    EXPECT_EQ(dialog->parentWidget(), &host);
    EXPECT_TRUE(dialog->isVisible());
    // manhattanLength adds the horizontal and vertical distance, so the two centres may differ by
    // 40 pixels in all.
    EXPECT_LE((dialog->frameGeometry().center() - host.frameGeometry().center()).manhattanLength(), 40) << "centred on its window";
    EXPECT_EQ(dialog->saveButton()->text().toStdString(), "Save");
    bool hasCancel = false;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) hasCancel = hasCancel || button->text().contains("Cancel");
    EXPECT_TRUE(hasCancel);

    const std::string opening = controller->workAreasText();
    view->workAreasText()->setPlainText("[\n  {\"id\": 1,\n  x\n]");
    dialog->saveButton()->click();
    EXPECT_TRUE(dialog->isVisible()) << "a mistake keeps the dialog open";
    EXPECT_TRUE(dialog->problemLabel()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->problemLabel()->text().toStdString(), "The WorkAreas JSON is not valid at line 3, column 3.");
    // A failed save must leave the stored layout with its two WorkAreas.
    EXPECT_EQ(library.custom.at("split").workAreas.size(), 2u);
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(controller->workAreasText(), opening) << "Cancel puts the opening text back";

    // The same dialog object is used again after being dismissed, so the old problem text must be
    // hidden on reopening.
    view->showAdvancedJSONEditor();
    EXPECT_FALSE(dialog->problemLabel()->isVisibleTo(dialog));
    // yRatio and heightRatio are left out, and the text still decodes and is stored.
    view->workAreasText()->setPlainText(R"([{"id": 1, "xRatio": 0, "widthRatio": 1}])");
    dialog->saveButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(library.custom.at("split").workAreas.size(), 1u);

    // A built-in layout's JSON cannot be saved.
    view->layoutList()->setCurrentRow(0);
    view->showAdvancedJSONEditor();
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    dialog->reject();
}

TEST_F(LayoutSettingsViewTest, WhileRecordingEveryWindowsKeysAreTakenUntilThePaneGoes) {
    QLineEdit elsewhere;
    elsewhere.show();
    {
        LayoutSettingsView view(controller);
        QTest::mouseClick(layoutShortcutButton(view), Qt::LeftButton);
        EXPECT_EQ(layoutShortcutButton(view)->text().toStdString(), "Press shortcut\u2026");
        // The key goes to a different window and still cancels the recording, so keys are caught
        // for the whole application and not just for the pane.
        pressSettingsKey(&elsewhere, 53, Qt::Key_Escape, Qt::NoModifier, "\x1b");
        EXPECT_EQ(view.statusLabel()->text().toStdString(), "Recording canceled.");
        // Recording starts again and is left running, so the end of this block destroys the view
        // in the middle of it.
        QTest::mouseClick(layoutShortcutButton(view), Qt::LeftButton);
        EXPECT_TRUE(controller->activeShortcutTarget());
    }
    EXPECT_FALSE(controller->activeShortcutTarget());
    // With the view gone, keys must reach their own window again; a catcher left behind would
    // swallow this j.
    pressSettingsKey(&elsewhere, 38, Qt::Key_J, Qt::NoModifier, "j");
    EXPECT_EQ(elsewhere.text().toStdString(), "j");
}

TEST_F(LayoutSettingsViewTest, TheWindowOfItsOwnKeepsTheLayoutAcrossAClose) {
    LayoutSettingsWindow window(controller);
    window.show();
    ASSERT_TRUE(window.window());
    EXPECT_EQ(window.window()->windowTitle().toStdString(), "Corvane Layouts");
    EXPECT_TRUE(controller->wantsKeyMonitor());
    controller->selectRow(0);
    // Recording is on when the window closes, so the close has to end that as well as the key
    // monitor.
    controller->recordSelectedLayoutShortcut();
    window.window()->close();
    // The closed window is deleted through the event queue; window() turns null once that deletion
    // has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.window(), nullptr);
    EXPECT_FALSE(controller->wantsKeyMonitor());
    EXPECT_FALSE(controller->activeShortcutTarget());
    window.show();
    // The new window shows "full", the row chosen before the close, because the selection lives in
    // the controller.
    EXPECT_EQ(window.window()->findChild<QLineEdit*>()->text().toStdString(), "full");
    window.window()->close();
}

TEST(QtLayerNamePrompt, CancelReturnsNothingAndFailuresKeepTheDialogOpen) {
    ensureOffscreenApplication();
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    Logger menu(runtime.clock(), systemLog, "menu");
    QtLayerNamePrompt prompt(menu);
    std::vector<std::string> informative;
    std::vector<std::string> typed;
    // Sets who answers the dialog: onShown runs each time it appears, while run() is still
    // waiting, and accepts or rejects in the user's place. accept is captured by value because the
    // parameter is gone once this lambda returns.
    const auto answer = [&](bool accept) {
        prompt.onShown = [&, accept](QDialog& dialog) {
            informative.push_back(dialog.findChild<QLabel*>("informative")->text().toStdString());
            auto* field = dialog.findChild<QLineEdit*>();
            EXPECT_EQ(field->accessibleName().toStdString(), "Layer name");
            // The suggested name is selected, so typing replaces it.
            EXPECT_TRUE(field->hasSelectedText());
            if (accept) dialog.accept();
            else dialog.reject();
        };
    };
    answer(false);
    // On cancel the callback must not run at all: its "never" would come back as the result, and
    // typed would have an entry.
    EXPECT_EQ(prompt.run("New Layer", "Name it.", "Add", "Layer 2", [&](const std::string& name) {
        typed.push_back(name);
        return std::string("never");
    }),
              "");
    EXPECT_TRUE(typed.empty());

    answer(true);
    int attempts = 0;
    const std::string result = prompt.run("New Layer", "Name it.", "Add", "Layer 2", [&](const std::string& name) -> std::string {
        typed.push_back(name);
        // Attempts 1 and 2 throw and the third succeeds, so the dialog appears three times for one
        // run().
        if (++attempts < 3) throw std::runtime_error("Attempt " + std::to_string(attempts) + " failed.");
        return "Created " + name + ".";
    });
    EXPECT_EQ(result, "Created Layer 2.");
    // The first entry is from the cancelled prompt. The other three show each failure's message
    // taking the place of the explanation the next time the dialog appears.
    EXPECT_EQ(informative, (std::vector<std::string>{"Name it.", "Name it.", "Attempt 1 failed.", "Attempt 2 failed."}));

    // The prompt is still being accepted on sight, so if this error reopened the dialog as the
    // earlier ones did, run() would never return. It ends the prompt with an empty result and a
    // log entry instead.
    EXPECT_EQ(prompt.run("New Layer", "Name it.", "Add", "X", [](const std::string&) -> std::string {
        throw CommandPaletteSessionError(CommandPaletteSessionError::Code::activeLayerChanged);
    }),
              "");
    EXPECT_EQ(systemLog.messages("menu"), std::vector<std::string>{"[layers] The active layer changed while the command palette was open."});
}

TEST(SettingsPanesViews, EmptyPanesSayWhyNothingCanBeDone) {
    ensureOffscreenApplication();
    // With services left empty there are no Desktops to list, which must show as a note, not as an
    // error.
    const auto layers = LayerSettingsController::make({});
    layers->reloadFromModel();
    LayerSettingsView layerView(layers);
    EXPECT_EQ(layerView.noteLabel()->text().toStdString(), "No Desktops are available.");
    EXPECT_FALSE(layerView.desktopMenu()->isEnabled());
    for (int index = 0; index < 6; ++index) EXPECT_FALSE(layerView.button(index)->isEnabled()) << index;
    EXPECT_TRUE(layerView.errorLabel()->isHidden());
}

TEST(WorkAreaPreviewLabel, ABoxShowsTheLongestLabelThatFitsItAtAnyFont) {
    ensureOffscreenApplication();
    const QString label = QString::fromUtf8("WorkArea 12\n50% \u00D7 100%");
    for (const double scale : {1.0, 1.5}) {
        // Boxes are measured from the font in use, so the cases hold for any font and either
        // scale.
        QFont font = QApplication::font();
        font.setPointSizeF(12 * scale);
        const QFontMetricsF metrics(font);
        // size() breaks lines at the newline, so this is the box of both lines together.
        const QSizeF whole = metrics.size(0, label);
        const QSizeF firstLine = metrics.size(0, "WorkArea 12");
        const QSizeF number = metrics.size(0, "12");
        struct Case {
            const char* name;
            QSizeF box;
            QString shown;
        };
        // Each box takes away a little more, and the label falls back from both lines to the first
        // line, to the number and to nothing. In the second case the expectation depends on the
        // font: where the lower line is no wider than the upper one, the whole label still fits.
        // One pixel less than a text's width is enough to rule that text out.
        const Case cases[] = {
            {"room for everything", whole, label},
            {"as wide as the first line", QSizeF(firstLine.width(), whole.height()), whole.width() <= firstLine.width() ? label : "WorkArea 12"},
            {"one line high", QSizeF(whole.width() * 2, firstLine.height()), "WorkArea 12"},
            {"room for the number only", QSizeF(firstLine.width() - 1, whole.height()), "12"},
            {"no room at all", QSizeF(number.width() - 1, whole.height()), ""},
        };
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(scale) + "x");
            const QString shown = fittedWorkAreaLabel(label, metrics, row.box);
            EXPECT_EQ(shown, row.shown);
            // Checked apart from the expected text: whatever is shown must not be wider than its
            // box.
            EXPECT_LE(metrics.size(0, shown).width(), row.box.width());
        }
    }
}

}  // namespace
}  // namespace corvane
