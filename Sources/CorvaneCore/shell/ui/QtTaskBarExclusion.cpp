#include "CorvaneCore/shell/ui/QtTaskBarExclusion.hpp"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdlib>
#include <vector>

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

namespace corvane {

namespace {

// Before the window is mapped the window manager reads the state from the
// property; Qt keeps the atoms it does not manage itself when it writes it.
void addSkipTaskbarState(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t state = qtX11Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = qtX11Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> atoms;
    if (auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        if (reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (const xcb_atom_t atom : atoms) {
        if (atom == skip) return;
    }
    atoms.push_back(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection);
}

class QtTaskBarExclusion final : public QObject {
public:
    QtTaskBarExclusion();
    ~QtTaskBarExclusion() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

QtTaskBarExclusion::QtTaskBarExclusion() {
    if (qApp != nullptr) qApp->installEventFilter(this);
}

QtTaskBarExclusion::~QtTaskBarExclusion() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool QtTaskBarExclusion::eventFilter(QObject* watched, QEvent* event) {
    // A window is shown before it is mapped, every time it is shown.
    if (event->type() != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow() || !qtWindowSkipsTaskBar(*widget)) return false;
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr) return false;
    addSkipTaskbarState(connection, static_cast<xcb_window_t>(qtNativeWindowID(*widget)));
    return false;
}

}  // namespace

bool qtWindowSkipsTaskBar(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    const bool takesKeyboard = !flags.testFlag(Qt::WindowDoesNotAcceptFocus) && !flags.testFlag(Qt::X11BypassWindowManagerHint);
    return !(flags.testFlag(Qt::FramelessWindowHint) && takesKeyboard);
}

std::shared_ptr<void> excludeQtWindowsFromTaskBar() { return std::make_shared<QtTaskBarExclusion>(); }

}  // namespace corvane
