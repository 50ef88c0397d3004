/*
 * Times the turns of the main run loop with a pair of observers and, when the sampler is enabled,
 * looks into slow turns from a second thread. The wake-up handler stores a start time, the
 * going-to-sleep handler takes it back and traces a long turn, and the sampler polls the same
 * state in between. Handlers and thread meet only in one shared block, whose changing values sit
 * behind locks of their own or in an atomic flag. Nothing is measured before install has run.
 */
#include "CorvaneCore/shell/MainRunLoopTurnMonitor.hpp"

namespace corvane {
namespace {

// Frames arrive innermost first, so in "a > b" the function a was called from b. No frames give an
// empty string.
std::string joinedFrames(const std::vector<std::string>& frames) {
    std::string joined;
    for (const std::string& frame : frames) {
        if (!joined.empty()) joined += " > ";
        joined += frame;
    }
    return joined;
}

}  // namespace

MainRunLoopTurnMonitor::MainRunLoopTurnMonitor(Runtime& runtime, const AppLog& log, MainRunLoopObservers& observers,
                                               const UserDefaults& userDefaults, Environment environment, StackSampler& stackSampler)
    : observers_(&observers),
      userDefaults_(&userDefaults),
      environment_(std::move(environment)),
      platformStackSampler_(&stackSampler),
      shared_(std::make_shared<Shared>(&runtime, &log, MainThreadStackSampler(stackSampler))) {}

// The join waits for the poll sleep or sample in progress. Without it the thread would go on using
// the runtime and the log through plain pointers after their owner may have destroyed them.
MainRunLoopTurnMonitor::~MainRunLoopTurnMonitor() {
    for (RunLoopObserverToken token : observerTokens_) observers_->removeObserver(token);
    if (samplerThread_) {
        shared_->stopRequested = true;
        samplerThread_->join();
    }
}

void MainRunLoopTurnMonitor::install(double thresholdMs, double samplerThresholdMs) {
    if (!observerTokens_.empty()) return;

    // First among the wake-up observers and last among the going-to-sleep
    // ones, so the turn covers every other observer's work too.
    std::weak_ptr<Shared> weakShared = shared_;
    observerTokens_.push_back(observers_->addObserver(RunLoopActivity::afterWaiting, kRunLoopObserverFirstOrder, [weakShared] {
        if (auto shared = weakShared.lock()) turnBegan(*shared);
    }));
    observerTokens_.push_back(observers_->addObserver(RunLoopActivity::beforeWaiting, kRunLoopObserverLastOrder, [weakShared, thresholdMs] {
        if (auto shared = weakShared.lock()) turnEnded(*shared, thresholdMs);
    }));

    const bool samplerEnabled = EnvironmentSwitches::isHangSamplerEnabled(userDefaults_->boolValue(kHangSamplerKey), environment_);
    if (samplerEnabled) startSampler(samplerThresholdMs);
}

void MainRunLoopTurnMonitor::turnBegan(Shared& shared) {
    const double now = shared.runtime->uptime();
    // A fresh state also clears the sampled mark, which makes the new turn eligible for one sample
    // of its own.
    shared.turnState.withLock([&](TurnState& state) { state = TurnState{now, false}; });
}

void MainRunLoopTurnMonitor::turnEnded(Shared& shared, double thresholdMs) {
    // Taking the start resets it to 0 in the same step, which also tells the sampler that no turn
    // is running.
    const double start = shared.turnState.withLock([](TurnState& state) { return std::exchange(state, TurnState{}).start; });
    const double now = shared.runtime->uptime();
    // No start: the loop went to sleep before any wake-up was seen.
    if (start <= 0 || now - start < thresholdMs / 1000) return;

    // Check and update share one lock. After a trace at 100.0, a slow turn ending at 100.6 is
    // dropped and one ending at 101.0 is traced.
    const bool traces = shared.lastTurnTraceAt.withLock([&](double& lastTraceAt) {
        if (now < lastTraceAt + kMinimumSecondsBetweenTurnTraces) return false;
        lastTraceAt = now;
        return true;
    });
    if (traces) shared.log->trace("main.runloop.turn", {}, {{"busyMs", AppLog::millisecondsText(now - start)}});
}

void MainRunLoopTurnMonitor::startSampler(double samplerThresholdMs) {
    // Read here because install runs on the main thread; asked from the sampler thread, the
    // current thread would be the wrong one.
    const SampledThreadPort mainThread = platformStackSampler_->currentThreadPort();
    shared_->mainThreadPort.withLock([&](SampledThreadPort& port) { port = mainThread; });
    shared_->log->trace("main.runloop.hang-sampler", {}, {{"thresholdMs", AppLog::shortestDecimalText(samplerThresholdMs)}});

    // The thread owns a reference of its own, so the shared state lives as long as the loop that
    // reads it.
    std::shared_ptr<Shared> shared = shared_;
    samplerThread_ = shared->runtime->startThread(std::string(kSamplerThreadName), QualityOfService::userInteractive,
                                                  [shared, samplerThresholdMs] { runSampler(shared, samplerThresholdMs); });
}

void MainRunLoopTurnMonitor::runSampler(const std::shared_ptr<Shared>& shared, double samplerThresholdMs) {
    while (!shared->stopRequested) {
        shared->runtime->sleep(kSamplerPollInterval);
        // Checked again after the sleep, so a stop requested meanwhile ends the thread without
        // another sample.
        if (shared->stopRequested) return;
        sampleSlowTurn(*shared, samplerThresholdMs);
    }
}

void MainRunLoopTurnMonitor::sampleSlowTurn(Shared& shared, double samplerThresholdMs) {
    const double checkedAt = shared.runtime->uptime();
    // Testing and marking in one locked step limits a turn to one sample. With a threshold of 15
    // ms, a turn begun at 5.000 is passed over at 5.014 and marked at 5.016.
    const std::optional<double> turnStart = shared.turnState.withLock([&](TurnState& state) -> std::optional<double> {
        if (state.start <= 0 || state.sampled || checkedAt - state.start < samplerThresholdMs / 1000) return std::nullopt;
        state.sampled = true;
        return state.start;
    });
    if (!turnStart) return;

    // The turn that was marked may have ended (or a new one begun) since;
    // its elapsed time is measured from its own start, never a later one's.
    const double now = shared.runtime->uptime();
    // Exact comparison of doubles works here because the start is a copy of the stored value, not
    // a recomputed one.
    const bool sameTurn = shared.turnState.withLock([&](const TurnState& state) { return state.start == *turnStart; });
    if (!sameTurn) return;
    const SampledThreadPort port = shared.mainThreadPort.snapshot();

    // No state lock is held during the capture, so a main thread that ends its turn now does not
    // wait for the sampler.
    const std::vector<std::string> frames = shared.stackSampler.captureMainThread(port, kMaximumSampledFrames);
    shared.log->trace("main.runloop.hang-sample", {}, {{"elapsedMs", AppLog::millisecondsText(now - *turnStart)}, {"frames", joinedFrames(frames)}});
}


}  // namespace corvane
