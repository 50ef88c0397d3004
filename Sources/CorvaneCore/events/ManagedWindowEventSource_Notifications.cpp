// Accessibility notification handling: stale callbacks are dropped, the
// notification becomes an event, created and newly focused windows are
// adopted, and created, focused and destroyed notifications are followed by
// an enumeration of the process's windows that decides what else to publish.

#include "CorvaneCore/events/ManagedWindowEventSource.hpp"
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"
#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvanePlatform/Accessibility.hpp"

namespace corvane {

std::shared_ptr<ManagedWindowObserverContext> ManagedWindowEventSource::installedContext(ProcessID pid) const {
    const auto found = callbackContexts_.find(pid);
    return found == callbackContexts_.end() ? nullptr : found->second;
}

std::shared_ptr<ManagedWindowObserverHandle> ManagedWindowEventSource::installedObserver(ProcessID pid) const {
    const auto found = axObservers_.find(pid);
    return found == axObservers_.end() ? nullptr : found->second;
}

bool ManagedWindowEventSource::isStale(const ManagedWindowAXNotification& notification) const {
    if (stopped_) return true;
    // Resolved before the latest start() or stop().
    if (notification.callbackLifecycleGeneration && *notification.callbackLifecycleGeneration != lifecycleGeneration_) return true;
    // The observer that produced it has been removed or is being replaced.
    if (notification.callbackGeneration) {
        const auto installation = installationGenerations_.find(notification.pid);
        if (installation == installationGenerations_.end() || installation->second != *notification.callbackGeneration) return true;
    }
    return false;
}

void ManagedWindowEventSource::handleAXNotification(const ManagedWindowAXNotification& notification) {
    const double observedAtUptime = notification.observedAtUptime ? *notification.observedAtUptime : now();
    if (isStale(notification)) return;
    const auto kind = ManagedWindowEventSourcePolicy::eventKind(notification.notification);
    if (!kind) return;
    if (notification.notification == ax_notification::kTitleChanged) {
        publishTitleChange(notification.pid, notification.routingHint, observedAtUptime);
        return;
    }

    const auto observer = installedObserver(notification.pid);
    if (observer == nullptr) {
        // Nothing is adopted or enumerated for a process without an observer.
        publish(*kind, notification.pid, notification.routingHint, observedAtUptime);
        return;
    }
    switch (*kind) {
        case ManagedWindowEventKind::windowDestroyed: handleDestroyed(notification, observedAtUptime, observer); break;
        case ManagedWindowEventKind::focusedWindowChanged: handleFocused(notification, observedAtUptime, observer); break;
        case ManagedWindowEventKind::windowCreated: handleCreated(notification, observedAtUptime, observer); break;
        default: publish(*kind, notification.pid, notification.routingHint, observedAtUptime); break;
    }
}

void ManagedWindowEventSource::adoptWindow(const AXElement& window, const WindowCandidateRoutingHint& hint,
                                           const std::shared_ptr<ManagedWindowObserverContext>& context,
                                           const std::shared_ptr<ManagedWindowObserverHandle>& observer) {
    context->cacheIdentity(hint, window);
    observedWindows_[context->pid()].insert(window);
    // Skipped when the context, the observer or the token is no longer the
    // installed one; the result is ignored.
    const auto token = callbackTokens_.find(context->pid());
    if (installedContext(context->pid()) == context && installedObserver(context->pid()) == observer && token != callbackTokens_.end()) {
        observer->addNotification(ax_notification::kUIElementDestroyed, window, token->second, [](AXError) {});
    }
    registerWindowGeometryNotifications(window, observer, context);
}

void ManagedWindowEventSource::handleDestroyed(const ManagedWindowAXNotification& notification, double observedAtUptime,
                                               const std::shared_ptr<ManagedWindowObserverHandle>& observer) {
    // The hint came from the identity cache when the element's identity was
    // known, so the event names the exact window although the element is gone.
    publish(ManagedWindowEventKind::windowDestroyed, notification.pid, notification.routingHint, observedAtUptime);
    if (!enumeratingPIDs_.contains(notification.pid)) enumerateWindows(notification.pid, observer, std::nullopt, [](auto) {});
}

void ManagedWindowEventSource::handleCreated(const ManagedWindowAXNotification& notification, double observedAtUptime,
                                             const std::shared_ptr<ManagedWindowObserverHandle>& observer) {
    const ProcessID pid = notification.pid;
    const auto& hint = notification.routingHint;
    std::optional<WindowServerAddress> createdAddress;
    if (hint && hint->nativeIdentity()) {
        createdAddress = hint->address;
        const auto context = installedContext(pid);
        if (notification.createdWindow && context != nullptr && context->processInstanceIdentity() == hint->process) {
            adoptWindow(*notification.createdWindow, *hint, context, observer);
        }
        publish(ManagedWindowEventKind::windowCreated, pid, hint, observedAtUptime, std::nullopt, notification.standardWindowAtCreation);
    }
    // Without a request time, an enumeration already running answers at once
    // without a delta, so a creation without a native identity still yields
    // its event.
    enumerateWindows(pid, observer, std::nullopt,
                     [weak = weakSelf(), pid, hint, createdAddress, observedAtUptime](std::optional<ManagedWindowEnumerationDelta> delta) {
                         auto source = weak.lock();
                         if (source == nullptr) return;
                         if (delta && delta->addedCount > 0) {
                             source->publishAddedWindowHints(delta->addedHints, delta->addedCount, pid, createdAddress);
                         } else if (!createdAddress) {
                             source->publish(ManagedWindowEventKind::windowCreated, pid, hint, observedAtUptime);
                         }
                     });
}

void ManagedWindowEventSource::handleFocused(const ManagedWindowAXNotification& notification, double observedAtUptime,
                                             const std::shared_ptr<ManagedWindowObserverHandle>& observer) {
    const ProcessID pid = notification.pid;
    const auto& hint = notification.routingHint;
    const auto identity = hint ? hint->nativeIdentity() : std::nullopt;
    const auto context = installedContext(pid);
    if (notification.focusedWindow && identity && context != nullptr && context->processInstanceIdentity() &&
        *context->processInstanceIdentity() == identity->process) {
        bool alreadyObserved = false;
        if (const auto observed = observedWindows_.find(pid); observed != observedWindows_.end()) {
            for (const auto& element : observed->second) {
                const auto cached = context->cachedIdentity(element);
                if (cached && cached->nativeIdentity == *identity) {
                    alreadyObserved = true;
                    break;
                }
            }
        }
        if (!alreadyObserved) {
            // A window that first shows up by taking focus is announced as created.
            adoptWindow(*notification.focusedWindow, *hint, context, observer);
            publish(ManagedWindowEventKind::windowCreated, pid, hint, observedAtUptime, std::nullopt, notification.standardWindowAtCreation);
        }
    }
    // With a request time, a focus change during a running enumeration is
    // answered by a fresh one afterwards: the event always follows a listing
    // that started after the change.
    enumerateWindows(pid, observer, observedAtUptime,
                     [weak = weakSelf(), pid, hint, observedAtUptime](std::optional<ManagedWindowEnumerationDelta> delta) {
                         auto source = weak.lock();
                         if (source == nullptr) return;
                         if (delta && delta->addedCount > 0) {
                             source->publishAddedWindowHints(delta->addedHints, delta->addedCount, pid, std::nullopt);
                         } else {
                             source->publish(ManagedWindowEventKind::focusedWindowChanged, pid, hint, observedAtUptime);
                         }
                     });
}

void ManagedWindowEventSource::observeExactLaunchWindow(const ManagedWindow& window, double observedAtUptime) {
    const auto identity = window.nativeWindowIdentity();
    if (!identity) return;
    if (window.role() != ax_value::kWindowRole || window.subrole() != ax_value::kStandardWindowSubrole || window.isModal()) return;
    const auto binding = window.cgBinding();
    if (!binding) return;
    WindowCandidateRoutingEvidence evidence;
    switch (binding->evidence) {
        case CGWindowBindingEvidence::axWindowNumber: evidence = WindowCandidateRoutingEvidence::axWindowNumber; break;
        case CGWindowBindingEvidence::axPrivateDirect: evidence = WindowCandidateRoutingEvidence::axPrivateDirect; break;
        default: return;
    }
    handleAXNotification(ManagedWindowAXNotification{
        .notification = std::string(ax_notification::kFocusedWindowChanged),
        .pid = window.pid(),
        .routingHint = WindowCandidateRoutingHint{.pid = window.pid(),
                                                  .process = identity->process,
                                                  .address = WindowServerAddress{window.pid(), identity->windowID},
                                                  .evidence = evidence},
        .createdWindow = std::nullopt,
        .focusedWindow = window.element(),
        .standardWindowAtCreation = true,
        .callbackGeneration = std::nullopt,
        .callbackLifecycleGeneration = std::nullopt,
        .observedAtUptime = observedAtUptime,
    });
}

}  // namespace corvane
