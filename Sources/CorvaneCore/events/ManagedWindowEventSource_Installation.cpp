// Application observation and observer installation: which applications run,
// one observer per application installed in a burst of attempts and backed
// off after failure, the application notifications registered one after the
// other, and terminations resolved to the process instance that ended.

#include "CorvaneCore/events/ManagedWindowCallbackRegistry.hpp"
#include "CorvaneCore/events/ManagedWindowEventSource.hpp"
#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Results that leave a notification registered, or that no retry can change.
bool countsAsRegistered(AXError code) {
    // Unsupported and unimplemented notifications pass, so that an application lacking one of them
    // still completes its installation. Everything else, cannotComplete included, is left to
    // handleApplicationRegistration.
    switch (code) {
        case AXError::success:
        case AXError::notificationUnsupported:
        case AXError::notImplemented:
        case AXError::notificationAlreadyRegistered: return true;
        default: return false;
    }
}

// Compared with <= against a count that starts at 0, so attempts 0 to 3 each schedule a retry:
// four in all, and a failure at attempt 4 gives up. kRegistrationRetryDelays is indexed with the
// same values and needs at least four entries.
constexpr int kMaximumRegistrationRetryAttempt = 3;

}  // namespace

// The lists are static because a reference is returned. Their order is the order of registration.
// In the exact mode focus changes are not requested.
const std::vector<std::string>& ManagedWindowEventSource::applicationNotifications() const {
    static const std::vector<std::string> normal{std::string(ax_notification::kWindowCreated), std::string(ax_notification::kFocusedWindowChanged)};
    static const std::vector<std::string> exact{std::string(ax_notification::kWindowCreated)};
    return parameters_.exactLifecycleEvidenceOnly ? exact : normal;
}

// The process identity is retained first, so that a termination can be resolved even if no
// observer is ever installed. A consumer that stops the source from inside the launch event is
// covered by scheduleInstallation, which tests stopped_ again.
void ManagedWindowEventSource::observe(const std::shared_ptr<RunningApplication>& application) {
    if (stopped_ || !parameters_.applicationFilter(*application)) return;
    retainDiscoveredProcessIdentity(*application);
    if (!parameters_.exactLifecycleEvidenceOnly) publish(ManagedWindowEventKind::applicationLaunched, application->processIdentifier());
    scheduleInstallation(application->processIdentifier());
}

// Brings failures, observers and installations in line with the applications now running that pass
// the filter. Observers of departed pids go first, then missing installations are scheduled, and
// finally each installed observer enumerates its windows again.
void ManagedWindowEventSource::reconcileRunningApplications() {
    if (stopped_) return;
    std::vector<std::shared_ptr<RunningApplication>> kept;
    std::set<ProcessID> runningPIDs;
    for (auto& application : services_.applications.runningApplications()) {
        if (!parameters_.applicationFilter(*application)) continue;
        runningPIDs.insert(application->processIdentifier());
        kept.push_back(std::move(application));
    }
    // Forgets the back-off of pids that no longer run.
    std::erase_if(installationFailures_, [&](const auto& entry) { return !runningPIDs.contains(entry.first); });
    // Collected first because removeObserver erases from axObservers_, which must not happen while
    // that map is being iterated.
    std::vector<ProcessID> departed;
    for (const auto& [pid, observer] : axObservers_) {
        if (!runningPIDs.contains(pid)) departed.push_back(pid);
    }
    for (const ProcessID pid : departed) removeObserver(pid);
    for (const auto& application : kept) {
        retainDiscoveredProcessIdentity(*application);
        scheduleInstallation(application->processIdentifier());
    }
    refreshInstalledObservers();
}

