/*
 * Builds the alert's widget, places it over its parent or on the primary screen, and turns clicks
 * and closes into handler calls. Handlers are set after construction, and without them the dialog
 * reports nothing. A click only reports its response; hiding the dialog is left to whoever handles
 * it, through closeQuietly.
 */
#include "CorvaneCore/shell/ui/QtAlertDialog.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "CorvaneCore/shell/ui/QtWindowFit.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

namespace corvane {

namespace {

// Plain text keeps markup in an alert's text from being interpreted, and the text can be selected
// for copying.
QLabel* makeAlertLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// Qt::Dialog keeps this a window of its own even with a parent, which still owns and deletes it.
QtAlertDialog::QtAlertDialog(const Alert& alert, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromStdString(alert.messageText));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* message = makeAlertLabel(alert.messageText, this);
    message->setObjectName("message");
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    if (!alert.informativeText.empty()) {
        auto* informative = makeAlertLabel(alert.informativeText, this);
        informative->setObjectName("informative");
        layout->addWidget(informative);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (std::size_t index = 0; index < alert.buttonTitles.size(); ++index) {
        // "&" in a title is the character, not a mnemonic.
        auto* button = new QPushButton(QString::fromStdString(alert.buttonTitles[index]).replace("&", "&&"), this);
        // Responses follow the order of the titles: the third button, index 2, reports
        // firstButtonResponse + 2.
        const int response = AlertPresenter::firstButtonResponse + static_cast<int>(index);
        button->setProperty("alertResponse", response);
        // Return presses the button with the focus, the first one at first.
        button->setAutoDefault(true);
        if (index == 0) setFocusProxy(button);
        connect(button, &QPushButton::clicked, this, [this, response] { choose(response); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

// The handler moves into the timer with qApp as context, so the deferred call needs nothing of the
// dialog, which is gone by then.
QtAlertDialog::~QtAlertDialog() {
    // Later: the handler ends the session that owns this dialog's handle.
    if (auto closing = std::exchange(handlers_.willClose, nullptr)) QTimer::singleShot(0, qApp, std::move(closing));
}

void QtAlertDialog::present() {
    // Work queued before the display went may still ask for a window.
    if (qtDisplayConnectionIsLost()) return;
    // Sized first, because centring uses the final size: a 360 by 200 dialog over a host centred
    // at (500, 400) moves to (321, 301).
    adjustSize();
    if (QWidget* host = parentWidget()) {
        setWindowModality(Qt::WindowModal);
        const QRect over = host->window()->frameGeometry();
        move(over.center() - rect().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        fitQtWindowToScreen(*this, *screen);
    }
    show();
    raise();
    activateWindow();
}

void QtAlertDialog::closeQuietly() {
    // Dropping the handlers also keeps the destructor from reporting a close later.
    handlers_ = {};
    hide();
}

void QtAlertDialog::choose(int response) {
    // A copy: the handler may replace the handlers while it runs.
    if (const auto chosen = handlers_.buttonChosen) chosen(response);
}

void QtAlertDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    // Copied as in choose: the handler may call closeQuietly, which clears the stored one while it
    // runs.
    if (const auto closing = handlers_.willClose) closing();
}

void QtAlertDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through close() so that closeEvent reports it like the close button; Escape with a
        // modifier does not close.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace corvane
