#include "Corvane/QtDisplayConnectionGuard.hpp"

#include "CorvaneCore/shell/ui/QtX11Connection.hpp"
#include "CorvanePlatform/linux/SocketHangUp.hpp"

#include <QGuiApplication>

#include <QtGui/qguiapplication_platform.h>
#include <glib.h>
#include <xcb/xcb.h>

#include <string_view>
#include <utility>

// Last: Xlib's macros (None, Bool, Status) would rename Qt's own words.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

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

// Qt names its sources. Each source of a context is numbered as it is
// attached, from 1 on, so every source Qt attached with its application
// numbers below one attached after it.
GSource* sourceNamed(std::string_view name, guint attachedAfter) {
    for (guint id = 1; id < attachedAfter; ++id) {
        GSource* source = g_main_context_find_source_by_id(g_main_context_default(), id);
        const char* sourceName = source ? g_source_get_name(source) : nullptr;
        if (sourceName && name == sourceName) return source;
    }
    return nullptr;
}

// The source whose dispatch reads Qt's X11 events and ends the process
// when it finds the connection broken.
constexpr std::string_view kQtX11EventSourceName = "[Qt] XcbEventSource";

// A broken display sends nothing, yet Xlib still writes each request into
// its output buffer first, and finds no room there: the buffer is closed
// (its end at its start) whenever Qt's side of the connection holds the
// socket, and the broken connection can no longer hand it back; once open,
// nothing empties it. Either way the next request Qt makes through Xlib
// (it names each window it makes that way) dereferences a null request.
// Each request gets the smallest buffer Xlib ever allocates, emptied after
// it, so that a broken display's requests are what they must be: nothing.
int discardUnsendableRequests(Display* display) {
    display->bufptr = display->buffer;
    return 0;
}

// Xlib meets a broken connection in two steps, and by default each ends the
// process: the IO-error handler (one for every display of the process,
// which has no other than Qt's), then the display's exit handler. Returning
// from both marks the display broken, and the guard ends Qt's loop at its
// next turn. Both stay for the rest of the process, since Qt still calls
// Xlib as it goes.
int takeTheDisplayAsLost(Display*) { return 0; }

void goOnWithoutTheDisplay(Display* display, void*) {
    display->bufptr = display->buffer;
    display->bufmax = display->buffer + BUFSIZE;
    XSetAfterFunction(display, discardUnsendableRequests);
}

void keepXlibFromEndingTheProcess() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) return;
    XSetIOErrorHandler(takeTheDisplayAsLost);
    XSetIOErrorExitHandler(display, goOnWithoutTheDisplay, nullptr);
}

}  // namespace

// GLib hands a dispatch nothing but its source, so the gate is reached
// through the functions the source points at, which are its first member.
struct QtDisplayConnectionGuard::QtEventSourceGate {
    GSourceFuncs functions;
    const GSourceFuncs* qtFunctions;
    const QtDisplayConnectionGuard* guard;

    static gboolean dispatch(GSource* source, GSourceFunc callback, gpointer data) {
        const auto& gate = *reinterpret_cast<const QtEventSourceGate*>(source->source_funcs);
        if (!gate.guard->isConnectionBroken() && !gate.guard->hasDisplayHungUp()) return gate.qtFunctions->dispatch(source, callback, data);
        gate.guard->connectionBroke();
        return G_SOURCE_CONTINUE;
    }
};

QtDisplayConnectionGuard::QtDisplayConnectionGuard(std::function<void()> onLoss) : onLoss_(std::move(onLoss)) {
    connection_ = qtX11Connection();
    if (connection_ == nullptr) return;
    keepXlibFromEndingTheProcess();
    source_ = g_source_new(&guardFunctions, sizeof(GuardSource));
    reinterpret_cast<GuardSource*>(source_)->guard = this;
    // Qt's own sources, its X11 events among them, run at the default priority.
    g_source_set_priority(source_, G_PRIORITY_HIGH);
    gateQtEventSource(g_source_attach(source_, g_main_context_default()));
}

QtDisplayConnectionGuard::~QtDisplayConnectionGuard() {
    if (qtEventSource_ != nullptr) {
        qtEventSource_->source_funcs = gate_->qtFunctions;
        g_source_unref(qtEventSource_);
    }
    if (source_ == nullptr) return;
    g_source_destroy(source_);
    g_source_unref(source_);
}

// Main thread, outside any pass of its context: GLib reads a source's
// functions only while it runs the context, on the thread that runs it.
void QtDisplayConnectionGuard::gateQtEventSource(unsigned guardSourceID) {
    GSource* qtSource = sourceNamed(kQtX11EventSourceName, guardSourceID);
    if (qtSource == nullptr) return;
    gate_ = std::make_unique<QtEventSourceGate>(QtEventSourceGate{*qtSource->source_funcs, qtSource->source_funcs, this});
    gate_->functions.dispatch = &QtEventSourceGate::dispatch;
    qtEventSource_ = g_source_ref(qtSource);
    qtEventSource_->source_funcs = &gate_->functions;
}

bool QtDisplayConnectionGuard::isConnectionBroken() const { return connection_ != nullptr && xcb_connection_has_error(connection_) != 0; }

bool QtDisplayConnectionGuard::hasDisplayHungUp() const {
    return connection_ != nullptr && socketPeerHasClosed(xcb_get_file_descriptor(connection_));
}

void* QtDisplayConnectionGuard::displayQtLeavesOpen() const {
    if (!isConnectionBroken()) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

void QtDisplayConnectionGuard::closeBrokenDisplay(void* display) {
    if (display == nullptr) return;
    auto* broken = static_cast<Display*>(display);
    // Marked as closing already, the close skips the requests it would
    // send first (freeing the screens' graphics contexts, a last sync),
    // which Xlib can no longer make on a dead connection, and only frees;
    // the extensions free their data of the display as the close would
    // have them do.
    broken->flags |= XlibDisplayClosing;
    // What freeing the graphics contexts would free here, without asking
    // the server to.
    for (int screen = 0; screen < broken->nscreens; ++screen) {
        GC context = std::exchange(broken->screens[screen].default_gc, nullptr);
        if (context == nullptr) continue;
        _XFreeExtData(context->ext_data);
        Xfree(context);
    }
    for (_XExtension* extension = broken->ext_procs; extension != nullptr; extension = extension->next) {
        if (extension->close_display != nullptr) extension->close_display(broken, &extension->codes);
    }
    XCloseDisplay(broken);
}

}  // namespace corvane
