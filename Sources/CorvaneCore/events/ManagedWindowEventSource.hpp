#pragma once

// The single producer of window events. It turns the workspace's application
// notifications (launched, activated, terminated) and the callbacks of one
// Accessibility observer per running application into typed events, and hands
// each to the one consumer it was built with, on the main thread.
//
// The source keeps exactly one observer per running application that passes
// its filter (installed in a burst of attempts, backed off after failure),
// enumerates each application's windows so that windows the notifications
// missed are found, confirms removals before it reports them, and tells
// process instances apart, since the system hands pids out again.
//
// Everything here runs on the main thread; the observers' Accessibility work
// runs on queues of their own and comes back to the main thread before it
// touches the source. Queued work that arrives late checks the lifecycle
// generation, the installation generation or the identity of the installed
// observer, so that cancelling a scheduled action is only ever a request.
//
// In exact mode (`exactLifecycleEvidenceOnly`) only windowDestroyed and
// applicationTerminated events are delivered: applications register only
// "AXWindowCreated", windows only their destruction, and launches and
// activations publish nothing. Created windows are still observed so that
// their destruction is reported.

#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/events/ManagedWindowObserverHandle.hpp"
#include "CorvaneCore/identity/AXWindowRoutingHintResolver.hpp"
#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane {

class ManagedWindow;
class ManagedWindowCallbackRegistry;
class ManagedWindowObserverContext;
class ManagedWindowObserverServices;

// One resolved Accessibility notification as it reaches the source.
struct ManagedWindowAXNotification {
    std::string notification;
    std::int32_t pid = 0;
    std::optional<WindowCandidateRoutingHint> routingHint{};
    // The element, for "AXWindowCreated" only.
    std::optional<AXElement> createdWindow{};
    // The application's focused window, when the resolution read it.
    std::optional<AXElement> focusedWindow{};
    std::optional<bool> standardWindowAtCreation{};
    // The observer's installation generation and the source's lifecycle
    // generation when it was installed; absent for a notification the
    // source makes itself, which is never stale.
    std::optional<std::uint64_t> callbackGeneration{};
    std::optional<std::uint64_t> callbackLifecycleGeneration{};
    std::optional<double> observedAtUptime{};
};

// The result of one successful window enumeration of an application.
struct ManagedWindowEnumerationDelta {
    // New windows whose destruction notification was registered.
    int addedCount = 0;
    // Observed windows the listing no longer contained.
    int removedCount = 0;
    // The valid routing hints of the newly registered windows.
    std::vector<WindowCandidateRoutingHint> addedHints;

    friend bool operator==(const ManagedWindowEnumerationDelta&, const ManagedWindowEnumerationDelta&) = default;
};

// One launch of an application as the workspace reports it.
struct ApplicationLifecycleKey {
    std::int32_t pid = 0;
    Date appKitLaunchDate{};
    friend auto operator<=>(const ApplicationLifecycleKey&, const ApplicationLifecycleKey&) = default;
};

class ManagedWindowEventSource : public std::enable_shared_from_this<ManagedWindowEventSource> {
public:
    using EventHandler = std::function<void(const ManagedWindowEvent&)>;
    using ApplicationFilter = std::function<bool(const RunningApplication&)>;
    using ObserverFactory = std::function<std::shared_ptr<ManagedWindowObserverHandle>(ProcessID)>;
    using ProcessAbsenceTest = std::function<bool(ProcessID)>;
    using EnumerationCompletion = std::function<void(std::optional<ManagedWindowEnumerationDelta>)>;

    static constexpr double kWatchdogInterval = 3.0;
    static constexpr std::array<double, 5> kInstallationBackOff{3.0, 10.0, 30.0, 120.0, 300.0};
    static constexpr std::array<double, 4> kRegistrationRetryDelays{0.05, 0.15, 0.35, 0.65};

    struct Services {
        Runtime& runtime;
        NotificationCenter& workspaceNotifications;
        NotificationCenter& defaultNotifications;
        ApplicationWorkspace& applications;
        Accessibility& accessibility;
        ProcessServices& processServices;
        const AppLog& log;
        ManagedWindowCallbackRegistry& callbackRegistry;
    };

    struct Parameters {
        EventHandler onEvent;
        bool exactLifecycleEvidenceOnly = false;
        // Empty: not this process, not terminated, activation policy regular
        // or accessory.
        ApplicationFilter applicationFilter{};
        // The production one is `systemObserverFactory`.
        ObserverFactory observerFactory;
        // The owner passes 0, 0.05, 0.15 and 0.35 s.
        std::vector<double> observerInstallRetryDelays;
        CandidateRetryScheduler observerInstallScheduler;
        std::shared_ptr<const AutomaticMonotonicClock> monotonicClock;
        AXWindowRoutingHintResolver routingHintResolver;
        // Empty: the pid is above 0 and signal 0 to it finds no such process.
        ProcessAbsenceTest processIsDefinitelyAbsent{};
        // The period of the reconciliation of running applications, which
        // lists every observed application's windows again.
        double watchdogInterval = kWatchdogInterval;
    };