// Builds the completion for enumerations that no focus change asked for. A missing delta, from a
// failed listing or a refused request, becomes zero added windows without hints, for which
// publishAddedWindowHints returns without an event.
ManagedWindowEventSource::EnumerationCompletion ManagedWindowEventSource::publishingAddedWindows(ProcessID pid) {
    return [weak = weakSelf(), pid](std::optional<ManagedWindowEnumerationDelta> delta) {
        auto source = weak.lock();
        if (source == nullptr) return;
        if (delta) {
            source->publishAddedWindowHints(delta->addedHints, delta->addedCount, pid, std::nullopt);
        } else {
            source->publishAddedWindowHints({}, 0, pid, std::nullopt);
        }
    };
}

void ManagedWindowEventSource::refreshInstalledObservers() {
    // A copy, so that observers added or removed during these calls cannot invalidate the
    // iteration.
    const auto observers = axObservers_;
    for (const auto& [pid, observer] : observers) enumerateWindows(pid, observer, std::nullopt, publishingAddedWindows(pid));
}

// Starts a burst of installation attempts unless the pid already has an observer, a burst under
// way for the same process, or a failure still backing off. A pid can be reused, so each of these
// is checked against the process instance that holds the pid now.
void ManagedWindowEventSource::scheduleInstallation(ProcessID pid) {
    if (stopped_) return;
    const auto current = currentInstance(pid);

    if (const auto context = installedContext(pid)) {
        // When the current instance cannot be determined, the existing observer stays, as nothing
        // shows that it belongs to another process.
        if (!current || context->processInstanceIdentity() == current) return;
        // The observer of an earlier process that had this pid.
        removeObserver(pid);
    }
    if (installWorkItems_.contains(pid)) {
        // The same rule for a pending burst: it is cancelled only when the pid is known to belong
        // to a process other than the one the burst was started for.
        if (!current) return;
        const auto pending = installationProcessIdentities_.find(pid);
        if (pending != installationProcessIdentities_.end() && pending->second == *current) return;
        cancelInstallation(pid);
    }
    if (axObservers_.contains(pid)) return;
    if (const auto failure = installationFailures_.find(pid); failure != installationFailures_.end()) {
        // The back-off binds only the process that failed. Another process with the same pid
        // discards the record and is tried at once. Two unknown identities compare equal, so an
        // unidentified process waits as well.
        if (failure->second.process == current) {
            if (now() < failure->second.retryAfter) return;
        } else {
            installationFailures_.erase(failure);
        }
    }

    installationAttemptCounts_[pid] = 0;
    if (current) {
        installationProcessIdentities_[pid] = *current;
    } else {
        installationProcessIdentities_.erase(pid);
    }
    // Each scheduled attempt remembers this number and does nothing once it has changed, which is
    // how cancelInstallation and removeObserver disarm attempts.
    const std::uint64_t generation = ++installationGenerations_[pid];

    // Without delays a single immediate attempt is made. The attempt limit in installObserver is
    // then 1, so its failure is recorded straight away.
    if (parameters_.observerInstallRetryDelays.empty()) {
        installObserver(pid);
        installWorkItems_.erase(pid);
        return;
    }
    // All attempts are scheduled up front, each with its own delay, rather than chained. The first
    // one to succeed cancels the others.
    std::vector<CandidateRetryHandle> handles;
    for (const double delay : parameters_.observerInstallRetryDelays) {
        handles.push_back(parameters_.observerInstallScheduler.schedule(delay, [weak = weakSelf(), lifecycle = lifecycleGeneration_, pid, generation] {
            auto source = weak.lock();
            if (source == nullptr || source->stopped_ || source->lifecycleGeneration_ != lifecycle) return;
            const auto installation = source->installationGenerations_.find(pid);
            if (installation == source->installationGenerations_.end() || installation->second != generation) return;
            source->installObserver(pid);
        }));
    }
    installWorkItems_[pid] = std::move(handles);
}

