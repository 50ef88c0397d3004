#pragma once

// The layout editor's "Advanced WorkAreas JSON" dialog: the WorkAreas text,
// a line that says what is wrong with it, and Save and Cancel. It opens
// centred on the window it belongs to; Save keeps it open while the text
// cannot be saved, Cancel puts back the text it opened with. Main thread.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class AdvancedJSONDialog final : public QDialog {
public:
    struct Actions {
        // Saves the text; what keeps it from being saved, or none once saved.
        std::function<std::optional<std::string>()> save;
        // Puts back the text shown when the dialog opened.
        std::function<void(const QString& textAtOpening)> restore;
    };

    // `text` moves into the dialog.
    AdvancedJSONDialog(QPlainTextEdit* text, Actions actions, QWidget* parent);

    // Opens it over its parent, remembering the text to go back to.
    void openForEditing();
    void setSaveEnabled(bool enabled);
    QLabel* problemLabel() const { return problem_; }
    QPushButton* saveButton() const { return save_; }
    // Cancel, Escape and the close button: the opening text comes back.
    void reject() override;

private:
    void saveOrSayWhy();

    QPlainTextEdit* text_;
    Actions actions_;
    QLabel* problem_ = nullptr;
    QPushButton* save_ = nullptr;
    QString textAtOpening_;
};

}  // namespace corvane
