/*
 * Narrows a registry snapshot to one launcher panel or gives the reason none can be named. One
 * path filters the window list step by step (live owner, layer, click location, uniqueness), and
 * the first step that leaves nothing decides the rejection reason. The other path ignores the
 * window list and relies on recently recorded panel hints instead. Both compare full process
 * identities, so a process id reused by another instance proves nothing. No state is kept between
 * calls.
 */
#include "CorvaneCore/launch/WorkAreaLauncherInteractionResolver.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace corvane {

namespace {

using ResolverReason = WorkAreaLauncherInputRejectionReason;

// In seconds of uptime: the first bounds the time from key press to proof, the second the age of a
// hint at the press. They are checked separately, so a hint may be up to 0.35 s old when the proof
// runs.
constexpr double kRecentPanelMaximumProofDelay = 0.1;
constexpr double kRecentPanelMaximumAge = 0.25;

// The returned pointers refer into the registry argument, so that snapshot must outlive the
// result.
std::vector<const WorkAreaLauncherProcessRegistration*> resolverLiveRegistrations(const WorkAreaLauncherRegistrySnapshot& registry,
                                                                                 const WorkAreaLauncherInteractionResolver::CurrentProcessIdentity& currentProcessIdentity) {
    std::vector<const WorkAreaLauncherProcessRegistration*> live;
    for (const WorkAreaLauncherProcessRegistration& registration : registry.processes) {
        // An identity that cannot be read is an empty optional, which never equals a registration,
        // so such a process counts as not live.
        if (currentProcessIdentity(registration.processIdentity.pid) == registration.processIdentity) live.push_back(&registration);
    }
    return live;
}

const WorkAreaLauncherProcessRegistration* resolverRegistrationOf(const std::vector<const WorkAreaLauncherProcessRegistration*>& live, std::int64_t pid) {
    const auto found = std::find_if(live.begin(), live.end(), [pid](const auto* registration) { return registration->processIdentity.pid == pid; });
    return found == live.end() ? nullptr : *found;
}

// The order of the checks fixes which reason is reported: an empty registry comes before dead
// instances, then a missing window, a wrong layer, a missed click and lastly ambiguity.
WorkAreaLauncherInteractionResolution resolveGeneral(const WorkAreaLauncherRegistrySnapshot& registry, const std::vector<DebugWindowSnapshot>& snapshots,
                                                     bool keyboard, const std::optional<Point>& pointerLocation,
                                                     const WorkAreaLauncherInteractionResolver::CurrentProcessIdentity& currentProcessIdentity) {
    if (registry.processes.empty()) return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::launcherProcessUnregistered);
    const auto live = resolverLiveRegistrations(registry, currentProcessIdentity);
    if (live.empty()) return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::launcherProcessEpochMismatch);

    std::vector<const DebugWindowSnapshot*> candidates;
    for (const DebugWindowSnapshot& row : snapshots) {
        // A window row carries just a process id; matching it against the live list ties it to a
        // verified instance. Rows without area are dropped, so they cannot make the result
        // ambiguous.
        if (row.bounds.width > 0 && row.bounds.height > 0 && resolverRegistrationOf(live, row.ownerPID)) candidates.push_back(&row);
    }
    if (candidates.empty()) return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::launcherPanelNotOnscreen);

    const auto eligibleLayer = [keyboard](std::int64_t layer) {
        return keyboard ? launcher_panel::isKeyboardEligibleLayer(layer) : launcher_panel::isEligibleLayer(layer);
    };
    std::vector<const DebugWindowSnapshot*> eligible;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(eligible), [&](const auto* row) { return eligibleLayer(row->layer); });
    if (eligible.empty()) {
        // This looks at the candidates from before the layer filter. For a Return, a launcher
        // window at layer 0 gives the insufficient-evidence reason; a click that gets here always
        // reports an ineligible layer.
        const bool layerZeroShown = std::any_of(candidates.begin(), candidates.end(), [](const auto* row) { return row->layer == 0; });
        return WorkAreaLauncherInteractionResolution::rejected(keyboard && layerZeroShown ? ResolverReason::keyboardPanelEvidenceInsufficient
                                                                                          : ResolverReason::launcherPanelLayerIneligible);
    }
    if (pointerLocation) {
        std::erase_if(eligible, [&](const auto* row) { return !row->bounds.rect().contains(*pointerLocation); });
        if (eligible.empty()) return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::launcherPanelHitTestMiss);
    }

    // Stacking order is not used to break ties: two overlapping panels under one click are
    // ambiguous even though one is in front. Counting also catches a single window listed twice,
    // where the map has size 1 but the count is 2.
    std::unordered_map<WindowServerAddress, int> occurrences;
    for (const auto* row : eligible) ++occurrences[WindowServerAddress{static_cast<std::int32_t>(row->ownerPID), row->windowID}];
    if (occurrences.size() != 1 || occurrences.begin()->second != 1) return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::ambiguousLauncherWindows);

    // The uniqueness check leaves exactly one eligible row, and its owner was found in the live
    // list earlier, so neither dereference can fail.
    const DebugWindowSnapshot& row = *eligible.front();
    const WorkAreaLauncherProcessRegistration& registration = *resolverRegistrationOf(live, row.ownerPID);
    return WorkAreaLauncherInteractionResolution::accepted(
        WorkAreaLauncherPanelProof{registration, NativeWindowIdentity{registration.processIdentity, row.windowID}, row.bounds, row.layer});
}

}  // namespace

