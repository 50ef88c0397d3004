#pragma once

// The rule editor's window: the form (name, window menu, title match, the
// preview line, action, Desktop, layer, WorkArea picker, notice) and
// Cancel/Save, drawn from the controller's editor state and reporting each
// change to it. Names, titles and messages are plain text; "&" is doubled
// in menu items. Main thread.

#include <QDialog>
#include <memory>


class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace corvane {

class LayoutPreviewState;
class LayoutPreviewView;
class WindowRulesSettingsController;

class WindowRuleEditorDialog final : public QDialog {
public:
    explicit WindowRuleEditorDialog(std::weak_ptr<WindowRulesSettingsController> controller);
    ~WindowRuleEditorDialog() override;

    void rebuild();
    void refresh();

    QLineEdit* nameField() const { return name_; }
    QToolButton* windowMenu() const { return windowMenu_; }
    QPushButton* saveButton() const { return save_; }
    LayoutPreviewView* picker() const { return picker_; }

protected:
    void reject() override;

private:
    std::weak_ptr<WindowRulesSettingsController> controller_;
    std::unique_ptr<LayoutPreviewState> pickerState_;
    QLineEdit* name_ = nullptr;
    QToolButton* windowMenu_ = nullptr;
    QComboBox* match_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QToolButton* help_ = nullptr;
    QFrame* helpPopup_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLabel* preview_ = nullptr;
    QComboBox* action_ = nullptr;
    QLabel* scopeLabel_ = nullptr;
    QComboBox* scope_ = nullptr;
    QLabel* layerLabel_ = nullptr;
    QComboBox* layer_ = nullptr;
    QLabel* workAreaLabel_ = nullptr;
    LayoutPreviewView* picker_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* save_ = nullptr;
    bool refreshing_ = false;
    int shownLayoutRevision_ = -1;
};

}  // namespace corvane
