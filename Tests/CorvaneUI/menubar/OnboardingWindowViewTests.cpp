#include "CorvaneCore/menubar/ui/OnboardingLayoutPreviewView.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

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
    void borderChanged(bool) override { heard.push_back("border"); }
    void colorModeChanged(int) override { heard.push_back("colour mode"); }
    void customColorChanged(std::optional<WorkAreaBorderColor>) override { heard.push_back("colour"); }
    void stackBarChanged(int) override { heard.push_back("stack bar"); }
    void stackBarSizeChanged(int) override { heard.push_back("stack bar size"); }
    void gapChanged(std::int64_t value) override { heard.push_back("gap " + std::to_string(value)); }
    void launchAtLoginChanged(bool on) override { heard.push_back(on ? "login on" : "login off"); }
    void enableAccessibility() override { heard.push_back("accessibility"); }
    void windowWillClose() override { heard.push_back("closed"); }
    std::vector<std::string> heard;
};

LayoutDefinition split() {
    return LayoutDefinition{.id = "split-30-70", .title = "Split", .workAreas = {{.id = 1, .widthRatio = 0.3, .heightRatio = 1}, {.id = 2, .xRatio = 0.3, .widthRatio = 0.7, .heightRatio = 1}}};
}

class OnboardingWindowViewTest : public ::testing::Test {
protected:
    OnboardingWindowViewTest() {
        ensureOffscreenApplication();
        window = std::make_unique<QtOnboardingWindow>(delegate);
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<QtOnboardingWindow> window;
};

TEST_F(OnboardingWindowViewTest, TheFrameShowsProgressAndButtonsAndReportsThem) {
    OnboardingWindowState state;
    state.progress = "STEP 1 OF 5";
    state.page = onboarding_pages::welcome(GettingStartedSystemTexts{});
    window->show(state);
    window->present();

    EXPECT_EQ(window->progressLabel()->text(), "STEP 1 OF 5");
    EXPECT_FALSE(window->backButton()->isVisible());
    QTest::mouseClick(window->nextButton(), Qt::LeftButton);
    QTest::mouseClick(window->setUpLaterButton(), Qt::LeftButton);

    state.progress = "STEP 5 OF 5";
    state.isBackHidden = false;
    state.nextTitle = "Enable Accessibility to Continue";
    state.isNextEnabled = false;
    state.page = onboarding_pages::controls(GettingStartedSystemTexts{});
    state.page.accessibilityStatus = OnboardingStatusLine{"Accessibility: Required to continue", OnboardingTone::orange};
    window->show(state);
    EXPECT_TRUE(window->backButton()->isVisible());
    EXPECT_EQ(window->nextButton()->text(), "Enable Accessibility to Continue");
    EXPECT_FALSE(window->nextButton()->isEnabled());
    window->launchAtLoginCheckbox()->click();
    window->close();

    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"forward", "later", "login on", "closed"}));
}

TEST_F(OnboardingWindowViewTest, LayoutRadiosReportTheirTagAndFollowTheModel) {
    OnboardingWindowState state;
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
    state.page.layoutChoices[0].isOn = true;
    state.page.layoutChoices[1].isOn = false;
    window->show(state);
    EXPECT_EQ(window->layoutButtons()[0], buttons[0]) << "the same step's page is updated in place";
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
}

TEST_F(OnboardingWindowViewTest, TheGapStepperReportsOnlyTheUsersChanges) {
    OnboardingWindowState state;
    state.page = onboarding_pages::appearance();
    AppearanceSettings settings;
    settings.windowGap = 12;
    state.page.appearance = settings;
    window->show(state);
    EXPECT_EQ(window->gapStepper()->value(), 12);
    EXPECT_TRUE(delegate->heard.empty()) << "showing the stored value reports nothing";
    window->gapStepper()->setValue(13);
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"gap 13"}));
}

TEST(OnboardingLayoutPreview, TheTopWorkAreaIsDrawnAtTheTop) {
    const WorkAreaDefinition top{.id = 1, .widthRatio = 1, .heightRatio = 0.5};
    const WorkAreaDefinition bottom{.id = 2, .yRatio = 0.5, .widthRatio = 1, .heightRatio = 0.5};
    const QSizeF size(OnboardingLayoutPreviewView::kWidth, OnboardingLayoutPreviewView::kHeight);
    const QRectF topRect = OnboardingLayoutPreviewView::areaRect(top, size);
    const QRectF bottomRect = OnboardingLayoutPreviewView::areaRect(bottom, size);
    EXPECT_DOUBLE_EQ(topRect.top(), 10) << "8 points of frame and margin, 2 of inset";
    EXPECT_LT(topRect.bottom(), bottomRect.top());
    EXPECT_DOUBLE_EQ(bottomRect.bottom(), 82);
}

}  // namespace
}  // namespace corvane
