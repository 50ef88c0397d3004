#pragma once

// The Getting Started window in Qt: the progress line, the page of the
// current step, and "Set Up Later", "Back" and "Continue" below it. The
// window grows to what its page needs at the display's scale, up to the
// display's work area; beyond that the page scrolls. A page of a new step
// replaces the shown one; the same step's page has its controls brought up
// to date in place, so a control the user is working keeps its focus.
// Every page works from the keyboard alone: Return continues, Escape sets
// up later, Tab reaches each control and the arrow keys choose among the
// layouts.

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/menubar/OnboardingWindow.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindowFactory.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace corvane {

class AppearancePreviewView;

class QtOnboardingWindow final : public QWidget, public OnboardingWindow {
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 720;

    explicit QtOnboardingWindow(std::weak_ptr<OnboardingWindowDelegate> delegate);

    void show(const OnboardingWindowState& state) override;
    void present() override;
    void displayImmediately() override;
    void close() override;

    QLabel* progressLabel() const { return progress_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* setUpLaterButton() const { return later_; }
    // The page now shown.
    QWidget* pageView() const { return page_; }
    const std::vector<QRadioButton*>& layoutButtons() const { return layoutButtons_; }
    QSpinBox* gapStepper() const { return gapStepper_; }
    QCheckBox* launchAtLoginCheckbox() const { return launchAtLogin_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The layout radios' arrow keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage(const OnboardingPage& page);
    // The window's size that shows the whole page without wrapping a line
    // that must not wrap.
    QSize pageFittingSize() const;
    void growToPage();
    void orderKeyboardFocus();
    void updatePage(const OnboardingPage& page);
    QWidget* makeLayoutPage(const OnboardingPage& page, QVBoxLayout* layout);
    void makeAppearanceControls(QVBoxLayout* layout);
    void makeControlsControls(QVBoxLayout* layout, const OnboardingPage& page);
    void pickColour();
    template <class Action>
    void tell(Action action);

    std::weak_ptr<OnboardingWindowDelegate> delegate_;
    bool closing_ = false;
    QLabel* progress_ = nullptr;
    QWidget* container_ = nullptr;
    QScrollArea* pageScroll_ = nullptr;
    QWidget* buttons_ = nullptr;
    QWidget* page_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    std::optional<OnboardingStep> shownStep_;
    std::optional<AppearanceSettings> shownAppearance_;
    // The step's controls, while its page is shown.
    std::vector<QRadioButton*> layoutButtons_;
    QLabel* layoutStatus_ = nullptr;
    QCheckBox* borderToggle_ = nullptr;
    QComboBox* colorModePopup_ = nullptr;
    QPushButton* colorWell_ = nullptr;
    QComboBox* stackBarPopup_ = nullptr;
    QComboBox* stackBarSizePopup_ = nullptr;
    QSpinBox* gapStepper_ = nullptr;
    QLabel* gapValue_ = nullptr;
    AppearancePreviewView* preview_ = nullptr;
    QLabel* personalizationStatus_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    QLabel* accessibilityStatus_ = nullptr;
    QLabel* startupNote_ = nullptr;
};

}  // namespace corvane
