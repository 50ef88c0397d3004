#include "CorvanePlatform/sim/SimAccessibility.hpp"

#include "CorvanePlatform/sim/SimAXAttributes.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"

#include <array>
#include <functional>

namespace corvane {

namespace {

// An answer decided under the lock; a time-out is waited out after it.
template <class T>
struct TimedAnswer {
    T value;
    double waitSeconds = 0;
};

template <class T>
T deliver(SimDesktop& world, TimedAnswer<T> answer) {
    if (answer.waitSeconds > 0) world.runtime().sleep(answer.waitSeconds);
    return std::move(answer.value);
}

// The error an injected fault answers; a time-out also sets the wait.
AXError faultError(const SimAXFault& fault, double timeout, double& waitSeconds) {
    if (!fault.timesOut) return fault.error;
    waitSeconds = timeout;
    return AXError::cannotComplete;
}

void recordEffect(SimDesktopState& state, SimEffectKind kind, double now, const AXElement& element, const sim::AXTarget* target,
                  std::string_view name, std::optional<PlistValue> value, AXError result) {
    SimEffect effect;
    effect.kind = kind;
    effect.uptime = now;
    effect.element = element;
    if (target != nullptr && target->app != nullptr) effect.pid = target->app->pid;
    if (target != nullptr && target->window != nullptr) effect.window = target->window->number;
    effect.name = std::string(name);
    effect.value = std::move(value);
    effect.result = result;
    state.effects.push_back(std::move(effect));
}

constexpr std::array<std::string_view, 8> kKnownNotifications{
    ax_notification::kWindowCreated, ax_notification::kFocusedWindowChanged, ax_notification::kUIElementDestroyed,
    ax_notification::kMoved,         ax_notification::kResized,              ax_notification::kTitleChanged,
    ax_notification::kWindowMiniaturized, ax_notification::kWindowDeminiaturized};

bool isKnownNotification(std::string_view name) {
    for (auto known : kKnownNotifications) {
        if (known == name) return true;
    }
    return false;
}

}  // namespace

// Trust ------------------------------------------------------------------------

bool SimAccessibility::isProcessTrusted() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.trusted; });
}

bool SimAccessibility::isProcessTrustedWithPrompt() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double now) {
        if (!state.trusted) {
            ++state.trustPromptCount;
            SimEffect effect;
            effect.kind = SimEffectKind::trustPrompt;
            effect.uptime = now;
            state.effects.push_back(std::move(effect));
        }
        return state.trusted;
    });
}

AXError SimAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) {
        if (seconds < 0) return AXError::illegalArgument;
        if (element.kind() == AXElementKind::systemWide) {
            // 0 restores the system's default.
            state.messagingTimeout = seconds > 0 ? seconds : 6.0;
        } else if (seconds > 0) {
            state.elementTimeouts[element] = seconds;
        } else {
            state.elementTimeouts.erase(element);
        }
        return AXError::success;
    });
}

// Reads ------------------------------------------------------------------------

std::expected<ProcessID, AXError> SimAccessibility::pid(const AXElement& element) {
    using Result = std::expected<ProcessID, AXError>;
    auto answer = world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> TimedAnswer<Result> {
        if (element.kind() == AXElementKind::systemWide) return {std::unexpected(AXError::illegalArgument)};
        // An application element carries its pid, whether or not that
        // process still runs.
        if (element.kind() == AXElementKind::application && sim::liveApplication(state, element.creatorPID()) == nullptr) {
            return {element.creatorPID()};
        }
        auto target = sim::resolveTarget(state, element);
        if (!target) return {std::unexpected(target.error())};
        TimedAnswer<Result> timed{ProcessID{0}};
        if (auto fault = sim::takeFault(*target, AXCall::pid, std::nullopt)) {
            timed.value = std::unexpected(faultError(*fault, sim::messagingTimeout(state, element), timed.waitSeconds));
            return timed;
        }
        if (target->window != nullptr && target->window->reportedPID) {
            timed.value = *target->window->reportedPID;
        } else {
            timed.value = target->app->pid;
        }
        return timed;
    });
    return deliver(*world_, std::move(answer));
}

