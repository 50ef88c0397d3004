/*
 * Drives the onboarding window as a user would, by mouse and keyboard, and compares what it shows
 * and what it tells its delegate. A test builds an OnboardingWindowState, hands it to show(), and
 * reads the calls back from the recording delegate as a list of words. The keyboard tests also
 * need the window presented and active, since no widget has the focus before that. The last test
 * checks the layout preview's geometry without a window.
 */
#include "CorvaneCore/menubar/ui/OnboardingLayoutPreviewView.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/OnboardingPages.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// Hears what the window tells its controller.
struct RecordingDelegate final : OnboardingWindowDelegate {
    void goBack() override { heard.push_back("back"); }
    void goForward() override { heard.push_back("forward"); }
    void setUpLater() override { heard.push_back("later"); }
    void defaultLayoutChanged(int tag) override { heard.push_back("layout " + std::to_string(tag)); }
    // The parameter is dropped here and in the others that record a bare word: the log then tells
    // that the call came, not with which value.
    void borderChanged(bool) override { heard.push_back("border"); }
    void colorModeChanged(int) override { heard.push_back("colour mode"); }
    void customColorChanged(std::optional<WorkAreaBorderColor>) override { heard.push_back("colour"); }
    void stackBarChanged(int) override { heard.push_back("stack bar"); }
    void stackBarSizeChanged(int) override { heard.push_back("stack bar size"); }
    void gapChanged(std::int64_t value) override { heard.push_back("gap " + std::to_string(value)); }
    void launchAtLoginChanged(bool on) override { heard.push_back(on ? "login on" : "login off"); }
    void enableAccessibility() override { heard.push_back("accessibility"); }
    void windowWillClose() override { heard.push_back("closed"); }
    // Calls in the order they came. Tests compare the whole list, so an extra or repeated report
    // fails as surely as a missing one.
    std::vector<std::string> heard;
};

// Two areas side by side, 0.3 and 0.7 of the width; the second starts at 0.3, where the first
// ends.
LayoutDefinition split() {
    return LayoutDefinition{.id = "split-30-70", .title = "Split", .workAreas = {{.id = 1, .widthRatio = 0.3, .heightRatio = 1}, {.id = 2, .xRatio = 0.3, .widthRatio = 0.7, .heightRatio = 1}}};
}