// Makes one attempt of the burst. On success it installs the observer, its context and its
// callback token, and then starts registering the application notifications.
void ManagedWindowEventSource::installObserver(ProcessID pid) {
    if (stopped_ || axObservers_.contains(pid)) return;
    const int attempts = ++installationAttemptCounts_[pid];
    auto handle = parameters_.observerFactory(pid);

    if (handle == nullptr) {
        // The limit equals the number of scheduled attempts. With three delays, the first two
        // failures return and the third records the failure and clears the burst.
        const int attemptLimit = std::max<int>(1, static_cast<int>(parameters_.observerInstallRetryDelays.size()));
        if (attempts != attemptLimit) return;  // the next scheduled attempt runs
        // Read before the entry is erased below, since the failure has to be filed under the
        // process the burst was started for.
        const auto pending = installationProcessIdentities_.find(pid);
        recordInstallationFailure(pid, pending != installationProcessIdentities_.end() ? std::optional(pending->second) : std::nullopt);
        auto items = std::move(installWorkItems_[pid]);
        installWorkItems_.erase(pid);
        for (const auto& item : items) item.cancel();
        installationAttemptCounts_[pid] = 0;
        installationProcessIdentities_.erase(pid);
        return;
    }

    // The handles leave the map before they are cancelled, so the pid no longer counts as having a
    // pending installation.
    auto items = std::move(installWorkItems_[pid]);
    installWorkItems_.erase(pid);
    installationAttemptCounts_[pid] = 0;
    installationProcessIdentities_.erase(pid);
    for (const auto& item : items) item.cancel();

    // Observer, context and token must all be stored before registration begins: isCurrent
    // compares the first two, and a missing token makes the registration fail with
    // invalidUIElementObserver.
    axObservers_[pid] = handle;
    const auto generation = installationGenerations_.find(pid);
    // The context keeps the process instance found now. scheduleInstallation and handleTermination
    // later compare against it to tell this process from another with the same pid.
    auto context = std::make_shared<ManagedWindowObserverContext>(weakSelf(), pid, generation != installationGenerations_.end() ? generation->second : 0,
                                                                  lifecycleGeneration_, currentInstance(pid), parameters_.routingHintResolver,
                                                                  parameters_.monotonicClock);
    callbackContexts_[pid] = context;
    callbackTokens_[pid] = services_.callbackRegistry.registerContext(context);
    handle->attachToMainRunLoop();
    registerApplicationNotifications(applicationNotifications(), services_.accessibility.applicationElement(pid), pid, handle, context, 0);
}

// Registers the first name and leaves the rest to handleApplicationRegistration, which calls back
// here with a shorter list. An empty list means the installation is complete: the failure history
// is cleared and the first enumeration starts. Windows not yet in the observed set count as added
// there, so those already open are announced as created.
void ManagedWindowEventSource::registerApplicationNotifications(std::vector<std::string> names, const AXElement& element, ProcessID pid,
                                                                const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                                                const std::shared_ptr<ManagedWindowObserverContext>& context, int retryAttempt) {
    if (!isCurrent(pid, observer, context)) return;
    if (names.empty()) {
        installationFailures_.erase(pid);
        services_.log.trace("autotile.ax.observer-installed", {}, {{"pid", std::to_string(pid)}}, services_.log.desktop());
        enumerateWindows(pid, observer, std::nullopt, publishingAddedWindows(pid));
        return;
    }
    // A copy, because the list itself moves into the completion before the name is used.
    const std::string name = names.front();
    // Each registration is submitted only after the previous one completed,
    // so the names are registered strictly in order.
    auto completion = [weak = weakSelf(), names = std::move(names), element, pid, observer, context, retryAttempt](AXError code) {
        if (auto source = weak.lock()) source->handleApplicationRegistration(code, names, element, pid, observer, context, retryAttempt);
    };
    const auto token = callbackTokens_.find(pid);
    if (token == callbackTokens_.end()) {
        completion(AXError::invalidUIElementObserver);
        return;
    }
    observer->addNotification(name, element, token->second, std::move(completion));
}

