/*
 * Clears, conditionally clears and rebases three pieces of state held elsewhere: the logical
 * focus, the navigation anchor and the arbiter's launch destination. The clearing operations that
 * trace read the destination and the arbiter's trace snapshot first, since both would be gone or
 * changed by the time the trace is written. Calls that carry an expected revision or generation
 * change nothing when it is stale, and trace that outcome under a separate event name. A rebase
 * follows the active layer's selected WorkArea. Back-layer arrival questions are passed on to an
 * object installed later, held under its own lock.
 */
#include "CorvaneCore/navigation/DirectionalIntent.hpp"

#include <algorithm>
#include <vector>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/navigation/LayoutManagerBackLayerArrival.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

namespace {

// Writes "none" for a missing id, so a trace keeps the same set of keys whether or not a claim,
// reservation, session or revision exists.
std::string directionalIntentUuidText(const std::optional<Uuid>& uuid) { return uuid ? uuid->uuidString() : "none"; }

// The record points at the Desktop: the same key exactly, the display ignoring case.
template <class Record>
bool directionalIntentPointsAt(const std::optional<Record>& record, const DesktopProfile& profile) {
    // Both the Space and the display must agree. A record with the same Space key but another
    // display does not match, and an empty record never does.
    return record && record->nativeSpaceID == profile.nativeSpaceID() && sameDisplayIdentifier(record->displayIdentifier, profile.displayIdentifier());
}

}  // namespace