std::expected<PlistValue, AXError> SimAccessibility::copyAttributeValue(const AXElement& element, std::string_view attribute) {
    using Result = std::expected<PlistValue, AXError>;
    auto answer = world_->mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) -> TimedAnswer<Result> {
        if (!state.trusted) return {std::unexpected(AXError::apiDisabled)};
        auto target = sim::resolveTarget(state, element);
        if (!target) return {std::unexpected(target.error())};
        TimedAnswer<Result> timed{PlistValue()};
        if (auto fault = sim::takeFault(*target, AXCall::read, attribute)) {
            timed.value = std::unexpected(faultError(*fault, sim::messagingTimeout(state, element), timed.waitSeconds));
            return timed;
        }
        timed.value = sim::attributeValue(state, effects, *target, attribute);
        return timed;
    });
    return deliver(*world_, std::move(answer));
}

AXBatchReadResult SimAccessibility::copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) {
    auto answer = world_->mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) -> TimedAnswer<AXBatchReadResult> {
        if (!state.trusted) return {{AXError::apiDisabled, std::nullopt}};
        auto target = sim::resolveTarget(state, element);
        if (!target) return {{target.error(), std::nullopt}};
        TimedAnswer<AXBatchReadResult> timed{};
        const double timeout = sim::messagingTimeout(state, element);
        if (auto fault = sim::takeFault(*target, AXCall::read, std::nullopt)) {
            timed.value.error = faultError(*fault, timeout, timed.waitSeconds);
            return timed;
        }
        if (target->app != nullptr) {
            switch (target->app->batchMode) {
                case SimBatchMode::failsWithError: timed.value.error = target->app->batchError; return timed;
                case SimBatchMode::answersWithoutArray: return timed;
                case SimBatchMode::answers:
                case SimBatchMode::dropsLastEntry: break;
            }
        }
        // One message reads the whole frame: a settling window counts it once.
        bool frameRead = false;
        for (const auto& attribute : attributes) frameRead = frameRead || sim::isFrameAttribute(attribute);
        if (frameRead && target->window != nullptr) sim::noteFrameRead(state, effects, *target->window);

        const auto failedEntry = [&](AXError error) {
            const bool asErrorValue = target->app != nullptr && target->app->batchEntryFailure == SimBatchEntryFailure::errorValue;
            return asErrorValue ? PlistValue(error) : PlistValue(PlistNull{});
        };
        PlistList values;
        values.reserve(attributes.size());
        for (const auto& attribute : attributes) {
            if (auto fault = sim::takeNamedFault(*target, AXCall::read, attribute)) {
                double wait = 0;
                const auto error = faultError(*fault, timeout, wait);
                if (wait > 0) return {{AXError::cannotComplete, std::nullopt}, wait};
                values.push_back(failedEntry(error));
                continue;
            }
            auto value = sim::attributeValue(state, effects, *target, attribute, false);
            values.push_back(value ? std::move(*value) : failedEntry(value.error()));
        }
        if (target->app != nullptr && target->app->batchMode == SimBatchMode::dropsLastEntry && !values.empty()) values.pop_back();
        timed.value.values = std::move(values);
        return timed;
    });
    return deliver(*world_, std::move(answer));
}

std::expected<bool, AXError> SimAccessibility::isAttributeSettable(const AXElement& element, std::string_view attribute) {
    using Result = std::expected<bool, AXError>;
    auto answer = world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> TimedAnswer<Result> {
        if (!state.trusted) return {std::unexpected(AXError::apiDisabled)};
        auto target = sim::resolveTarget(state, element);
        if (!target) return {std::unexpected(target.error())};
        TimedAnswer<Result> timed{false};
        if (auto fault = sim::takeFault(*target, AXCall::settable, attribute)) {
            timed.value = std::unexpected(faultError(*fault, sim::messagingTimeout(state, element), timed.waitSeconds));
            return timed;
        }
        timed.value = sim::isSettable(*target, attribute);
        return timed;
    });
    return deliver(*world_, std::move(answer));
}

