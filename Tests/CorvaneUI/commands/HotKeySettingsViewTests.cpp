/*
 * Drives the shortcut settings through their real widgets: a test finds a row's buttons by
 * accessible name, clicks them or sends keys, then compares the view's texts with the page and the
 * manager. The fixture's world holds the manager, the keyboard and the event loop these share. A
 * click on a shortcut button starts a recording, which ends with a key, a cancel, another row's
 * button or the closing of the view. Unregistered keys are sent as Qt events, registered ones
 * through the world's hot keys.
 */
#include "CorvaneCore/commands/ui/HotKeySettingsView.hpp"
#include "CorvaneCore/commands/ui/HotKeySettingsWindow.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/commands/KeyboardLayoutTables.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// Returns the first button of the given type with that name. A missing name records a failure and
// gives nullptr, and most callers use the result at once, so the names they pass must exist.
template <typename Button>
Button* buttonNamed(const QWidget& view, const std::string& accessibleName) {
    for (Button* button : view.findChildren<Button*>()) {
        if (button->accessibleName().toStdString() == accessibleName) return button;
    }
    ADD_FAILURE() << "no button " << accessibleName;
    return nullptr;
}

// The three helpers build the accessible name from the row's title, so "Find Window" becomes
// "Shortcut for Find Window". Clear and reset are tool buttons, which keeps them out of a count of
// push buttons.
QPushButton* shortcutButton(const QWidget& view, const std::string& title) { return buttonNamed<QPushButton>(view, "Shortcut for " + title); }
QToolButton* clearButton(const QWidget& view, const std::string& title) { return buttonNamed<QToolButton>(view, "Clear shortcut for " + title); }
QToolButton* resetButton(const QWidget& view, const std::string& title) { return buttonNamed<QToolButton>(view, "Reset " + title + " to default"); }

QLabel* statusLine(const QWidget& view) { return view.findChild<QLabel*>("status"); }
// WindowText is the palette role a label draws its text with, so this is the tone the user sees.
QColor statusColour(const QWidget& view) { return statusLine(view)->palette().color(QPalette::WindowText); }

// A key press as the X server reports it: the key's X key code is its native
// scan code.
void pressKey(QWidget* receiver, std::uint32_t virtualKeyCode, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    // The code must have an X key code, since the result is dereferenced unchecked. The native
    // virtual key and native modifiers stay 0.
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, *x11KeyCode(virtualKeyCode), 0, 0, text);
    // sendEvent delivers at once, and application-wide event filters see the event before the
    // receiver does. The outcome can be checked on the next line.
    QApplication::sendEvent(receiver, &event);
}

// Each goes to pressKey together with the Qt key of the same letter; the two must agree.
constexpr std::uint32_t kKeyL = 37;
constexpr std::uint32_t kKeyX = 7;

// Google Test builds a new fixture for each test, so a binding changed in one test does not reach
// the next.
class HotKeySettingsViewTest : public ::testing::Test {
protected:
    HotKeySettingsViewTest() {
        ensureOffscreenApplication();
        // The stored commands, the layout and its shortcut are all in place before the world is
        // opened and the hot keys are registered.
        world.storeCommands(nlohmann::json::object(), {"37"});
        // A layout can carry a shortcut of its own: Control+Option+G.
        world.workspace->layouts = {{"split", "Split", std::nullopt, {}}};
        // The shortcut is stored under the layout's id "split", which is also its key in
        // layoutBindings(), while messages name the layout by its title "Split".
        world.storeLayouts({{"split", testing::bindingJSON(5, hot_key_modifier::kControl | hot_key_modifier::kOption, "Control+Option+G")}});
        world.open().reconcileRegistration(true);
    }
    // Closed windows delete themselves once the event loop gets to them.
    ~HotKeySettingsViewTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members outlive the destructor's body, so the widgets deleted there go while the manager
    // still exists.
    testing::HotKeyManagerWorld world;
};

