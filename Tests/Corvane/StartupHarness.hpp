#pragma once

// Runs the whole start-up routine in a test: CorvaneApp::run on the
// deterministic runtime over a staged simulated desktop, with the settings
// in a scratch folder, until the application is told to terminate.
//
//   StartupHarness app;
//   app.desktop().display({0, 0, 1440, 900});
//   app.at(2, [&] { app.world()->systemDidWake(); });
//   app.quitAt(5);
//   app.run();
//   EXPECT_EQ(app.messages("app").back(), "Corvane stopped.");
//
// Actions scheduled with at() run on the main thread while the routine runs;
// session() gives its components during the run (from the moment they are
// built until run() returns).

#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/dispatch/MainRunLoopObserverList.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/sim/SimStackSampler.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/system/HeldDispatchQueue.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {

// A runtime that hands everything to the deterministic one and remembers
// every queue made through it.
class QueueRecordingRuntime final : public Runtime {
public:
    struct CreatedQueue {
        std::string label;
        int width = 1;
    };

    explicit QueueRecordingRuntime(DeterministicRuntime& inner) : inner_(inner) {}

    const Clock& clock() const override { return inner_.clock(); }
    std::shared_ptr<DispatchQueue> mainQueue() override { return inner_.mainQueue(); }
    std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label, QualityOfService qos) override;
    std::shared_ptr<DispatchQueue> makeConcurrentQueue(std::string label, int width, QualityOfService qos) override;
    bool isMainThread() const override { return inner_.isMainThread(); }
    std::shared_ptr<Mutex> makeMutex(std::string name) override { return inner_.makeMutex(std::move(name)); }
    std::shared_ptr<Mutex> makeRecursiveMutex(std::string name) override { return inner_.makeRecursiveMutex(std::move(name)); }
    std::shared_ptr<Semaphore> makeSemaphore(int initialValue) override { return inner_.makeSemaphore(initialValue); }
    std::shared_ptr<WorkHandle> scheduleRepeatingTimer(std::shared_ptr<DispatchQueue> queue, double initialDelay, double interval,
                                                       std::function<void()> block) override {
        return inner_.scheduleRepeatingTimer(std::move(queue), initialDelay, interval, std::move(block));
    }
    std::shared_ptr<RunLoop> makeRunLoop(std::string name) override { return inner_.makeRunLoop(std::move(name)); }
    std::shared_ptr<Thread> startThread(std::string name, QualityOfService qos, std::function<void()> body) override {
        return inner_.startThread(std::move(name), qos, std::move(body));
    }
    void sleep(double seconds) override { inner_.sleep(seconds); }
    void runMainLoop() override { inner_.runMainLoop(); }
    void stopMainLoop() override { inner_.stopMainLoop(); }
    void runMainLoopFor(double seconds) override { inner_.runMainLoopFor(seconds); }
    bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) override {
        return inner_.runMainLoopUntil(predicate, timeoutSeconds);
    }
    SystemLog& systemLog() override { return inner_.systemLog(); }

    std::vector<CreatedQueue> createdQueues() const { return created_; }
    // The queue of that label, once made, goes through the returned one,
    // which the test may hold.
    std::shared_ptr<HeldDispatchQueue> holdable(const std::string& label);

private:
    std::shared_ptr<DispatchQueue> passedThroughHoldable(std::shared_ptr<DispatchQueue> queue);

    DeterministicRuntime& inner_;
    std::vector<CreatedQueue> created_;
    std::map<std::string, std::shared_ptr<HeldDispatchQueue>> holdable_;
};

// A notification centre that hands everything to another one and tells a
// listener, by notification name, each time an observer is removed.
class RemovalReportingCenter final : public NotificationCenter {
public:
    using Listener = std::function<void(const std::string& name)>;

    RemovalReportingCenter(std::shared_ptr<NotificationCenter> inner, std::shared_ptr<Listener> listener)
        : inner_(std::move(inner)), listener_(std::move(listener)) {}

    NotificationObserverToken addObserver(std::string name, NotificationBlock block) override;
    NotificationObserverToken addObserver(std::string name, NotificationSender sender, NotificationBlock block) override;
    void removeObserver(NotificationObserverToken token) override;
    void post(Notification notification) override { inner_->post(std::move(notification)); }

private:
    std::shared_ptr<NotificationCenter> inner_;
    std::shared_ptr<Listener> listener_;
    std::map<std::uint64_t, std::string> names_;
};

