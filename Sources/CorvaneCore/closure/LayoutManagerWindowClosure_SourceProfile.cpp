// Which Desktop a closed window belonged to, which tracked window is
// exactly it, and whether that Desktop is still the one on screen: the
// questions every step of a closure asks again before it acts.

#include <cmath>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {
using SourceDeclineKind = WindowClosurePreflightDeclineReason::Kind;
}  // namespace

// The key, the UUID and the display must all agree. A space with the right key but another UUID or
// another display is not this Desktop, so callers that found a profile by its key still run this
// check before they trust recorded evidence.
bool LayoutManagerWindowClosure::spaceMatchesProfile(const NativeSpaceInfo& space, const DesktopProfile& profile) {
    return space.key() == profile.nativeSpaceID() && space.uuid == profile.nativeSpaceUUID() &&
           sameDisplayIdentifier(space.displayIdentifier, profile.displayIdentifier());
}

std::shared_ptr<ManagedWindow> LayoutManagerWindowClosure::onlyWindowWithNativeIdentity(const NativeWindowIdentity& nativeIdentity,
                                                                                        const DesktopProfile& profile) {
    std::shared_ptr<ManagedWindow> found;
    // Matches are counted to the end of the list instead of stopping at the first. One match
    // returns that window; with two, `found` holds the second one, but the count of 2 turns the
    // answer into null, so a duplicated identity never resolves to an arbitrary window.
    int matches = 0;
    for (const auto& window : profile.allWindows()) {
        if (window->nativeWindowIdentity() != nativeIdentity) continue;
        found = window;
        ++matches;
    }
    return matches == 1 ? found : nullptr;
}

std::shared_ptr<ManagedWindow> LayoutManagerWindowClosure::exactWindowClosureCandidate(const NativeWindowIdentity& nativeIdentity,
                                                                                       const DesktopProfile& profile) const {
    auto found = onlyWindowWithNativeIdentity(nativeIdentity, profile);
    if (!found) return nullptr;
    // With canonical identity off, being the only match in the profile is enough. With it on, the
    // registry has to confirm the same window in both directions below.
    if (!c_.canonicalIdentityEnabled) return found;
    const CanonicalWindowRegistry& registry = *c_.modelRuntime->components().canonicalWindowRegistry;
    const auto trackingID = registry.trackingID(nativeIdentity);
    // First direction: the registry must give this native identity the same tracking ID as the
    // profile's window. If the profile tracks it as A and the registry says B, or knows nothing,
    // there is no exact candidate.
    if (!trackingID || *trackingID != found->trackingID()) return nullptr;
    const auto record = registry.record(*trackingID);
    // Second direction: the record behind that tracking ID must point back to the same native
    // identity. This catches a tracking ID that has since been tied to another native window.
    if (!record || record->nativeIdentity != nativeIdentity) return nullptr;
    return found;
}