TEST_F(HotKeySettingsViewTest, RowsShowThePagesTextsAndEnabledStatesAsPlainText) {
    HotKeySettingsView view(HotKeySettingsPage::make(world.manager));

    // findChildren also finds hidden widgets, so Replace counts although no conflict shows. A new
    // row changes the 19.
    EXPECT_EQ(view.findChildren<QPushButton*>().size(), 19 + 1) << "a shortcut button a row, and the conflict's Replace";
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea left")->text().toStdString(), "\u2325 H");
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea left")->toolTip().toStdString(), "Change focus workarea left");
    // Clear needs a shortcut to remove and reset a difference from the default. Focus WorkArea
    // left has its default, so only clear is on; Find Window is unassigned against its default, so
    // only reset is.
    EXPECT_TRUE(clearButton(view, "Focus WorkArea left")->isEnabled());
    EXPECT_FALSE(resetButton(view, "Focus WorkArea left")->isEnabled());
    EXPECT_EQ(shortcutButton(view, "Find Window")->text().toStdString(), "Unassigned");
    EXPECT_FALSE(clearButton(view, "Find Window")->isEnabled());
    EXPECT_TRUE(resetButton(view, "Find Window")->isEnabled());

    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        // A label left on automatic format would render a title that looks like markup, so each
        // one must be set to plain text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        texts << label->text();
    }
    for (const char* expected : {"Keyboard shortcuts", "Click a shortcut to change it.", "MOVE WINDOWS", "LAYERS", "Move window to next layer", "\u21E3"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
}

TEST_F(HotKeySettingsViewTest, ClicksReachThePageAndTheViewShowsItsAnswers) {
    const auto page = HotKeySettingsPage::make(world.manager);
    HotKeySettingsView view(page);

    QTest::mouseClick(shortcutButton(view, "Focus WorkArea left"), Qt::LeftButton);
    // Clicking a second row moves the recording there: the first row shows its old shortcut again
    // and only the second one prompts.
    QTest::mouseClick(shortcutButton(view, "Focus WorkArea right"), Qt::LeftButton);
    EXPECT_EQ(page->activeCommand(), HotKeyCommand::focusWorkAreaRight);
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea left")->text().toStdString(), "\u2325 H");
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea right")->text().toStdString(), "Press shortcut\u2026");
    EXPECT_EQ(statusLine(view)->text().toStdString(), "Press a new shortcut, or Escape to cancel.");

    // Clearing one row while another records ends the recording without touching the other's
    // binding, so the right row goes back to its L shortcut.
    QTest::mouseClick(clearButton(view, "Focus WorkArea left"), Qt::LeftButton);
    EXPECT_FALSE(page->activeCommand());
    EXPECT_FALSE(world.manager->binding(HotKeyCommand::focusWorkAreaLeft));
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea left")->text().toStdString(), "Unassigned");
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea right")->text().toStdString(), "\u2325 L");
    EXPECT_FALSE(clearButton(view, "Focus WorkArea left")->isEnabled());
    EXPECT_TRUE(resetButton(view, "Focus WorkArea left")->isEnabled());
    EXPECT_EQ(statusLine(view)->text().toStdString(), "Shortcut cleared.");

    QTest::mouseClick(resetButton(view, "Focus WorkArea left"), Qt::LeftButton);
    // The binding's display spells the modifier out, "Option+H", where the button shows its
    // symbol.
    EXPECT_EQ(world.manager->binding(HotKeyCommand::focusWorkAreaLeft)->display, "Option+H");
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea left")->text().toStdString(), "\u2325 H");
    EXPECT_FALSE(resetButton(view, "Focus WorkArea left")->isEnabled());
}

TEST_F(HotKeySettingsViewTest, RedrawsWhenTheDefaultsFollowANewKeyboardLayout) {
    HotKeySettingsView view(HotKeySettingsPage::make(world.manager));
    // Checked first, because "Unassigned" after the switch proves nothing unless there was a
    // shortcut before it.
    EXPECT_NE(shortcutButton(view, hotKeyCommandTitle(HotKeyCommand::showCommandPalette))->text().toStdString(), "Unassigned");

    world.keyboard->selectLayout(testing::shiftedSlashKeys());
    // The view learns of the new layout while the loop runs, so the texts are compared only after
    // this.
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(shortcutButton(view, hotKeyCommandTitle(HotKeyCommand::showCommandPalette))->text().toStdString(), "Unassigned");
    EXPECT_FALSE(clearButton(view, hotKeyCommandTitle(HotKeyCommand::showCommandPalette))->isEnabled());
}

TEST_F(HotKeySettingsViewTest, ShowSettingsBuildsOneWindowThatRecordsKeysOnlyWhileRecording) {
    int built = 0;
    std::shared_ptr<HotKeySettingsWindow> window;
    // The manager asks this factory for its window. The test keeps a share of the result to reach
    // the view, and the counter shows that the second showSettings reuses the first window.
    world.manager->makeSettingsController = [&](std::shared_ptr<GlobalHotKeyManager> manager) {
        ++built;
        window = std::make_shared<HotKeySettingsWindow>(manager);
        return window;
    };
    world.manager->showSettings();
    world.manager->showSettings();
    world.runtime.runUntilIdle(5);
    ASSERT_EQ(built, 1);
    HotKeySettingsView* view = window->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle().toStdString(), "Keyboard Shortcuts");

    // This field lies outside the settings view, so a key that fails to reach it was taken by the
    // recording wherever the focus was.
    QLineEdit elsewhere;
    pressKey(&elsewhere, kKeyX, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(elsewhere.text().toStdString(), "x");  // not recording: keys pass

    QTest::mouseClick(shortcutButton(*view, "Focus WorkArea right"), Qt::LeftButton);
    // A bare L is refused: the message turns red, the recording ends and the old shortcut stays,
    // which is why the next attempt needs a new click.
    pressKey(&elsewhere, kKeyL, Qt::Key_L, Qt::NoModifier, "l");
    EXPECT_EQ(elsewhere.text().toStdString(), "x");  // taken by the recording
    EXPECT_EQ(statusLine(*view)->text().toStdString(), "Use at least one modifier key: Command, Control, Option, or Shift.");
    EXPECT_EQ(statusColour(*view), statusTextColour(StatusTextTone::red, view->palette()));
    EXPECT_EQ(shortcutButton(*view, "Focus WorkArea right")->text().toStdString(), "\u2325 L");

    QTest::mouseClick(shortcutButton(*view, "Focus WorkArea right"), Qt::LeftButton);
    // Starting again must take the red off, or the prompt would look like an error.
    EXPECT_NE(statusColour(*view), statusTextColour(StatusTextTone::red, view->palette()));
    // With Control held a letter's text is a control character: L is 0x4C, and its low five bits
    // give 0x0C. Alt is recorded as Option.
    pressKey(&elsewhere, kKeyL, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, "\x0c");
    EXPECT_EQ(world.manager->binding(HotKeyCommand::focusWorkAreaRight)->display, "Control+Option+L");
    EXPECT_EQ(shortcutButton(*view, "Focus WorkArea right")->text().toStdString(), "\u2303 \u2325 L");
    EXPECT_EQ(statusLine(*view)->text().toStdString(), "Shortcut updated.");
    EXPECT_NE(statusColour(*view), statusTextColour(StatusTextTone::red, view->palette()));

    // Closing forgets the rows and ends recording; the next show builds them
    // anew, and keys still pass when nothing is recorded.
    QTest::mouseClick(shortcutButton(*view, "Focus WorkArea left"), Qt::LeftButton);
    // The old view pointer must not be used after this; the test asks the window for its view
    // again once it has been shown anew.
    view->close();
    EXPECT_EQ(window->view(), nullptr);
    pressKey(&elsewhere, kKeyX, Qt::Key_X, Qt::NoModifier, "x");
    // The row was recording when the view closed, so a second x in the field proves that closing
    // ended it.
    EXPECT_EQ(elsewhere.text().toStdString(), "xx");
    world.manager->showSettings();
    world.runtime.runUntilIdle(5);
    // The window object is kept across the close and only its view is made anew, so the factory is
    // not called again.
    EXPECT_EQ(built, 1);
    ASSERT_NE(window->view(), nullptr);
    EXPECT_EQ(shortcutButton(*window->view(), "Focus WorkArea left")->text().toStdString(), "\u2325 H");
    pressKey(&elsewhere, kKeyX, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(elsewhere.text().toStdString(), "xxx");
    // A closed view is deleted when the fixture's destructor sends the deferred deletes.
    window->view()->close();
}

TEST_F(HotKeySettingsViewTest, EscapeWithModifiersCancelsTheRecording) {
    const auto window = std::make_shared<HotKeySettingsWindow>(world.manager);
    window->show();
    QLineEdit elsewhere;
    QTest::mouseClick(shortcutButton(*window->view(), "Focus WorkArea left"), Qt::LeftButton);
    // Escape held with modifiers would meet the rule of at least one modifier, yet it has to
    // cancel and not be recorded.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::AltModifier | Qt::MetaModifier, 9, 0, 0);
    EXPECT_TRUE(QApplication::sendEvent(&elsewhere, &escape));
    EXPECT_EQ(world.manager->binding(HotKeyCommand::focusWorkAreaLeft)->display, "Option+H");
    EXPECT_EQ(shortcutButton(*window->view(), "Focus WorkArea left")->text().toStdString(), "\u2325 H");
    // A cancel leaves no message, neither the prompt nor a report of a change.
    EXPECT_EQ(statusLine(*window->view())->text().toStdString(), "");
    window->view()->close();
}

// Alt+H (Option+H here) is Focus WorkArea left's and Ctrl+Alt+G the Split
// layout's: recording either for Find Window says so under Find Window's
// row, in red, with Replace beside it, and nowhere else.
TEST_F(HotKeySettingsViewTest, RecordingABoundShortcutShowsTheConflictAndReplacesItOnRequest) {
    HotKeySettingsView view(HotKeySettingsPage::make(world.manager));
    // isVisible is false for each child of a window that is not shown, so the visibility checks
    // below need this.
    view.show();
    // Looked up once while still hidden: the same button serves both cases and has to turn up in
    // the row that records.
    QPushButton* replace = buttonNamed<QPushButton>(view, "Replace the other shortcut");
    ASSERT_NE(replace, nullptr);
    EXPECT_FALSE(replace->isVisible());

    struct Case {
        std::string holder;
        HotKeyBinding pressed;
        std::string named;
        std::string pressedTitle;
    };
    // The bindings are copied before the loop, since Replace takes the shortcut away from its
    // holder.
    const std::vector<Case> cases{
        {"Focus WorkArea left", *world.manager->binding(HotKeyCommand::focusWorkAreaLeft), "\u2325 H is Focus WorkArea left.", "\u2325 H"},
        {"Split", world.manager->layoutBindings().at("split"), "\u2303 \u2325 G is Split.", "\u2303 \u2325 G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        // "Unassigned" in the first case; in the second it is the H shortcut the first one won.
        const std::string before = shortcutButton(view, "Find Window")->text().toStdString();
        shortcutButton(view, "Find Window")->click();
        EXPECT_EQ(shortcutButton(view, "Find Window")->text().toStdString(), "Press shortcut\u2026");
        // A registered shortcut reaches the row through the hot keys, not as a key press.
        world.press(c.pressed.keyCode, c.pressed.modifiers);

        QLabel* notice = view.findChild<QLabel*>("conflict");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text().toStdString(), c.named);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->palette().color(QPalette::WindowText), statusTextColour(StatusTextTone::red, view.palette()));
        QWidget* findWindowRow = shortcutButton(view, "Find Window")->parentWidget();
        EXPECT_TRUE(findWindowRow->isAncestorOf(notice)) << "told at the row that records";
        EXPECT_TRUE(findWindowRow->isAncestorOf(replace)) << "Replace beside it";
        // Both positions are mapped to the view, since a widget's own coordinates count from its
        // parent.
        EXPECT_GT(notice->mapTo(&view, QPoint(0, 0)).y(), shortcutButton(view, "Find Window")->mapTo(&view, QPoint(0, 0)).y()) << "under the row";
        EXPECT_EQ(statusLine(view)->text().toStdString(), "") << "the bottom line does not repeat it";
        EXPECT_TRUE(replace->isVisible());
        // A conflict ends the prompt but changes no binding until Replace is clicked.
        EXPECT_EQ(shortcutButton(view, "Find Window")->text().toStdString(), before);

        replace->click();
        EXPECT_EQ(shortcutButton(view, "Find Window")->text().toStdString(), c.pressedTitle);
        // The message names the holder too, as that row may be out of sight when it loses its
        // shortcut.
        EXPECT_EQ(statusLine(view)->text().toStdString(), "Shortcut updated; " + c.holder + " has no shortcut now.");
        EXPECT_FALSE(replace->isVisible());
    }
    // Find Window gave up the H shortcut for the layout's in the second case, and it does not go
    // back to its first holder.
    EXPECT_EQ(shortcutButton(view, "Focus WorkArea left")->text().toStdString(), "Unassigned");
    EXPECT_FALSE(world.manager->layoutBindings().contains("split"));
}

}  // namespace
}  // namespace corvane
