#pragma once

// Measures every turn of the main run loop, from waking up to going back to
// sleep, and traces turns that take too long (at most one trace a second):
// overlays, menus and many focus decisions run on the main thread, so a busy
// turn is lag the user sees. With the hang sampler switched on, a thread of
// its own also captures the main thread's stack once per slow turn while
// that turn is still running, so the trace shows where the time went.
//
// Installed once, on the main thread, by the start-up.

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/EnvironmentSwitches.hpp"
#include "CorvaneCore/shell/MainThreadStackSampler.hpp"
#include "CorvanePlatform/MainRunLoopObservers.hpp"
#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class MainRunLoopTurnMonitor {
public:
    static constexpr double kDefaultThresholdMs = 40;
    static constexpr double kDefaultSamplerThresholdMs = 15;
    static constexpr double kMinimumSecondsBetweenTurnTraces = 1.0;
    static constexpr double kSamplerPollInterval = 0.002;
    static constexpr std::size_t kMaximumSampledFrames = 24;
    static constexpr std::string_view kSamplerThreadName = "corvane.main-hang-sampler";
    static constexpr std::string_view kHangSamplerKey = "CORVANE_HANG_SAMPLER";

    MainRunLoopTurnMonitor(Runtime& runtime, const AppLog& log, MainRunLoopObservers& observers, const UserDefaults& userDefaults,
                           Environment environment, StackSampler& stackSampler);
    // Removes the observers and ends the sampler thread.
    ~MainRunLoopTurnMonitor();
    MainRunLoopTurnMonitor(const MainRunLoopTurnMonitor&) = delete;
    MainRunLoopTurnMonitor& operator=(const MainRunLoopTurnMonitor&) = delete;

    // Main thread only; a second call does nothing.
    void install(double thresholdMs, double samplerThresholdMs);

    bool isInstalled() const { return !observerTokens_.empty(); }
    bool isSamplerRunning() const { return samplerThread_ != nullptr; }

private:
    struct TurnState {
        // 0 while no turn is being measured.
        double start = 0;
        bool sampled = false;
    };
    // Shared with the observers' handlers and the sampler thread.
    struct Shared {
        Runtime* runtime;
        const AppLog* log;
        MainThreadStackSampler stackSampler;
        StateLocked<TurnState> turnState{{}, "main-run-loop-turn"};
        StateLocked<SampledThreadPort> mainThreadPort{0, "main-run-loop-thread-port"};
        StateLocked<double> lastTurnTraceAt{0, "main-run-loop-last-trace"};
        std::atomic<bool> stopRequested{false};
    };

    static void turnBegan(Shared& shared);
    static void turnEnded(Shared& shared, double thresholdMs);
    static void runSampler(const std::shared_ptr<Shared>& shared, double samplerThresholdMs);
    static void sampleSlowTurn(Shared& shared, double samplerThresholdMs);
    void startSampler(double samplerThresholdMs);

    MainRunLoopObservers* observers_;
    const UserDefaults* userDefaults_;
    Environment environment_;
    StackSampler* platformStackSampler_;
    std::shared_ptr<Shared> shared_;
    std::vector<RunLoopObserverToken> observerTokens_;
    std::shared_ptr<Thread> samplerThread_;
};

}  // namespace corvane