class OnboardingWindowViewTest : public ::testing::Test {
protected:
    // The application has to exist before any widget, so the window is made here in the body and
    // not in a member initializer. The delegate is already there by then, as its initializer runs
    // before the body.
    OnboardingWindowViewTest() {
        ensureOffscreenApplication();
        window = std::make_unique<QtOnboardingWindow>(delegate);
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Declared after the delegate and so destroyed before it: calls made while the window goes
    // away still find the delegate alive.
    std::unique_ptr<QtOnboardingWindow> window;
};

TEST_F(OnboardingWindowViewTest, TheFrameShowsProgressAndButtonsAndReportsThem) {
    OnboardingWindowState state;
    state.progress = "STEP 1 OF 5";
    state.page = onboarding_pages::welcome(GettingStartedSystemTexts{});
    window->show(state);
    window->present();

    EXPECT_EQ(window->progressLabel()->text(), "STEP 1 OF 5");
    // A new state hides Back unless told otherwise; the second state below has to clear
    // isBackHidden to show it.
    EXPECT_FALSE(window->backButton()->isVisible());
    QTest::mouseClick(window->nextButton(), Qt::LeftButton);
    QTest::mouseClick(window->setUpLaterButton(), Qt::LeftButton);

    state.progress = "STEP 5 OF 5";
    state.isBackHidden = false;
    state.nextTitle = "Enable Accessibility to Continue";
    state.isNextEnabled = false;
    state.page = onboarding_pages::controls(GettingStartedSystemTexts{}, onboarding_pages::shortcutWords);
    state.page.accessibilityStatus = OnboardingStatusLine{"Accessibility: Required to continue", OnboardingTone::orange};
    // The same window takes a state for another step: the page is exchanged, and the buttons take
    // their new title and enabled state.
    window->show(state);
    EXPECT_TRUE(window->backButton()->isVisible());
    EXPECT_EQ(window->nextButton()->text(), "Enable Accessibility to Continue");
    EXPECT_FALSE(window->nextButton()->isEnabled());
    // The box starts unchecked, so one click turns it on and reports "login on".
    window->launchAtLoginCheckbox()->click();
    window->close();

    // Neither call to show() adds an entry; the four come from the two clicks on buttons, the
    // checkbox and the closing.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"forward", "later", "login on", "closed"}));
}

TEST_F(OnboardingWindowViewTest, LayoutRadiosReportTheirTagAndFollowTheModel) {
    OnboardingWindowState state;
    // A choice's tag is its place in this list, so "Full" reports as 0 and the preselected split
    // as 1.
    state.page = onboarding_pages::layout({LayoutDefinition{.id = "full", .title = "Full", .workAreas = {{.id = 1, .widthRatio = 1, .heightRatio = 1}}}, split()},
                                          "split-30-70");
    window->show(state);
    window->present();
    const auto& buttons = window->layoutButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), "Full — Simplest");
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[1]->isChecked());

    buttons[0]->click();
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"layout 0"}));
    // Plays the controller's part: the click was only reported, and the model's answer comes back
    // through show().
    state.page.layoutChoices[0].isOn = true;
    state.page.layoutChoices[1].isOn = false;
    window->show(state);
    EXPECT_EQ(window->layoutButtons()[0], buttons[0]) << "the same step's page is updated in place";
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
}

// QSpinBox signals a change for setValue() whether code or a user caused it, so show() has to keep
// its own setting of the value from reaching the delegate. Otherwise opening the page would report
// the stored gap as a new choice.
TEST_F(OnboardingWindowViewTest, TheGapStepperReportsOnlyTheUsersChanges) {
    OnboardingWindowState state;
    state.page = onboarding_pages::appearance();
    AppearanceSettings settings;
    settings.windowGap = 12;
    state.page.appearance = settings;
    window->show(state);
    EXPECT_EQ(window->gapStepper()->value(), 12);
    EXPECT_TRUE(delegate->heard.empty()) << "showing the stored value reports nothing";
    // Stands in for the user's step, from 12 to 13.
    window->gapStepper()->setValue(13);
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"gap 13"}));
}

// Full, 30/70 and halves, in this order: the tests below count on tags 0, 1 and 2 and on the same
// order for Tab and the arrow keys.
std::vector<LayoutDefinition> starterLayouts() {
    return {LayoutDefinition{.id = "full", .title = "Full", .workAreas = {{.id = 1, .widthRatio = 1, .heightRatio = 1}}}, split(),
            LayoutDefinition{.id = "split-50-50", .title = "Halves",
                             .workAreas = {{.id = 1, .widthRatio = 0.5, .heightRatio = 1}, {.id = 2, .xRatio = 0.5, .widthRatio = 0.5, .heightRatio = 1}}}};
}

OnboardingWindowState stateOnPage(OnboardingPage page) {
    OnboardingWindowState state;
    // Welcome is the first step and has nothing to go back to.
    state.isBackHidden = page.step == OnboardingStep::welcome;
    if (page.step == OnboardingStep::appearance) page.appearance = AppearanceSettings::defaults();
    if (page.step == OnboardingStep::controls) page.launchAtLoginOn = true;
    // Moved last, because the lines above still read and fill the page.
    state.page = std::move(page);
    return state;
}

