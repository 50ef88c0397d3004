/*
 * Asks the palette's questions in modal dialogs built and destroyed within one call. Both kinds of
 * alert share one frame of message, text and buttons, then block in a nested event loop until the
 * user answers, so the caller gets the answer as a return value. Leaving by Cancel, Escape or the
 * close button gives no text, or false.
 */
#include "CorvaneCore/palette/ui/QtCommandPaletteAlerts.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

QLabel* makePaletteAlertLabel(const std::string& text, QWidget* parent, bool bold) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // Plain text shows a message holding "<b>" as typed; Qt's default would guess and might read
    // it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The dialog's frame: message, informative text, then `body` (may be null)
// and the action button with "Cancel".
QVBoxLayout* paletteAlertFrame(QDialog& dialog, const std::string& message, const std::string& informative, const std::string& action) {
    dialog.setWindowTitle(QString::fromStdString(message));
    dialog.setModal(true);
    // Above the palette, which floats over every other window.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(makePaletteAlertLabel(message, &dialog, true));
    if (!informative.empty()) layout->addWidget(makePaletteAlertLabel(informative, &dialog, false));
    auto* buttons = new QDialogButtonBox(&dialog);
    // Qt takes a single "&" in a button's text as a shortcut marker, so "Save & Close" has to
    // become "Save && Close" to show its ampersand.
    QPushButton* accept = buttons->addButton(QString::fromStdString(action).replace("&", "&&"), QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    accept->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The buttons go in last: runTextAlert counts on that when it places its field.
    layout->addWidget(buttons);
    return layout;
}

}  // namespace

std::optional<std::string> QtCommandPaletteAlerts::runTextAlert(const TextAlert& alert) {
    QDialog dialog;
    QVBoxLayout* layout = paletteAlertFrame(dialog, alert.messageText, alert.informativeText, alert.buttonTitle);
    auto* field = new QLineEdit(QString::fromStdString(alert.fieldText), &dialog);
    field->setAccessibleName(QString::fromStdString(alert.fieldLabel));
    field->setPlaceholderText(QString::fromStdString(alert.fieldLabel));
    field->setMinimumWidth(300);
    // Just above the buttons: with informative text the layout holds three items and the field
    // goes in at 2, without it two items and 1.
    layout->insertWidget(layout->count() - 1, field);
    field->setFocus();
    field->selectAll();
    if (!runModal(dialog)) return std::nullopt;
    // An accepted empty field gives an empty string, which the caller can tell from a cancelled
    // alert.
    return field->text().toStdString();
}

bool QtCommandPaletteAlerts::runConfirmation(const Confirmation& confirmation) {
    QDialog dialog;
    paletteAlertFrame(dialog, confirmation.messageText, confirmation.informativeText, confirmation.buttonTitle);
    return runModal(dialog);
}

bool QtCommandPaletteAlerts::runModal(QDialog& dialog) {
    // The timer fires inside exec's event loop, when the dialog is already up.
    if (onShown) QTimer::singleShot(0, &dialog, [this, &dialog] { onShown(dialog); });
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace corvane
