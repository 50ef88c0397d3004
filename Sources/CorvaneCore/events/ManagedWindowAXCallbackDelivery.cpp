/*
 * Carries one accessibility callback from the thread it arrives on to the observer context's owner
 * on the main thread. The callback looks up its context, notes the time and makes a delivery
 * object, which reads the window's identity on the resolution queue and then hands the result to
 * the owner on the main queue. A title change of a window already in the context's cache skips
 * both queues when it arrives on the main thread. The delivery keeps itself alive through the
 * queued closures, and the focused window it finds while resolving is read again at delivery.
 */
#include "CorvaneCore/events/ManagedWindowAXCallbackDelivery.hpp"

#include "CorvaneCore/events/ManagedWindowCallbackRegistry.hpp"
#include "CorvaneCore/events/ManagedWindowEventSource.hpp"
#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"
#include "CorvaneCore/events/ManagedWindowObserverServices.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AXAttributeReader.hpp"
#include "CorvanePlatform/Accessibility.hpp"

namespace corvane {

namespace {

// 0.0125 s becomes 12.5.
std::string callbackMilliseconds(double seconds) { return AppLog::shortestDecimalText(seconds * 1000); }

bool isTracedNotification(const std::string& notification) {
    return notification == ax_notification::kWindowCreated || notification == ax_notification::kFocusedWindowChanged ||
           notification == ax_notification::kUIElementDestroyed;
}

}  // namespace

void managedWindowAXCallback(const std::shared_ptr<const ManagedWindowObserverServices>& services, const AXElement& element,
                             const std::string& notification, std::uint64_t refcon) {
    // The refcon is a registry key, not a pointer: zero, or a key for which the registry returns
    // no context, ends the callback here.
    if (refcon == 0) return;
    auto context = services->callbackRegistry().context(refcon);
    if (context == nullptr) return;
    // Taken before any queueing, so the traced queue wait and the time handed to the owner both
    // count from the callback itself.
    const double observedAtUptime = context->monotonicClock().now();
    std::make_shared<ManagedWindowAXCallbackDelivery>(services, element, notification, std::move(context), observedAtUptime)->enqueue();
}

ManagedWindowAXCallbackDelivery::ManagedWindowAXCallbackDelivery(std::shared_ptr<const ManagedWindowObserverServices> services, AXElement element,
                                                                 std::string notification, std::shared_ptr<ManagedWindowObserverContext> context,
                                                                 double observedAtUptime)
    : services_(std::move(services)),
      element_(element),
      notification_(std::move(notification)),
      context_(std::move(context)),
      observedAtUptime_(observedAtUptime) {}

void ManagedWindowAXCallbackDelivery::enqueue() {
    if (deliversKnownWindowTitleNow()) return;
    // The caller drops its reference at once, so this capture is what keeps the delivery alive.
    // The main-queue block is queued only after resolve() returns, so it sees the finished
    // resolvedFocusedWindow_.
    services_->callbackResolutionQueue()->async([delivery = shared_from_this()] {
        const auto resolution = delivery->resolve();
        delivery->services_->mainQueue()->async([delivery, resolution] { delivery->deliverOnMainThread(resolution); });
    });
}

// Terminals, browsers and players retitle all the time. A new title of a
// window whose identity is known needs no read to say which window it is,
// so it is handed on from the main thread at once, without the two hops
// through the resolution queue.
bool ManagedWindowAXCallbackDelivery::deliversKnownWindowTitleNow() const {
    if (notification_ != ax_notification::kTitleChanged || !services_->mainQueue()->isCurrent()) return false;
    const std::optional<CachedObservedWindowIdentity> cached = context_->cachedIdentity(element_);
    if (!cached) return false;
    const double now = context_->monotonicClock().now();
    // Title changes are not traced, so the equal start and end times are never turned into
    // durations.
    deliverOnMainThread(Resolution{.hint = cached->routingHint(), .standardWindowAtCreation = std::nullopt, .startUptime = now, .endUptime = now});
    return true;
}

// The indexes used below follow the order of the names. A missing value counts against the window:
// one with the right role and subrole but no readable modal flag is not standard.
bool ManagedWindowAXCallbackDelivery::isStandardWindow(const std::shared_ptr<const ManagedWindowObserverServices>& services, const AXElement& window) {
    const std::vector<std::string> names{std::string(ax_attribute::kRole), std::string(ax_attribute::kSubrole), std::string(ax_attribute::kModal)};
    const auto values = AXAttributeReader::values(names, window, services->accessibility());
    const auto text = [&](std::size_t index) { return values[index] ? values[index]->stringValue() : std::nullopt; };
    const auto* modal = values[2] ? values[2]->get<bool>() : nullptr;
    return text(0) == ax_value::kWindowRole && text(1) == ax_value::kStandardWindowSubrole && modal != nullptr && !*modal;
}

// When the process does not match, the resolver gets the pid without a process identity. An
// invalid hint becomes none, so callers have one case to test.
std::optional<WindowCandidateRoutingHint> ManagedWindowAXCallbackDelivery::resolveHint(const AXElement& element, bool processMatches) const {
    const auto process = processMatches ? context_->processInstanceIdentity() : std::nullopt;
    auto hint = context_->routingHintResolver().resolve(element, context_->pid(), process);
    if (!hint.isValid()) return std::nullopt;
    return hint;
}

std::optional<WindowCandidateRoutingHint> ManagedWindowAXCallbackDelivery::resolveFocusedHint(bool processMatches) {
    // A focus callback about a window whose identity is known costs no read.
    if (processMatches) {
        // A pid can be reused by a later process, so cached identities count only while the
        // process matches. Returning here leaves resolvedFocusedWindow_ empty, and the owner then
        // gets neither a focused window nor a standard-window answer.
        if (const auto cached = context_->cachedIdentity(element_)) return cached->routingHint();
    }
    auto& accessibility = services_->accessibility();
    const auto answer = accessibility.copyAttributeValue(accessibility.applicationElement(context_->pid()), ax_attribute::kFocusedWindow);
    const auto focused = answer ? answer->elementValue() : std::nullopt;
    if (!focused) return std::nullopt;
    // Stored before the hint is known, so the window reaches the owner even if no valid hint is
    // found for it.
    resolvedFocusedWindow_ = *focused;
    if (processMatches) {
        if (const auto cached = context_->cachedIdentity(*focused)) return cached->routingHint();
    }
    return resolveHint(*focused, processMatches);
}

ManagedWindowAXCallbackDelivery::Resolution ManagedWindowAXCallbackDelivery::resolve() {
    Resolution resolution;
    resolution.startUptime = context_->monotonicClock().now();

    const auto reportedPID = services_->accessibility().pid(element_);
    const std::int32_t elementPID = reportedPID ? *reportedPID : 0;
    // A zero pid means the read gave nothing and is no conflict. A real conflict is only traced;
    // resolution goes on with the context's pid.
    if (elementPID != 0 && elementPID != context_->pid()) {
        services_->log().trace("autotile.ax.callback-pid-conflict", {},
                               {{"observerPID", std::to_string(context_->pid())}, {"callbackPID", std::to_string(elementPID)}},
                               services_->log().autoTile());
    }

    const bool processMatches = context_->processInstanceIdentity().has_value() && context_->isProcessStillCurrent();
    const std::optional<WindowCandidateRoutingHint> focusedHint =
        notification_ == ax_notification::kFocusedWindowChanged ? resolveFocusedHint(processMatches) : std::nullopt;
    // Called for every destroyed element, even if the process no longer matches and the result
    // goes unused below.
    const std::optional<CachedObservedWindowIdentity> consumed =
        notification_ == ax_notification::kUIElementDestroyed ? context_->consumeCachedIdentity(element_) : std::nullopt;

    // At most one of focusedHint and consumed is set, as they belong to different notifications. A
    // destroyed window with no cached identity, or a focus change without a hint, falls through to
    // resolving element_ itself.
    if (focusedHint && focusedHint->nativeIdentity()) {
        resolution.hint = focusedHint;
    } else if (processMatches && consumed) {
        resolution.hint = consumed->routingHint();
    } else if (focusedHint) {
        resolution.hint = focusedHint;
    } else {
        resolution.hint = resolveHint(element_, processMatches);
    }

    if (notification_ == ax_notification::kWindowCreated) {
        resolution.standardWindowAtCreation = isStandardWindow(services_, element_);
    } else if (resolvedFocusedWindow_) {
        // For other notifications the answer stays empty, which means not checked rather than not
        // standard.
        resolution.standardWindowAtCreation = isStandardWindow(services_, *resolvedFocusedWindow_);
    }
    resolution.endUptime = context_->monotonicClock().now();
    return resolution;
}

void ManagedWindowAXCallbackDelivery::deliverOnMainThread(const Resolution& resolution) const {
    if (isTracedNotification(notification_)) {
        // Observed at 10.000, started at 10.004, ended at 10.010 and delivered at 10.011 s gives
        // waits of about 4, 6 and 1 ms.
        const double now = context_->monotonicClock().now();
        services_->log().trace("autotile.ax.callback-delivered", {},
                               {{"notification", notification_},
                                {"pid", std::to_string(context_->pid())},
                                {"callbackQueueWaitMs", callbackMilliseconds(resolution.startUptime - observedAtUptime_)},
                                {"resolutionMs", callbackMilliseconds(resolution.endUptime - resolution.startUptime)},
                                {"mainActorWaitMs", callbackMilliseconds(now - resolution.endUptime)}},
                               services_->log().desktop());
    }
    // The owner may be gone by now; the notification is then dropped, though its trace is already
    // written.
    const auto owner = context_->owner().lock();
    if (owner == nullptr) return;
    owner->handleAXNotification(ManagedWindowAXNotification{
        .notification = notification_,
        .pid = resolution.hint ? resolution.hint->pid : context_->pid(),
        .routingHint = resolution.hint,
        .createdWindow = notification_ == ax_notification::kWindowCreated ? std::optional<AXElement>(element_) : std::nullopt,
        .focusedWindow = resolvedFocusedWindow_,
        .standardWindowAtCreation = resolution.standardWindowAtCreation,
        .callbackGeneration = context_->observerGeneration(),
        .callbackLifecycleGeneration = context_->lifecycleGeneration(),
        .observedAtUptime = observedAtUptime_,
    });
}

}  // namespace corvane
