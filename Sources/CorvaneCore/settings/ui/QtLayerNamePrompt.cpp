#include "CorvaneCore/settings/ui/QtLayerNamePrompt.hpp"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/shell/ui/QtWindowFit.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

QLabel* makeLayerPromptLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// 300 × 24 where the display has room for it; on one too small for the
// prompt it narrows with the prompt rather than push it off screen.
class LayerNameField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QSize sizeHint() const override { return {300, 24}; }
};

// The display Qt opens a dialog without a parent on: the pointer's.
const QScreen* promptScreen(const QDialog& dialog) {
    if (const QScreen* pointed = QGuiApplication::screenAt(QCursor::pos())) return pointed;
    return qtScreenOf(dialog);
}

// Its own size where the display has room for it, else as wide as the
// display lets it be and as tall as its texts wrapped to that width need,
// as far as the display has room; in the middle of the display.
void fitPrompt(QDialog& dialog, const QScreen& screen) {
    dialog.resize(dialog.sizeHint());
    fitQtWindowToScreen(dialog, screen);
    if (const int needed = dialog.heightForWidth(dialog.width()); needed > dialog.height()) {
        dialog.resize(dialog.width(), needed);
        fitQtWindowToScreen(dialog, screen);
    }
}

}  // namespace

std::string QtLayerNamePrompt::run(const std::string& messageText, const std::string& informativeText, const std::string& buttonTitle,
                                   const std::string& initialName, const Commit& commit) {
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(messageText));
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = makeLayerPromptLabel(messageText, &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto* informative = makeLayerPromptLabel(informativeText, &dialog);
    informative->setObjectName("informative");
    layout->addWidget(informative);
    auto* field = new LayerNameField(QString::fromStdString(initialName), &dialog);
    field->setAccessibleName("Layer name");
    field->setFixedHeight(24);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* action = buttons->addButton(QString::fromStdString(buttonTitle), QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    action->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // Brought to the front once, over whatever application the user was in.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    for (;;) {
        field->setFocus();
        field->selectAll();
        if (onShown) QTimer::singleShot(0, &dialog, [this, &dialog] { onShown(dialog); });
        // Sized anew for each text it shows.
        if (const QScreen* screen = promptScreen(dialog)) fitPrompt(dialog, *screen);
        dialog.raise();
        dialog.activateWindow();
        if (dialog.exec() != QDialog::Accepted) return {};
        const std::string typed = field->text().toStdString();
        try {
            return commit(typed);
        } catch (const CommandPaletteSessionError& error) {
            menuLog_.info(std::string("[layers] ") + error.what());
            return {};
        } catch (const std::exception& error) {
            informative->setText(QString::fromStdString(error.what()));
        }
    }
}

}  // namespace corvane
