/*
 * Drives the Settings window and its panes through real widgets on an offscreen display and checks
 * what a person would see or set off. Most tests share a fixture whose world owns the controller,
 * the window and the simulated services: a test selects a page, shows the window, acts on a widget
 * and reads the result from the widget, the controller or the stored settings. No event loop runs,
 * so posted events and deferred deletes are sent by hand where a step depends on them. Tests that
 * change the application's font or palette put the defaults back at the end.
 */
#include "CorvaneCore/menubar/ui/AppearancePaneView.hpp"
#include "CorvaneCore/menubar/ui/SettingsPageView.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QStyle>
#include <QKeyEvent>

#include "CorvaneCore/commands/HotKeyCommand.hpp"
#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/commands/ui/HotKeySettingsView.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/menubar/GeneralSettingsPage.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/settings/ui/LayoutSettingsView.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/settings/FakeLayoutLibrary.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"
#include "Support/ui/OffscreenApplication.hpp"
#include "Support/ui/AppearancePalette.hpp"
#include "Support/ui/SettingsWindowWorld.hpp"
#include "CorvaneUI/RenderedTextContrast.hpp"

namespace corvane {
namespace {

using testing::appearancePalette;
using testing::ensureOffscreenApplication;

// The first visible button with exactly this text is taken. Visibility counts because a hidden
// button may carry the same title, and a click meant for the user's button must not land there.
// Null means none was found, so callers assert before they use it.
QPushButton* buttonTitled(const QWidget& view, const QString& title) {
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == title && button->isVisible()) return button;
    }
    return nullptr;
}

// The Settings window over the real controller (see SettingsWindowWorld).
class SettingsWindowViewTest : public ::testing::Test, protected testing::SettingsWindowWorld {
protected:
    // Runs once, before the first fixture object is constructed. The world is a base of the
    // fixture and is built with it, so the application its widgets need has to exist by then.
    static void SetUpTestSuite() { ensureOffscreenApplication(); }
};

// The button is found by its accessible name, because its text is the shortcut itself and changes
// to a prompt while recording. Visibility is not asked for, and null is returned for a command
// that has no button.
QPushButton* shortcutButtonOf(const QWidget& view, HotKeyCommand command) {
    const QString name = QString::fromStdString("Shortcut for " + std::string(hotKeyCommandTitle(command)));
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->accessibleName() == name) return button;
    }
    return nullptr;
}

// A key as the X server reports it: its X key code is the native scan code.
void pressSettingsKey(QWidget* receiver, std::uint32_t virtualKeyCode, int qtKey, Qt::KeyboardModifiers modifiers) {
    // The key must have an X key code, since the optional is dereferenced directly. The code goes
    // into the native scan code, with the native virtual key and native modifiers left at 0.
    // sendEvent delivers at once, so a caller can check the outcome on its next line.
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, *x11KeyCode(virtualKeyCode), 0, 0, {});
    QApplication::sendEvent(receiver, &event);
}

// These are the key codes the shortcuts are bound by, not X key codes. pressSettingsKey translates
// them for the event, while the check of the registered shortcut takes the same number
// untranslated.
constexpr std::uint32_t kSettingsKeyP = 35;
constexpr std::uint32_t kSettingsKeyEscape = 53;

// A dialog is a window of its own, so it is looked for among the application's top-level widgets
// and not inside the pane. Hidden ones are skipped, which keeps a dialog closed earlier from being
// taken for a new one.
QFileDialog* openFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