// Writes and actions -------------------------------------------------------------

AXError SimAccessibility::setAttributeValue(const AXElement& element, std::string_view attribute, const PlistValue& value) {
    return performEffect(element, AXCall::write, SimEffectKind::attributeWrite, attribute, value,
                         [&](SimDesktopState& state, SimPendingEffects& effects, const sim::AXTarget& target) {
                             return sim::writeAttribute(state, effects, target, attribute, value);
                         });
}

AXError SimAccessibility::performAction(const AXElement& element, std::string_view action) {
    return performEffect(element, AXCall::action, SimEffectKind::action, action, std::nullopt,
                         [&](SimDesktopState& state, SimPendingEffects& effects, const sim::AXTarget& target) {
                             return sim::performAction(state, effects, target, action);
                         });
}

namespace {

// Whether this write is the minimise the desktop holds back; the minimises
// let through before it are counted down. The hold, once taken, is handed
// to `held` and leaves the state.
bool takeMinimiseHold(SimDesktopState& state, AXCall call, std::string_view name, const std::optional<PlistValue>& value,
                      const sim::AXTarget& target, std::function<void()>& held) {
    if (!state.minimiseHold || call != AXCall::write || name != ax_attribute::kMinimized || target.window == nullptr) return false;
    if (!value || value->boolValue() != std::optional<bool>(true)) return false;
    if (state.minimiseHold->minimisesBefore > 0) {
        --state.minimiseHold->minimisesBefore;
        return false;
    }
    held = std::move(state.minimiseHold->hold);
    state.minimiseHold.reset();
    return true;
}

}  // namespace

// A write or an action: refused while untrusted or for a gone element,
// answered by an injected fault (which may still take effect), recorded
// with its result either way.
AXError SimAccessibility::performEffect(const AXElement& element, AXCall call, SimEffectKind kind, std::string_view name,
                                        const std::optional<PlistValue>& value, const EffectBody& body) {
    bool isHeld = false;
    std::function<void()> held;
    auto answer = world_->mutate([&](SimDesktopState& state, SimPendingEffects& effects, double now) -> TimedAnswer<AXError> {
        auto record = [&](const sim::AXTarget* target, AXError result) { recordEffect(state, kind, now, element, target, name, value, result); };
        if (!state.trusted) {
            record(nullptr, AXError::apiDisabled);
            return {AXError::apiDisabled};
        }
        auto target = sim::resolveTarget(state, element);
        if (!target) {
            record(nullptr, target.error());
            return {target.error()};
        }
        TimedAnswer<AXError> timed{AXError::success};
        isHeld = takeMinimiseHold(state, call, name, value, *target, held);
        if (isHeld) return timed;
        if (auto fault = sim::takeFault(*target, call, name)) {
            timed.value = faultError(*fault, sim::messagingTimeout(state, element), timed.waitSeconds);
            if (fault->stillPerforms) body(state, effects, *target);
        } else {
            timed.value = body(state, effects, *target);
        }
        record(&*target, timed.value);
        return timed;
    });
    if (isHeld) {
        // Outside the lock, so the rest of the desktop goes on meanwhile.
        if (held) held();
        return performEffect(element, call, kind, name, value, body);
    }
    return deliver(*world_, std::move(answer));
}

// The private window-number lookup -------------------------------------------------

