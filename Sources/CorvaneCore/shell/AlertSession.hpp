#pragma once

// One alert on screen: its window and the caller's completion, which runs
// at most once. Whatever ends the alert first (a button, or the window
// closing) takes the completion; the window is detached at that moment, so
// a late click or close does nothing. Main thread.

#include <functional>
#include <memory>

#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvaneCore/shell/AlertWindow.hpp"

namespace corvane {

class AlertSession : public std::enable_shared_from_this<AlertSession> {
public:
    AlertSession(Alert alert, std::function<void(int response)> completion);

    // The alert as it is shown: one "OK" when it has no buttons.
    static Alert prepared(Alert alert);

    const Alert& alert() const { return alert_; }
    // Whether it is up in a window of its own rather than a sheet.
    bool hasWindowOfItsOwn() const { return window_ && !isSheet_; }
    // Makes the alert's window (a sheet on `sheetHost` when given), reports
    // its button and close to this session, and shows it.
    void prepareWindow(AlertWindowFactory& windows, AlertSheetHost* sheetHost);
    // A button was clicked: the window closes, then the completion runs with
    // the button's response.
    void choose(int response);
    // The window is closing without a button: cancel, unless the alert
    // already ended.
    void windowWillClose();
    // The completion, cleared here; the window stops reporting to this
    // session.
    std::function<void(int response)> takeCompletion();
    // The same alert asked for again while up: it comes to the front, and
    // the later caller hears the same answer after the first.
    void presentAgain(std::function<void(int response)> completion);

private:
    Alert alert_;
    std::function<void(int response)> completion_;
    std::unique_ptr<AlertWindow> window_;
    bool isSheet_ = false;
};

}  // namespace corvane
