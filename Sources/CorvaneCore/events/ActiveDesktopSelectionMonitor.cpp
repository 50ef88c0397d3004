/*
 * Decides when the selected Desktop has changed and what caused it, around one remembered value,
 * lastSelection_. Key events, mouse releases and a delayed follow-up end in observeNow, which asks
 * the selection provider, compares the answer with that value and publishes a difference through
 * onChange. Selections learnt by the caller come in through synchronizeSelection instead, and are
 * published only while lastKeyboardSignalUptime_ is recent. start installs the event monitors
 * before the tap, stop takes them down and leaves the selection and keyboard state alone, and
 * restart clears the keyboard state in between.
 */
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"

#include <array>
#include <limits>
#include <utility>

namespace corvane {

namespace {

constexpr std::array<std::pair<ActiveDesktopKeyboardDeliverySource, std::string_view>, 3> kDeliverySourceNames{{
    {ActiveDesktopKeyboardDeliverySource::cgEventTap, "cg-event"},
    {ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor, "global-nsevent-monitor"},
    {ActiveDesktopKeyboardDeliverySource::localNSEventMonitor, "local-nsevent-monitor"},
}};

// Serves twice: eventTypeName looks names up here, and start builds the monitors' event mask from
// the numbers, so adding or removing a row also changes which events are asked for.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 14> kEventTypeNames{{
    {1, "leftMouseDown"},
    {2, "leftMouseUp"},
    {3, "rightMouseDown"},
    {4, "rightMouseUp"},
    {5, "mouseMoved"},
    {6, "leftMouseDragged"},
    {7, "rightMouseDragged"},
    {10, "keyDown"},
    {11, "keyUp"},
    {12, "flagsChanged"},
    {22, "scrollWheel"},
    {25, "otherMouseDown"},
    {26, "otherMouseUp"},
    {27, "otherMouseDragged"},
}};

std::string_view inputSourceName(ActiveDesktopSelectionMonitor::InputSource source) {
    return source == ActiveDesktopSelectionMonitor::InputSource::keyboardShortcut ? "keyboardShortcut" : "pointingDevice";
}

// Only the descriptor is traced. Two selections that differ in displayIdentifier alone compare
// unequal and are published, yet their previous and current texts read the same.
std::string descriptorText(const std::optional<ActiveDesktopSelection>& selection) { return selection ? selection->descriptor : "unknown"; }

}  // namespace

std::string_view rawValue(ActiveDesktopKeyboardDeliverySource source) {
    for (const auto& [candidate, name] : kDeliverySourceNames) {
        if (candidate == source) return name;
    }
    return {};
}

std::optional<ActiveDesktopKeyboardDeliverySource> activeDesktopKeyboardDeliverySource(std::string_view text) {
    for (const auto& [source, name] : kDeliverySourceNames) {
        if (name == text) return source;
    }
    return std::nullopt;
}

std::string ActiveDesktopSelectionMonitor::eventTypeName(std::uint32_t type) {
    for (const auto& [number, name] : kEventTypeNames) {
        if (number == type) return std::string(name);
    }
    return std::to_string(type);
}

// The constructor is private, which rules out std::make_shared. Shared ownership is required:
// start and recordKeyboardSignal call weak_from_this, which yields an empty pointer for an object
// no shared_ptr owns.
std::shared_ptr<ActiveDesktopSelectionMonitor> ActiveDesktopSelectionMonitor::make(Services services, Parameters parameters) {
    return std::shared_ptr<ActiveDesktopSelectionMonitor>(new ActiveDesktopSelectionMonitor(std::move(services), std::move(parameters)));
}

// The queue and the baseline selection are read from the members, because the arguments have been
// moved from by then; this relies on services_ and parameters_ being declared first.
ActiveDesktopSelectionMonitor::ActiveDesktopSelectionMonitor(Services services, Parameters parameters)
    : services_(std::move(services)),
      parameters_(std::move(parameters)),
      mainQueue_(services_.runtime.mainQueue()),
      lastSelection_(parameters_.initialSelection) {}

double ActiveDesktopSelectionMonitor::uptime() const { return parameters_.uptime ? parameters_.uptime() : services_.runtime.uptime(); }

