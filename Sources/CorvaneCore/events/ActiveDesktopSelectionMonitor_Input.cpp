// The input paths of the Desktop selection monitor: the event monitors'
// handler and the tap's key-down handler, the pairing of the two deliveries
// of one key-down, keyboard signals and pointer samples.

#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"

#include <limits>
#include <utility>

namespace corvane {

namespace {

// Held while typing shortcuts rather than text: only then does a traced key
// press carry its key code.
constexpr std::uint64_t kShortcutModifierMask = 0x1c0000;

// Presses and releases both count, so the preflight in handleMonitorEvent sees each end of a
// click; moves, drags and scrolling do not.
bool isMouseButtonEvent(std::uint32_t type) {
    switch (static_cast<InputEventType>(type)) {
        case InputEventType::leftMouseDown:
        case InputEventType::leftMouseUp:
        case InputEventType::rightMouseDown:
        case InputEventType::rightMouseUp:
        case InputEventType::otherMouseDown:
        case InputEventType::otherMouseUp: return true;
        default: return false;
    }
}

bool isMouseUp(std::uint32_t type) {
    const auto kind = static_cast<InputEventType>(type);
    return kind == InputEventType::leftMouseUp || kind == InputEventType::rightMouseUp || kind == InputEventType::otherMouseUp;
}

bool isDrag(InputEventType type) {
    return type == InputEventType::leftMouseDragged || type == InputEventType::rightMouseDragged || type == InputEventType::otherMouseDragged;
}

bool isPointingEvent(std::uint32_t type) {
    const auto kind = static_cast<InputEventType>(type);
    return isMouseButtonEvent(type) || kind == InputEventType::mouseMoved || isDrag(kind) || kind == InputEventType::scrollWheel;
}

bool isControlKey(std::uint16_t keyCode) {
    return keyCode == ActiveDesktopSelectionMonitor::kLeftControlKeyCode || keyCode == ActiveDesktopSelectionMonitor::kRightControlKeyCode;
}

}  // namespace

void ActiveDesktopSelectionMonitor::handleMonitorEvent(const InputEvent& event, ActiveDesktopKeyboardDeliverySource deliverySource) {
    // Advanced before the panel test below, so a click on the interaction panel still counts as
    // user input although nothing else here sees it.
    services_.userInputRevision.advance(event.type, event.hasKernelTimestamp() ? event.timestamp : uptime());
    if (deliverySource == ActiveDesktopKeyboardDeliverySource::localNSEventMonitor && event.windowNumber != 0 &&
        services_.isStackHUDInteractionWindow && services_.isStackHUDInteractionWindow(event.windowNumber)) {
        return;
    }
    traceRawEventIfNeeded(event);

    EventSample sample;
    sample.callbackReceivedAtUptime = uptime();
    // Read at delivery, so a change of the setting before process runs does not alter how this
    // key-down is treated. With no provider, this path offers nothing to onRawKeyDown.
    sample.permitsRawShortcutIntent = parameters_.rawKeyDownIsEnabled ? parameters_.rawKeyDownIsEnabled() : false;
    sample.type = static_cast<std::uint32_t>(event.type);
    const bool isKeyEvent = event.type == InputEventType::keyDown || event.type == InputEventType::keyUp || event.type == InputEventType::flagsChanged;
    sample.keyCode = isKeyEvent ? static_cast<std::uint16_t>(event.keyCode) : 0;
    sample.modifierFlagsRawValue = event.modifierFlags;
    sample.buttonNumber = event.buttonNumber;
    // An event without a location of its own is where the pointer is now.
    sample.location = event.location ? event.location : services_.windowServer.cursorLocation();
    sample.eventTimestampIsKernelDerived = event.hasKernelTimestamp();
    sample.timestamp = sample.eventTimestampIsKernelDerived ? event.timestamp : sample.callbackReceivedAtUptime;
    sample.deliverySource = deliverySource;
    sample.isARepeat = event.type == InputEventType::keyDown && event.isRepeat;

    // Runs before the block is queued, so the preflight receiver sees a press or release ahead of
    // onPointingInput for the same event.
    if (isMouseButtonEvent(sample.type) && parameters_.onPointingPreflight) {
        parameters_.onPointingPreflight(ActiveDesktopPointingInput{sample.type, sample.buttonNumber, sample.location, sample.deliverySource,
                                                                   sample.timestamp, sample.callbackReceivedAtUptime});
    }
    mainQueue_->async([weak = weak_from_this(), sample] {
        if (auto monitor = weak.lock()) monitor->process(sample);
    });
}

void ActiveDesktopSelectionMonitor::traceRawEventIfNeeded(const InputEvent& event) const {
    if (!parameters_.traceAllInputEvents) return;
    const auto type = event.type;
    if (type == InputEventType::mouseMoved || isDrag(type)) return;
    const bool isKeyPress = type == InputEventType::keyDown || type == InputEventType::keyUp;
    if (isKeyPress && (event.modifierFlags & kDesktopShortcutModifierMask) == 0) return;
    TraceDetails details{{"deliverySource", "nsEvent"},
                         {"eventType", eventTypeName(static_cast<std::uint32_t>(type))},
                         {"modifierFlags", std::to_string(event.modifierFlags)},
                         {"repeat", type == InputEventType::keyDown && event.isRepeat ? "true" : "false"}};
    // A modifier change always names its key, a press does so if its flags meet 0x1c0000 (Control
    // alone, 0x40000, is enough), and mouse or scroll events say none. A press that passed the
    // test above on another modifier bit gets a line with no keyCode entry.
    if (type == InputEventType::flagsChanged || (isKeyPress && (event.modifierFlags & kShortcutModifierMask) != 0)) {
        details["keyCode"] = std::to_string(event.keyCode);
    } else if (!isKeyPress) {
        details["keyCode"] = "none";
    }
    traceInput("workspace.desktop-selection.raw-input", details);
}

void ActiveDesktopSelectionMonitor::process(const EventSample& sample) {
    const bool control = (sample.modifierFlagsRawValue & kControlFlag) != 0;
    const auto type = static_cast<InputEventType>(sample.type);
    // While the suppression is on, every modifier change stops here, so pressing or releasing
    // another modifier neither ends it nor records a signal. Key and pointer events go on to the
    // switch.
    if (suppressConfiguredControlRelease_) {
        if (type == InputEventType::flagsChanged) {
            // The release of the Control key that went with a configured
            // shortcut is part of that shortcut, not a new signal.
            if (isControlKey(sample.keyCode) && !control) {
                suppressConfiguredControlRelease_ = false;
                // A key-up with Control still down may have recorded a signal in the meantime; it
                // belongs to the same shortcut and is dropped with it.
                lastKeyboardSignalUptime_.reset();
            }
            return;
        }
        // A key-down without Control shows that the release was missed, so the suppression ends
        // and the key is handled as usual.
        if (type == InputEventType::keyDown && !control) suppressConfiguredControlRelease_ = false;
    }
    switch (type) {
        case InputEventType::keyDown: processKeyDown(sample, control); return;
        case InputEventType::keyUp:
            if (control) recordKeyboardSignal(sample.type, sample.keyCode, sample.modifierFlagsRawValue);
            return;
        case InputEventType::flagsChanged:
            // With both Control keys held, letting go of the first leaves the flag set and records
            // nothing; letting go of the second does.
            if (isControlKey(sample.keyCode) && !control) recordKeyboardSignal(sample.type, sample.keyCode, sample.modifierFlagsRawValue);
            return;
        default:
            if (isPointingEvent(sample.type)) processPointing(sample);
            return;
    }
}

void ActiveDesktopSelectionMonitor::processKeyDown(const EventSample& sample, bool control) {
    const auto outcome = offerRawKeyDown(sample.keyCode, sample.modifierFlagsRawValue, sample.timestamp, sample.isARepeat,
                                         sample.permitsRawShortcutIntent, std::nullopt, RawKeyDownDeliverySource::nsEvent);
    // A consumed shortcut is kept from onKeyboardInput and leaves no signal, since its receiver
    // handles the switch. Repeats have been through the offer above but produce neither keyboard
    // input nor a sample, so a held key counts once.
    if (outcome == RawKeyDownOutcome::consumedByShortcut || sample.isARepeat) return;
    if (parameters_.onKeyboardInput) {
        parameters_.onKeyboardInput(ActiveDesktopKeyboardInput{sample.keyCode, sample.modifierFlagsRawValue, sample.deliverySource, sample.timestamp,
                                                               sample.callbackReceivedAtUptime, uptime(), sample.eventTimestampIsKernelDerived,
                                                               outcome == RawKeyDownOutcome::crossSourceDuplicate});
    }
    // Reached for a cross-source duplicate as well: the tap's delivery recorded nothing, so this
    // is where the keyboard signal comes from.
    if (control) recordKeyboardSignal(sample.type, sample.keyCode, sample.modifierFlagsRawValue);
}

void ActiveDesktopSelectionMonitor::processPointing(const EventSample& sample) {
    if (parameters_.onPointingInput) {
        parameters_.onPointingInput(ActiveDesktopPointingInput{sample.type, sample.buttonNumber, sample.location, sample.deliverySource,
                                                               sample.timestamp, sample.callbackReceivedAtUptime});
    }
    if (!isMouseUp(sample.type)) {
        // The pointer moved or pressed since any keyboard signal.
        lastKeyboardSignalUptime_.reset();
        return;
    }
    if (parameters_.traceAllInputEvents) {
        traceInput("workspace.desktop-selection.input", {{"eventType", eventTypeName(sample.type)},
                                                         {"keyCode", "0"},
                                                         {"modifierFlags", std::to_string(sample.modifierFlagsRawValue)},
                                                         {"inputSource", "pointingDevice"}});
    }
    observeNow(InputSource::pointingDevice);
}

ActiveDesktopSelectionMonitor::RawKeyDownOutcome ActiveDesktopSelectionMonitor::offerRawKeyDown(
    std::uint16_t keyCode, std::uint64_t modifierFlags, double timestamp, bool isARepeat, bool permitsRawShortcutIntent,
    const std::optional<ConfiguredDesktopShortcutSnapshot>& preEventSnapshot, RawKeyDownDeliverySource source) {
    // The time of handling on the main thread, not the event's own time stamp, decides the
    // pairing.
    const double now = uptime();
    // Only these bits are compared, so the deliveries may differ in other flags and still pair.
    // onRawKeyDown gets the full flags.
    const std::uint64_t modifiers = modifierFlags & kDesktopShortcutModifierMask;
    const bool control = (modifierFlags & kControlFlag) != 0;
    // Two key-downs from the same source never pair, so auto-repeats on one path are each treated
    // as new.
    const auto otherSource = source == RawKeyDownDeliverySource::nsEvent ? RawKeyDownDeliverySource::cgEventTap : RawKeyDownDeliverySource::nsEvent;

    // The second delivery of a key-down the other path already offered.
    if (recentRawKeyDown_ && recentRawKeyDown_->source == otherSource && recentRawKeyDown_->keyCode == keyCode &&
        recentRawKeyDown_->modifiers == modifiers && now - recentRawKeyDown_->receivedAtUptime >= 0 &&
        now - recentRawKeyDown_->receivedAtUptime <= kPairingWindow) {
        const bool matched = recentRawKeyDown_->matchedConfiguredShortcut;
        recentRawKeyDown_.reset();
        if (!matched) return RawKeyDownOutcome::crossSourceDuplicate;
        // Repeats what the first delivery did, as events handled between the two may have recorded
        // a signal or ended the suppression.
        lastKeyboardSignalUptime_.reset();
        suppressConfiguredControlRelease_ = control;
        return RawKeyDownOutcome::consumedByShortcut;
    }

    bool matched = false;
    if (permitsRawShortcutIntent) {
        // Starts at 1 and wraps from the maximum back to 1, so 0 is never handed out. Numbers are
        // spent only on permitted key-downs.
        nextEventSequence_ = nextEventSequence_ == std::numeric_limits<std::uint64_t>::max() ? 1 : nextEventSequence_ + 1;
        if (parameters_.onRawKeyDown) {
            matched = parameters_.onRawKeyDown(RawDesktopShortcutKeyEvent{keyCode, modifierFlags, timestamp, nextEventSequence_, isARepeat, preEventSnapshot});
        }
    }
    // Kept even when the key-down was not permitted or not matched, so its second delivery is
    // still recognised as a duplicate. There is one slot: a newer key-down replaces the record.
    recentRawKeyDown_ = RecentRawKeyDown{keyCode, modifiers, now, source, matched};
    if (!matched) return RawKeyDownOutcome::offered;
    // A configured Desktop shortcut: the router owns the switch it asked for.
    lastKeyboardSignalUptime_.reset();
    // A shortcut without Control has no Control release to wait for, and turns any earlier
    // suppression off.
    suppressConfiguredControlRelease_ = control;
    return RawKeyDownOutcome::consumedByShortcut;
}

void ActiveDesktopSelectionMonitor::handleTapKeyDown(const std::weak_ptr<ActiveDesktopSelectionMonitor>& monitor,
                                                     const std::function<void(const ActiveDesktopKeyboardInput&)>& onKeyboardPreflight,
                                                     const std::shared_ptr<DispatchQueue>& mainQueue, const DesktopShortcutCGKeyDownSample& sample) {
    // On the tap's thread: a bare Return or Enter goes to the preflight at
    // once, everything else waits for the main thread.
    const bool isReturn = sample.keyCode == kReturnKeyCode || sample.keyCode == kKeypadEnterKeyCode;
    if (!sample.isARepeat && (sample.modifierFlagsRawValue & kDesktopShortcutModifierMask) == 0 && isReturn && onKeyboardPreflight) {
        // The callback time doubles as the processing time, because the preflight runs right in
        // the callback.
        onKeyboardPreflight(ActiveDesktopKeyboardInput{sample.keyCode, sample.modifierFlagsRawValue, ActiveDesktopKeyboardDeliverySource::cgEventTap,
                                                       sample.timestamp, sample.callbackReceivedAtUptime, sample.callbackReceivedAtUptime,
                                                       sample.eventTimestampIsKernelDerived, false});
    }
    // The weak pointer is locked only on the main queue. Locking it here could leave the tap's
    // thread holding the last reference and destroying the monitor.
    mainQueue->async([monitor, sample] {
        if (auto current = monitor.lock()) current->processCGKeyDown(sample);
    });
}

void ActiveDesktopSelectionMonitor::processCGKeyDown(const DesktopShortcutCGKeyDownSample& sample) {
    // Both masks apply as in traceRawEventIfNeeded: no line without a shortcut modifier, and no
    // key code without Control, Option or Command.
    if (parameters_.traceAllInputEvents && (sample.modifierFlagsRawValue & kDesktopShortcutModifierMask) != 0) {
        TraceDetails details{{"deliverySource", "cgEventTap"},
                             {"eventType", "keyDown"},
                             {"modifierFlags", std::to_string(sample.modifierFlagsRawValue)},
                             {"permitsRawShortcutIntent", sample.permitsRawShortcutIntent ? "true" : "false"},
                             {"repeat", sample.isARepeat ? "true" : "false"}};
        if ((sample.modifierFlagsRawValue & kShortcutModifierMask) != 0) details["keyCode"] = std::to_string(sample.keyCode);
        traceInput("workspace.desktop-selection.raw-input", details);
    }
    // The tap never records a keyboard signal or samples the Desktop: that
    // follows the event monitors' delivery of the same key.
    const auto outcome = offerRawKeyDown(sample.keyCode, sample.modifierFlagsRawValue, sample.timestamp, sample.isARepeat,
                                         sample.permitsRawShortcutIntent, sample.preEventSnapshot, RawKeyDownDeliverySource::cgEventTap);
    if (outcome == RawKeyDownOutcome::consumedByShortcut || sample.isARepeat) return;
    // If this delivery comes first it is passed on unflagged, and the event monitor's copy, once
    // paired with it, follows flagged. A receiver that wants one call per press must test
    // isCrossSourceDuplicate.
    if (parameters_.onKeyboardInput) {
        parameters_.onKeyboardInput(ActiveDesktopKeyboardInput{sample.keyCode, sample.modifierFlagsRawValue, ActiveDesktopKeyboardDeliverySource::cgEventTap,
                                                               sample.timestamp, sample.callbackReceivedAtUptime, uptime(),
                                                               sample.eventTimestampIsKernelDerived,
                                                               outcome == RawKeyDownOutcome::crossSourceDuplicate});
    }
}

}  // namespace corvane
