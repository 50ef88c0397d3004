#include "Corvane/QtMainLoop.hpp"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>

#include "Corvane/QtDisplayConnectionGuard.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"

#include <utility>

namespace corvane {

namespace {

const QEvent::Type kMainQueueTurnEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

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
    application_ = std::make_unique<QApplication>(qtArgumentCount, qtArguments);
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
    runtime_.adoptForeignMainLoop(nullptr);
    displayGuard_.reset();
    turnReceiver_.reset();
    application_.reset();
    qInstallMessageHandler(nullptr);
    qtMessageLogger = nullptr;
}

void QtMainLoop::requestTurn() { QCoreApplication::postEvent(turnReceiver_.get(), new QEvent(kMainQueueTurnEvent)); }

void QtMainLoop::run() {
    QApplication::exec();
    if (!isDisplayLost_ || isQuitRequested_) return;
    // Qt can do nothing more without its display; the main queue still
    // has the quit to run.
    runtime_.adoptForeignMainLoop(nullptr);
    runtime_.runMainLoop();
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