void ActiveDesktopSelectionMonitor::start() {
    if (isRunning_) return;
    isRunning_ = true;
    std::uint64_t mask = 0;
    for (const auto& [number, name] : kEventTypeNames) mask |= eventMaskBit(static_cast<InputEventType>(number));
    // Called once per monitor to bind its delivery source. The weak pointer keeps an installed
    // handler from holding the monitor alive, and turns late events into no-ops.
    const auto handler = [weak = weak_from_this()](ActiveDesktopKeyboardDeliverySource source) {
        return [weak, source](const InputEvent& event) {
            if (auto monitor = weak.lock()) monitor->handleMonitorEvent(event, source);
        };
    };
    globalInputMonitor_ = services_.input.addGlobalMonitor(mask, handler(ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor));
    localInputMonitor_ = services_.input.addLocalMonitor(mask, handler(ActiveDesktopKeyboardDeliverySource::localNSEventMonitor));
    startKeyboardEventTap();
}

void ActiveDesktopSelectionMonitor::stop() {
    isRunning_ = false;
    if (keyboardEventTapDriver_ != nullptr) {
        keyboardEventTapDriver_->stop();
        keyboardEventTapDriver_ = nullptr;
    }
    if (globalInputMonitor_) services_.input.removeMonitor(*std::exchange(globalInputMonitor_, std::nullopt));
    if (localInputMonitor_) services_.input.removeMonitor(*std::exchange(localInputMonitor_, std::nullopt));
    // The last selection, the keyboard signal, the recent raw key-down and
    // the suppression stay as they are.
}

void ActiveDesktopSelectionMonitor::restart() {
    if (!isRunning_) return;
    stop();
    lastKeyboardSignalUptime_.reset();
    recentRawKeyDown_.reset();
    // The Control release may pass unseen while the monitors are out; a leftover suppression would
    // then swallow later flagsChanged events.
    suppressConfiguredControlRelease_ = false;
    start();
}

void ActiveDesktopSelectionMonitor::startKeyboardEventTap() {
    if (keyboardEventTapDriver_ != nullptr || !parameters_.makeKeyboardEventTap) return;
    auto driver = parameters_.makeKeyboardEventTap();
    if (driver == nullptr) return;
    auto context = std::make_shared<DesktopShortcutEventTapContext>();
    context->rawKeyDownIsEnabled = parameters_.rawKeyDownIsEnabled;
    context->preEventSnapshot = parameters_.preEventSnapshotProvider;
    context->onKeyDown = [weak = weak_from_this(), preflight = parameters_.onKeyboardPreflight, mainQueue = mainQueue_](const DesktopShortcutCGKeyDownSample& sample) {
        handleTapKeyDown(weak, preflight, mainQueue, sample);
    };
    // The driver receives this context, so a strong capture here could make it own itself.
    context->onDisabled = [weakDriver = std::weak_ptr<DesktopShortcutEventTapControlling>(driver)](const std::string& reason) {
        if (auto tap = weakDriver.lock()) tap->reenable(reason);
    };
    // Without the tap the monitor works with its event monitors alone
    // until it is started again.
    if (driver->start(std::move(context))) keyboardEventTapDriver_ = std::move(driver);
}

void ActiveDesktopSelectionMonitor::synchronizeSelection(const std::optional<ActiveDesktopSelection>& selection, SynchronizationSource source) {
    if (!selection) return;
    // Withheld means lastSelection_ stays as it was, so a later sample can still see the change
    // and publish it with its cause. During the suppression a configured shortcut already accounts
    // for Control being held, and the selection is handled below.
    if (source.isApplicationActivation && source.controlHeld && !suppressConfiguredControlRelease_) {
        services_.log.trace("workspace.desktop-selection.synchronization-withheld", {},
                            {{"reason", "application-activation-control-held"}, {"selection", selection->descriptor}});
        return;
    }
    if (lastKeyboardSignalUptime_) {
        const double age = uptime() - *lastKeyboardSignalUptime_;
        // With a lifetime of 0.75, a signal at 10.0 explains a different selection handed in at
        // 10.5 (age 0.5) but not at 10.8 (age 0.8). A negative age counts as expired.
        const bool recent = age >= 0 && age <= parameters_.recentKeyboardSignalLifetime;
        if (recent && selection != lastSelection_) {
            // Stored before onChange runs, so a callback that asks for lastSelection already gets
            // the new one.
            auto previous = std::exchange(lastSelection_, selection);
            traceSample(previous, selection, InputSource::keyboardShortcut, true);
            if (parameters_.onChange) parameters_.onChange(previous, *selection, InputSource::keyboardShortcut);
            lastKeyboardSignalUptime_.reset();
            return;
        }
        // A recent signal stays for the change it may still explain.
        if (!recent) lastKeyboardSignalUptime_.reset();
    }
    // Adopted silently: no change is published.
    const auto previous = std::exchange(lastSelection_, selection);
    services_.log.trace("workspace.desktop-selection.sample", {},
                        {{"previous", descriptorText(previous)}, {"current", selection->descriptor}, {"inputSource", "synchronization"},
                         {"published", "false"}});
}

