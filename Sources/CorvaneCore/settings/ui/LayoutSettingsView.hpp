#pragma once

// The layout editor's pane: the layout list beside the editor (shortcut
// row, ID and Name, the WorkArea preview with Add and Remove, the JSON
// dialog, the action buttons and the status line), drawn from its controller
// and reporting to it. While it exists it keeps the application-wide key
// monitor that records shortcuts; when it leaves its window the controller
// hears so and a recording ends. Main thread.

#include <QWidget>
#include <memory>

#include "CorvaneCore/shell/ViewObservers.hpp"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class AdvancedJSONDialog;
class HotKeySettingsKeyMonitor;
class IconActionButton;
class LayoutPreviewView;
class LayoutSettingsController;
class ShortcutButton;

class LayoutSettingsView final : public QWidget {
public:
    explicit LayoutSettingsView(std::shared_ptr<LayoutSettingsController> controller, QWidget* parent = nullptr);
    ~LayoutSettingsView() override;

    QListWidget* layoutList() const { return list_; }
    QLineEdit* idField() const { return idField_; }
    QLabel* statusLabel() const { return status_; }
    LayoutPreviewView* preview() const { return preview_; }
    QPushButton* button(const QString& title) const;
    // The "Advanced WorkAreas JSON" dialog, made on first use.
    void showAdvancedJSONEditor();
    AdvancedJSONDialog* advancedJSONDialog() const { return advancedJSONDialog_; }
    QPlainTextEdit* workAreasText() const { return workAreasText_; }

private:
    void redraw();
    QWidget* makeEditor();

    std::shared_ptr<LayoutSettingsController> controller_;
    ViewRegistration changeRegistration_;
    ViewRegistration activationRegistration_;
    std::unique_ptr<HotKeySettingsKeyMonitor> monitor_;
    QListWidget* list_ = nullptr;
    QLineEdit* idField_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    LayoutPreviewView* preview_ = nullptr;
    QPlainTextEdit* workAreasText_ = nullptr;
    AdvancedJSONDialog* advancedJSONDialog_ = nullptr;
    QLabel* status_ = nullptr;
    ShortcutButton* shortcutButton_ = nullptr;
    IconActionButton* clearShortcutButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* duplicateButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* addWorkAreaButton_ = nullptr;
    QPushButton* removeWorkAreaButton_ = nullptr;
    bool redrawing_ = false;
};

}  // namespace corvane
