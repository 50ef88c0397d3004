#pragma once

// The Appearance page: a list of three sections beside the selected
// section's controls, the preview, "Reset to Defaults" and a status line.
// Every change goes to the controller, which commits it; the view then
// shows the stored record again. Main thread.

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace corvane {

class AppearancePreviewView;
class AppearanceSettingsController;

class AppearancePaneView : public QWidget {
public:
    explicit AppearancePaneView(std::shared_ptr<AppearanceSettingsController> controller, QWidget* parent = nullptr);
    ~AppearancePaneView() override;

    // Shows the stored record in every control and the status line.
    void refreshControls();

    // For tests and the live bench: the controls by role.
    QListWidget* sectionList() const { return sections_; }
    QSpinBox* gapField() const { return gapField_; }
    QSpinBox* windowLimitField() const { return windowLimitField_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QComboBox* stackBarPositionPopup() const { return positionPopup_; }

private:
    QWidget* makeIndicatorSection();
    QWidget* makeWindowsSection();
    QWidget* makeCommandPaletteSection();
    void showSection(int section);
    // Values typed but not yet confirmed are committed before anything else.
    void commitTypedValues();
    void pickColour();

    std::shared_ptr<AppearanceSettingsController> controller_;
    QListWidget* sections_ = nullptr;
    std::array<QWidget*, 3> sectionViews_{};
    QCheckBox* borderToggle_ = nullptr;
    QComboBox* colorModePopup_ = nullptr;
    QWidget* customColorRow_ = nullptr;
    QPushButton* colorWell_ = nullptr;
    QComboBox* positionPopup_ = nullptr;
    QComboBox* stylePopup_ = nullptr;
    QComboBox* sizePopup_ = nullptr;
    QComboBox* layerCoverPopup_ = nullptr;
    QSpinBox* gapField_ = nullptr;
    QSpinBox* windowLimitField_ = nullptr;
    AppearancePreviewView* preview_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace corvane
