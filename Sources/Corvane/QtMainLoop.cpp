#include "Corvane/QtMainLoop.hpp"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QThread>

#include "Corvane/QtDisplayConnectionGuard.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"

#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <sanitizer/tsan_interface.h>
#define CORVANE_THREAD_SANITIZER 1
#endif
#endif

namespace corvane {

namespace {

const QEvent::Type kMainQueueTurnEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A turn event is made on the posting thread and read and deleted on the main
// thread; the lock of Qt's posted-event queue orders the two, but Qt is not
// instrumented, so ThreadSanitizer is told of that order here.
void handOverTurnEvent([[maybe_unused]] QEvent* event) {
#ifdef CORVANE_THREAD_SANITIZER
    __tsan_release(event);
#endif
}

void takeOverTurnEvent([[maybe_unused]] QEvent* event) {
#ifdef CORVANE_THREAD_SANITIZER
    __tsan_acquire(event);
#endif
}

// Every event passes here before any filter sees it: an application-wide
// filter (the main menu's key equivalents, the hot-key recorder) reads each
// turn event's type before its receiver does, so the turn event is taken
// over here rather than in the receiver.
class TurnTakingApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        takeOverTurnEvent(event);
        return QApplication::notify(receiver, event);
    }
};

// Receives the turn events on the main thread.
class MainQueueTurnReceiver final : public QObject {
public:
    explicit MainQueueTurnReceiver(ProductionRuntime& runtime) : runtime_(runtime) {}

    bool event(QEvent* event) override {
        if (event->type() != kMainQueueTurnEvent) return QObject::event(event);
        runtime_.performMainLoopTurn();
        return true;
    }

private:
    ProductionRuntime& runtime_;
};

// Qt speaks through the system log, never straight to standard error.
const Logger* qtMessageLogger = nullptr;

void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (!qtMessageLogger) return;
    const bool serious = type == QtCriticalMsg || type == QtFatalMsg;
    qtMessageLogger->log(serious ? LogLevel::error : LogLevel::debug, message.toStdString(), false);
}

int qtArgumentCount = 1;
char qtProgramName[] = "corvane";
char* qtArguments[] = {qtProgramName, nullptr};

}  // namespace

std::string qtPlatformFor(const std::map<std::string, std::string>& environment, bool simulate) {
    if (const auto chosen = environment.find("QT_QPA_PLATFORM"); chosen != environment.end() && !chosen->second.empty()) return chosen->second;
    const auto display = environment.find("DISPLAY");
    if (simulate || display == environment.end() || display->second.empty()) return "offscreen";
    return "xcb;offscreen";
}

QtMainLoop::QtMainLoop(ProductionRuntime& runtime, const std::map<std::string, std::string>& environment, bool simulate) : runtime_(runtime) {
    logger_ = std::make_unique<Logger>(runtime, "qt");
    qtMessageLogger = logger_.get();
    qInstallMessageHandler(logQtMessage);
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(qtPlatformFor(environment, simulate)));
    application_ = std::make_unique<TurnTakingApplication>(qtArgumentCount, qtArguments);
    // Overlay windows come and go; the last one closing is no reason to end.
    QApplication::setQuitOnLastWindowClosed(false);
    turnReceiver_ = std::make_unique<MainQueueTurnReceiver>(runtime);
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { runtime_.noteMainLoopWokeUp(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { runtime_.noteMainLoopWillSleep(); });
    displayGuard_ = std::make_unique<QtDisplayConnectionGuard>([this] { displayConnectionBroke(); });
    runtime.adoptForeignMainLoop(this);
}

QtMainLoop::~QtMainLoop() {
    // Windows released after the loop ended were only marked for deletion;
    // without this they, and every component their views hold, would live
    // on until the process ends (the application's end drops the marks).
    // First, while the queues those components reach as they go still run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runtime_.adoptForeignMainLoop(nullptr);
    // Work that never ran may hold views (a block of the main queue with an
    // overlay's windows, queued as the quit came): it goes now, while the
    // application object still exists, since a view destroyed after it
    // crashes the process; and no block runs against a view destroyed below.
    runtime_.endAllWork();
    // And what that work marked for deletion as it went.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    void* const leftOpen = displayGuard_ ? displayGuard_->displayQtLeavesOpen() : nullptr;
    displayGuard_.reset();
    turnReceiver_.reset();
    closeApplication();
    QtDisplayConnectionGuard::closeBrokenDisplay(leftOpen);
    qInstallMessageHandler(nullptr);
    qtMessageLogger = nullptr;
}

void QtMainLoop::closeApplication() { application_.reset(); }

void QtMainLoop::requestTurn() {
    auto* turn = new QEvent(kMainQueueTurnEvent);
    handOverTurnEvent(turn);
    QCoreApplication::postEvent(turnReceiver_.get(), turn);
}

void QtMainLoop::run() {
    QApplication::exec();
    hasQtLoopEnded_ = true;
    if (isQuitRequested_ || (!isDisplayLost_ && !afterQtLoop_)) return;
    // Qt can do nothing more without its display, or is done for the quit;
    // the main queue still has the quit to run.
    runtime_.adoptForeignMainLoop(nullptr);
    if (afterQtLoop_) runtime_.mainQueue()->async(std::exchange(afterQtLoop_, nullptr));
    runtime_.runMainLoop();
}

void QtMainLoop::continueWithoutQt(std::function<void()> next) {
    // Before Qt's loop began (a turn Qt ran while starting up) nothing would
    // end it, and after it ended nothing needs to.
    if (hasQtLoopEnded_ || QThread::currentThread()->loopLevel() == 0) {
        runtime_.mainQueue()->async(std::move(next));
        return;
    }
    afterQtLoop_ = std::move(next);
    QApplication::exit(0);
}

void QtMainLoop::quit() {
    isQuitRequested_ = true;
    QApplication::exit(0);
}

// Every turn the guard takes ends Qt's loop again: one that runs on would
// hand Qt the turn in which it ends the process.
void QtMainLoop::displayConnectionBroke() {
    QApplication::exit(0);
    if (std::exchange(isDisplayLost_, true)) return;
    if (lossHandler_) lossHandler_();
}

}  // namespace corvane
