/*
 * Carries out one application's observer operations by handing each to shared machinery:
 * registrations go to the registration scheduler under this handle's owner id, window lists and
 * removal checks to the shared enumeration batch. Work sent off captures shared pointers and
 * values rather than the handle itself, so it can outlive the handle. A shared active flag links
 * the two sides: deactivate() clears it, and registrations consult it both when they are submitted
 * and again through the scheduler.
 */
#include "CorvaneCore/events/SystemManagedWindowObserverHandle.hpp"

#include "CorvaneCore/events/ManagedWindowAXCallbackDelivery.hpp"
#include "CorvaneCore/events/ManagedWindowCallbackRegistry.hpp"
#include "CorvaneCore/events/ManagedWindowObserverServices.hpp"
#include "CorvaneCore/events/WindowRemovalConfirmation.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AXRegistrationScheduler.hpp"

#include <string>

namespace corvane {

namespace {

std::string observerMilliseconds(double seconds) { return AppLog::shortestDecimalText(seconds * 1000); }

}  // namespace

std::shared_ptr<SystemManagedWindowObserverHandle> SystemManagedWindowObserverHandle::make(ProcessID pid,
                                                                                           std::shared_ptr<const ManagedWindowObserverServices> services) {
    // The callback holds the services, not the handle, so a notification arriving late never
    // reaches a destroyed handle.
    auto callback = [services](AXObserver&, const AXElement& element, const std::string& notification, std::uint64_t refcon) {
        managedWindowAXCallback(services, element, notification, refcon);
    };
    auto created = services->accessibility().createObserver(pid, std::move(callback));
    // Creation can fail in two ways, as an error or as a null observer; both end here, so the
    // constructor gets a non-null observer from this path.
    if (!created || *created == nullptr) return nullptr;
    return std::make_shared<SystemManagedWindowObserverHandle>(pid, services, std::move(*created), services->makeRegistrationOwner());
}

SystemManagedWindowObserverHandle::SystemManagedWindowObserverHandle(ProcessID pid, std::shared_ptr<const ManagedWindowObserverServices> services,
                                                                     std::shared_ptr<AXObserver> observer, Uuid registrationOwner)
    : pid_(pid),
      services_(std::move(services)),
      observer_(std::move(observer)),
      registrationOwner_(registrationOwner),
      registrationActive_(std::make_shared<StateLocked<bool>>(true, "managed-window-observer-registration")) {}

SystemManagedWindowObserverHandle::~SystemManagedWindowObserverHandle() { deactivate(); }

// The flag falls before the cancel, so a job that the cancel does not catch still finds itself no
// longer current. Runs twice when invalidate() precedes destruction; the second run just clears a
// flag that is already false.
void SystemManagedWindowObserverHandle::deactivate() {
    registrationActive_->withLock([](bool& active) { active = false; });
    services_->registrationScheduler().cancel(registrationOwner_);
}

void SystemManagedWindowObserverHandle::addNotification(std::string_view notification, const AXElement& element, std::uint64_t refcon,
                                                        RegistrationCompletion completion) {
    auto mainQueue = services_->mainQueue();
    // Current means that the handle is active and the registry still knows the token. Either one
    // failing is enough to drop the registration.
    auto isCurrent = [active = registrationActive_, services = services_, refcon] {
        return active->snapshot() && services->callbackRegistry().context(refcon) != nullptr;
    };
    if (!isCurrent()) {
        // Queued even though the answer is already known, so the caller never sees its completion
        // run inside addNotification.
        mainQueue->async([completion = std::move(completion)] { completion(AXError::invalidUIElementObserver); });
        return;
    }
    // The name is copied into a string because the caller's view may be gone by the time a worker
    // runs this.
    auto operation = [observer = observer_, element, name = std::string(notification), refcon] {
        return observer->addNotification(element, name, refcon);
    };
    // Refusals and withdrawals complete on the submitting or cancelling
    // thread, results on a registration worker: all of them hop to main.
    auto hop = [mainQueue, completion = std::move(completion)](AXError code) { mainQueue->async([completion, code] { completion(code); }); };
    services_->registrationScheduler().submit(pid_, registrationOwner_, std::move(isCurrent), std::move(operation), std::move(hop));
}

void SystemManagedWindowObserverHandle::requestWindows(ProcessID pid, WindowsCompletion completion) {
    services_->requestWindowListing(pid, std::move(completion));
}

void SystemManagedWindowObserverHandle::confirmRemovedWindows(std::vector<ObservedWindowRemovalCandidate> candidates, RemovalCompletion completion) {
    if (candidates.empty()) {
        completion({});
        return;
    }
    // The list is not empty from here on, which the `front()` below relies on; the first
    // candidate's process stands for all of them in the trace.
    services_->submitEnumerationRead([services = services_, candidates = std::move(candidates),
                                      completion = std::move(completion)]() -> std::function<void()> {
        const Clock& clock = services->runtime().clock();
        const double readStart = clock.uptime();
        auto confirmed = services->removalVerification().confirm(candidates);
        const double readEnd = clock.uptime();
        const std::int32_t pid = candidates.front().identity.process.pid;
        // The wait counted from `readEnd` includes the batch's remaining reads as well as the main
        // queue's delay. With a read from 10 to 10.25 and delivery at 10.75, readMs is 250 and
        // deliveryWaitMs 500.
        return [services, completion, confirmed = std::move(confirmed), pid, readStart, readEnd] {
            if (!confirmed.empty()) {
                const double now = services->runtime().uptime();
                services->log().trace("autotile.ax.removal-delivery", {},
                                      {{"pid", std::to_string(pid)},
                                       {"readMs", observerMilliseconds(readEnd - readStart)},
                                       {"deliveryWaitMs", observerMilliseconds(now - readEnd)}},
                                      services->log().desktop());
            }
            // Runs for an empty result too; only the trace is skipped then.
            completion(confirmed);
        };
    });
}

void SystemManagedWindowObserverHandle::attachToMainRunLoop() { observer_->attachToMainRunLoop(); }

void SystemManagedWindowObserverHandle::invalidate() {
    // Registrations are stopped first, so that waiting ones see the cleared flag before the
    // observer they would use is invalidated.
    deactivate();
    observer_->invalidate();
}

}  // namespace corvane