bool LayoutManagerWindowClosure::closureTargetIsCurrent(const DesktopProfile& profile,
                                                        const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const {
    // Captured evidence decides alone: the active-space and availability checks below are not
    // consulted, so a Desktop can count as current through its evidence without being asked
    // whether it is the active one.
    if (visibleTarget) return spaceMatchesProfile(visibleTarget->space, profile) && c_.visibleTargets->isCurrent(*visibleTarget);
    if (!c_.desktopTracking->activeSpaceMatches(profile)) return false;
    // Without evidence, three sources must agree in turn: the tracked active space, the space
    // named by the current availability, and the management lease that came with it. Availability
    // in any state other than Available means the target is not current.
    const auto availability = c_.layoutManager->effectiveManagementAvailability();
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    if (!available || !spaceMatchesProfile(available->info, profile)) return false;
    return c_.managementStore->isCurrent(available->lease, profile.nativeSpaceID(), false);
}

std::shared_ptr<DesktopProfile> LayoutManagerWindowClosure::loadedProfile(const std::string& profileID) const {
    const auto& profiles = c_.modelRuntime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(profileID);
    // An unknown ID gives null rather than an error, and callers test for it. The returned shared
    // pointer keeps the profile alive even if the store drops it meanwhile.
    return found == profiles.end() ? nullptr : found->second;
}

// Absent: the route does not apply; present: it decided, possibly on none.
std::optional<std::optional<LayoutManagerWindowClosure::SourceProfile>> LayoutManagerWindowClosure::baselineSourceProfile(
    const NativeWindowIdentity& nativeIdentity, const std::optional<WindowClosurePreflightReservation>& reservation) const {
    if (!reservation || !reservation->baseline) return std::nullopt;
    const auto& baseline = *reservation->baseline;
    if (baseline.focusedNativeIdentity != nativeIdentity) return std::nullopt;
    auto profile = loadedProfile(baseline.profileID);
    // A profile that is gone or has moved to another revision makes the baseline inapplicable, not
    // decisive: the outer optional stays empty and the caller goes on to the next route.
    if (!profile || profile->revision() != baseline.profileRevision) return std::nullopt;
    if (baseline.visibleTarget) {
        if (c_.visibleTargets->isCurrent(*baseline.visibleTarget) && spaceMatchesProfile(baseline.visibleTarget->space, *profile)) {
            return std::optional<SourceProfile>(SourceProfile{profile, baseline.visibleTarget});
        }
        // Present but empty: the baseline named a visible target that no longer holds, so the
        // search ends with no source. Returning std::nullopt here would empty the outer optional
        // instead and let a later route pick a different Desktop.
        return std::optional<SourceProfile>();
    }
    // The baseline recorded no visible target, so one is captured now. If that fails, the tracked
    // active space can still vouch for the profile, which is then returned without evidence; if
    // neither does, the route decides on none.
    if (auto evidence = c_.visibleTargets->capture(*profile)) return std::optional<SourceProfile>(SourceProfile{profile, std::move(evidence)});
    if (c_.desktopTracking->activeSpaceMatches(*profile)) return std::optional<SourceProfile>(SourceProfile{profile, std::nullopt});
    return std::optional<SourceProfile>();
}

std::optional<std::optional<LayoutManagerWindowClosure::SourceProfile>> LayoutManagerWindowClosure::visibleDesktopSourceProfile(
    const NativeWindowIdentity& nativeIdentity, const NativeSpaceSnapshot& snapshot) const {
    std::vector<SourceProfile> found;
    for (const auto& space : snapshot.currentSpaces) {
        auto profile = loadedProfile(space.key());
        // Having the window is not enough: the profile must be initialized and hold it as its
        // exact candidate. Shown spaces that fail this, or whose evidence cannot be captured
        // below, are skipped and do not count towards the ambiguity test.
        if (!profile || !profile->isInitialized() || !exactWindowClosureCandidate(nativeIdentity, *profile)) continue;
        auto evidence = c_.visibleTargets->capture(*profile, {.topology = snapshot, .expectedSpace = space});
        if (evidence) found.push_back({std::move(profile), std::move(evidence)});
    }
    if (found.empty()) return std::nullopt;
    // The same window on the shown Desktops of two displays: no Desktop is its own.
    if (found.size() > 1) return std::optional<SourceProfile>();
    return std::optional<SourceProfile>(std::move(found.front()));
}

std::optional<LayoutManagerWindowClosure::SourceProfile> LayoutManagerWindowClosure::launchDestinationSourceProfile(
    const NativeWindowIdentity& nativeIdentity, double observedAtUptime, const NativeSpaceSnapshot& snapshot) const {
    const double now = c_.closureFocus->clock().uptime();
    // An observation time earlier than now is raised to now, a later one is kept: with now at 100,
    // 95 becomes 100 and 105 stays 105. NaN is replaced first because std::max would return it
    // unchanged and the finite test below would then drop the route.
    const double at = std::isnan(observedAtUptime) ? now : std::max(observedAtUptime, now);
    if (!std::isfinite(at) || c_.launchArbiter->pendingCreationFocusRecoveryIdentity(at) != nativeIdentity) return std::nullopt;
    const auto destination = c_.launchArbiter->currentDestination();
    if (!destination) return std::nullopt;
    auto profile = loadedProfile(destination->nativeSpaceID);
    if (!profile) return std::nullopt;
    auto evidence = c_.visibleTargets->capture(*profile, {.topology = snapshot});
    // The evidence test must come first, since the arbiter is handed the space inside it. Unlike
    // the baseline and active routes, this one never returns a source without evidence.
    if (!evidence || !c_.launchArbiter->workAreaLaunchDestinationIsCurrent(*destination, *profile, evidence->space)) return std::nullopt;
    return SourceProfile{std::move(profile), std::move(evidence)};
}

std::optional<LayoutManagerWindowClosure::SourceProfile> LayoutManagerWindowClosure::activeSourceProfile(const NativeSpaceSnapshot& snapshot) const {
    std::shared_ptr<DesktopProfile> profile;
    try {
        // A RuntimeFault passes through to the caller, while any other exception only means there
        // is no active source. The RuntimeFault handler must stay ahead of the catch-all, which
        // would otherwise swallow it.
        profile = c_.layoutManager->initializedActiveProfile(std::nullopt, std::nullopt);
    } catch (const RuntimeFault&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
    if (!profile || !c_.desktopTracking->activeSpaceMatches(*profile)) return std::nullopt;
    // The capture may come back empty and the source is still returned, because the active-space
    // match above already vouches for the profile.
    auto evidence = c_.visibleTargets->capture(*profile, {.topology = snapshot});
    return SourceProfile{std::move(profile), std::move(evidence)};
}

std::optional<LayoutManagerWindowClosure::SourceProfile> LayoutManagerWindowClosure::windowClosureSourceProfile(
    const NativeWindowIdentity& nativeIdentity, const std::optional<WindowClosurePreflightReservation>& reservation, double observedAtUptime) const {
    // The first route that decides wins, even when it decided on none: `*decided` may be an empty
    // optional and is returned as it is. The snapshot is taken only once the baseline route has
    // stepped aside, and the remaining routes share it so that they judge one and the same
    // topology.
    if (auto decided = baselineSourceProfile(nativeIdentity, reservation)) return *decided;
    const NativeSpaceSnapshot snapshot = c_.spaces->spaceSnapshot();
    if (auto decided = visibleDesktopSourceProfile(nativeIdentity, snapshot)) return *decided;
    if (auto launched = launchDestinationSourceProfile(nativeIdentity, observedAtUptime, snapshot)) return launched;
    return activeSourceProfile(snapshot);
}

bool LayoutManagerWindowClosure::managementIsUnavailable() const { return c_.management->isPaused() || c_.modelRuntime->isShuttingDown(); }

std::variant<LayoutManagerWindowClosure::ReadContext, WindowClosurePreflightDeclineReason> LayoutManagerWindowClosure::validateWindowClosureReadContext(
    const WindowClosurePendingContext& context) const {
    auto& closure = *c_.closureFocus;
    if (context.reservation && !closure.hasReservation(*context.reservation)) {
        // A reservation no longer held is reported by its deadline. With a deadline of 20.0, a
        // clock at 20.0 already says expired, while 19.9 says unavailable.
        return closure.clock().uptime() >= context.reservation->deadlineUptime ? SourceDeclineKind::reservationExpired
                                                                                : SourceDeclineKind::reservationUnavailable;
    }
    // The order of the checks fixes which reason is reported when several apply. These cheap
    // workspace-wide checks run before the profile is looked up.
    if (c_.operations->currentGeneration() != context.operationGeneration) return SourceDeclineKind::generationChanged;
    if (!c_.operations->stateSnapshot().activeExplicitOperations.empty()) return SourceDeclineKind::explicitOperationActive;
    if (closure.knownIntentRevision() != context.knownIntentRevision) return SourceDeclineKind::knownIntentChanged;
    if (managementIsUnavailable()) return SourceDeclineKind::managementUnavailable;
    auto profile = loadedProfile(context.profileID);
    if (!profile) return SourceDeclineKind::activeProfileUnavailable;
    if (profile->nativeSpaceID() != context.profileID) return SourceDeclineKind::activeSpaceChanged;
    const WorkspaceProfileRevision current = profile->revision();
    // A changed revision is not fatal by itself: the coordinator may accept the step from the
    // recorded revision to the current one for this destroyed window. Without that acceptance the
    // Desktop counts as changed.
    if (current != context.profileRevision &&
        !closure.closureAuthorityAcceptsProfileRevision(context.destroyedTrackingID, context.profileRevision, current)) {
        return SourceDeclineKind::activeSpaceChanged;
    }
    if (!closureTargetIsCurrent(*profile, context.visibleTarget)) return SourceDeclineKind::activeSpaceChanged;
    auto window = exactWindowClosureCandidate(context.destroyedNativeIdentity, *profile);
    // The native identity must still resolve to one exact window, and that window must carry the
    // tracking ID recorded in the context.
    if (!window || window->trackingID() != context.destroyedTrackingID) return SourceDeclineKind::canonicalIdentityChanged;
    if (window->processInstanceIdentity() != context.destroyedNativeIdentity.process) return SourceDeclineKind::processEpochChanged;
    const auto& placements = profile->activeLayer()->runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(window->trackingID());
    // The window must still be assigned to the very Desktop and WorkArea in the context. A missing
    // entry, another WorkArea or any other kind of placement declines.
    if (placement == placements.end() || placement->second != WindowPlacement::assigned(context.profileID, context.workAreaID)) {
        return SourceDeclineKind::placementChanged;
    }
    return ReadContext{std::move(profile), std::move(window)};
}

}  // namespace corvane