// Decides what follows one registration: go on to the next name, retry this one later, or give up
// on the observer. The failed name stays at the head of the list, so a retry resumes there. If the
// first name succeeds and the second returns cannotComplete, only the second is tried again.
void ManagedWindowEventSource::handleApplicationRegistration(AXError code, std::vector<std::string> names, const AXElement& element, ProcessID pid,
                                                             const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                                             const std::shared_ptr<ManagedWindowObserverContext>& context, int retryAttempt) {
    if (!isCurrent(pid, observer, context)) return;
    if (countsAsRegistered(code)) {
        names.erase(names.begin());
        // The retry count is passed on unchanged, so all the names share one allowance of retries.
        registerApplicationNotifications(std::move(names), element, pid, observer, context, retryAttempt);
        return;
    }
    const std::string& name = names.front();
    services_.log.trace("autotile.ax.observer-registration-failed", {},
                        {{"pid", std::to_string(pid)}, {"notification", name}, {"result", std::to_string(corvane::code(code))}},
                        services_.log.desktop());

    const auto& process = context->processInstanceIdentity();
    // Only cannotComplete is retried, and only while the pid still belongs to the known process
    // the observer was installed for.
    if (code == AXError::cannotComplete && retryAttempt <= kMaximumRegistrationRetryAttempt && process && currentInstance(pid) == process) {
        const double delay = kRegistrationRetryDelays[static_cast<std::size_t>(retryAttempt)];
        services_.log.trace("autotile.ax.registration-retry-scheduled", {},
                            {{"pid", std::to_string(pid)},
                             {"attempt", std::to_string(retryAttempt + 1)},
                             {"delayMs", std::to_string(std::lround(delay * 1000))},
                             {"notification", name}},
                            services_.log.desktop());
        // The trace above has to come first: name refers into the list that this closure takes
        // over.
        registrationRetries_[pid] =
            parameters_.observerInstallScheduler.schedule(delay, [weak = weakSelf(), names = std::move(names), pid, context, process, retryAttempt] {
                if (auto source = weak.lock()) source->retryApplicationRegistration(names, pid, context, process, retryAttempt);
            });
        return;
    }
    // The failure record survives removeObserver, so the next scheduleInstallation for the same
    // process respects the back-off.
    recordInstallationFailure(pid, process);
    removeObserver(pid);
}

// The observer is looked up again, and the matching context shows that it is still the same
// installation.
void ManagedWindowEventSource::retryApplicationRegistration(std::vector<std::string> names, ProcessID pid,
                                                            const std::shared_ptr<ManagedWindowObserverContext>& context,
                                                            const std::optional<ProcessInstanceIdentity>& scheduledFor, int retryAttempt) {
    const auto observer = installedObserver(pid);
    if (stopped_ || installedContext(pid) != context || observer == nullptr) return;
    registrationRetries_.erase(pid);
    // The pid changed hands while the retry was waiting. The observer goes without a failure
    // record, so the new process starts with no back-off from this one.
    if (currentInstance(pid) != scheduledFor) {
        removeObserver(pid);
        return;
    }
    // A fresh application element for every retry.
    registerApplicationNotifications(std::move(names), services_.accessibility.applicationElement(pid), pid, observer, context, retryAttempt + 1);
}

// Consecutive failures of the same process move one step along the back-off table: the first uses
// entry 0 and the second entry 1. The count stops at the table's size, so the last delay repeats
// from then on. A failure of a different process starts again at 1.
void ManagedWindowEventSource::recordInstallationFailure(ProcessID pid, const std::optional<ProcessInstanceIdentity>& process) {
    const auto previous = installationFailures_.find(pid);
    const int earlier = previous != installationFailures_.end() && previous->second.process == process ? previous->second.count : 0;
    const int count = std::min<int>(earlier + 1, static_cast<int>(kInstallationBackOff.size()));
    installationFailures_[pid] = InstallationFailure{process, count, now() + kInstallationBackOff[static_cast<std::size_t>(count - 1)]};
}

