#pragma once

// A simulated desktop with a window event source over it. The source's
// observers are either the real ones (callbacks, registrations and listings
// go through the simulated Accessibility) or scripted handles whose listings
// and confirmations the test answers by hand, for the races between them.

#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/events/ManagedWindowCallbackRegistry.hpp"
#include "CorvaneCore/events/ManagedWindowEventSource.hpp"
#include "CorvaneCore/events/ManagedWindowObserverServices.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/system/AXRegistrationScheduler.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/autotile/RecordingCandidateRetryScheduler.hpp"
#include "Support/retirement/RecordingWindowRemovalVerification.hpp"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// An observer whose listings and removal confirmations wait for the test.
// Registrations answer on the main queue with `registrationResult`.
class ScriptedObserverHandle final : public ManagedWindowObserverHandle {
public:
    struct Registration {
        std::string notification;
        AXElement element;
        std::uint64_t refcon = 0;
    };

    explicit ScriptedObserverHandle(std::shared_ptr<DispatchQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

    void addNotification(std::string_view notification, const AXElement& element, std::uint64_t refcon, RegistrationCompletion completion) override {
        Registration registration{std::string(notification), element, refcon};
        registrations.push_back(registration);
        const AXError result = registrationResult ? registrationResult(registration) : AXError::success;
        mainQueue_->async([completion = std::move(completion), result] { completion(result); });
    }
    void requestWindows(ProcessID, WindowsCompletion completion) override { pendingListings.push_back(std::move(completion)); }
    void confirmRemovedWindows(std::vector<ObservedWindowRemovalCandidate> candidates, RemovalCompletion completion) override {
        if (candidates.empty()) {
            completion({});
            return;
        }
        confirmationRequests.push_back(candidates);
        pendingConfirmations.push_back(std::move(completion));
    }
    void attachToMainRunLoop() override { attached = true; }
    // As a real handle does, it lets go of the completions it will never
    // call (they capture the observer that owns this handle).
    void invalidate() override {
        ++invalidations;
        pendingListings.clear();
        pendingConfirmations.clear();
    }

    // Answers the oldest listing request.
    void answerListing(std::optional<std::vector<AXElement>> windows) {
        auto completion = std::move(pendingListings.front());
        pendingListings.pop_front();
        completion(std::move(windows));
    }
    // Answers the oldest removal confirmation.
    void answerConfirmation(std::unordered_set<NativeWindowIdentity> gone = {}) {
        auto completion = std::move(pendingConfirmations.front());
        pendingConfirmations.pop_front();
        completion(std::move(gone));
    }
    int registrationCount(std::string_view notification) const {
        int count = 0;
        for (const auto& registration : registrations) count += registration.notification == notification ? 1 : 0;
        return count;
    }

    std::function<AXError(const Registration&)> registrationResult;
    std::vector<Registration> registrations;
    std::deque<WindowsCompletion> pendingListings;
    std::vector<std::vector<ObservedWindowRemovalCandidate>> confirmationRequests;
    std::deque<RemovalCompletion> pendingConfirmations;
    bool attached = false;
    int invalidations = 0;

private:
    std::shared_ptr<DispatchQueue> mainQueue_;
};

// One display and whatever applications a test launches.
struct EventSourceWorld {
    static SimDesktopOptions desktopOptions(const SimNotificationCenters& centers) {
        SimDesktopOptions options;
        options.workspaceCenter = centers.workspace;
        options.defaultCenter = centers.defaultCenter;
        return options;
    }

    explicit EventSourceWorld(std::uint64_t seed = testSeed()) : runtime(deterministicTestOptions(seed)) { desktop.display({0, 0, 1440, 900}); }
    // The source stops and the work it started finishes, so that no runtime
    // thread is still inside a block when the runtime stops: such a thread is
    // frozen for good and what it holds is never freed.
    ~EventSourceWorld() {
        if (source) source->stop();
        runtime.runUntilIdle(5.0);
    }

    SimDesktop& world() const { return *desktop.world(); }

    AXWindowRoutingHintResolver makeResolver() {
        return AXWindowRoutingHintResolver(*platform.accessibility, true, privateWindowIdentity.resolver(),
                                           AXWindowRoutingHintResolver::currentProcessResolver(*platform.processServices));
    }

    // Observers over the simulated Accessibility.
    ManagedWindowEventSource::ObserverFactory systemObservers() { return ManagedWindowEventSource::systemObserverFactory(observerServices); }

