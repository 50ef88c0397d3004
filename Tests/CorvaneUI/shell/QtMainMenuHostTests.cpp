/*
 * Checks that the main menu's keys work in the program's windows and act once per key press. A
 * test installs the menu on a host, shows and activates a window, focuses a field and sends key
 * clicks, then reads the fields, the clipboard or the callback counters. The host must stay alive
 * while keys are sent, and the window must be active for focus to take effect. The clipboard is
 * shared by the whole process, so the tests that use it clear it first.
 */
#include "CorvaneCore/shell/MainMenu.hpp"
#include "CorvaneCore/shell/ui/QtMainMenuHost.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// The line edits and the layout are children of window and are deleted with it, so the raw
// pointers are good for as long as this struct lives.
struct MainMenuWindow {
    MainMenuWindow() {
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit("WorkArea 1 0 0 0.5 1", &window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        // Offscreen there is no window manager to activate the window, and without an active
        // window the focus calls and shortcuts would not take hold.
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
    QLineEdit* first;
    QLineEdit* second;
};

TEST(QtMainMenuHost, ControlQInTheProgramsWindowQuitsOnce) {
    ensureOffscreenApplication();
    QtMainMenuHost host;
    int terminations = 0;
    int abouts = 0;
    host.setMainMenu(MainMenu::corvane(), {.orderFrontStandardAboutPanel = [&] { ++abouts; }, .terminate = [&] { ++terminations; }});
    MainMenuWindow window;
    window.first->setFocus();

    // Three presses, one quit: Control+Q counts, plain q goes into the text, and Control+Shift+Q
    // does neither. The q lands at the end because setFocus() leaves the cursor there and selects
    // nothing.
    QTest::keyClick(window.first, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(window.first, Qt::Key_Q);
    QTest::keyClick(window.first, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(abouts, 0) << "About has no key";
    EXPECT_EQ(window.first->text(), "WorkArea 1 0 0 0.5 1q") << "a plain q is typed";
}

TEST(QtMainMenuHost, TheEditingKeysCopyAndPasteBetweenTextFields) {
    ensureOffscreenApplication();
    QtMainMenuHost host;
    // No callbacks are given; the editing keys must work without them.
    host.setMainMenu(MainMenu::corvane(), {});
    MainMenuWindow window;
    QApplication::clipboard()->clear();

    window.first->setFocus();
    QTest::keyClick(window.first, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.first, Qt::Key_C, Qt::ControlModifier);
    window.second->setFocus();
    QTest::keyClick(window.second, Qt::Key_V, Qt::ControlModifier);
    // The cursor stands after the first paste, so the second appends. If the menu and the field
    // both acted on one key press, four copies would appear instead of two.
    QTest::keyClick(window.second, Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(window.second->text(), "WorkArea 1 0 0 0.5 1WorkArea 1 0 0 0.5 1") << "each paste once";

    window.first->setFocus();
    QTest::keyClick(window.first, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.first, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(window.first->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "WorkArea 1 0 0 0.5 1");
}

// Each kind of field the program's windows show, made with "30" in it, and
// how to read back what it holds.
struct EditingField {
    const char* name;
    // The parent passed in owns the widget that is returned.
    std::function<QWidget*(QWidget* parent)> make;
    // Casts without a check, so it may be given only a widget from the same entry's make. It reads
    // the text and not the value, because an emptied spin box still has a number as its value.
    std::function<QString(QWidget*)> text;
};

TEST(QtMainMenuHost, EveryKindOfFieldTakesItsOwnEditingKeys) {
    ensureOffscreenApplication();
    QtMainMenuHost host;
    host.setMainMenu(MainMenu::corvane(), {});
    const std::vector<EditingField> fields = {
        {"spin box",
         [](QWidget* parent) {
             auto* box = new QSpinBox(parent);
             box->setRange(0, 500);
             box->setValue(30);
             return box;
         },
         [](QWidget* field) { return static_cast<QSpinBox*>(field)->text(); }},
        {"decimal spin box",
         [](QWidget* parent) {
             auto* box = new QDoubleSpinBox(parent);
             // With Qt's default of two decimals the field would show 30.00 and not 30.
             box->setDecimals(0);
             box->setRange(0, 500);
             box->setValue(30);
             return box;
         },
         [](QWidget* field) { return static_cast<QDoubleSpinBox*>(field)->text(); }},
        {"editable combo box",
         [](QWidget* parent) {
             auto* combo = new QComboBox(parent);
             combo->setEditable(true);
             combo->setEditText("30");
             return combo;
         },
         [](QWidget* field) { return static_cast<QComboBox*>(field)->currentText(); }},
        {"plain text edit", [](QWidget* parent) { return new QPlainTextEdit("30", parent); },
         [](QWidget* field) { return static_cast<QPlainTextEdit*>(field)->toPlainText(); }},
    };
    for (const EditingField& kind : fields) {
        SCOPED_TRACE(kind.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* source = kind.make(&window);
        QWidget* target = kind.make(&window);
        layout->addWidget(source);
        layout->addWidget(target);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::clipboard()->clear();

        // Select all, then type: the typed digit replaces the selection.
        source->setFocus();
        // Keys go to whichever widget holds the focus, as real typing does, so a compound field
        // handles them along its own path.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        EXPECT_EQ(kind.text(source), "5");
        // Copy, cut and paste keep to the field and the clipboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // The target still holds 30, and the paste must replace the selection. Without it the 5
        // would be inserted beside the old digits, for example as 305, which the spin boxes' range
        // of 0 to 500 would accept.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(kind.text(target), "5");
        EXPECT_EQ(QApplication::clipboard()->text(), "5");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
        EXPECT_TRUE(kind.text(target).isEmpty());
    }
}

}  // namespace
}  // namespace corvane