// Ends a pending burst only. An installed observer and the record of earlier failures are left as
// they are.
void ManagedWindowEventSource::cancelInstallation(ProcessID pid) {
    if (const auto items = installWorkItems_.find(pid); items != installWorkItems_.end()) {
        const auto handles = std::move(items->second);
        installWorkItems_.erase(items);
        for (const auto& handle : handles) handle.cancel();
    }
    installationAttemptCounts_.erase(pid);
    installationProcessIdentities_.erase(pid);
    // Disarms every attempt still scheduled.
    ++installationGenerations_[pid];
}

// Undoes an installation. The callback token is retired before the observer is invalidated, so
// callbacks are already dropped while it shuts down. Asynchronous steps still under way hold the
// old observer and context, fail isCurrent and end silently. Entries that do not exist are
// skipped, so a partial installation can be removed too.
void ManagedWindowEventSource::removeObserver(ProcessID pid) {
    if (const auto retry = registrationRetries_.find(pid); retry != registrationRetries_.end()) {
        const auto handle = retry->second;
        registrationRetries_.erase(retry);
        handle.cancel();
    }
    ++installationGenerations_[pid];
    if (const auto token = callbackTokens_.find(pid); token != callbackTokens_.end()) {
        // From now on the observer's callbacks are dropped.
        services_.callbackRegistry.retire(token->second);
        callbackTokens_.erase(token);
    }
    const auto observer = installedObserver(pid);
    axObservers_.erase(pid);
    if (observer != nullptr) observer->invalidate();
    if (const auto context = installedContext(pid)) {
        callbackContexts_.erase(pid);
        context->clearCachedIdentities();
    }
    observedWindows_.erase(pid);
    // The enumeration under way will not reach finishEnumeration any more, so its mark is cleared
    // here. Left in place, it would block every enumeration by the next observer of this pid.
    if (observer != nullptr) {
        enumeratingPIDs_.erase(pid);
        // Waiting enumeration completions are dropped uncalled.
        enumerationWaiters_.erase(pid);
    }
}

// Files the process instance under the pid and, when a launch date is known, under pid and date
// together. handleTermination uses the second index first, since it tells apart processes that had
// the same pid. If the instance cannot be determined, nothing is stored.
void ManagedWindowEventSource::retainDiscoveredProcessIdentity(const RunningApplication& application) {
    const ProcessID pid = application.processIdentifier();
    const auto instance = currentInstance(pid);
    if (!instance) return;
    retainDiscoveredProcessIdentity(*instance, pid);
    // The first launch date seen for a pid stays until it terminates.
    auto found = launchDatesByPID_.find(pid);
    if (found == launchDatesByPID_.end()) {
        // A missing date is stored as well, so later discoveries do not fill it in, and such an
        // application is resolved through the pid alone.
        const auto seconds = application.launchDate();
        found = launchDatesByPID_.emplace(pid, seconds ? std::optional(Date::fromSecondsSince1970(*seconds)) : std::nullopt).first;
    }
    if (found->second) processIdentityByApplicationLifecycle_[ApplicationLifecycleKey{pid, *found->second}] = *instance;
}

// A pid can collect several instances when it is reused. Seeing the same one again changes
// nothing.
void ManagedWindowEventSource::retainDiscoveredProcessIdentity(const ProcessInstanceIdentity& instance, ProcessID pid) {
    discoveredProcessIdentitiesByPID_[pid].insert(instance);
}

