// Window enumeration keeps the source's picture of each observed application
// complete: it lists the windows, gives every new one its own notifications,
// refreshes the identity cache of every listed window, confirms which
// observed windows are really gone (a failed listing never counts as the
// removal of every window) and reports the windows it added.

#include "CorvaneCore/events/ManagedWindowEventSource.hpp"
#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

#include <algorithm>

namespace corvane {

namespace {

// Registered for a window once its destruction notification is in place. The last three are the
// names that eventKind maps to windowVisibilityChanged.
constexpr std::array<std::string_view, 5> kGeometryNotifications{ax_notification::kMoved, ax_notification::kResized, ax_notification::kTitleChanged,
                                                                 ax_notification::kWindowMiniaturized, ax_notification::kWindowDeminiaturized};

// Registration results that count as registered.
bool isRegistered(AXError code) {
    // A window whose element does not support the notification still counts as observed. Its
    // disappearance is then found by comparing listings instead of by a callback.
    return code == AXError::success || code == AXError::notificationAlreadyRegistered || code == AXError::notImplemented ||
           code == AXError::notificationUnsupported;
}

std::string enumerationMilliseconds(double seconds) { return AppLog::shortestDecimalText(seconds * 1000); }

}  // namespace

// Compares the installed objects themselves, not just the pid, so a callback that belongs to a
// replaced observer of the same pid fails here. The asynchronous steps below call this before they
// touch any per-pid state.
bool ManagedWindowEventSource::isCurrent(ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                         const std::shared_ptr<ManagedWindowObserverContext>& context) const {
    return !stopped_ && installedObserver(pid) == observer && installedContext(pid) == context;
}

// The cached identity decides whether an unlisted window stays observed: consuming it is what lets
// the window drop out at the next rebuild.
ManagedWindowEventSource::ElementSet ManagedWindowEventSource::withCachedIdentity(const ElementSet& elements,
                                                                                  const ManagedWindowObserverContext& context) const {
    ElementSet kept;
    for (const auto& element : elements) {
        if (context.cachedIdentity(element)) kept.insert(element);
    }
    return kept;
}

// Stores the base windows unconditionally, plus the other candidates that still have a cached
// identity. Example: A, B and C are observed and the listing holds A and D, so base is {A, D} and
// removed is {B, C}. The first rebuild gives {A, B, C, D}. Once B is confirmed gone its identity
// is consumed, and the second rebuild gives {A, C, D}: C is unlisted but unconfirmed, so it stays.
void ManagedWindowEventSource::rebuildObservedWindows(ProcessID pid, const ElementSet& base, const ElementSet& removed,
                                                      const ManagedWindowObserverContext& context) {
    // The observed set as it is now (adoption may have grown it meanwhile)
    // and the windows that left the listing stay while their identity is cached.
    ElementSet candidates = observedWindows_.contains(pid) ? observedWindows_[pid] : ElementSet{};
    candidates.insert(removed.begin(), removed.end());
    ElementSet observed = base;
    for (const auto& element : withCachedIdentity(candidates, context)) observed.insert(element);
    observedWindows_[pid] = std::move(observed);
}

// Runs at most one enumeration per pid. While one is running, a request without an observation
// time completes at once with nullopt, and a request with one is parked. Parking replaces an
// earlier parked request, whose completion is then never called.
void ManagedWindowEventSource::enumerateWindows(ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                                std::optional<double> observedAtUptime, EnumerationCompletion completion) {
    // A consumer that stopped the source from inside an event must not leave
    // an enumeration behind that the next start would wait for.
    if (stopped_) return;
    if (enumeratingPIDs_.contains(pid)) {
        if (!observedAtUptime) {
            completion(std::nullopt);
            return;
        }
        // Only the latest focus-driven request is answered, by a fresh
        // enumeration once the running one ends.
        enumerationWaiters_[pid] = {[weak = weakSelf(), pid, observer, observedAtUptime, completion](std::optional<ManagedWindowEnumerationDelta>) {
            if (auto source = weak.lock()) source->enumerateWindows(pid, observer, observedAtUptime, completion);
        }};
        return;
    }
    // Marked before the request goes out, so that finishEnumeration finds the mark to clear
    // however soon the answer arrives.
    enumeratingPIDs_.insert(pid);
    const double requestUptime = now();
    // The observation time dates the events and the removal trace, while the request time only
    // measures how long the listing took. Without a given observation the two are equal.
    const double observationUptime = observedAtUptime.value_or(requestUptime);
    observer->requestWindows(pid, [weak = weakSelf(), pid, observer, observedAtUptime, observationUptime, requestUptime, lifecycle = lifecycleGeneration_,
                                   completion = std::move(completion)](std::optional<std::vector<AXElement>> listing) {
        if (auto source = weak.lock()) {
            source->receiveWindowListing(pid, observer, observedAtUptime, observationUptime, requestUptime, lifecycle, listing, completion);
        }
    });
}

void ManagedWindowEventSource::receiveWindowListing(ProcessID pid, const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                                    std::optional<double> requestedObservedAtUptime, double observedAtUptime, double requestUptime,
                                                    std::uint64_t lifecycleGeneration, const std::optional<std::vector<AXElement>>& listing,
                                                    EnumerationCompletion completion) {
    if (requestedObservedAtUptime) {
        services_.log.trace("autotile.ax.focus-enumeration-returned", {},
                            {{"pid", std::to_string(pid)}, {"requestMs", enumerationMilliseconds(now() - requestUptime)}}, services_.log.desktop());
    }
    // A stale listing ends silently: stop() or the observer's removal has
    // already cleared this enumeration's bookkeeping.
    const auto context = installedContext(pid);
    // The generation comparison also rejects a listing requested in an earlier lifecycle when
    // stopped_ is false again.
    if (stopped_ || lifecycleGeneration_ != lifecycleGeneration || installedObserver(pid) != observer || context == nullptr) return;

    // A copy, because the later steps compare against the set as it was when the listing arrived,
    // while observedWindows_ may change between them.
    const ElementSet current = observedWindows_.contains(pid) ? observedWindows_[pid] : ElementSet{};
    // With no listing, every observed window with a cached identity is put to verification, and
    // only confirmed ones are reported as destroyed. The observed set is not rebuilt on this path;
    // a confirmed window has lost its identity and drops out at the next rebuild. The nullopt
    // delta tells the completion that nothing was added.
    if (!listing) {
        const std::vector<AXElement> observed(current.begin(), current.end());
        confirmWindowRemovals(observed, pid, observer, context, observedAtUptime,
                              [weak = weakSelf(), pid, completion] {
                                  if (auto source = weak.lock()) source->finishEnumeration(pid, std::nullopt, completion);
                              });
        return;
    }

    const ElementSet listed(listing->begin(), listing->end());
    // Keeps the order of the listing and takes a repeated element once. With {A, B} observed and
    // the listing B, C, C, added becomes C and removed becomes {A}.
    std::vector<AXElement> added;
    for (const auto& element : *listing) {
        if (!current.contains(element) && std::find(added.begin(), added.end(), element) == added.end()) added.push_back(element);
    }
    ElementSet removed;
    for (const auto& element : current) {
        if (!listed.contains(element)) removed.insert(element);
    }
    // Refreshes the identity of every listed window; the cache ignores hints
    // it does not trust.
    const auto process = context->processInstanceIdentity();
    // This precedes registration, which withdraws the identity again from a window it could not
    // register.
    for (const auto& element : *listing) {
        context->cacheIdentity(parameters_.routingHintResolver.resolve(element, pid, process), element);
    }

    // Continues once registration has been tried for every added window, and receives those that
    // succeeded. It holds the source weakly, and a replaced observer or context ends it without
    // calling the completion.
    auto registrationStep = [weak = weakSelf(), pid, observer, context, listed, added, removed, current, process, observedAtUptime,
                             completion](std::vector<AXElement> registered) {
        auto source = weak.lock();
        if (source == nullptr || !source->isCurrent(pid, observer, context)) return;
        // Leaves out added windows whose registration failed. With A, B and C listed, B and C
        // added and only B registered, base is {A, B}, so C counts as added again next time.
        ElementSet base = listed;
        for (const auto& element : added) base.erase(element);
        base.insert(registered.begin(), registered.end());
        // Stored before the removal check, which completes later, so that the newly registered
        // windows already count as observed in the meantime.
        source->rebuildObservedWindows(pid, base, removed, *context);

        std::vector<WindowCandidateRoutingHint> addedHints;
        // Hints are resolved again after registration. A window with an invalid hint gets no entry
        // here but still counts in the delta's added count, which is how publishAddedWindowHints
        // notices it.
        for (const auto& element : registered) {
            auto hint = source->parameters_.routingHintResolver.resolve(element, pid, process);
            if (hint.isValid()) addedHints.push_back(std::move(hint));
        }
        // Every window observed when the listing arrived is verified, not only those missing from
        // it.
        const std::vector<AXElement> observedWhenListed(current.begin(), current.end());
        ManagedWindowEnumerationDelta delta{static_cast<int>(registered.size()), static_cast<int>(removed.size()), std::move(addedHints)};
        source->confirmWindowRemovals(observedWhenListed, pid, observer, context, observedAtUptime,
                                      [weak, pid, context, base, removed, delta, completion] {
                                          auto source = weak.lock();
                                          if (source == nullptr) return;
                                          // Windows whose removal was just confirmed lost
                                          // their cached identity and drop out here.
                                          source->rebuildObservedWindows(pid, base, removed, *context);
                                          source->finishEnumeration(pid, delta, completion);
                                      });
    };
    registerAddedWindows(added, pid, observer, context, {}, std::move(registrationStep));
}

// The running mark and the parked requests are taken out before anything is called. The completion
// or a waiter may start the next enumeration for this pid, which would be turned away if the mark
// were still set.
void ManagedWindowEventSource::finishEnumeration(ProcessID pid, std::optional<ManagedWindowEnumerationDelta> delta,
                                                 const EnumerationCompletion& completion) {
    enumeratingPIDs_.erase(pid);
    std::vector<EnumerationCompletion> waiters;
    if (const auto found = enumerationWaiters_.find(pid); found != enumerationWaiters_.end()) {
        waiters = std::move(found->second);
        enumerationWaiters_.erase(found);
    }
    completion(std::move(delta));
    // A waiter repeats its enumeration request.
    for (const auto& waiter : waiters) waiter(std::nullopt);
}

// Works through the list by calling itself with the head removed, collecting the windows that
// succeeded. Given A and B, where B fails, the completion receives only A. An empty list completes
// at once. If the observer is no longer current the chain ends without completing, since
// removeObserver has then cleared the enumeration's state.
void ManagedWindowEventSource::registerAddedWindows(std::vector<AXElement> windows, ProcessID pid,
                                                    const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                                    const std::shared_ptr<ManagedWindowObserverContext>& context, std::vector<AXElement> registered,
                                                    std::function<void(std::vector<AXElement>)> completion) {
    if (!isCurrent(pid, observer, context)) return;
    if (windows.empty()) {
        completion(std::move(registered));
        return;
    }
    // Copied out before the erase, which would leave a reference to the front pointing at another
    // window.
    const AXElement window = windows.front();
    windows.erase(windows.begin());
    // One window at a time: the next registration is submitted only after
    // the previous one completed.
    addNotification(ax_notification::kUIElementDestroyed, window, observer, context,
                    [weak = weakSelf(), window, windows = std::move(windows), pid, observer, context, registered = std::move(registered),
                     completion = std::move(completion)](AXError code) mutable {
                        auto source = weak.lock();
                        if (source == nullptr || !source->isCurrent(pid, observer, context)) return;
                        // Only a window with its destruction notification in place gets the
                        // geometry notifications. Their results are not awaited before moving to
                        // the next window.
                        if (isRegistered(code)) {
                            registered.push_back(window);
                            source->registerWindowGeometryNotifications(window, observer, context);
                        } else {
                            // Unobserved; a later enumeration lists it as added again.
                            context->consumeCachedIdentity(window);
                        }
                        source->registerAddedWindows(std::move(windows), pid, observer, context, std::move(registered), std::move(completion));
                    });
}

// Asks the observer which of the given windows no longer exist, and publishes one destruction for
// each confirmed one. Windows without a cached identity are left out, as the check works on native
// identities. The request is sent even when no candidate remains, because the completion carries
// the enumeration forward.
void ManagedWindowEventSource::confirmWindowRemovals(const std::vector<AXElement>& windows, ProcessID pid,
                                                     const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                                     const std::shared_ptr<ManagedWindowObserverContext>& context, double observedAtUptime,
                                                     std::function<void()> completion) {
    std::vector<ObservedWindowRemovalCandidate> candidates;
    for (const auto& window : windows) {
        if (const auto cached = context->cachedIdentity(window)) candidates.push_back({window, cached->nativeIdentity});
    }
    const double start = now();
    observer->confirmRemovedWindows(
        candidates, [weak = weakSelf(), candidates, pid, observer, context, observedAtUptime, start, lifecycle = lifecycleGeneration_,
                     completion = std::move(completion)](std::unordered_set<NativeWindowIdentity> confirmed) {
            auto source = weak.lock();
            if (source == nullptr || source->lifecycleGeneration_ != lifecycle || !source->isCurrent(pid, observer, context)) return;
            const double finished = source->now();
            const double elapsed = finished - start;
            // Traced only when something was confirmed or the check was slow. A check that
            // confirms nothing is logged after 30 ms but not after 10 ms.
            if (!confirmed.empty() || elapsed > 0.02) {
                source->services_.log.trace("autotile.ax.removal-confirmed", {},
                                            {{"pid", std::to_string(pid)},
                                             {"candidateCount", std::to_string(candidates.size())},
                                             {"confirmedCount", std::to_string(confirmed.size())},
                                             {"verificationMs", enumerationMilliseconds(elapsed)},
                                             {"intakeToConfirmationMs", enumerationMilliseconds(finished - observedAtUptime)}},
                                            source->services_.log.desktop());
            }
            for (const auto& candidate : candidates) {
                if (!confirmed.contains(candidate.identity)) continue;
                // A window whose identity was consumed meanwhile (by its own
                // destruction callback) yields no second event.
                const auto entry = context->consumeCachedIdentity(candidate.element);
                // The identity still cached has to be the one that was verified; otherwise the
                // confirmation concerns a different window and no event is published.
                if (!entry || entry->nativeIdentity != candidate.identity) continue;
                // The address is rebuilt from the verified identity, and the event carries the
                // original observation time rather than the moment the check finished.
                source->publish(ManagedWindowEventKind::windowDestroyed, pid,
                                WindowCandidateRoutingHint{.pid = pid,
                                                           .process = candidate.identity.process,
                                                           .address = WindowServerAddress{pid, candidate.identity.windowID},
                                                           .evidence = entry->evidence},
                                observedAtUptime, WindowDestructionEvidence::corroboratedWindowRemoval);
            }
            // The consumer may have stopped the source from inside an event.
            if (source->lifecycleGeneration_ != lifecycle || !source->isCurrent(pid, observer, context)) return;
            completion();
        });
}

// Submits a registration only for the installed pairing of observer, context and callback token.
// Otherwise the completion runs at once with invalidUIElementObserver, which isRegistered does not
// accept.
void ManagedWindowEventSource::addNotification(std::string_view notification, const AXElement& element,
                                               const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                               const std::shared_ptr<ManagedWindowObserverContext>& context,
                                               ManagedWindowObserverHandle::RegistrationCompletion completion) {
    // The context is tested here as well because the token lookup dereferences it before the check
    // below runs.
    const auto token = context != nullptr ? callbackTokens_.find(context->pid()) : callbackTokens_.end();
    if (context == nullptr || installedContext(context->pid()) != context || installedObserver(context->pid()) != observer ||
        token == callbackTokens_.end()) {
        completion(AXError::invalidUIElementObserver);
        return;
    }
    observer->addNotification(notification, element, token->second, std::move(completion));
}

void ManagedWindowEventSource::registerWindowGeometryNotifications(const AXElement& window,
                                                                   const std::shared_ptr<ManagedWindowObserverHandle>& observer,
                                                                   const std::shared_ptr<ManagedWindowObserverContext>& context) {
    // In this mode windows get the destruction notification alone, so no move, resize or
    // visibility events are requested for them.
    if (parameters_.exactLifecycleEvidenceOnly) return;
    for (const auto name : kGeometryNotifications) addNotification(name, window, observer, context);
}

// Publishes windowCreated once per distinct address, then once more if some added windows remain
// unaccounted for. With three windows added and valid hints for two addresses, two events carry a
// hint and a third carries only the pid.
void ManagedWindowEventSource::publishAddedWindowHints(const std::vector<WindowCandidateRoutingHint>& hints, int addedCount, ProcessID pid,
                                                       const std::optional<WindowServerAddress>& excludingAddress) {
    if (hints.empty() && addedCount < 1) return;
    std::unordered_set<WindowServerAddress> announced;
    // The excluded address counts as already announced, yet it still enters addedAddresses below.
    // If the single added window has that address, nothing is published, not even the event
    // without a hint.
    if (excludingAddress) announced.insert(*excludingAddress);
    // The added windows' own addresses, whether announced now or already at
    // creation: only these tell whether every added window was announced.
    std::unordered_set<WindowServerAddress> addedAddresses;
    bool addressLessAnnounced = false;
    for (const auto& hint : hints) {
        if (!hint.isValid() || hint.pid != pid) continue;
        if (!hint.address) {
            // Hints without an address cannot be told apart, so one event stands for all of them.
            if (addressLessAnnounced) continue;
            addressLessAnnounced = true;
        } else {
            addedAddresses.insert(*hint.address);
            if (!announced.insert(*hint.address).second) continue;
        }
        publish(ManagedWindowEventKind::windowCreated, pid, hint);
    }
    // The address-less event already covers the windows that could not be named, so a further
    // event without a hint would repeat it.
    if (addressLessAnnounced) return;
    if (static_cast<int>(addedAddresses.size()) >= addedCount) return;
    // Added windows without a usable hint are still announced, once.
    publish(ManagedWindowEventKind::windowCreated, pid);
}

}  // namespace corvane
