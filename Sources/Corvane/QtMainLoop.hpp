#pragma once

// The Qt application and its event loop as the owner of the main thread:
// main-queue blocks arrive as Qt events, each behind the window-system and
// timer events that came before it, and runMainLoop() runs Qt's loop. With
// no display to draw on, Qt draws offscreen. Qt's own messages go to the
// system log. Construct it on the main thread after the runtime, before
// anything draws, and let it go after everything that draws; it gives the
// main thread back when it goes, and ends the runtime's work before the
// application object goes (ProductionRuntime::endAllWork), so that no view
// that work holds outlives it.
//
// When Qt's connection to the display breaks, Qt's loop ends at once (see
// QtDisplayConnectionGuard), the loss handler is told, and the runtime's own
// loop serves the main queue until the application stops it. A quit that
// may outlast the display hands the main queue to that loop before it begins
// (continueWithoutQt).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "CorvanePlatform/dispatch/ForeignMainLoop.hpp"

class QApplication;
class QObject;

namespace corvane {

class Logger;
class ProductionRuntime;
class QtDisplayConnectionGuard;

// The Qt platform to ask for when the environment names none: the X11
// display when one is set (falling back to offscreen when it does not
// answer), offscreen when there is none or the desktop is simulated.
std::string qtPlatformFor(const std::map<std::string, std::string>& environment, bool simulate);

class QtMainLoop final : public ForeignMainLoop {
public:
    QtMainLoop(ProductionRuntime& runtime, const std::map<std::string, std::string>& environment, bool simulate);
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void requestTurn() override;
    void run() override;
    void quit() override;

    // Main thread; called once, from inside run(), when Qt's connection to
    // the display broke.
    void setDisplayConnectionLossHandler(std::function<void()> handler) { lossHandler_ = std::move(handler); }

    // Main thread: ends Qt's loop, then queues `next` on the main queue,
    // which the runtime's own loop serves from then on until the application
    // stops it. For a quit that may outlast the display, as it does when the
    // session ends: it then waits on no turn of Qt's, which could do nothing
    // more without its display.
    void continueWithoutQt(std::function<void()> next);

private:
    void displayConnectionBroke();
    // Ends the application object, and with it Qt's connection to the
    // display. Its own function, so that the thread sanitizer's suppressions
    // can name the close alone (see scripts/tsan-suppressions.txt).
    void closeApplication();

    ProductionRuntime& runtime_;
    std::unique_ptr<Logger> logger_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QObject> turnReceiver_;
    std::unique_ptr<QtDisplayConnectionGuard> displayGuard_;
    std::function<void()> lossHandler_;
    bool isDisplayLost_ = false;
    bool isQuitRequested_ = false;
    // Queued once Qt's loop has ended; `hasQtLoopEnded_` from then on.
    std::function<void()> afterQtLoop_;
    bool hasQtLoopEnded_ = false;
};

}  // namespace corvane
