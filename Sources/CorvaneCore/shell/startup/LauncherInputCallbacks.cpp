/*
 * Wraps three of the monitor's callbacks so that launcher input reaches the interaction processor.
 * Each wrapper first runs the callback it replaced, then stops if the command palette is up, and
 * only then looks at the input. Keyboard input comes by two paths, a preflight that forwards
 * directly and a general one that traces and filters, and the filter keeps a Return from being
 * processed on both. The wrappers share one immutable copy of the services and hold the processor
 * weakly, so input arriving after it is gone is dropped.
 */
#include "CorvaneCore/shell/startup/LauncherInputCallbacks.hpp"

#include <algorithm>
#include <cstdint>

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionProcessor.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/shell/startup/PointingFocusIntake.hpp"

namespace corvane {

namespace {

constexpr std::uint16_t kLauncherReturnKeyCode = 36;
constexpr std::uint16_t kLauncherKeypadEnterKeyCode = 76;
// Shift, Control, Option, Command and Function make a Return something else.
constexpr std::uint64_t kLauncherReturnDisqualifyingModifiers = (1ULL << 17) | (1ULL << 18) | (1ULL << 19) | (1ULL << 20) | (1ULL << 23);

WorkAreaLauncherKeyboardInteraction launcherKeyboardInteraction(const ActiveDesktopKeyboardInput& input) {
    return {input.eventTimestampUptime, input.callbackReceivedAtUptime, input.deliverySource};
}

// The switch has no default, so a compiler can warn when a new source is added. The return after
// it covers a value outside the listed ones.
std::string launcherDeliverySourceText(ActiveDesktopKeyboardDeliverySource source) {
    switch (source) {
        case ActiveDesktopKeyboardDeliverySource::cgEventTap: return "cg-event-tap";
        case ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor: return "global-nsevent-monitor";
        case ActiveDesktopKeyboardDeliverySource::localNSEventMonitor: return "local-nsevent-monitor";
    }
    return "cg-event-tap";
}

std::string launcherLatencyMilliseconds(double from, double to) { return std::to_string(static_cast<std::int64_t>(std::max(0.0, to - from) * 1000)); }

// Only observes: it writes one trace and never forwards the Return. The arbiter and the secure
// input diagnostics are optional. Without an arbiter or a current destination the revision reads
// "none", and without diagnostics their details are left out.
void traceObservedLauncherReturn(const LauncherInputServices& services, const ActiveDesktopKeyboardInput& input) {
    const std::optional<WorkAreaLaunchDestination> destination = services.arbiter ? services.arbiter->currentDestination() : std::nullopt;
    TraceDetails details{
        {"callbackLatencyMs", launcherLatencyMilliseconds(input.eventTimestampUptime, input.callbackReceivedAtUptime)},
        {"deliverySource", launcherDeliverySourceText(input.deliverySource)},
        {"destinationRevision", destination ? destination->revision.uuidString() : "none"},
        {"duplicate", input.isCrossSourceDuplicate ? "true" : "false"},
        {"eventTimestamp", AppLog::shortestDecimalText(input.eventTimestampUptime)},
        {"eventTimestampSource", input.eventTimestampIsKernelDerived ? "kernel" : "fallback"},
        {"processingLatencyMs", launcherLatencyMilliseconds(input.eventTimestampUptime, input.processedAtUptime)},
    };
    if (services.secureInput) details.merge(services.secureInput->snapshot().traceDetails());
    services.log.trace("workspace.logical-launch-handoff.launcher-return-observed", {}, details, services.log.desktop());
}

}  // namespace

// Must run after the other callbacks have been put into the parameters, since a later assignment
// would replace these wrappers. The log is held by reference in the services, so it has to outlive
// the callbacks.
void installLauncherInputCallbacks(ActiveDesktopSelectionMonitor::Parameters& parameters, LauncherInputServices services) {
    auto shared = std::make_shared<const LauncherInputServices>(std::move(services));

    // This path checks neither key code nor modifiers, so whatever arrives as preflight goes to
    // the processor unless the palette is up.
    parameters.onKeyboardPreflight = [shared, next = std::move(parameters.onKeyboardPreflight)](const ActiveDesktopKeyboardInput& input) {
        if (next) next(input);
        if (shared->paletteIsUp && shared->paletteIsUp()) return;
        if (auto processor = shared->processor.lock()) processor->processKeyboardReturn(launcherKeyboardInteraction(input));
    };

    parameters.onKeyboardInput = [shared, next = std::move(parameters.onKeyboardInput)](const ActiveDesktopKeyboardInput& input) {
        if (next) next(input);
        if (shared->paletteIsUp && shared->paletteIsUp()) return;
        if (input.keyCode != kLauncherReturnKeyCode && input.keyCode != kLauncherKeypadEnterKeyCode) return;
        // Traced before the filter below, so the log also shows tap deliveries, duplicates and
        // modified Returns that are not forwarded here. Return with Shift sets bit 17, which is in
        // the mask, so it is traced and then dropped. Caps Lock is bit 16, outside the mask, and
        // does not disqualify.
        traceObservedLauncherReturn(*shared, input);
        // The tap hands its Returns over in its own callback.
        if (input.deliverySource == ActiveDesktopKeyboardDeliverySource::cgEventTap || input.isCrossSourceDuplicate ||
            (input.modifierFlags & kLauncherReturnDisqualifyingModifiers) != 0) {
            return;
        }
        if (auto processor = shared->processor.lock()) processor->processKeyboardReturn(launcherKeyboardInteraction(input));
    };

    parameters.onPointingPreflight = [shared, next = std::move(parameters.onPointingPreflight)](const ActiveDesktopPointingInput& input) {
        if (next) next(input);
        // A pointing event without a location is dropped here, which is what makes the dereference
        // of the location below valid.
        if ((shared->paletteIsUp && shared->paletteIsUp()) || !input.location) return;
        const bool press = pointingInputIsPress(input);
        // Input that is neither press nor release, such as movement, ends here before the
        // processor is locked.
        if (!press && !pointingInputIsRelease(input)) return;
        auto processor = shared->processor.lock();
        if (!processor) return;
        processor->processPointing({press ? WorkAreaLauncherPointingInteraction::Phase::down : WorkAreaLauncherPointingInteraction::Phase::up,
                                    input.buttonNumber, *input.location, input.eventTimestampUptime, input.callbackReceivedAtUptime});
    };
}

}  // namespace corvane