    // Construction observes nothing.
    static std::shared_ptr<ManagedWindowEventSource> make(Services services, Parameters parameters);
    // Makes a SystemManagedWindowObserverHandle for the pid; null when the
    // observer cannot be created.
    static ObserverFactory systemObserverFactory(std::shared_ptr<const ManagedWindowObserverServices> services);

    // Retires every token still registered; the owner stops the source first.
    ~ManagedWindowEventSource();
    ManagedWindowEventSource(const ManagedWindowEventSource&) = delete;
    ManagedWindowEventSource& operator=(const ManagedWindowEventSource&) = delete;

    // Begins observing; does nothing when already started.
    void start();
    // Ends observing and forgets all per-application state; does nothing
    // when already stopped. A stopped source can be started again.
    void stop();

    // An application was launched.
    void observe(const std::shared_ptr<RunningApplication>& application);
    // The decision point for every Accessibility notification.
    void handleAXNotification(const ManagedWindowAXNotification& notification);
    // The window that the launch handoff identified for a launch enters the
    // event path as a focused standard window.
    void observeExactLaunchWindow(const ManagedWindow& window, double observedAtUptime);

    // Announces the windows an enumeration added: each valid hint of the pid
    // once per window address (the excluded address was announced already)
    // and one address-less hint at most; added windows without a usable hint
    // are announced once more without a hint, so none goes unannounced.
    void publishAddedWindowHints(const std::vector<WindowCandidateRoutingHint>& hints, int addedCount, ProcessID pid,
                                 const std::optional<WindowServerAddress>& excludingAddress);

    bool isStopped() const { return stopped_; }
    std::uint64_t lifecycleGeneration() const { return lifecycleGeneration_; }
    bool exactLifecycleEvidenceOnly() const { return parameters_.exactLifecycleEvidenceOnly; }

private:
    struct InstallationFailure {
        std::optional<ProcessInstanceIdentity> process;
        int count = 0;
        double retryAfter = 0;
    };
    using ElementSet = std::unordered_set<AXElement>;

    ManagedWindowEventSource(Services services, Parameters parameters);
    std::weak_ptr<ManagedWindowEventSource> weakSelf() { return weak_from_this(); }
    double now() const { return parameters_.monotonicClock->now(); }
    std::optional<ProcessInstanceIdentity> currentInstance(ProcessID pid) const;
    const std::vector<std::string>& applicationNotifications() const;

    // Lifecycle and publishing.
    void handleActivation(const std::shared_ptr<RunningApplication>& application);
    void publish(ManagedWindowEventKind kind, std::int32_t pid, std::optional<WindowCandidateRoutingHint> routingHint = std::nullopt,
                 std::optional<double> observedAtUptime = std::nullopt, std::optional<WindowDestructionEvidence> destructionEvidence = std::nullopt,
                 std::optional<bool> standardWindowAtCreation = std::nullopt);
    // A window's new title: an event of its own kind of change, which moves
    // no window, so the overlays' cut-outs are not told of it.
    void publishTitleChange(std::int32_t pid, std::optional<WindowCandidateRoutingHint> routingHint, double observedAtUptime);
    ManagedWindowEvent makeEvent(ManagedWindowEventKind kind, std::int32_t pid, std::optional<WindowCandidateRoutingHint> routingHint,
                                 std::optional<double> observedAtUptime, std::optional<WindowDestructionEvidence> destructionEvidence,
                                 std::optional<bool> standardWindowAtCreation) const;

    // Application observation and observer installation.
    void reconcileRunningApplications();
    void refreshInstalledObservers();
    void scheduleInstallation(ProcessID pid);
    void installObserver(ProcessID pid);
    void registerApplicationNotifications(std::vector<std::string> names, const AXElement& element, ProcessID pid,
                                          const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                          const std::shared_ptr<ManagedWindowObserverContext>& context, int retryAttempt);
    void handleApplicationRegistration(AXError code, std::vector<std::string> names, const AXElement& element, ProcessID pid,
                                       const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                       const std::shared_ptr<ManagedWindowObserverContext>& context, int retryAttempt);
    void retryApplicationRegistration(std::vector<std::string> names, ProcessID pid, const std::shared_ptr<ManagedWindowObserverContext>& context,
                                      const std::optional<ProcessInstanceIdentity>& scheduledFor, int retryAttempt);
    void recordInstallationFailure(ProcessID pid, const std::optional<ProcessInstanceIdentity>& process);
    void cancelInstallation(ProcessID pid);
    void removeObserver(ProcessID pid);
    void retainDiscoveredProcessIdentity(const RunningApplication& application);
    void retainDiscoveredProcessIdentity(const ProcessInstanceIdentity& instance, ProcessID pid);
    void handleTermination(const RunningApplication& application);
    void handleTermination(ProcessID pid, const std::optional<ProcessInstanceIdentity>& associatedProcessIdentity);
    std::optional<ProcessInstanceIdentity> retainedTerminationProcessIdentity(ProcessID pid,
                                                                             const std::optional<ProcessInstanceIdentity>& associatedProcessIdentity);
    EnumerationCompletion publishingAddedWindows(ProcessID pid);

