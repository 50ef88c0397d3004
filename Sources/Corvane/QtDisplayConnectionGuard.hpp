#pragma once

// Qt's X11 platform ends the process with exit(1) at its next turn once its
// own connection to the display broke, before anything queued on the main
// thread runs, so no shutdown would ever happen. This guard is a source of
// the main thread's GLib context (where Qt's loop waits) ranked above every
// source of Qt's: from the moment Qt's connection is broken it is the only
// one dispatched, and each dispatch calls `onLoss`, which must end Qt's loop
// before Qt gets another turn.
//
// Qt also draws through Xlib, whose default answer to a broken connection
// is to end the process in the middle of whatever the main thread does: the
// guard has Xlib take the display as lost and go on instead.
//
// With Qt drawing offscreen there is no connection and the guard does
// nothing; so it does with a Qt built without GLib, which never runs it.

#include <functional>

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
    void connectionBroke() const { onLoss_(); }

private:
    std::function<void()> onLoss_;
    xcb_connection_t* connection_ = nullptr;
    _GSource* source_ = nullptr;
};

}  // namespace corvane
