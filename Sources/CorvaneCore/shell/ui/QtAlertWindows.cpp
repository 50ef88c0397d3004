#include "CorvaneCore/shell/ui/QtAlertWindows.hpp"

#include <QPointer>
#include <QWidget>

#include "CorvaneCore/shell/ui/QtAlertDialog.hpp"
#include "CorvaneCore/shell/ui/QtAlertSheetHost.hpp"

namespace corvane {

namespace {

QWidget* qtAlertSheetWidgetOf(AlertSheetHost* host) {
    auto* qt = dynamic_cast<QtAlertSheetHost*>(host);
    return qt != nullptr ? qt->alertSheetWidget() : nullptr;
}

// A window that already shows a sheet, or any other window modal on it,
// takes no second one.
bool showsModalWindow(const QWidget& window) {
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible() && child->windowModality() != Qt::NonModal) return true;
    }
    return false;
}

class QtAlertWindow final : public AlertWindow {
public:
    explicit QtAlertWindow(QtAlertDialog* dialog) : dialog_(dialog) {}
    // Later: the window goes while its own click or close is still being
    // handled. Guarded: a sheet's parent may have deleted it first.
    ~QtAlertWindow() override {
        if (!dialog_) return;
        dialog_->closeQuietly();
        dialog_->deleteLater();
    }

    void setHandlers(Handlers handlers) override {
        if (dialog_) dialog_->setHandlers(std::move(handlers));
    }
    void show() override {
        if (dialog_) dialog_->present();
    }
    void close() override {
        if (dialog_) dialog_->closeQuietly();
    }
    void bringForward() override {
        if (!dialog_) return;
        dialog_->raise();
        dialog_->activateWindow();
    }

private:
    QPointer<QtAlertDialog> dialog_;
};

}  // namespace

bool QtAlertWindows::canCarrySheet(AlertSheetHost& host) {
    const QWidget* widget = qtAlertSheetWidgetOf(&host);
    return widget != nullptr && widget->isVisible() && !showsModalWindow(*widget->window());
}

std::unique_ptr<AlertWindow> QtAlertWindows::makeWindow(const Alert& alert, AlertSheetHost* sheetHost) {
    QWidget* parent = qtAlertSheetWidgetOf(sheetHost);
    return std::make_unique<QtAlertWindow>(new QtAlertDialog(alert, parent != nullptr ? parent->window() : nullptr));
}

}  // namespace corvane