WorkAreaLauncherInteractionResolution WorkAreaLauncherInteractionResolver::resolve(const WorkAreaLauncherRegistrySnapshot& registry, const std::vector<DebugWindowSnapshot>& snapshots,
                                              const WorkAreaLauncherInteractionKind& kind, const WorkAreaLauncherInteractionResolver::CurrentProcessIdentity& currentProcessIdentity) {
    return resolveGeneral(registry, snapshots, !kind.pointerLocation.has_value(), kind.pointerLocation, currentProcessIdentity);
}

WorkAreaLauncherInteractionResolution WorkAreaLauncherInteractionResolver::resolveRecentKeyboardPanel(const WorkAreaLauncherRegistrySnapshot& registry, double eventObservedAtUptime,
                                                                 double now, const WorkAreaLauncherInteractionResolver::CurrentProcessIdentity& currentProcessIdentity) {
    // Non-finite times are refused first because comparisons with NaN are false and would slip
    // past the range checks. With a press at 100.00, a proof at 100.08 continues, while one at
    // 100.15 or at 99.99 is rejected.
    if (!std::isfinite(eventObservedAtUptime) || !std::isfinite(now) || eventObservedAtUptime > now ||
        now - eventObservedAtUptime > kRecentPanelMaximumProofDelay) {
        return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::launcherPanelNotOnscreen);
    }
    std::vector<const WorkAreaLauncherPanelHint*> recent;
    for (const WorkAreaLauncherPanelHint& hint : registry.panelHints) {
        // A hint recorded after the press does not count. For a press at 100.00, a hint from 99.80
        // qualifies and one from 99.70 is too old.
        if (launcher_panel::isKeyboardEligibleLayer(hint.layer) && hint.observedAtUptime <= eventObservedAtUptime &&
            eventObservedAtUptime - hint.observedAtUptime <= kRecentPanelMaximumAge) {
            recent.push_back(&hint);
        }
    }
    if (recent.empty()) return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::launcherPanelNotOnscreen);
    // Two recent hints are ambiguous even when they belong to the same launcher; the newer one is
    // not preferred.
    if (recent.size() > 1) return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::ambiguousLauncherWindows);
    const WorkAreaLauncherPanelHint& hint = *recent.front();
    const auto registration = std::find_if(registry.processes.begin(), registry.processes.end(), [&](const auto& candidate) {
        return candidate.processIdentity == hint.nativeIdentity.process;
    });
    // The hint's process must still be registered and still be the instance running under that id;
    // a launcher that quit right after the Return therefore fails here.
    if (registration == registry.processes.end() || currentProcessIdentity(registration->processIdentity.pid) != registration->processIdentity) {
        return WorkAreaLauncherInteractionResolution::rejected(ResolverReason::launcherProcessEpochMismatch);
    }
    return WorkAreaLauncherInteractionResolution::accepted(WorkAreaLauncherPanelProof{*registration, hint.nativeIdentity, hint.bounds, hint.layer});
}

}  // namespace corvane
