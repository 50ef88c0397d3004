/*
 * Wraps an existing text editor in a dialog and leaves saving and restoring to two callbacks.
 * openForEditing has to run before each use, because it records the text that a cancel compares
 * with. Save closes the dialog when its callback returns no problem; otherwise the problem is
 * shown until the text changes.
 */
#include "CorvaneCore/settings/ui/AdvancedJSONDialog.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

AdvancedJSONDialog::AdvancedJSONDialog(QPlainTextEdit* text, Actions actions, QWidget* parent)
    : QDialog(parent), text_(text), actions_(std::move(actions)) {
    setWindowTitle("Advanced WorkAreas JSON");
    resize(650, 450);
    setMinimumSize(480, 300);
    auto* layout = new QVBoxLayout(this);
    text_->setParent(this);
    layout->addWidget(text_, 1);
    // setParent hides a widget, even one that was visible, so the text has to be shown again.
    text_->show();
    problem_ = new QLabel(this);
    problem_->setObjectName("problem");
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    QPalette colours = problem_->palette();
    colours.setColor(QPalette::WindowText, statusTextColour(StatusTextTone::red, colours));
    problem_->setPalette(colours);
    problem_->hide();
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton("Save", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    save_->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { saveOrSayWhy(); });
    // Calls the override below, so the Cancel button restores the text just as Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    // A mistake once fixed is no longer told.
    connect(text_, &QPlainTextEdit::textChanged, problem_, &QLabel::hide);
}

void AdvancedJSONDialog::openForEditing() {
    textAtOpening_ = text_->toPlainText();
    problem_->hide();
    // A dialog with a parent opens centred over it.
    open();
    raise();
    activateWindow();
    text_->setFocus();
}

void AdvancedJSONDialog::setSaveEnabled(bool enabled) { save_->setEnabled(enabled); }

void AdvancedJSONDialog::saveOrSayWhy() {
    // Without a save callback there is no problem to report, and the dialog simply accepts.
    if (const auto problem = actions_.save ? actions_.save() : std::nullopt) {
        problem_->setText(QString::fromStdString(*problem));
        problem_->show();
        return;
    }
    accept();
}

void AdvancedJSONDialog::reject() {
    // Unchanged text needs no callback. The restore runs before the base call, so whoever listens
    // for the dialog's closing finds it already done.
    if (actions_.restore && text_->toPlainText() != textAtOpening_) actions_.restore(textAtOpening_);
    QDialog::reject();
}

}  // namespace corvane