// What names the control that has the keyboard: its text, or its kind.
std::string focusName(const QWidget* widget) {
    if (!widget) return "nothing";
    // Has to come before the push button check below: a button with text is named by it, and what
    // is left over for that check is a push button without any.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) return button->text().toStdString();
    // Named by the first entry, not the current one, so the name stays the same whatever is
    // chosen.
    if (const auto* popup = qobject_cast<const QComboBox*>(widget)) return "popup " + popup->itemText(0).toStdString();
    if (qobject_cast<const QSpinBox*>(widget)) return "gap stepper";
    if (qobject_cast<const QPushButton*>(widget)) return "colour well";
    // An unexpected widget shows up in a failure by its class name.
    return widget->metaObject()->className();
}

class OnboardingKeyboardTest : public OnboardingWindowViewTest {
protected:
    void showPage(OnboardingPage page) {
        window->show(stateOnPage(std::move(page)));
        window->present();
        // QApplication::focusWidget() is null until a window is active, and the keys would have no
        // control to go to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Keys go where a user's would: to the control that has the focus.
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), key); }
    std::string focused() const { return focusName(QApplication::focusWidget()); }
};

TEST_F(OnboardingKeyboardTest, TabReachesEveryControlOfEachPageInOrderFromTheDefaultButton) {
    // The buttons that end the Tab order on the pages with Back. Focus starts on Continue, so the
    // first Tab wraps round to the page's first control, and the last one comes back to Continue.
    const std::vector<std::string> buttons{"Set Up Later", "Back", "Continue"};
    // Takes the controls by value and appends the shared buttons, so each row lists just what its
    // own page adds.
    const auto then = [&](std::vector<std::string> controls) {
        controls.insert(controls.end(), buttons.begin(), buttons.end());
        return controls;
    };
    // Each layout radio is a stop of its own, not one stop for the group. On the layout page that
    // makes three choices and three buttons, six presses of Tab.
    const struct {
        const char* name;
        OnboardingPage page;
        std::vector<std::string> order;
    } pages[] = {
        {"welcome, without Back", onboarding_pages::welcome(GettingStartedSystemTexts{}), {"Set Up Later", "Continue"}},
        {"concepts", onboarding_pages::concepts(GettingStartedSystemTexts{}), buttons},
        {"layout", onboarding_pages::layout(starterLayouts(), "split-30-70"), then({"Full — Simplest", "Split — Recommended", "Halves"})},
        {"appearance", onboarding_pages::appearance(),
         then({"Show active WorkArea indicator", "popup System Accent", "popup Bottom", "popup Small", "gap stepper"})},
        {"controls", onboarding_pages::controls(GettingStartedSystemTexts{}, onboarding_pages::shortcutWords), then({"Open Corvane at login (Recommended)", "Enable Accessibility…"})},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        showPage(page.page);
        EXPECT_EQ(focused(), "Continue") << "each page starts on its default button";
        std::vector<std::string> reached;
        // One press for each expected stop. Since every order ends in Continue, matching it shows
        // that the whole cycle was walked.
        for (std::size_t step = 0; step < page.order.size(); ++step) {
            press(Qt::Key_Tab);
            reached.push_back(focused());
        }
        EXPECT_EQ(reached, page.order);
    }
}

