#pragma once

// The widget of one alert: the message in bold, the informative text and the
// buttons in a row, the first one the default. It reports a click with the
// button's response and a close by any other means (close button, Escape).
// Main thread.

#include <QWidget>

#include "CorvaneCore/shell/AlertWindow.hpp"

class QCloseEvent;
class QKeyEvent;

namespace corvane {

class QtAlertDialog final : public QWidget {
public:
    // With a parent the dialog is that window's sheet.
    QtAlertDialog(const Alert& alert, QWidget* parent);
    // A sheet goes with its window: the alert then ends as closed.
    ~QtAlertDialog() override;

    void setHandlers(AlertWindow::Handlers handlers) { handlers_ = std::move(handlers); }
    // Shows it as a sheet over its parent, or centred on the screen.
    void present();
    // Hides it without reporting a close.
    void closeQuietly();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int response);

    AlertWindow::Handlers handlers_;
};

}  // namespace corvane