TEST_F(SettingsWindowViewTest, OpensTitledAtItsSizeWithTheTenPages) {
    controller->show();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Corvane Settings");
    // The test's display is smaller than the window: it opens sized down to
    // it, wholly inside its work area, never larger than its own size.
    const QRect available = window->screen()->availableGeometry();
    // The frame is compared and not just the contents, so the title bar and borders must lie
    // inside the work area as well.
    EXPECT_TRUE(available.contains(window->frameGeometry())) << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    // boundedTo takes the smaller value in each dimension, so the result equals the window's size
    // only if neither side is larger than the intended one.
    EXPECT_EQ(window->size().boundedTo(QSize(QtSettingsWindow::kWidth, QtSettingsWindow::kHeight)), window->size());
    // The lower bounds keep the window from shrinking more than it has to. On a work area of 800
    // by 600 it would have to be wider than 720 and taller than 480. Multiplying before dividing
    // keeps the integer arithmetic exact enough.
    EXPECT_GT(window->width(), available.width() * 9 / 10);
    EXPECT_GT(window->height(), available.height() * 8 / 10);
    ASSERT_EQ(window->sidebar()->count(), 10);
    EXPECT_EQ(window->sidebar()->item(8)->text(), "Backup & Diagnostics");
    EXPECT_EQ(window->sidebar()->currentRow(), 0);
    EXPECT_TRUE(dynamic_cast<SettingsPageView*>(window->contentView()));
}

// Where each control and status line of a page is, by its text, as the
// page lays it out.
std::map<QString, QRect> controlGeometries(QWidget& page) {
    // Activating the layout applies pending changes first; without it the positions could still be
    // those from before an update. Positions are mapped to the page, so controls in different
    // sections can be compared. Texts are the keys: of two visible widgets with the same text, the
    // later one placed stays, and labels come after buttons.
    page.layout()->activate();
    std::map<QString, QRect> at;
    const auto place = [&](const QWidget* widget, const QString& text) {
        if (widget->isVisible()) at[text] = QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size());
    };
    for (const QAbstractButton* control : page.findChildren<QAbstractButton*>()) place(control, control->text());
    for (const QLabel* label : page.findChildren<QLabel*>()) place(label, label->text());
    return at;
}