std::optional<AXPrivateWindowNumberFunction> SimAccessibility::lookUpPrivateWindowNumberFunction() {
    const bool available = world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.privateWindowNumberLookupAvailable; });
    if (!available) return std::nullopt;
    return AXPrivateWindowNumberFunction([world = world_](const AXElement& element) {
        return world->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> AXPrivateWindowNumberAnswer {
            if (!state.trusted) return {AXError::apiDisabled, 0};
            auto target = sim::resolveTarget(state, element);
            if (!target) return {target.error(), 0};
            if (target->window == nullptr) return {AXError::illegalArgument, 0};
            if (target->window->privateNumberOverride) return *target->window->privateNumberOverride;
            return {AXError::success, target->window->number};
        });
    });
}

// Observers -------------------------------------------------------------------------

std::expected<std::shared_ptr<AXObserver>, AXError> SimAccessibility::createObserver(ProcessID pid, AXObserverCallback callback) {
    using Result = std::expected<std::shared_ptr<AXObserver>, AXError>;
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> Result {
        if (pid <= 0 || !callback) return std::unexpected(AXError::illegalArgument);
        if (auto* app = sim::liveApplication(state, pid)) {
            if (auto fault = sim::takeFault(sim::AXTarget{false, app, nullptr}, AXCall::createObserver, std::nullopt)) {
                return std::unexpected(fault->timesOut ? AXError::cannotComplete : fault->error);
            }
            if (app->observerCreationError) return std::unexpected(*app->observerCreationError);
            if (app->observerCreationGivesNoObserver) return std::shared_ptr<AXObserver>();
        }
        SimObserverRecord record;
        record.id = state.nextObserverID++;
        record.pid = pid;
        record.callback = std::move(callback);
        auto observer = std::make_shared<SimAXObserver>(world_, record.id, pid);
        record.handle = observer;
        state.observers[record.id] = std::move(record);
        return std::shared_ptr<AXObserver>(std::move(observer));
    });
}

void SimAccessibility::setTitleChangesWanted(bool wanted) {
    world_->mutate([wanted](SimDesktopState& state, SimPendingEffects&, double) { state.titleChangesWanted = wanted; });
}

AXError SimAXObserver::addNotification(const AXElement& element, std::string_view notification, std::uint64_t refcon) {
    auto answer = world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> TimedAnswer<AXError> {
        auto found = state.observers.find(id_);
        if (found == state.observers.end() || found->second.invalidated) return {AXError::invalidUIElementObserver};
        if (!state.trusted) return {AXError::apiDisabled};
        auto target = sim::resolveTarget(state, element);
        if (!target) return {target.error()};
        if (target->systemWide || target->app->pid != pid_) return {AXError::illegalArgument};
        TimedAnswer<AXError> timed{AXError::success};
        if (auto fault = sim::takeFault(*target, AXCall::addNotification, notification)) {
            timed.value = faultError(*fault, sim::messagingTimeout(state, element), timed.waitSeconds);
            return timed;
        }
        if (!isKnownNotification(notification)) return {AXError::notificationUnsupported};
        auto& registrations = found->second.registrations;
        for (const auto& registration : registrations) {
            if (registration.element == element && registration.notification == notification) return {AXError::notificationAlreadyRegistered};
        }
        registrations.push_back({element, std::string(notification), refcon, target->app->instance});
        return timed;
    });
    return deliver(*world_, std::move(answer));
}

void SimAXObserver::attachToMainRunLoop() {
    world_->configure([&](SimDesktopState& state) {
        if (auto found = state.observers.find(id_); found != state.observers.end() && !found->second.invalidated) found->second.attached = true;
    });
}

void SimAXObserver::invalidate() {
    world_->configure([&](SimDesktopState& state) {
        if (auto found = state.observers.find(id_); found != state.observers.end()) {
            found->second.invalidated = true;
            found->second.registrations.clear();
            // A world that lets callbacks under way arrive late keeps the
            // callback until it is destroyed itself; otherwise it goes now,
            // since it may hold what holds this observer.
            if (state.deliversCallbacksAfterInvalidation) return;
            found->second.attached = false;
            found->second.callback = nullptr;
        }
    });
}

}  // namespace corvane
