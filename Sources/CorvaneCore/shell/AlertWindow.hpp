#pragma once

// One alert's window as the user interface draws it, and the factory that
// makes them. The presenter decides what an alert does (its buttons'
// responses, its one completion); these only show it and report what the
// user did. Main thread.

#include <functional>
#include <memory>

#include "CorvaneCore/shell/AlertPresenter.hpp"

namespace corvane {

class AlertWindow {
public:
    // What the window reports: a button clicked (its response), or the
    // window being closed another way (close button, Escape).
    struct Handlers {
        std::function<void(int response)> buttonChosen;
        std::function<void()> willClose;
    };

    virtual ~AlertWindow() = default;
    // Empty handlers detach the window: later clicks and closes do nothing.
    virtual void setHandlers(Handlers handlers) = 0;
    // Shows it: as a sheet on its host, or centred and brought to the front
    // over other applications.
    virtual void show() = 0;
    // Closes it without reporting willClose.
    virtual void close() = 0;
    // Brings the window that is up to the front again, where it is.
    virtual void bringForward() { show(); }
};

class AlertWindowFactory {
public:
    virtual ~AlertWindowFactory() = default;
    // Whether `host` can carry the alert as a sheet: a visible window that
    // shows no sheet or other modal window yet.
    virtual bool canCarrySheet(AlertSheetHost& host) = 0;
    // The alert's window, with its buttons in order, the first answering
    // AlertPresenter::firstButtonResponse and each next one more; a sheet on
    // `sheetHost` when given, otherwise a closable window of its own.
    virtual std::unique_ptr<AlertWindow> makeWindow(const Alert& alert, AlertSheetHost* sheetHost) = 0;
};

}  // namespace corvane