// A note that comes while the page is open (Open at login's error, with a
// click on its box; a damaged settings file's, with its ways back): every
// control and status line of both sections stays where it was, and the
// note lies below the last of them. A status line whose words change with
// the note is found by its new words, where it began.
TEST(GeneralSettingsPageView, ANoteThatComesMovesNoControlOfEitherSection) {
    ensureOffscreenApplication();
    const std::string damaged = "Window Rules could not be read.";
    // A case changes the readings, names the note that must appear, and lists old texts with the
    // new words that take their place. For the damaged file "Management: Running" becomes
    // "Management: Window Rules could not be read.", while the note puts the file's name before
    // the same sentence.
    const struct {
        const char* name;
        std::function<void(GeneralSettingsReadings&)> bringNote;
        QString note;
        std::map<QString, QString> reworded;
    } cases[] = {
        {"Open at login's error",
         [](GeneralSettingsReadings& readings) { readings.launchAtLogin.lastError = "The autostart entry for Corvane was not removed."; },
         "The autostart entry for Corvane was not removed.",
         {}},
        {"a damaged settings file",
         [&](GeneralSettingsReadings& readings) {
             readings.safetyPauseReason = damaged;
             readings.safetyPauses = {{safety_pause_source::kWindowRules, damaged}};
         },
         QString::fromStdString("window-rules.json: " + damaged),
         {{"Management: Running", QString::fromStdString("Management: " + damaged)}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The starting state has access granted, opening at login off and nothing registered, and
        // no error or pause. The note of a case is therefore the one thing that differs between
        // the two measurements.
        GeneralSettingsReadings readings{.restartRestoreEnabled = true, .accessibilityTrusted = true};
        readings.launchAtLogin.preferenceMode = LaunchAtLoginPreferenceState::Mode::disabled;
        readings.launchAtLogin.systemStatus = LaunchAtLoginServiceStatus::notRegistered;
        SettingsPageView page(makeGeneralSettingsPage(readings), [](SettingsAction, bool) {});
        // The page stands alone, without the Settings window, at one fixed size, so text wraps at
        // the same width before and after. It has to be shown, since controlGeometries leaves out
        // invisible widgets.
        page.resize(640, 1000);
        page.show();
        QApplication::processEvents();
        const auto before = controlGeometries(page);
        // These two guard the comparison below, which goes over the earlier texts and would pass
        // without checking anything if none had been found.
        ASSERT_TRUE(before.contains("Pause Corvane"));
        ASSERT_TRUE(before.contains("Management: Running"));

        testCase.bringNote(readings);
        // The same page object takes the new readings, as it does while a user has it open.
        // Building a second page would not show whether an update moves things.
        page.update(makeGeneralSettingsPage(readings));
        QApplication::processEvents();
        const auto after = controlGeometries(page);
        for (const auto& [text, geometry] : before) {
            const auto reworded = testCase.reworded.find(text);
            if (reworded == testCase.reworded.end()) {
                // A text that has vanished is given an empty rectangle, which differs from the
                // place of a shown control, so the check fails and names the text instead of
                // throwing from the lookup.
                EXPECT_EQ(after.contains(text) ? after.at(text) : QRect(), geometry) << text.toStdString();
            } else {
                // Its new words may be wider; where it starts stays.
                ASSERT_TRUE(after.contains(reworded->second)) << reworded->second.toStdString();
                EXPECT_EQ(after.at(reworded->second).topLeft(), geometry.topLeft()) << reworded->second.toStdString();
            }
        }
        ASSERT_TRUE(after.contains(testCase.note));
        // QRect's bottom is its last row inside: a control at 100 that is 20 high ends at 119, so
        // the note has to begin at 120 or lower. Each earlier text is compared, which covers both
        // sections.
        for (const auto& [text, geometry] : before) EXPECT_GT(after.at(testCase.note).top(), geometry.bottom()) << text.toStdString();
    }
}

// A push button clicks on release, and only if it was pressed before. Replacing the button between
// the two would lose the click, and handling both events separately would count two. The pointer
// taken before the rebuild is used after it, so the test relies on the button being kept.
TEST_F(SettingsWindowViewTest, APressThatSpansARebuildStillClicksOnce) {
    controller->show();
    QPushButton* pause = buttonTitled(*window->contentView(), "Pause Corvane");
    ASSERT_TRUE(pause);
    QTest::mousePress(pause, Qt::LeftButton);
    // The 2-second rebuild lands between press and release.
    controller->showPage(SettingsPage::general);
    QTest::mouseRelease(pause, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(managementState->isUserPaused());
    EXPECT_EQ(pause->text(), "Resume Corvane") << "the same button, updated in place";
}

// The lists hold pointers, so they are equal only if the same widgets are there in the same order.
// focusWidget gives the child that last took the focus inside the window, and does not need the
// window to be the active one.
TEST_F(SettingsWindowViewTest, AnUnchangedRebuildKeepsEveryWidgetAndFocus) {
    controller->show();
    auto* page = window->contentView();
    QPushButton* request = buttonTitled(*page, "Request Accessibility Permission");
    ASSERT_TRUE(request);
    request->setFocus();
    const auto before = page->findChildren<QWidget*>();
    controller->showPage(SettingsPage::general);
    EXPECT_EQ(window->contentView(), page);
    EXPECT_EQ(page->findChildren<QWidget*>(), before);
    EXPECT_EQ(window->focusWidget(), request);
}

TEST_F(SettingsWindowViewTest, OutsideTextsAreShownAsPlainText) {
    controller->showPage(SettingsPage::about);
    controller->setSelectedPage(SettingsPage::about);
    controller->show();
    bool found = false;
    for (QLabel* label : window->contentView()->findChildren<QLabel*>()) {
        // The text looks like markup, which a label left to detect its format would draw as bold.
        // The label must keep the tags as typed characters. The flag makes the test fail if no
        // label has the text, where the loop alone would pass.
        if (label->text() == "<b>Not bold</b>") {
            found = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(found);
}

// The About page's lines take the page's width and get the height their
// text needs there: none is cut off at the top or bottom.
TEST_F(SettingsWindowViewTest, TheAboutLinesAreShownWholeAndNameTheRunningSystem) {
    controller->setSelectedPage(SettingsPage::about);
    controller->show();
    window->show();
    QApplication::processEvents();
    QStringList texts;
    for (QLabel* label : window->contentView()->findChildren<QLabel*>()) {
        // Only wrapping labels are measured, because their height depends on their width. A label
        // squeezed into a narrow column could still be tall enough for its many lines, so the
        // second check also asks for the width of a typical line in the label's own font.
        if (!label->wordWrap()) continue;
        texts.push_back(label->text());
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("Corvane development (development)")) << label->text().toStdString();
    }
    EXPECT_TRUE(texts.contains("A keyboard-first WorkArea window manager for macOS.")) << texts.join(" | ").toStdString();
}

TEST_F(SettingsWindowViewTest, SwitchingSectionsCommitsATypedGap) {
    controller->setSelectedPage(SettingsPage::appearance);
    controller->show();
    auto* pane = dynamic_cast<AppearancePaneView*>(window->contentView());
    ASSERT_TRUE(pane);
    // The second section is opened because the gap field lies there. The path checked is that
    // leaving it for the third makes the pane commit the typed number and then clear its status
    // line.
    pane->sectionList()->setCurrentRow(1);
    QSpinBox* gap = pane->gapField();
    ASSERT_TRUE(gap->isVisibleTo(window));
    // Selecting everything first makes the typed digits replace the old value. Otherwise they
    // would be added to the 8 already in the field.
    gap->selectAll();
    QTest::keyClicks(gap, "24");
    EXPECT_EQ(appearance->settings().windowGap, 8) << "typing alone commits nothing";
    pane->sectionList()->setCurrentRow(2);
    EXPECT_EQ(appearance->settings().windowGap, 24);
    EXPECT_EQ(pane->statusLabel()->text(), "") << "a section switch clears the status line";
}

TEST_F(SettingsWindowViewTest, APopupChoiceCommitsAndTheReopenedPaneShowsIt) {
    controller->setSelectedPage(SettingsPage::appearance);
    controller->show();
    auto* pane = dynamic_cast<AppearancePaneView*>(window->contentView());
    ASSERT_TRUE(pane);
    pane->stackBarPositionPopup()->setCurrentIndex(3);
    // Changing the index from code does not emit activated, which Qt sends when a user picks an
    // entry. The test emits it by hand after setting the index, so the pane finds the new choice
    // already current.
    emit pane->stackBarPositionPopup()->activated(3);
    EXPECT_EQ(appearance->settings().stackBarPosition, StackBarPosition::top);
    EXPECT_EQ(pane->statusLabel()->text(), "Appearance updated.");
    // Reopening the page keeps the section and shows the stored choice.
    controller->showPage(SettingsPage::general);
    // Leaving for General and coming back may build another pane, so the pointer is fetched again.
    // The choice read there has to come from the stored settings.
    controller->showPage(SettingsPage::appearance);
    auto* again = dynamic_cast<AppearancePaneView*>(window->contentView());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->stackBarPositionPopup()->currentIndex(), 3);
}

TEST_F(SettingsWindowViewTest, LeavingTheHotkeysPageEndsARecording) {
    controller->setSelectedPage(SettingsPage::hotkeys);
    controller->show();
    ASSERT_TRUE(dynamic_cast<HotKeySettingsView*>(window->contentView()));
    ASSERT_TRUE(hotKeyPage);
    hotKeyPage->startRecording(HotKeyCommand::focusWorkAreaLeft);
    ASSERT_EQ(hotKeyPage->activeCommand(), HotKeyCommand::focusWorkAreaLeft);
    // Changing the row goes the way a click in the sidebar does: the window tells the controller,
    // which selects General and closes the Hotkeys page. Closing ends the recording, so a chord
    // typed on another page is not taken as a shortcut.
    window->sidebar()->setCurrentRow(0);
    EXPECT_EQ(controller->selectedPage(), SettingsPage::general);
    EXPECT_FALSE(hotKeyPage->activeCommand()) << "no shortcut is recorded behind the user's back";
    EXPECT_FALSE(hotKeyPage->isOpen());
}

TEST_F(SettingsWindowViewTest, TheHotkeysPageRecordsThePressedChordAndEscapeCancels) {
    controller->setSelectedPage(SettingsPage::hotkeys);
    controller->show();
    auto* view = dynamic_cast<HotKeySettingsView*>(window->contentView());
    ASSERT_TRUE(view);
    QPushButton* palette = shortcutButtonOf(*view, HotKeyCommand::showCommandPalette);
    ASSERT_TRUE(palette);

    QTest::mouseClick(palette, Qt::LeftButton);
    EXPECT_EQ(palette->text().toStdString(), "Press shortcut\u2026");
    // The key is sent to the sidebar and not to the button, because a recording must catch the
    // chord wherever the focus is in the window. Control with Alt is drawn as the two symbols
    // below and stored under the names Control and Option.
    pressSettingsKey(window->sidebar(), kSettingsKeyP, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(palette->text().toStdString(), "\u2303 \u2325 P");
    EXPECT_FALSE(hotKeyPage->activeCommand());
    // Saved, and the chord is the one the system now delivers for the command.
    EXPECT_EQ(hotKeys.manager->binding(HotKeyCommand::showCommandPalette)->display, "Control+Option+P");
    // The last value is the command's own number, under which the shortcut is registered. This
    // ties the key and its modifiers to this command, where the stored text alone would not show
    // that the system was told.
    EXPECT_TRUE(hotKeys.holds(kSettingsKeyP, hot_key_modifier::kControl | hot_key_modifier::kOption, static_cast<std::uint32_t>(HotKeyCommand::showCommandPalette)));

    // Escape ends a recording and keeps the shortcut it had.
    QTest::mouseClick(palette, Qt::LeftButton);
    pressSettingsKey(window->sidebar(), kSettingsKeyEscape, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(hotKeyPage->activeCommand());
    EXPECT_EQ(palette->text().toStdString(), "\u2303 \u2325 P");
    EXPECT_EQ(hotKeys.manager->binding(HotKeyCommand::showCommandPalette)->display, "Control+Option+P");
}

// Each pane's own button, and what it shows when it acted.
struct PaneButton {
    SettingsPage page;
    const char* name;
    // Returns nothing because the assertions used inside need a void function. A failed one leaves
    // this step alone; the loop then still asks whether the pane acted.
    std::function<void(QWidget& pane)> press;
    std::function<bool(QWidget& pane)> acted;
};

TEST_F(SettingsWindowViewTest, EveryPaneKeepsItsButtonsWorkingWhenSettingsIsClosedAndShownAgain) {
    const auto click = [](const QString& title) {
        // The title is captured by copy, since the returned function is called long after this
        // call has ended.
        return [title](QWidget& pane) {
            QPushButton* button = buttonTitled(pane, title);
            ASSERT_TRUE(button) << title.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // The click has already returned when this runs, so the dialog must open without blocking.
    // Rejecting it chooses no file and leaves no open dialog that the next row could mistake for
    // its own.
    const auto fileDialogOpened = [](QWidget&) {
        QFileDialog* dialog = openFileDialog();
        if (!dialog) return false;
        dialog->reject();
        return true;
    };
    const std::vector<PaneButton> rows = {
        {SettingsPage::excludedApps, "Excluded Apps: Add App", click(QString::fromUtf8("Add App\u2026")), fileDialogOpened},
        {SettingsPage::launchers, "Launchers: Add Launcher", click(QString::fromUtf8("Add Launcher\u2026")), fileDialogOpened},
        {SettingsPage::layouts, "Layouts: New Layout", click("New Layout"),
         [this](QWidget& pane) {
             auto* view = dynamic_cast<LayoutSettingsView*>(&pane);
             return view && view->layoutList()->count() == static_cast<int>(controller->layoutController()->layouts().size());
         }},
        // The switch saves through the work queue; the pane then draws its
        // rows again from what was saved.
        {SettingsPage::rules, "Rules: a rule's switch",
         [](QWidget& pane) {
             const auto switches = pane.findChildren<QCheckBox*>();
             // The world holds one rule, so exactly one switch is expected. With another number,
             // the first box might not belong to the rule that is checked afterwards.
             ASSERT_EQ(switches.size(), 1);
             QTest::mouseClick(switches[0], Qt::LeftButton);
         },
         [this](QWidget& pane) {
             // Three steps in order: the queued save runs, the replaced rows are deleted, and the
             // remaining events are handled. Only then does a search find the new switches alone.
             // It accepts an unchecked one that offers to turn the rule on, and the saved rule
             // must be off too.
             runtime.runUntilIdle(5);
             QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             QApplication::processEvents();
             const bool redrawn = std::ranges::any_of(pane.findChildren<QCheckBox*>(), [](const QCheckBox* toggle) {
                 return !toggle->isChecked() && toggle->toolTip() == "Turn on this rule";
             });
             return redrawn && !rules.rules.at(0).enabled;
         }},
        {SettingsPage::hotkeys, "Hotkeys: a shortcut",
         [](QWidget& pane) { QTest::mouseClick(shortcutButtonOf(pane, HotKeyCommand::findWindow), Qt::LeftButton); },
         [this](QWidget& pane) {
             // The prompt is read before Escape is sent, because Escape ends the recording and
             // puts the shortcut's text back. Ending it here keeps the recording from running on
             // into later steps.
             const bool recording = shortcutButtonOf(pane, HotKeyCommand::findWindow)->text() == QString::fromUtf8("Press shortcut\u2026");
             pressSettingsKey(window->sidebar(), kSettingsKeyEscape, Qt::Key_Escape, Qt::NoModifier);
             return recording;
         }},
    };
    for (const PaneButton& row : rows) {
        SCOPED_TRACE(row.name);
        controller->setSelectedPage(row.page);
        controller->show();
        ASSERT_TRUE(window);
        // Closed, and shown again before the closed window's page is gone:
        // the old page leaves after the new one took over the pane.
        window->close();
        controller->show();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The pane is asked for after the deferred deletes, as a pointer taken before the close
        // could belong to the page just deleted. What is clicked is thus the pane that took over.
        QWidget* pane = window->contentView();
        ASSERT_TRUE(pane);
        row.press(*pane);
        EXPECT_TRUE(row.acted(*pane));
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}


TEST(TextTones, EveryTextRoleReadsAgainstTheWindowInBothAppearances) {
    ensureOffscreenApplication();
    struct Role {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing. The palette
        // is passed in, so one table serves both appearances and each role is worked out from the
        // palette under test.
        QColor (*colour)(const QPalette&);
        double minimum;
    };
    const Role roles[] = {
        {"primary", [](const QPalette& palette) { return palette.color(QPalette::WindowText); }, kPrimaryTextContrast},
        {"secondary", [](const QPalette& palette) { return secondaryTextColour(palette); }, kSecondaryTextContrast},
        {"orange status", [](const QPalette& palette) { return statusTextColour(StatusTextTone::orange, palette); }, kPrimaryTextContrast},
        {"red status", [](const QPalette& palette) { return statusTextColour(StatusTextTone::red, palette); }, kPrimaryTextContrast},
        {"green status", [](const QPalette& palette) { return statusTextColour(StatusTextTone::green, palette); }, kPrimaryTextContrast},
    };
    for (const bool dark : {false, true}) {
        const QPalette palette = appearancePalette(dark);
        for (const Role& role : roles) {
            SCOPED_TRACE(std::string(role.name) + (dark ? ", dark" : ", light"));
            // Contrast is measured against the window's background, and the floor depends on the
            // role: secondary text has its own, and the status tones must meet the one for primary
            // text.
            EXPECT_GE(textContrastRatio(role.colour(palette), palette.color(QPalette::Window)), role.minimum);
        }
    }
    // A tone that already reads is left as it is.
    EXPECT_EQ(readableTextColour(QColor(Qt::black), QColor(Qt::white), kPrimaryTextContrast), QColor(Qt::black));
}

// The widest line of a label's text at its own font.
int textWidth(const QLabel& label) {
    int widest = 0;
    // The text is split because a font's advance measures a string as a single line. For a short
    // first line and a longer second one, the result is the width of the second and not of both
    // together. An empty text gives 0.
    for (const QString& line : label.text().split('\n')) widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
    return widest;
}

TEST_F(SettingsWindowViewTest, EveryPaneFitsItsTextsAndKeepsThemReadableAtEachFontAndAppearance) {
    const QFont defaultFont = QApplication::font();
    const QPalette defaultPalette = QApplication::palette();
    const SettingsPage pages[] = {SettingsPage::general, SettingsPage::appearance,   SettingsPage::layouts,   SettingsPage::layers,
                                  SettingsPage::rules,   SettingsPage::hotkeys,      SettingsPage::excludedApps, SettingsPage::launchers,
                                  SettingsPage::backup,  SettingsPage::about};
    // Two font sizes, two appearances and ten pages make forty openings. Font and palette are set
    // before the window is shown, so each page is laid out with them from the start.
    for (const double scale : {1.0, 1.5}) {
        for (const bool dark : {false, true}) {
            QFont font = defaultFont;
            // The size is taken from the default font each time, so factors do not build on one
            // another: 10 points become 15 at 1.5, also after earlier rounds. The default font
            // must be sized in points, as Qt answers -1 for one sized in pixels.
            font.setPointSizeF(defaultFont.pointSizeF() * scale);
            QApplication::setFont(font);
            QApplication::setPalette(appearancePalette(dark));
            for (const SettingsPage page : pages) {
                SCOPED_TRACE(std::string(settingsPageTitle(page)) + " at " + std::to_string(scale) + (dark ? "x, dark" : "x, light"));
                controller->setSelectedPage(page);
                controller->show();
                ASSERT_TRUE(window);
                QApplication::sendPostedEvents();
                QWidget* pane = window->contentView();
                ASSERT_TRUE(pane);
                const QColor background = window->palette().color(QPalette::Window);
                const QColor secondary = secondaryTextColour(window->palette());
                // The page starts at the top, its title first, nothing spread over the page.
                int top = pane->height();
                // Finds the highest visible label that has text. Starting from the pane's height
                // means that a pane with no such label fails unless it is tiny. With a line
                // spacing of 17 pixels, the first text has to begin within 51.
                for (const QLabel* label : pane->findChildren<QLabel*>()) {
                    if (label->isVisibleTo(window) && !label->text().isEmpty()) top = std::min(top, label->mapTo(pane, QPoint(0, 0)).y());
                }
                EXPECT_LE(top, 3 * pane->fontMetrics().lineSpacing());
                for (QLabel* label : pane->findChildren<QLabel*>()) {
                    if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
                    SCOPED_TRACE(label->text().toStdString());
                    // Wrapping labels are left out because they break a long line instead of
                    // cutting it. The contents rectangle leaves out margins and frame, so it is
                    // the room the text really has.
                    if (!label->wordWrap()) EXPECT_GE(label->contentsRect().width(), textWidth(*label));
                    const QColor colour = label->palette().color(QPalette::WindowText);
                    // Compared at 8 bits a channel: a colour set through a style sheet has no more.
                    const bool isSecondary = colour.rgba() == secondary.rgba();
                    // A label in the secondary colour has to meet the secondary floor. One in any
                    // other colour is held to the primary floor, so a new faint colour cannot slip
                    // under the lower limit.
                    EXPECT_GE(textContrastRatio(colour, background), isSecondary ? kSecondaryTextContrast : kPrimaryTextContrast);
                }
                for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
                    if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
                    SCOPED_TRACE(button->text().toStdString());
                    EXPECT_GE(button->width(), button->sizeHint().width());
                }
                for (QComboBox* box : pane->findChildren<QComboBox*>()) {
                    // A box without choices has no text that could be cut, so it is not measured.
                    // For the others the size hint covers the choices, not just the one shown.
                    if (!box->isVisibleTo(window) || box->count() == 0) continue;
                    EXPECT_GE(box->width(), box->sizeHint().width()) << box->currentText().toStdString();
                }
                // Closing and deleting at the end of a round leaves no old page to be restyled or
                // measured when the next font or palette is set.
                window->close();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
    // Font and palette belong to the application, which later tests in this process share, so both
    // are put back.
    QApplication::setFont(defaultFont);
    QApplication::setPalette(defaultPalette);
}

// The Settings window's rows of the contrast table: every page rendered in
// the light and in the dark appearance, its sidebar with it, and every text
// read back from the pixels it is drawn with.
TEST_F(SettingsWindowViewTest, EveryTextOfEveryPaneReadsAtLeast4_5To1OnItsPixelsInBothAppearances) {
    const QPalette defaultPalette = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(appearancePalette(dark));
        for (const SettingsPage page : kSettingsPages) {
            SCOPED_TRACE(std::string(settingsPageTitle(page)) + (dark ? ", dark" : ", light"));
            controller->setSelectedPage(page);
            controller->show();
            ASSERT_TRUE(window);
            // The offscreen display is smaller than the window: at the size it
            // opens at on a desktop, each pane shows the texts it is read by.
            window->resize(QtSettingsWindow::kWidth, QtSettingsWindow::kHeight);
            // The resize and the palette leave events waiting. They are handled before the window
            // is rendered, or the pixels could show the old layout or colours.
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            // The texts are taken from the whole window, so the sidebar is judged again beside
            // each page. The page's title and the appearance go along to tell the results apart.
            testing::expectEveryTextReadable("Settings > " + std::string(settingsPageTitle(page)), dark, testing::renderedTexts(*window));
            window->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QApplication::setPalette(defaultPalette);
}

// A shortcut another program holds is named at the top of the Hotkeys pane,
// read like the pane's other texts in both appearances, and the notice goes
// once the shortcut is registered after all.
TEST_F(SettingsWindowViewTest, TheHotkeysPageNamesAShortcutTheSystemRefusedReadably) {
    // The key is taken by another program before the page is first opened, so the refusal is
    // already there when the pane is built. The loop then finds the same notice in both
    // appearances.
    hotKeys.hotKeys->holdInOtherApplication(44, hot_key_modifier::kCommand);
    const std::string refusal = "Could not register 'Show Command Palette' (-9878). It may conflict with another app.";
    const QPalette defaultPalette = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(appearancePalette(dark));
        controller->setSelectedPage(SettingsPage::hotkeys);
        controller->show();
        window->resize(QtSettingsWindow::kWidth, QtSettingsWindow::kHeight);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        auto* notice = window->findChild<QLabel*>("refusals");
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text().toStdString(), refusal);
        const auto texts = testing::renderedTexts(*window);
        // A label can count as visible and still be covered or lie outside the shown area. Looking
        // for the sentence among the rendered texts checks that it was really drawn.
        EXPECT_TRUE(std::ranges::any_of(texts, [&](const testing::RenderedText& text) { return text.text == refusal; }));
        testing::expectEveryTextReadable(std::string("Settings > Hotkeys with a refusal") + (dark ? ", dark" : ", light"), dark, texts);
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::setPalette(defaultPalette);

    hotKeys.hotKeys->releaseInOtherApplication(44, hot_key_modifier::kCommand);
    // Freeing the key registers nothing by itself. The manager has to try again, and the window is
    // shown after that, so that the pane reads the new state. The label is still found there, but
    // hidden.
    hotKeys.manager->reconcileRegistration(true);
    controller->show();
    auto* notice = window->findChild<QLabel*>("refusals");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
}

}  // namespace
}  // namespace corvane
