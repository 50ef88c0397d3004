/*
 * An event filter on the application watches for top-level widgets being shown and, where
 * qtWindowSkipsTaskBar agrees, adds the skip state to the window's _NET_WM_STATE property. The
 * filter never consumes an event, so the show goes on as usual. skipQtWindowOnTaskBarAndPager
 * writes the same property directly, without asking qtWindowSkipsTaskBar, and so also serves a
 * frameless window that takes the keyboard, which the filter passes over.
 */
#include "CorvaneCore/shell/ui/QtTaskBarExclusion.hpp"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

namespace corvane {

namespace {

// Before the window is mapped the window manager reads the state from the
// property; Qt keeps the atoms it does not manage itself when it writes it.
void addWindowStates(xcb_connection_t* connection, xcb_window_t window, std::initializer_list<const char*> names) {
    const xcb_atom_t state = qtX11Atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> atoms;
    // The write below replaces the whole list, so the atoms already there are read first and
    // carried over; a window without the property answers with format 0 and starts from an empty
    // list.
    if (auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        if (reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 12 bytes are 3 atoms.
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    const std::size_t before = atoms.size();
    for (const char* name : names) {
        const xcb_atom_t added = qtX11Atom(connection, name);
        if (added != XCB_ATOM_NONE && std::ranges::find(atoms, added) == atoms.end()) atoms.push_back(added);
    }
    // Nothing new, as when a window is shown again with its state still set: no write.
    if (atoms.size() == before) return;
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
    // Child widgets get Show events too; only a top-level one has an entry to leave out.
    if (widget == nullptr || !widget->isWindow() || !qtWindowSkipsTaskBar(*widget)) return false;
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr) return false;
    addWindowStates(connection, static_cast<xcb_window_t>(qtNativeWindowID(*widget)), {"_NET_WM_STATE_SKIP_TASKBAR"});
    return false;
}

}  // namespace

bool qtWindowSkipsTaskBar(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    const bool takesKeyboard = !flags.testFlag(Qt::WindowDoesNotAcceptFocus) && !flags.testFlag(Qt::X11BypassWindowManagerHint);
    // A titled window skips the task bar, and so does a frameless one that refuses focus; a
    // frameless one that accepts it does not.
    return !(flags.testFlag(Qt::FramelessWindowHint) && takesKeyboard);
}

// The shared pointer keeps the real type's deleter behind void, so releasing the last copy runs
// the destructor that removes the filter.
std::shared_ptr<void> excludeQtWindowsFromTaskBar() { return std::make_shared<QtTaskBarExclusion>(); }

void skipQtWindowOnTaskBarAndPager(QWidget& window) {
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr) return;
    addWindowStates(connection, static_cast<xcb_window_t>(qtNativeWindowID(window)), {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
}

}  // namespace corvane
