#pragma once

// Qt's X11 platform ends the process with exit(1) when it goes to read its
// events and finds its connection to the display broken, before anything
// queued on the main thread runs, so no shutdown would ever happen. Its
// events come from a source of the main thread's GLib context, where Qt's
// loop waits, and that source's turn may come in the same pass as a long
// block of the main queue during which the display went. So the guard
// does two things:
// - it is a source of that context ranked above every source of Qt's: from
//   the moment Qt's connection is broken it is the only one dispatched;
// - Qt's event source is let through to Qt only while the connection holds
//   and the server has not closed it.
// Either calls `onLoss` when it finds the connection broken; `onLoss` must
// end Qt's loop.
//
// Qt also draws through Xlib (and loads cursors through it), whose default
// answer to a broken connection is to end the process in the middle of
// whatever the main thread does: the guard has Xlib take the display as
// lost and go on instead.
//
// With Qt drawing offscreen there is no connection and the guard does
// nothing; so it does with a Qt built without GLib, which never runs it.
// A Qt whose event source it cannot find keeps only the first defence.

#include <functional>
#include <memory>

struct _GSource;
struct xcb_connection_t;

namespace corvane {

class QtDisplayConnectionGuard {
public:
    // After the QApplication is made, on the main thread.
    explicit QtDisplayConnectionGuard(std::function<void()> onLoss);
    ~QtDisplayConnectionGuard();
    QtDisplayConnectionGuard(const QtDisplayConnectionGuard&) = delete;
    QtDisplayConnectionGuard& operator=(const QtDisplayConnectionGuard&) = delete;

    bool isConnectionBroken() const;
    // The server closed the connection, which Qt's reader thread may not
    // have found yet: it would mark the connection broken between the check
    // above and Qt's own, right before Qt reads its events.
    bool hasDisplayHungUp() const;
    void connectionBroke() const { onLoss_(); }

    // Qt closes its display as the application object goes only while the
    // connection holds: one that broke stays open, with all it holds. The
    // display to close once the application object is gone; null when Qt
    // closes it itself or draws offscreen.
    void* displayQtLeavesOpen() const;
    // Frees what is left of a broken display: nothing is sent on it.
    static void closeBrokenDisplay(void* display);

private:
    struct QtEventSourceGate;
    void gateQtEventSource(unsigned guardSourceID);

    std::function<void()> onLoss_;
    xcb_connection_t* connection_ = nullptr;
    _GSource* source_ = nullptr;
    _GSource* qtEventSource_ = nullptr;
    std::unique_ptr<QtEventSourceGate> gate_;
};

}  // namespace corvane