TEST_F(OnboardingKeyboardTest, ReturnContinuesEscapeSetsUpLaterAndSpacePressesTheFocusedControl) {
    // The tabs count from Continue on the layout page: 1 is "Full", 2 "Split", 3 "Halves" and 4
    // Set Up Later. Return acts as Continue wherever the focus is, while Space presses the focused
    // control, so the same four Tabs give "forward" with one and "later" with the other.
    const struct {
        const char* name;
        int tabs;
        Qt::Key key;
        bool nextEnabled;
        std::vector<std::string> heard;
    } cases[] = {
        {"Return on the default button", 0, Qt::Key_Return, true, {"forward"}},
        {"Enter on the default button", 0, Qt::Key_Enter, true, {"forward"}},
        {"Space on the default button", 0, Qt::Key_Space, true, {"forward"}},
        {"Return on a layout choice continues", 1, Qt::Key_Return, true, {"forward"}},
        {"Space on a layout choice chooses it", 1, Qt::Key_Space, true, {"layout 0"}},
        {"Return on Set Up Later still continues", 4, Qt::Key_Return, true, {"forward"}},
        {"Space on Set Up Later sets up later", 4, Qt::Key_Space, true, {"later"}},
        {"Escape anywhere sets up later", 2, Qt::Key_Escape, true, {"later"}},
        {"Return does nothing while Continue is disabled", 0, Qt::Key_Return, false, {}},
    };
    // Presents the window and waits until it is active once; the loop then only changes its page.
    showPage(onboarding_pages::welcome(GettingStartedSystemTexts{}));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Cleared before the pages are shown, so a report caused by showing them would fail the
        // comparison too.
        delegate->heard.clear();
        OnboardingWindowState state = stateOnPage(onboarding_pages::layout(starterLayouts(), "split-30-70"));
        state.isNextEnabled = test.nextEnabled;
        // A fresh page each time, so the focus starts on Continue again.
        window->show(stateOnPage(onboarding_pages::welcome(GettingStartedSystemTexts{})));
        window->show(state);
        for (int tab = 0; tab < test.tabs; ++tab) press(Qt::Key_Tab);
        press(test.key);
        EXPECT_EQ(delegate->heard, test.heard);
    }
}

// From "Full", Down chooses 1 and Right chooses 2. Down on the last choice neither wraps to the
// first nor reports again, and Up goes back to 1: four presses, three reports.
TEST_F(OnboardingKeyboardTest, ArrowKeysMoveAmongTheLayoutsAndChooseEach) {
    showPage(onboarding_pages::layout(starterLayouts(), "full"));
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "Full — Simplest");
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), "Halves");
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "Halves") << "the last choice stays chosen";
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "Split — Recommended");
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"layout 1", "layout 2", "layout 1"}));
}

