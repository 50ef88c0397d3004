/*
 * Assembles the application's services from simulated parts and drives one run of CorvaneApp over
 * them. The constructor wires the runtime, the desktop, the notification centres and the settings
 * together; two wrappers sit in between, one recording the queues that are made and the other
 * reporting removed observers. Work scheduled before run() waits in a list, because its times
 * count from the start of the run, while work scheduled during the run goes straight to the main
 * queue. The log readers also work after run() has returned, whereas modelWindowTitles() needs a
 * live session.
 */
#include "StartupHarness.hpp"

#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/focus/SimEmptyWorkAreaPanelHost.hpp"
#include "Support/shell/DrawNothingHostServices.hpp"

#include <algorithm>
#include <iterator>

#include <unistd.h>

namespace corvane::testing {

namespace {

SimDesktopOptions harnessDesktopOptions(const StartupHarness::Options& options, const SimNotificationCenters& centers) {
    SimDesktopOptions desktop;
    // The real process ID, so that code asking the system for its own ID agrees with the simulated
    // desktop.
    desktop.ownPID = static_cast<ProcessID>(::getpid());
    desktop.environment = options.environment;
    desktop.arguments = options.arguments;
    // The desktop gets the inner centres, not the reporting wrappers. Observers added through a
    // wrapper are registered with the inner centre, so they still hear what is posted there.
    desktop.workspaceCenter = centers.workspace;
    desktop.defaultCenter = centers.defaultCenter;
    return desktop;
}

DeterministicRuntime::Options harnessRuntimeOptions(const StartupHarness::Options& options) {
    DeterministicRuntime::Options runtime = deterministicTestOptions(options.seed);
    runtime.runsOnOneProcessor = options.runsOnOneProcessor;
    runtime.recordsTrace = options.recordsTrace;
    runtime.keepsTurnAtYields = options.keepsTurnAtYields;
    // A null log leaves the one chosen by deterministicTestOptions in place.
    if (options.systemLog) runtime.systemLog = options.systemLog;
    return runtime;
}

}  // namespace

std::shared_ptr<DispatchQueue> QueueRecordingRuntime::makeSerialQueue(std::string label, QualityOfService qos) {
    // The label is copied into the record first, because the next line moves it away.
    created_.push_back({label, 1});
    return passedThroughHoldable(inner_.makeSerialQueue(std::move(label), qos));
}

std::shared_ptr<DispatchQueue> QueueRecordingRuntime::makeConcurrentQueue(std::string label, int width, QualityOfService qos) {
    created_.push_back({label, width});
    return passedThroughHoldable(inner_.makeConcurrentQueue(std::move(label), width, qos));
}

// Creates the held queue on the first request and returns the same one afterwards. It must be
// asked for before the routine makes its queue of that label, since the lookup happens only at
// creation.
std::shared_ptr<HeldDispatchQueue> QueueRecordingRuntime::holdable(const std::string& label) {
    auto& queue = holdable_[label];
    if (!queue) queue = std::make_shared<HeldDispatchQueue>(label);
    return queue;
}

// Swaps in the held queue when a test has asked for this label, with the real queue attached
// behind it; otherwise the real queue is returned as it is.
std::shared_ptr<DispatchQueue> QueueRecordingRuntime::passedThroughHoldable(std::shared_ptr<DispatchQueue> queue) {
    const auto found = holdable_.find(queue->label());
    if (found == holdable_.end()) return queue;
    found->second->attach(std::move(queue));
    return found->second;
}

NotificationObserverToken RemovalReportingCenter::addObserver(std::string name, NotificationBlock block) {
    // The name is passed as a copy because it is still needed below: removal brings only a token,
    // and names_ is what turns that back into a name.
    const NotificationObserverToken token = inner_->addObserver(name, std::move(block));
    names_[token.value] = std::move(name);
    return token;
}

NotificationObserverToken RemovalReportingCenter::addObserver(std::string name, NotificationSender sender, NotificationBlock block) {
    const NotificationObserverToken token = inner_->addObserver(name, sender, std::move(block));
    names_[token.value] = std::move(name);
    return token;
}

void RemovalReportingCenter::removeObserver(NotificationObserverToken token) {
    // The inner centre lets go first, so the listener runs when the observer is already gone.
    inner_->removeObserver(token);
    const auto found = names_.find(token.value);
    // A token that is unknown or was already removed is forwarded but not reported.
    if (found == names_.end()) return;
    // Copied because erasing the entry destroys the string the listener is about to receive.
    const std::string name = found->second;
    names_.erase(found);
    // The listener is shared with the harness, so a test can set it after this centre was built.
    // Until then it is an empty function, and calling that would throw.
    if (*listener_) (*listener_)(name);
}

StartupHarness::StartupHarness() : StartupHarness(Options{}) {}

// Members are initialised in the order the class declares them: the runtime comes before the
// centres, and both before the desktop that uses them. The services receive recording_, not
// runtime_, so that queues the routine makes are recorded and can be held.
StartupHarness::StartupHarness(Options options)
    : runtime_(harnessRuntimeOptions(options)),
      centers_(SimNotificationCenters::make(runtime_)),
      desktop_(runtime_, harnessDesktopOptions(options, centers_)),
      services_{recording_, desktop_.services()} {
    PlatformServices& platform = services_.platform;
    platform.workspaceNotifications = std::make_shared<RemovalReportingCenter>(centers_.workspace, observerRemoved_);
    platform.defaultNotifications = std::make_shared<RemovalReportingCenter>(centers_.defaultCenter, observerRemoved_);
    platform.distributedNotifications = centers_.distributed;
    platform.darwinNotifications = centers_.darwin;
    input_ = std::make_shared<SimInput>(runtime_);
    // Holds the desktop weakly, so the input handler does not keep it alive; a pointer move after
    // it is gone does nothing.
    input_->setPointerMovedHandler([weakWorld = std::weak_ptr<SimDesktop>(desktop_.world())](Point location) {
        if (auto world = weakWorld.lock()) world->movePointer(location);
    });
    // Posted chords switch Desktops by the preferences in place when they are posted.
    input_->setPostedKeyboardEventHandler([this](const SyntheticKeyboardEvent& event) {
        if (const auto& preferences = services_.platform.systemPreferences) world()->typeDesktopShortcut(event, *preferences);
    });
    platform.input = input_;
    // Getting Started counts as finished unless a test removes this.
    userDefaults_->setInteger("onboardingCompletedVersion", 4);
    platform.userDefaults = userDefaults_;
    platform.applicationSupportDirectory = home_.path();
    // Global hot keys on the US layout.
    platform.hotKeys = std::make_shared<SimHotKeys>(runtime_);
    platform.keyboardLayout = std::make_shared<SimKeyboardLayout>(centers_.distributed);
    // These are plain pointers to members of the harness, so the harness must outlive every use of
    // the services.
    services_.mainRunLoopObservers = &runLoopObservers_;
    services_.stackSampler = &stackSampler_;
    // The empty-WorkArea panel is a window of this process on the simulated desktop.
    services_.makeEmptyWorkAreaPanelHost = [world = desktop_.world(), screens = platform.screens](const AppLog&, ProcessID ownProcess) {
        return std::make_shared<SimEmptyWorkAreaPanelHost>(world, ownProcess, firstScreenMaxYReader(screens));
    };
    services_.onComponentsBuilt = [this](CorvaneAppSession& session) {
        // Set before the hooks run, so that a hook can already use session(). Hooks run in the
        // order they were registered.
        session_ = &session;
        for (const auto& hook : builtHooks_) hook(session);
    };
}

StartupHarness::~StartupHarness() = default;

std::filesystem::path StartupHarness::settingsFolder() const { return corvane::settingsFolder(home_.path()); }

// Before the run the action is only stored; during it, the time is converted to a delay from now.
// Three seconds in, at(5) waits 2 more seconds, while at(2) gives -1, which is raised to 0.
void StartupHarness::at(double seconds, std::function<void()> action) {
    if (!runStartedAt_) {
        actions_.emplace_back(seconds, std::move(action));
        return;
    }
    const double elapsed = runtime_.clock().uptime() - *runStartedAt_;
    runtime_.mainQueue()->asyncAfter(std::max(0.0, seconds - elapsed), std::move(action));
}

// Each check schedules the next one through at(). From 1 until 2 with an interval of 0.5, it
// checks at 1, 1.5 and 2, then stops without a word, as 2.5 is past the end. The first check takes
// place even if `until` is earlier than `from`.
void StartupHarness::atFirst(double from, double until, std::function<bool()> condition, std::function<void()> action, double interval) {
    at(from, [this, from, until, condition = std::move(condition), action = std::move(action), interval]() mutable {
        if (condition()) {
            action();
        } else if (from + interval <= until) {
            // Both functions move on to the next check, which is why the lambda is mutable; this
            // one does not use them again.
            atFirst(from + interval, until, std::move(condition), std::move(action), interval);
        }
    });
}

void StartupHarness::quitAt(double seconds) {
    // Captures the centre as it is now, so replacing it in the services later does not redirect
    // the quit.
    at(seconds, [center = services_.platform.defaultNotifications] { center->post(std::string(default_notification::kApplicationWillTerminate)); });
}

int StartupHarness::run() {
    // Recorded before anything is queued, so that an at() call made from within an action measures
    // from this moment.
    runStartedAt_ = runtime_.clock().uptime();
    for (auto& [seconds, action] : actions_) runtime_.mainQueue()->asyncAfter(seconds, std::move(action));
    actions_.clear();
    // Whatever windows the test did not supply draw nothing.
    supplyDrawNothingHosts(services_);
    const int status = CorvaneApp::run(services_);
    // The session has ended with the routine, so the pointer is cleared before it could be used
    // again.
    session_ = nullptr;
    runStartedAt_.reset();
    // Main-queue work queued during the quit belongs to a session that is
    // gone, its log with it: it is dropped, and so is any queued later, as
    // the end of the application's loop drops it.
    runtime_.closeMainQueue();
    // Threads the session stopped on its way out (the resize-mode key tap's
    // run loop) end as soon as they get the turn; given it now, none is
    // left running when the runtime stops, where it would be frozen for good.
    runtime_.runUntilIdle(0);
    return status;
}

std::vector<std::string> StartupHarness::messages(const std::string& category) const {
    std::vector<std::string> result;
    for (const LogEntry& entry : runtime_.logEntries()) {
        if (entry.category == category) result.push_back(entry.message);
    }
    return result;
}

std::vector<LogEntry> StartupHarness::logEntries(const std::string& category) const {
    std::vector<LogEntry> result;
    std::ranges::copy_if(runtime_.logEntries(), std::back_inserter(result), [&](const LogEntry& entry) { return entry.category == category; });
    return result;
}

std::vector<std::string> StartupHarness::allMessages() const {
    std::vector<std::string> result;
    for (const LogEntry& entry : runtime_.logEntries()) result.push_back(entry.message);
    return result;
}

std::vector<std::string> StartupHarness::traces(const std::string& event) const {
    std::vector<std::string> result;
    // With the event "management.safety-pause" the marker also occurs in a line about
    // "management.safety-pause.set". The check below rejects that line, because the character
    // after the marker is a dot and not a space or the end.
    const std::string marker = " event=" + event;
    for (const std::string& message : allMessages()) {
        const auto found = message.find(marker);
        if (found == std::string::npos) continue;
        const auto end = found + marker.size();
        // Skips the marker's leading space, so the result starts with "event=".
        if (end == message.size() || message[end] == ' ') result.push_back(message.substr(found + 1));
    }
    return result;
}

// Needs a running session, as session_ is dereferenced unchecked. The profiles are read on the
// model queue and the titles collected there; windows that share a title, even on different
// Desktops, appear once.
std::set<std::string> StartupHarness::modelWindowTitles() const {
    const CorvaneAppSession::Components& c = session_->components();
    return c.modelRuntime->queue()->syncResult([&] {
        std::set<std::string> titles;
        for (const auto& [key, profile] : c.profileStore->profilesBySpaceID()) {
            for (const auto& window : profile->allWindows()) titles.insert(window->title());
        }
        return titles;
    });
}

}  // namespace corvane::testing