// Resolves the application to a process instance before the pid-based overload does the cleanup.
// The stored launch date takes precedence over the application's own, because the lifecycle index
// was keyed with it. Both entries are consumed, so a later process with this pid starts afresh.
void ManagedWindowEventSource::handleTermination(const RunningApplication& application) {
    const ProcessID pid = application.processIdentifier();
    std::optional<Date> launchDate;
    if (const auto found = launchDatesByPID_.find(pid); found != launchDatesByPID_.end()) {
        launchDate = found->second;
        launchDatesByPID_.erase(found);
    } else if (const auto seconds = application.launchDate()) {
        launchDate = Date::fromSecondsSince1970(*seconds);
    }
    std::optional<ProcessInstanceIdentity> associated;
    if (launchDate) {
        const auto found = processIdentityByApplicationLifecycle_.find(ApplicationLifecycleKey{pid, *launchDate});
        if (found != processIdentityByApplicationLifecycle_.end()) {
            associated = found->second;
            processIdentityByApplicationLifecycle_.erase(found);
        }
    }
    handleTermination(pid, associated);
}

// Settles which process ended, from the strongest evidence down: the instance tied to the launch
// date, then the one discovered instance that is not the current holder of the pid, then a sole
// discovered instance whose process is definitely gone. With anything ambiguous the answer is
// nullopt.
std::optional<ProcessInstanceIdentity> ManagedWindowEventSource::retainedTerminationProcessIdentity(
    ProcessID pid, const std::optional<ProcessInstanceIdentity>& associatedProcessIdentity) {
    if (associatedProcessIdentity) return associatedProcessIdentity;
    const auto found = discoveredProcessIdentitiesByPID_.find(pid);
    const std::unordered_set<ProcessInstanceIdentity> discovered = found != discoveredProcessIdentitiesByPID_.end() ? found->second
                                                                                                                : std::unordered_set<ProcessInstanceIdentity>{};
    if (const auto current = currentInstance(pid)) {
        // The pid already belongs to a newer process: the one other instance seen.
        std::optional<ProcessInstanceIdentity> other;
        // With P1 and P2 discovered and P2 current, P1 is the one that ended. With P1, P2 and P3
        // discovered and P3 current, two remain and no choice is made.
        for (const auto& instance : discovered) {
            if (instance == *current) continue;
            if (other) return std::nullopt;
            other = instance;
        }
        return other;
    }
    // An unknown current instance does not prove that the process is gone, so its absence has to
    // be established separately.
    if (discovered.size() == 1 && parameters_.processIsDefinitelyAbsent(pid)) {
        services_.log.trace("window.lifecycle.termination-epoch-recovered", {}, {{"pid", std::to_string(pid)}, {"evidence", "kernel-pid-absent"}},
                            services_.log.desktop());
        return *discovered.begin();
    }
    return std::nullopt;
}

// Cleans up only what belongs to the resolved instance, then reports the termination. If no
// instance could be resolved, observer and pending installation stay, and the event carries the
// pid without a process.
void ManagedWindowEventSource::handleTermination(ProcessID pid, const std::optional<ProcessInstanceIdentity>& associatedProcessIdentity) {
    const auto terminated = retainedTerminationProcessIdentity(pid, associatedProcessIdentity);
    if (terminated) {
        if (auto found = discoveredProcessIdentitiesByPID_.find(pid); found != discoveredProcessIdentitiesByPID_.end()) {
            found->second.erase(*terminated);
            if (found->second.empty()) discoveredProcessIdentitiesByPID_.erase(found);
        }
        std::erase_if(processIdentityByApplicationLifecycle_, [&](const auto& entry) { return entry.second == *terminated; });
        // The comparison protects a newer process that has taken over the pid: its observer, and
        // below its pending installation, are left alone.
        if (const auto context = installedContext(pid); context != nullptr && context->processInstanceIdentity() == terminated) removeObserver(pid);
        if (const auto pending = installationProcessIdentities_.find(pid); pending != installationProcessIdentities_.end() && pending->second == *terminated) {
            cancelInstallation(pid);
        }
    }
    // The bookkeeping above is done even on a stopped source; only the event is held back.
    if (stopped_) return;
    publish(ManagedWindowEventKind::applicationTerminated, pid,
            WindowCandidateRoutingHint{.pid = pid, .process = terminated, .evidence = WindowCandidateRoutingEvidence::pidOnly});
}

}  // namespace corvane