    // Accessibility notification handling.
    bool isStale(const ManagedWindowAXNotification& notification) const;
    void adoptWindow(const AXElement& window, const WindowCandidateRoutingHint& hint, const std::shared_ptr<ManagedWindowObserverContext>& context,
                     const std::shared_ptr<ManagedWindowObserverHandle>& observer);
    void handleDestroyed(const ManagedWindowAXNotification& notification, double observedAtUptime,
                         const std::shared_ptr<ManagedWindowObserverHandle>& observer);
    void handleCreated(const ManagedWindowAXNotification& notification, double observedAtUptime,
                       const std::shared_ptr<ManagedWindowObserverHandle>& observer);
    void handleFocused(const ManagedWindowAXNotification& notification, double observedAtUptime,
                       const std::shared_ptr<ManagedWindowObserverHandle>& observer);

    // Window enumeration, registration and removal confirmation.
    void enumerateWindows(ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer, std::optional<double> observedAtUptime,
                          EnumerationCompletion completion);
    void receiveWindowListing(ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                              std::optional<double> requestedObservedAtUptime, double observedAtUptime, double requestUptime,
                              std::uint64_t lifecycleGeneration, const std::optional<std::vector<AXElement>>& listing,
                              EnumerationCompletion completion);
    void registerAddedWindows(std::vector<AXElement> windows, ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                              const std::shared_ptr<ManagedWindowObserverContext>& context, std::vector<AXElement> registered,
                              std::function<void(std::vector<AXElement>)> completion);
    void confirmWindowRemovals(const std::vector<AXElement>& windows, ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                               const std::shared_ptr<ManagedWindowObserverContext>& context, double observedAtUptime,
                               std::function<void()> completion);
    void registerWindowGeometryNotifications(const AXElement& window, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                             const std::shared_ptr<ManagedWindowObserverContext>& context);
    void addNotification(std::string_view notification, const AXElement& element, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                         const std::shared_ptr<ManagedWindowObserverContext>& context,
                         ManagedWindowObserverHandle::RegistrationCompletion completion = [](AXError) {});
    void finishEnumeration(ProcessID pid, std::optional<ManagedWindowEnumerationDelta> delta, const EnumerationCompletion& completion);
    bool isCurrent(ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                   const std::shared_ptr<ManagedWindowObserverContext>& context) const;
    std::shared_ptr<ManagedWindowObserverContext> installedContext(ProcessID pid) const;
    std::shared_ptr<ManagedWindowObserverHandle> installedObserver(ProcessID pid) const;
    void rebuildObservedWindows(ProcessID pid, const ElementSet& base, const ElementSet& removed, const ManagedWindowObserverContext& context);
    // The elements that still have a cached identity in the context.
    ElementSet withCachedIdentity(const ElementSet& elements, const ManagedWindowObserverContext& context) const;

    Services services_;
    Parameters parameters_;
    std::shared_ptr<DispatchQueue> mainQueue_;

    std::map<ProcessID, std::shared_ptr<ManagedWindowObserverHandle>> axObservers_;
    std::map<ProcessID, std::shared_ptr<ManagedWindowObserverContext>> callbackContexts_;
    std::map<ProcessID, std::unordered_set<ProcessInstanceIdentity>> discoveredProcessIdentitiesByPID_;
    std::map<ProcessID, std::optional<Date>> launchDatesByPID_;
    std::map<ApplicationLifecycleKey, ProcessInstanceIdentity> processIdentityByApplicationLifecycle_;
    std::map<ProcessID, std::uint64_t> callbackTokens_;
    std::map<ProcessID, CandidateRetryHandle> registrationRetries_;
    std::map<ProcessID, InstallationFailure> installationFailures_;
    std::map<ProcessID, ElementSet> observedWindows_;
    std::map<ProcessID, std::vector<CandidateRetryHandle>> installWorkItems_;
    std::map<ProcessID, int> installationAttemptCounts_;
    std::map<ProcessID, std::uint64_t> installationGenerations_;
    std::map<ProcessID, ProcessInstanceIdentity> installationProcessIdentities_;
    std::set<ProcessID> enumeratingPIDs_;
    std::map<ProcessID, std::vector<EnumerationCompletion>> enumerationWaiters_;
    std::uint64_t lifecycleGeneration_ = 0;
    std::vector<NotificationObserverToken> workspaceTokens_;
    std::shared_ptr<WorkHandle> watchdogTimer_;
    bool stopped_ = true;
};

}  // namespace corvane