void ActiveDesktopSelectionMonitor::recordKeyboardSignal(std::uint32_t eventType, std::uint16_t keyCode, std::uint64_t modifierFlags) {
    services_.log.trace("workspace.desktop-selection.input", {},
                        {{"eventType", eventTypeName(eventType)},
                         {"keyCode", std::to_string(keyCode)},
                         {"modifierFlags", std::to_string(modifierFlags)},
                         {"inputSource", "keyboardShortcut"}});
    lastKeyboardSignalUptime_ = uptime();
    observeNow(InputSource::keyboardShortcut);
    // The switch a shortcut asked for may land a moment later: sample again.
    mainQueue_->asyncAfter(kFollowUpSampleDelay, [weak = weak_from_this()] {
        auto monitor = weak.lock();
        // A pointer event, a matched shortcut or a restart may have cleared the signal since,
        // which cancels this sample. A newer signal restarts the age instead: with signals at 0.00
        // and 0.05, the block due at 0.08 measures 0.03.
        if (monitor == nullptr || !monitor->lastKeyboardSignalUptime_) return;
        const double age = monitor->uptime() - *monitor->lastKeyboardSignalUptime_;
        if (age >= 0 && age <= monitor->parameters_.recentKeyboardSignalLifetime) {
            monitor->observeNow(InputSource::keyboardShortcut);
        } else {
            monitor->lastKeyboardSignalUptime_.reset();
        }
    });
}

void ActiveDesktopSelectionMonitor::observeNow(InputSource source) {
    // A pointer action ends the keyboard's claim, so a selection synchronized afterwards is not
    // put down to an older shortcut.
    if (source == InputSource::pointingDevice) lastKeyboardSignalUptime_.reset();
    const auto current = parameters_.selectionProvider ? parameters_.selectionProvider() : std::nullopt;
    // No answer keeps the last known selection rather than replacing it with nothing, so the next
    // real answer is still compared with it.
    if (!current || current == lastSelection_) {
        traceSample(lastSelection_, current, source, false);
        return;
    }
    auto previous = std::exchange(lastSelection_, current);
    traceSample(previous, current, source, true);
    if (parameters_.onChange) parameters_.onChange(previous, *current, source);
}

void ActiveDesktopSelectionMonitor::traceSample(const std::optional<ActiveDesktopSelection>& previous,
                                                const std::optional<ActiveDesktopSelection>& current, std::optional<InputSource> source,
                                                bool published) const {
    // Every mouse release samples the Desktop, often without a change; those lines appear only
    // with input tracing on and go through traceInput. Published changes and keyboard samples go
    // to the ordinary trace.
    const bool unpublishedPointerSample = !published && source == InputSource::pointingDevice;
    if (unpublishedPointerSample && !parameters_.traceAllInputEvents) return;
    const TraceDetails details{{"previous", descriptorText(previous)},
                               {"current", descriptorText(current)},
                               {"inputSource", source ? std::string(inputSourceName(*source)) : "synchronization"},
                               {"published", published ? "true" : "false"}};
    if (unpublishedPointerSample) {
        traceInput("workspace.desktop-selection.sample", details);
    } else {
        services_.log.trace("workspace.desktop-selection.sample", {}, details);
    }
}

void ActiveDesktopSelectionMonitor::traceInput(std::string_view event, const TraceDetails& details) const {
    const double now = services_.runtime.uptime();
    services_.log.desktop().log(LogLevel::debug, AppLog::formatTrace(event, std::nullopt, details, now, false), true, now);
}

}  // namespace corvane