DirectionalIntent::DirectionalIntent(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// Without a shortcut authority the generation is 0, so records made by a rebase then carry 0 as
// their Space generation.
std::uint64_t DirectionalIntent::currentSpaceGeneration() const {
    return collaborators_.desktopShortcutAuthority ? collaborators_.desktopShortcutAuthority->generation() : 0;
}

std::uint64_t DirectionalIntent::currentGeometryGeneration() const { return collaborators_.geometryGate.systemLayoutGeneration(); }

// Clears all three without any staleness check. With no focus, no anchor and no destination it
// returns false before clearing or tracing, so a repeated call leaves no second trace.
bool DirectionalIntent::clearAllDirectionalIntent(const std::string& reason) {
    ModelLaunchArbitration& arbiter = *collaborators_.launchArbiter;
    const auto destination = arbiter.currentDestination();
    const auto authority = arbiter.traceSnapshot();
    if (!collaborators_.logicalFocus->focus() && !collaborators_.anchor->anchor() && !destination) return false;
    collaborators_.logicalFocus->clear();
    collaborators_.anchor->clear();
    arbiter.clearDestination();
    trace("workspace.directional-focus.intent-cleared", traceDetails(reason, destination, authority, std::nullopt));
    return true;
}

// The comparison and the clearing happen inside one mutateIf call on the generation that belongs
// to the logical focus store. For example, a caller that saw generation 7 and finds 8 is refused
// at the first test, before the launch arbiter is touched. Both outcomes are traced with the
// destination as it was before the attempt.
bool DirectionalIntent::clearAllDirectionalIntent(const std::string& reason, const std::optional<Uuid>& expectedDestinationRevision,
                                                  std::uint64_t expectedDirectionalGeneration) {
    ModelLaunchArbitration& arbiter = *collaborators_.launchArbiter;
    const auto destination = arbiter.currentDestination();
    const auto authority = arbiter.traceSnapshot();
    DirectionalIntentGeneration& generation = collaborators_.logicalFocus->generation();
    const bool proceeded = generation
                               .mutateIf([&](std::uint64_t current) {
                                   // Tested first because the next step may already clear the
                                   // destination. In the other order, a stale generation could
                                   // lose a launch destination while the focus and anchor stayed.
                                   if (current != expectedDirectionalGeneration) return false;
                                   // With an expected revision, the arbiter compares and clears in
                                   // one call. Without one, the caller saw no destination, so a
                                   // destination that has appeared since counts as a disagreement.
                                   const bool destinationAgrees = expectedDestinationRevision
                                                                      ? arbiter.clearDestinationIfRevision(*expectedDestinationRevision)
                                                                      : !arbiter.currentDestination();
                                   // Last point of refusal. Neither store has been written yet, so
                                   // leaving here keeps focus and anchor as they were.
                                   if (!destinationAgrees) return false;
                                   // The non-advancing setters are used because mutateIf accounts
                                   // for the one generation step. The ordinary setters would add
                                   // steps of their own for a single clear.
                                   collaborators_.logicalFocus->replaceWithoutAdvancing(std::nullopt);
                                   collaborators_.anchor->replaceWithoutAdvancing(std::nullopt);
                                   return true;
                               })
                               .has_value();
    trace(proceeded ? "workspace.directional-focus.intent-cleared" : "workspace.directional-focus.clear-ignored-stale",
          traceDetails(reason, destination, authority, expectedDestinationRevision));
    return proceeded;
}

// With the handoff preserved, only focus and anchor go; the launch destination stays for the
// launch still using it, and no trace is written. The result then tells whether a focus or an
// anchor was present, regardless of any destination.
bool DirectionalIntent::clearLogicalWorkAreaFocus(const std::string& reason, bool preservingLaunchHandoff) {
    if (!preservingLaunchHandoff) return clearAllDirectionalIntent(reason);
    const bool present = collaborators_.logicalFocus->focus() || collaborators_.anchor->anchor();
    collaborators_.logicalFocus->clear();
    collaborators_.anchor->clear();
    return present;
}

// Focus and anchor are left alone. When a newer destination has replaced the expected revision, it
// survives, and the trace shows the expected and the current revision side by side.
bool DirectionalIntent::supersedeWorkAreaLaunchDestination(const std::string& reason, const Uuid& expectedRevision) {
    ModelLaunchArbitration& arbiter = *collaborators_.launchArbiter;
    const auto destination = arbiter.currentDestination();
    const auto authority = arbiter.traceSnapshot();
    const bool cleared = arbiter.clearDestinationIfRevision(expectedRevision);
    trace(cleared ? "workspace.launch-destination.cleared" : "workspace.launch-destination.clear-ignored-stale",
          traceDetails(reason, destination, authority, expectedRevision));
    return cleared;
}

// Needs a profile with an active layer. Nothing happens unless the layer still contains its
// selected WorkArea and the anchor or the focus points at this Desktop. For example, with both on
// WorkArea 2 and the selection now 3, both end up naming 3.
void DirectionalIntent::rebaseDirectionalIntentAfterLayoutChange(const DesktopProfile& profile) {
    const auto layer = profile.activeLayer();
    const std::int64_t selected = layer->selectedWorkAreaID();
    // A selection can name a WorkArea the layer does not contain. Rebasing onto it would leave
    // records pointing at nothing.
    if (!layer->workAreas().contains(selected)) return;
    const auto anchor = collaborators_.anchor->anchor();
    const auto focus = collaborators_.logicalFocus->focus();
    const bool anchorMatches = directionalIntentPointsAt(anchor, profile);
    const bool focusMatches = directionalIntentPointsAt(focus, profile);
    if (!anchorMatches && !focusMatches) return;
    // Read once, so that the anchor and the focus written below carry the same pair of
    // generations.
    const std::uint64_t spaceGeneration = currentSpaceGeneration();
    const std::uint64_t geometryGeneration = currentGeometryGeneration();
    // Written even if only the focus matched, so an anchor of another Desktop is replaced here and
    // the two records agree.
    collaborators_.anchor->set(WorkAreaNavigationAnchor{.nativeSpaceID = profile.nativeSpaceID(),
                                                        .displayIdentifier = profile.displayIdentifier(),
                                                        .workAreaID = selected,
                                                        .spaceGeneration = spaceGeneration,
                                                        .geometryGeneration = geometryGeneration});
    // A focus on another Desktop is kept. A matching one moves to the selected WorkArea but
    // retains its source process and bundle, because the layout change does not alter which
    // application it came from.
    if (focusMatches) {
        collaborators_.logicalFocus->set(LogicalWorkAreaFocus{.nativeSpaceID = profile.nativeSpaceID(),
                                                              .displayIdentifier = profile.displayIdentifier(),
                                                              .workAreaID = selected,
                                                              .spaceGeneration = spaceGeneration,
                                                              .geometryGeneration = geometryGeneration,
                                                              .sourceProcessIdentifier = focus->sourceProcessIdentifier,
                                                              .sourceBundleIdentifier = focus->sourceBundleIdentifier});
    }
    trace("workspace.directional-focus.rebased-after-layout-change",
          {{"desktop", std::to_string(profile.id())}, {"display", profile.displayIdentifier()}, {"workArea", std::to_string(selected)}});
}

// Mixes two moments: destination and authority come from before the change, while the Space
// snapshot is taken now. The key currentDestinationRevision therefore shows the revision in force
// before the clear.
std::map<std::string, std::string> DirectionalIntent::traceDetails(const std::string& reason, const std::optional<WorkAreaLaunchDestination>& destination,
                                                                   const WorkAreaLaunchCoordinatorTraceSnapshot& authority,
                                                                   const std::optional<Uuid>& expectedRevision) const {
    const NativeSpaceSnapshot snapshot = collaborators_.spaces->spaceSnapshot();
    std::string visibleSpaces;
    // Collects the Spaces now shown on the destination's display, which lets a reader compare them
    // with destinationSpace. Without a destination the value stays empty.
    if (destination) {
        std::vector<std::string> keys;
        for (const auto& space : snapshot.currentSpaces) {
            if (sameDisplayIdentifier(space.displayIdentifier, destination->displayIdentifier)) keys.push_back(space.key());
        }
        // Sorted so that the same set of Spaces gives the same text whatever the snapshot's order;
        // keys "b" and "a" become "a,b".
        std::ranges::sort(keys);
        for (const auto& key : keys) visibleSpaces += (visibleSpaces.empty() ? "" : ",") + key;
    }
    const auto& selected = snapshot.selectedSpace;
    return {
        {"claimID", directionalIntentUuidText(authority.claimID)},
        {"currentDestinationRevision", directionalIntentUuidText(authority.destinationRevision)},
        {"destinationDisplay", destination ? destination->displayIdentifier : "none"},
        {"destinationSpace", destination ? destination->nativeSpaceID : "none"},
        {"destinationVisibleSpaces", visibleSpaces},
        {"expectedDestinationRevision", directionalIntentUuidText(expectedRevision)},
        {"reason", reason},
        {"reservationID", directionalIntentUuidText(authority.reservationID)},
        {"selectedDisplay", selected ? selected->displayIdentifier : "none"},
        {"selectedSpace", selected ? selected->key() : "none"},
        {"sessionID", directionalIntentUuidText(authority.sessionID)},
    };
}

void DirectionalIntent::trace(const std::string& event, const std::map<std::string, std::string>& details) const {
    collaborators_.log.trace(event, std::nullopt, details, collaborators_.log.desktop());
}

// The local shared pointer keeps the arrivals object alive through the call, even if
// setBackLayerArrival installs another meanwhile.
bool DirectionalIntent::hasPendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID) const {
    const auto arrival = backLayerArrival_.snapshot();
    return arrival && arrival->hasPendingBackLayerArrival(nativeSpaceID);
}

void DirectionalIntent::consumePendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID) {
    if (const auto arrival = backLayerArrival_.snapshot()) arrival->consumePendingBackLayerArrival(nativeSpaceID);
}

void DirectionalIntent::setBackLayerArrival(std::shared_ptr<LayoutManagerBackLayerArrival> arrival) {
    backLayerArrival_.withLock([&](std::shared_ptr<LayoutManagerBackLayerArrival>& current) { current = std::move(arrival); });
}

}  // namespace corvane
