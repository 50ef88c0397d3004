/*
 * Shows the layout pane in a top-level window, building one only when window_ is empty. Each
 * show() then reloads the layouts, centres the window on the primary screen and brings it to the
 * front.
 */
#include "CorvaneCore/settings/ui/LayoutSettingsWindow.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/ui/LayoutSettingsView.hpp"

namespace corvane {

LayoutSettingsWindow::~LayoutSettingsWindow() {
    if (window_) delete window_.data();
}

void LayoutSettingsWindow::show() {
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
        // Closing deletes the window and its pane, which tells the controller.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(kTitle);
        window->resize(940, 820);
        window->setMinimumSize(820, 760);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LayoutSettingsView(controller_, window));
        window_ = window;
    }
    // Runs once the pane exists, so it is there to redraw; the current selection is handed back
    // in.
    controller_->reloadLayouts(controller_->selectedLayoutID());
    // A 940 by 820 window on a 1920 by 1040 area at the origin moves to (959 - 469, 519 - 409) =
    // (490, 110).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window_->move(screen->availableGeometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace corvane
