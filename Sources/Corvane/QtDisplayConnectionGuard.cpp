#include "Corvane/QtDisplayConnectionGuard.hpp"

#include "CorvaneCore/overlays/ui/QtX11Connection.hpp"

#include <QGuiApplication>

#include <QtGui/qguiapplication_platform.h>
#include <glib.h>
#include <xcb/xcb.h>

// Last: Xlib's macros (None, Bool, Status) would rename Qt's own words.
#include <X11/Xlib.h>

namespace corvane {

namespace {

struct GuardSource {
    GSource source;
    const QtDisplayConnectionGuard* guard;
};

const QtDisplayConnectionGuard& guardOf(GSource* source) { return *reinterpret_cast<GuardSource*>(source)->guard; }

gboolean prepareGuard(GSource* source, gint* timeout) {
    // No deadline of its own: Qt's event thread wakes the loop when the
    // connection breaks.
    *timeout = -1;
    return guardOf(source).isConnectionBroken();
}

gboolean checkGuard(GSource* source) { return guardOf(source).isConnectionBroken(); }

gboolean dispatchGuard(GSource* source, GSourceFunc, gpointer) {
    guardOf(source).connectionBroke();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs guardFunctions = {prepareGuard, checkGuard, dispatchGuard, nullptr, nullptr, nullptr};

// Returning marks the display broken: Xlib's later calls on it do nothing,
// and the guard ends Qt's loop at its next turn.
void goOnWithoutTheDisplay(Display*, void*) {}

void keepXlibFromEndingTheProcess() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display* display = x11 ? x11->display() : nullptr) XSetIOErrorExitHandler(display, goOnWithoutTheDisplay, nullptr);
}

}  // namespace

QtDisplayConnectionGuard::QtDisplayConnectionGuard(std::function<void()> onLoss) : onLoss_(std::move(onLoss)) {
    connection_ = qtX11Connection();
    if (connection_ == nullptr) return;
    keepXlibFromEndingTheProcess();
    source_ = g_source_new(&guardFunctions, sizeof(GuardSource));
    reinterpret_cast<GuardSource*>(source_)->guard = this;
    // Qt's own sources, its X11 events among them, run at the default priority.
    g_source_set_priority(source_, G_PRIORITY_HIGH);
    g_source_attach(source_, g_main_context_default());
}

QtDisplayConnectionGuard::~QtDisplayConnectionGuard() {
    if (source_ == nullptr) return;
    g_source_destroy(source_);
    g_source_unref(source_);
}

bool QtDisplayConnectionGuard::isConnectionBroken() const { return connection_ != nullptr && xcb_connection_has_error(connection_) != 0; }

}  // namespace corvane
