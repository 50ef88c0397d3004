#include "CorvaneCore/shell/ui/QtOwnWindowRegistration.hpp"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvanePlatform/OwnWindows.hpp"

namespace corvane {

namespace {

constexpr const char* kActivatesProgramProperty = "corvaneActivatesProgram";

class QtOwnWindowRegistration final : public QObject {
public:
    explicit QtOwnWindowRegistration(std::shared_ptr<OwnWindows> ownWindows) : ownWindows_(std::move(ownWindows)) {
        if (qApp != nullptr) qApp->installEventFilter(this);
    }
    ~QtOwnWindowRegistration() override {
        if (qApp != nullptr) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show comes before the window is mapped, each time it is shown; a
        // native window made anew (Qt does when some hints change) is told
        // before it is mapped as well.
        if (event->type() != QEvent::Show && event->type() != QEvent::WinIdChange) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow() || widget->property(kActivatesProgramProperty).toBool()) return false;
        // Only the native window the widget has: asking for one would make
        // it anew for a window being destroyed (which is told of its id
        // going to 0), on a display that may be gone.
        const std::uintptr_t native = qtExistingNativeWindowID(*widget);
        if (native != 0) ownWindows_->noteOwnWindow(static_cast<WindowNumber>(native));
        return false;
    }

private:
    std::shared_ptr<OwnWindows> ownWindows_;
};

}  // namespace

void markQtWindowActivatesProgram(QWidget& window) { window.setProperty(kActivatesProgramProperty, true); }

std::shared_ptr<void> registerQtOwnWindows(std::shared_ptr<OwnWindows> ownWindows) {
    if (!ownWindows) return nullptr;
    return std::make_shared<QtOwnWindowRegistration>(std::move(ownWindows));
}

}  // namespace corvane