TEST_F(OnboardingKeyboardTest, TheControlsPageShowsItsThreeShortcutCardsAboveItsControls) {
    // The platform names the keys; the cards name the shortcuts in force.
    const auto bracketed = [](const std::string& shortcut) { return "[" + shortcut + "]"; };
    // Leaves out focus up and the commands that move windows. The Focus card then has to name the
    // missing direction, and the Move card has to say that no shortcut is set.
    const std::map<HotKeyCommand, std::string> custom{
        {HotKeyCommand::focusWorkAreaLeft, "Control+Shift+A"}, {HotKeyCommand::focusWorkAreaDown, "Control+Shift+S"},
        {HotKeyCommand::focusWorkAreaRight, "Option+D"},       {HotKeyCommand::focusNextActiveWorkArea, "Control+Shift+N"},
        {HotKeyCommand::focusPreviousActiveWorkArea, "Control+Shift+P"}, {HotKeyCommand::showCommandPalette, "Command+Space"},
    };
    const onboarding_pages::ControlsFacts customFacts{
        .shortcut = [&custom](HotKeyCommand command) -> std::optional<std::string> {
            // A command that is not in the map gives nullopt, which the page reads as having no
            // key.
            const auto found = custom.find(command);
            return found == custom.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        .hasSystemTray = false,
    };
    // Next window cleared, as a user may leave it in Settings → Hotkeys.
    const onboarding_pages::ControlsFacts onlyPrevious{
        .shortcut = [](HotKeyCommand command) -> std::optional<std::string> {
            if (command == HotKeyCommand::focusPreviousActiveWorkArea) return "Option+P";
            return std::nullopt;
        },
    };
    struct Case {
        const char* name;
        onboarding_pages::ControlsFacts facts;
        std::vector<std::pair<std::string, std::string>> cards;
        std::string startupNote;
    };
    // The expected texts also fix how keys are shortened. Next and previous share Control+Shift,
    // so the second is just "P"; the focus keys differ in their modifiers and are written in full.
    // The last case lists only two cards, so Move is not compared there.
    const std::vector<Case> cases{
        {"the defaults, with a tray",
         {},
         {{"Focus", "[Option+H] / J / K / L moves focus left, down, up, and right."},
          {"Move", "[Option+Shift+H] / J / K / L moves the focused window between WorkAreas."},
          {"Cycle a stack", "[Option+N] / P focuses the next or previous window in the active WorkArea\u2019s stack."}},
         GettingStartedSystemTexts{}.startupNote},
        {"the user's own, one unset, without a tray",
         customFacts,
         {{"Focus", "[Control+Shift+A] / [Control+Shift+S] / [Option+D] moves focus left, down, and right; Focus up has no key."},
          {"Move", "No shortcut is set for this; choose one in Settings \u2192 Hotkeys."},
          {"Cycle a stack", "[Control+Shift+N] / P focuses the next or previous window in the active WorkArea\u2019s stack."}},
         "Corvane runs in the background; its menu is the command palette's Corvane Menu ([Command+Space]). You can change this later in Settings \u2192 General."},
        {"one key of a pair",
         onlyPrevious,
         {{"Focus", "No shortcut is set for this; choose one in Settings \u2192 Hotkeys."},
          {"Cycle a stack", "[Option+P] focuses the previous window in the active WorkArea\u2019s stack; Next window has no key."}},
         GettingStartedSystemTexts{}.startupNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another page first: a page of the same step keeps its cards.
        showPage(onboarding_pages::welcome(GettingStartedSystemTexts{}));
        showPage(onboarding_pages::controls(GettingStartedSystemTexts{}, bracketed, {}, c.facts));
        std::vector<std::string> shown;
        for (const QLabel* label : window->pageView()->findChildren<QLabel*>()) {
            // Visible relative to the window, which leaves out labels the page keeps but hides, as
            // well as empty ones.
            if (label->isVisibleTo(window.get()) && !label->text().isEmpty()) shown.push_back(label->text().toStdString());
        }
        // Gives a label's index among those shown, or the size of the list when it is missing;
        // that is why presence is tested as "less than the size".
        const auto at = [&](const std::string& text) { return std::find(shown.begin(), shown.end(), text) - shown.begin(); };
        for (const auto& [heading, body] : c.cards) {
            SCOPED_TRACE(heading);
            // Stops here when the heading is missing, since the comparisons below are made against
            // its index.
            ASSERT_LT(at(heading), static_cast<long>(shown.size()));
            EXPECT_EQ(at(body), at(heading) + 1) << "the body under its heading";
            EXPECT_LT(at(heading), at("Startup")) << "above the start-up controls";
        }
        EXPECT_LT(at(c.startupNote), static_cast<long>(shown.size())) << "the start-up note says what this desktop has";
    }
}

// The y ratio grows downwards, as Qt's coordinates do: the area with no yRatio given is expected
// on top and the one at 0.5 below it. areaRect() is static and takes the size, so no widget or
// application is made.
TEST(OnboardingLayoutPreview, TheTopWorkAreaIsDrawnAtTheTop) {
    const WorkAreaDefinition top{.id = 1, .widthRatio = 1, .heightRatio = 0.5};
    const WorkAreaDefinition bottom{.id = 2, .yRatio = 0.5, .widthRatio = 1, .heightRatio = 0.5};
    const QSizeF size(OnboardingLayoutPreviewView::kWidth, OnboardingLayoutPreviewView::kHeight);
    const QRectF topRect = OnboardingLayoutPreviewView::areaRect(top, size);
    const QRectF bottomRect = OnboardingLayoutPreviewView::areaRect(bottom, size);
    EXPECT_DOUBLE_EQ(topRect.top(), 10) << "8 points of frame and margin, 2 of inset";
    // Strictly less, so the two areas have to leave a visible gap between them.
    EXPECT_LT(topRect.bottom(), bottomRect.top());
    EXPECT_DOUBLE_EQ(bottomRect.bottom(), 82);
}

}  // namespace
}  // namespace corvane