class StartupHarness {
public:
    struct Options {
        std::uint64_t seed = 0;
        // The process environment the configuration is read from.
        std::map<std::string, std::string> environment{};
        std::vector<std::string> arguments{};
        // For benchmarks: see DeterministicRuntime::Options.
        bool runsOnOneProcessor = false;
        bool recordsTrace = true;
        bool keepsTurnAtYields = false;
        // Where log entries go; by default an in-memory log that
        // messages(), logEntries() and traces() read.
        std::shared_ptr<SystemLog> systemLog;
    };

    StartupHarness();
    explicit StartupHarness(Options options);
    ~StartupHarness();

    DeterministicRuntime& runtime() { return runtime_; }
    // Stage displays, Desktops and applications before run().
    SimDesktopBuilder& desktop() { return desktop_; }
    const std::shared_ptr<SimDesktop>& world() const { return desktop_.world(); }
    PlatformServices& platform() { return services_.platform; }
    SimUserDefaults& userDefaults() { return *userDefaults_; }
    SimInput& input() { return *input_; }
    CorvaneAppServices& services() { return services_; }
    // Where the settings files live ("layouts.json" and the others).
    std::filesystem::path settingsFolder() const;

    // Runs `action` on the main thread `seconds` after run() begins; called
    // while the routine runs, a moment already past means at once.
    void at(double seconds, std::function<void()> action);
    // Runs `action` at the first of the checks, every `interval` seconds
    // from `from` on, at which `condition` holds; never when it holds at
    // none up to `until`. Steps that wait for what the system does, not for
    // a moment guessed in advance.
    void atFirst(double from, double until, std::function<bool()> condition, std::function<void()> action, double interval = 0.05);
    // Posts the will-terminate notice at that moment, as a quit does.
    void quitAt(double seconds);
    // Runs `hook` once the components are built, before the final start-up
    // actions.
    void whenBuilt(std::function<void(CorvaneAppSession&)> hook) { builtHooks_.push_back(std::move(hook)); }
    // Called with the notification's name whenever the routine removes an
    // observer from the workspace or the default centre.
    void whenObserverRemoved(RemovalReportingCenter::Listener listener) { *observerRemoved_ = std::move(listener); }
    // CorvaneApp::run until the main loop stops; its exit status. The main
    // queue ends with it: no block given to it runs any more.
    int run();

    // The running session, from the moment its components are built until
    // run() returns; null otherwise.
    CorvaneAppSession* session() const { return session_; }
    // The titles the model's records of every Desktop keep, read on the
    // model queue; while the session runs.
    std::set<std::string> modelWindowTitles() const;

    // Log messages of one category, in order.
    std::vector<std::string> messages(const std::string& category) const;
    // Log entries of one category, with their levels, in order.
    std::vector<LogEntry> logEntries(const std::string& category) const;
    // Every log message, in order.
    std::vector<std::string> allMessages() const;
    // The trace lines of one event (their text from " event=" on).
    std::vector<std::string> traces(const std::string& event) const;
    std::vector<QueueRecordingRuntime::CreatedQueue> createdQueues() const { return recording_.createdQueues(); }
    // The queue of that label that the routine makes, held while the test
    // says so; ask before run().
    std::shared_ptr<HeldDispatchQueue> holdableQueue(const std::string& label) { return recording_.holdable(label); }

private:
    ScratchFolder home_;
    DeterministicRuntime runtime_;
    QueueRecordingRuntime recording_{runtime_};
    SimNotificationCenters centers_;
    SimDesktopBuilder desktop_;
    std::shared_ptr<SimUserDefaults> userDefaults_ = std::make_shared<SimUserDefaults>();
    std::shared_ptr<SimInput> input_;
    std::shared_ptr<RemovalReportingCenter::Listener> observerRemoved_ = std::make_shared<RemovalReportingCenter::Listener>();
    MainRunLoopObserverList runLoopObservers_;
    SimStackSampler stackSampler_;
    CorvaneAppServices services_;
    std::vector<std::pair<double, std::function<void()>>> actions_;
    // The uptime run() began at, once it has.
    std::optional<double> runStartedAt_;
    std::vector<std::function<void(CorvaneAppSession&)>> builtHooks_;
    CorvaneAppSession* session_ = nullptr;
};

}  // namespace corvane::testing