    // Scripted observers, one per installation, kept by pid (the latest).
    ManagedWindowEventSource::ObserverFactory scriptedObservers() {
        return [this](ProcessID pid) -> std::shared_ptr<ManagedWindowObserverHandle> {
            ++factoryCalls[pid];
            factoryCallTimes[pid].push_back(runtime.uptime());
            if (failingFactoryCalls > 0) {
                --failingFactoryCalls;
                return nullptr;
            }
            auto handle = std::make_shared<ScriptedObserverHandle>(runtime.mainQueue());
            scripted[pid] = handle;
            return handle;
        };
    }

    ManagedWindowEventSource& makeSource(ManagedWindowEventSource::ObserverFactory factory, bool exact = false,
                                         const std::function<void(ManagedWindowEventSource::Parameters&)>& adjust = {}) {
        ManagedWindowEventSource::Parameters parameters{
            .onEvent = [this](const ManagedWindowEvent& event) { events.push_back(event); },
            .exactLifecycleEvidenceOnly = exact,
            .observerFactory = std::move(factory),
            .observerInstallRetryDelays = {0.0, 0.05, 0.15, 0.35},
            .observerInstallScheduler = retries.scheduler(),
            .monotonicClock = clock,
            .routingHintResolver = makeResolver(),
        };
        if (adjust) adjust(parameters);
        source = ManagedWindowEventSource::make(
            ManagedWindowEventSource::Services{
                .runtime = runtime,
                .workspaceNotifications = *centers.workspace,
                .defaultNotifications = *centers.defaultCenter,
                .applications = *platform.applications,
                .accessibility = *platform.accessibility,
                .processServices = *platform.processServices,
                .log = log,
                .callbackRegistry = registry,
            },
            std::move(parameters));
        return *source;
    }

    std::vector<ManagedWindowEventKind> kinds() const {
        std::vector<ManagedWindowEventKind> result;
        for (const auto& event : events) result.push_back(event.kind);
        return result;
    }
    std::vector<ManagedWindowEvent> eventsOf(ManagedWindowEventKind kind) const {
        std::vector<ManagedWindowEvent> result;
        for (const auto& event : events) {
            if (event.kind == kind) result.push_back(event);
        }
        return result;
    }
    std::optional<ProcessInstanceIdentity> instance(ProcessID pid) const { return ProcessInstanceIdentity::current(pid, *platform.processServices); }
    NativeWindowIdentity identity(WindowNumber window) const {
        const ProcessID pid = world().snapshot().windows.at(window).pid;
        return NativeWindowIdentity{instance(pid).value(), static_cast<std::int64_t>(window)};
    }
    std::size_t overlayNotices() const {
        std::size_t count = 0;
        for (const auto& notification : centers.defaultCenter->postedNotifications()) {
            count += notification.name == default_notification::kManagedWindowOverlayGeometryDidChange ? 1 : 0;
        }
        return count;
    }
    // Lets `seconds` pass with the main queue running.
    void run(double seconds = 0.5) { runtime.runUntilIdle(seconds); }

    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    SimDesktopBuilder desktop{runtime, desktopOptions(centers)};
    PlatformServices platform = desktop.services();
    AXPrivateWindowIdentity privateWindowIdentity{*platform.accessibility};
    ManagedWindowCallbackRegistry registry;
    std::shared_ptr<AXRegistrationScheduler> registrationScheduler = AXRegistrationScheduler::make(runtime);
    std::shared_ptr<RecordingWindowRemovalVerification> removals = std::make_shared<RecordingWindowRemovalVerification>();
    std::shared_ptr<ManagedWindowObserverServices> observerServices =
        std::make_shared<ManagedWindowObserverServices>(runtime, platform.accessibility, registrationScheduler, registry, removals, log);
    RecordingCandidateRetryScheduler retries{runtime.mainQueue()};
    std::shared_ptr<SystemAutomaticMonotonicClock> clock = std::make_shared<SystemAutomaticMonotonicClock>(runtime.clock());
    std::map<ProcessID, std::shared_ptr<ScriptedObserverHandle>> scripted;
    std::map<ProcessID, int> factoryCalls;
    std::map<ProcessID, std::vector<double>> factoryCallTimes;
    int failingFactoryCalls = 0;
    std::vector<ManagedWindowEvent> events;
    std::shared_ptr<ManagedWindowEventSource> source;
};

}  // namespace corvane::testing
