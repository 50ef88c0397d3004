/*
 * Starts and stops the observation of running applications and passes the resulting events to the
 * consumer. Starting subscribes to workspace notifications and a repeating timer, whose blocks
 * hold the source weakly; stopping undoes this and empties the per-application maps. Events are
 * built in one place, which checks the routing hint, and none is delivered while the source is
 * stopped. Both transitions raise the lifecycle generation, by which late work can be told apart.
 */
#include "CorvaneCore/events/ManagedWindowEventSource.hpp"

#include "CorvaneCore/events/ManagedWindowCallbackRegistry.hpp"
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"
#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"
#include "CorvaneCore/events/SystemManagedWindowObserverHandle.hpp"

namespace corvane {

std::shared_ptr<ManagedWindowEventSource> ManagedWindowEventSource::make(Services services, Parameters parameters) {
    // The constructor is private, which rules out make_shared. Shared ownership is required,
    // because start takes weak references to the source.
    return std::shared_ptr<ManagedWindowEventSource>(new ManagedWindowEventSource(services, std::move(parameters)));
}

ManagedWindowEventSource::ObserverFactory ManagedWindowEventSource::systemObserverFactory(std::shared_ptr<const ManagedWindowObserverServices> services) {
    return [services = std::move(services)](ProcessID pid) -> std::shared_ptr<ManagedWindowObserverHandle> {
        return SystemManagedWindowObserverHandle::make(pid, services);
    };
}

ManagedWindowEventSource::ManagedWindowEventSource(Services services, Parameters parameters)
    : services_(services), parameters_(std::move(parameters)), mainQueue_(services.runtime.mainQueue()) {
    if (!parameters_.applicationFilter) {
        // This process's pid is read once, at construction, and kept in the filter.
        parameters_.applicationFilter = [ownPID = services_.processServices.currentProcessID()](const RunningApplication& application) {
            return application.processIdentifier() != ownPID && !application.isTerminated() &&
                   application.activationPolicy() != ActivationPolicy::prohibited;
        };
    }
    if (!parameters_.processIsDefinitelyAbsent) {
        parameters_.processIsDefinitelyAbsent = [processes = &services_.processServices](ProcessID pid) {
            // The guard matters because signalling pid 0 or a negative pid addresses process
            // groups, not one process. Only "no such process" proves absence; any other probe
            // result counts as possibly alive.
            return pid > 0 && processes->sendSignalZero(pid) == SignalProbeResult::noSuchProcess;
        };
    }
}

ManagedWindowEventSource::~ManagedWindowEventSource() {
    // The registry shares ownership of the contexts, so a token left registered would keep its
    // context alive after the source is gone. After stop the map is empty and this does nothing.
    for (const auto& [pid, token] : callbackTokens_) services_.callbackRegistry.retire(token);
}

std::optional<ProcessInstanceIdentity> ManagedWindowEventSource::currentInstance(ProcessID pid) const {
    // Resolved afresh on each call, so that a pid the system has handed out again is not answered
    // from an earlier result kept here.
    return parameters_.routingHintResolver.processResolver()(pid);
}

void ManagedWindowEventSource::start() {
    if (!stopped_) return;
    // From a new source, the first start gives generation 1, stop gives 2 and the next start 3, so
    // work stamped with 1 does not match after a restart.
    ++lifecycleGeneration_;
    stopped_ = false;

    // The blocks hold the source weakly; a notification without its
    // application is ignored.
    const auto observeApplications = [this](std::string_view name, void (ManagedWindowEventSource::*handler)(const std::shared_ptr<RunningApplication>&)) {
        return services_.workspaceNotifications.addObserver(std::string(name), [weak = weakSelf(), handler](const Notification& notification) {
            auto source = weak.lock();
            auto application = ManagedWindowEventSourcePolicy::application(notification);
            if (source == nullptr || application == nullptr) return;
            ((*source).*handler)(application);
        });
    };
    workspaceTokens_ = {
        observeApplications(workspace_notification::kApplicationDidLaunch, &ManagedWindowEventSource::observe),
        observeApplications(workspace_notification::kApplicationDidActivate, &ManagedWindowEventSource::handleActivation),
        services_.workspaceNotifications.addObserver(std::string(workspace_notification::kApplicationDidTerminate),
                                                     [weak = weakSelf()](const Notification& notification) {
                                                         // Termination has a block of its own because its
                                                         // handler takes the application by reference, which
                                                         // does not fit the member pointer type used above.
                                                         auto source = weak.lock();
                                                         auto application = ManagedWindowEventSourcePolicy::application(notification);
                                                         if (source != nullptr && application != nullptr) source->handleTermination(*application);
                                                     }),
    };

    watchdogTimer_ = services_.runtime.scheduleRepeatingTimer(mainQueue_, parameters_.watchdogInterval, parameters_.watchdogInterval, [weak = weakSelf()] {
        if (auto source = weak.lock()) source->reconcileRunningApplications();
    });
    // Applications already running send no launch notification, so they are looked for at once.
    // The subscriptions come first, so that a launch during this pass is still notified.
    reconcileRunningApplications();
}

void ManagedWindowEventSource::stop() {
    if (stopped_) return;
    ++lifecycleGeneration_;
    stopped_ = true;

    for (const auto& token : workspaceTokens_) services_.workspaceNotifications.removeObserver(token);
    workspaceTokens_.clear();
    if (watchdogTimer_ != nullptr) watchdogTimer_->cancel();
    watchdogTimer_ = nullptr;

    // Cancelling is only a request; an action that runs anyway has to notice the stopped state or
    // the changed generation itself.
    for (const auto& [pid, handle] : registrationRetries_) handle.cancel();
    registrationRetries_.clear();
    for (const auto& [pid, handles] : installWorkItems_) {
        for (const auto& handle : handles) handle.cancel();
    }
    installWorkItems_.clear();
    installationAttemptCounts_.clear();
    installationProcessIdentities_.clear();

    // Queued registrations of the invalidated observers complete with
    // invalidUIElementObserver; their completions find the source stopped.
    for (const auto& [pid, observer] : axObservers_) observer->invalidate();
    axObservers_.clear();
    // A queued delivery may still own its context, so dropping the map entry alone would not be
    // sure to free the cached identities.
    for (const auto& [pid, context] : callbackContexts_) context->clearCachedIdentities();
    for (const auto& [pid, token] : callbackTokens_) services_.callbackRegistry.retire(token);
    callbackTokens_.clear();

    installationFailures_.clear();
    callbackContexts_.clear();
    discoveredProcessIdentitiesByPID_.clear();
    launchDatesByPID_.clear();
    processIdentityByApplicationLifecycle_.clear();
    observedWindows_.clear();
    enumeratingPIDs_.clear();
    // Waiting enumeration completions are dropped without being called.
    enumerationWaiters_.clear();
    // installationGenerations_ survives, so that an attempt scheduled before
    // a stop can never match a generation issued after a later start.
}

void ManagedWindowEventSource::handleActivation(const std::shared_ptr<RunningApplication>& application) {
    if (!parameters_.applicationFilter(*application)) return;
    // Done before the exact-mode check, since exact mode still reports terminations and needs to
    // know the process instance too.
    retainDiscoveredProcessIdentity(*application);
    if (parameters_.exactLifecycleEvidenceOnly) return;
    // No installation is scheduled on activation.
    publish(ManagedWindowEventKind::applicationActivated, application->processIdentifier());
}

void ManagedWindowEventSource::publish(ManagedWindowEventKind kind, std::int32_t pid, std::optional<WindowCandidateRoutingHint> routingHint,
                                       std::optional<double> observedAtUptime, std::optional<WindowDestructionEvidence> destructionEvidence,
                                       std::optional<bool> standardWindowAtCreation) {
    if (stopped_) return;
    // The overlays' cut-outs follow every event, exact mode included.
    services_.defaultNotifications.post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
    // In exact mode a windowMoved event has posted the overlay notification by now but goes no
    // further, while a windowDestroyed event also reaches the consumer.
    if (parameters_.exactLifecycleEvidenceOnly && kind != ManagedWindowEventKind::windowDestroyed &&
        kind != ManagedWindowEventKind::applicationTerminated) {
        return;
    }
    parameters_.onEvent(makeEvent(kind, pid, std::move(routingHint), observedAtUptime, destructionEvidence, standardWindowAtCreation));
}

void ManagedWindowEventSource::publishTitleChange(std::int32_t pid, std::optional<WindowCandidateRoutingHint> routingHint, double observedAtUptime) {
    // The exact-mode test stands alone here, without exceptions, because a title change is neither
    // a destruction nor a termination.
    if (stopped_ || parameters_.exactLifecycleEvidenceOnly) return;
    ManagedWindowEvent event =
        makeEvent(ManagedWindowEventKind::windowVisibilityChanged, pid, std::move(routingHint), observedAtUptime, std::nullopt, std::nullopt);
    // The flag is what separates this event from a real visibility change, as both share one kind.
    event.titleChanged = true;
    parameters_.onEvent(event);
}

ManagedWindowEvent ManagedWindowEventSource::makeEvent(ManagedWindowEventKind kind, std::int32_t pid, std::optional<WindowCandidateRoutingHint> routingHint,
                                                       std::optional<double> observedAtUptime, std::optional<WindowDestructionEvidence> destructionEvidence,
                                                       std::optional<bool> standardWindowAtCreation) const {
    // An unusable hint costs only the hint, not the event: with pid 40 and a hint for pid 41, the
    // event goes out for 40 without a hint.
    if (routingHint && !(routingHint->isValid() && routingHint->pid == pid)) routingHint.reset();
    return ManagedWindowEvent{
        .kind = kind,
        .pid = pid,
        .observedAtUptime = observedAtUptime ? *observedAtUptime : now(),
        .launchContext = std::nullopt,
        .routingHint = std::move(routingHint),
        .destructionEvidence = destructionEvidence,
        .standardWindowAtCreation = standardWindowAtCreation,
    };
}

}  // namespace corvane
