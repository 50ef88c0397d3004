/*
 * Keeps a page and its view as a pair: the first show builds both, a later one reuses them, and
 * the view's close callback drops both so that the next show starts again.
 */
#include "CorvaneCore/commands/ui/HotKeySettingsWindow.hpp"

#include <QGuiApplication>
#include <QScreen>

#include "CorvaneCore/commands/ui/HotKeySettingsView.hpp"

namespace corvane {

HotKeySettingsWindow::HotKeySettingsWindow(std::weak_ptr<GlobalHotKeyManager> manager) : manager_(std::move(manager)) {}

HotKeySettingsWindow::~HotKeySettingsWindow() {
    if (view_) {
        // Cleared first so that nothing the view does while it is deleted can call back into this
        // object.
        view_->onClosed = nullptr;
        delete view_;
    }
}

void HotKeySettingsWindow::show() {
    if (!view_) {
        const auto manager = manager_.lock();
        if (!manager) return;
        page_ = HotKeySettingsPage::make(manager);
        view_ = new HotKeySettingsView(page_);
        view_->setAttribute(Qt::WA_DeleteOnClose);
        view_->setWindowTitle(kTitle);
        view_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // At least its own size at the user's font.
        view_->resize(view_->sizeHint().expandedTo(QSize(720, 750)));
        view_->onClosed = [this] { windowClosed(); };
    }
    page_->refreshLabels();
    view_->redraw();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) view_->move(screen->availableGeometry().center() - view_->rect().center());
    view_->show();
    view_->raise();
    view_->activateWindow();
}

// The window deletes itself once closed; the page and its rows go with it.
void HotKeySettingsWindow::windowClosed() {
    page_->close();
    page_.reset();
    // Only the pointer is cleared here: Qt deletes the view itself after the close, so deleting it
    // here too would free it twice.
    view_ = nullptr;
}

}  // namespace corvane
