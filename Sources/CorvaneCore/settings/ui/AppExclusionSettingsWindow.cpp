/*
 * Builds the window on the first show and again after a close, since closing deletes the widgets
 * while the controller lives on. The QPointer turns null on that deletion, which is how show knows
 * to build anew.
 */
#include "CorvaneCore/settings/ui/AppExclusionSettingsWindow.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/settings/ui/AppExclusionSettingsView.hpp"

namespace corvane {

AppExclusionSettingsWindow::~AppExclusionSettingsWindow() {
    // Still open here, the window is deleted while controller_ is alive, so the destroyed handler
    // can clear hasWindow.
    if (window_) delete window_.data();
}

void AppExclusionSettingsWindow::show() {
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(kTitle);
        window->resize(660, 430);
        window->setMinimumSize(560, 340);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppExclusionSettingsView(controller_, window));
        // Without the window the pane offers neither the file dialog nor the reset.
        QObject::connect(window, &QObject::destroyed, [weak = std::weak_ptr<AppExclusionSettingsController>(controller_)] {
            if (const auto live = weak.lock()) live->hasWindow = false;
        });
        window_ = window;
    }
    // Set before the reload, so the controller already counts as having a window while it reloads.
    controller_->hasWindow = true;
    controller_->reload();
    // Subtracting the window's own centre gives its top left corner. On a free area of 1920 by
    // 1080 at 0,0, a 660 by 430 window goes to 959 - 329 = 630 and 539 - 214 = 325.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window_->move(screen->availableGeometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace corvane
