/*
 * Works out which visible Desktop a focus transaction may present on, and which owner that right
 * belongs to. The routes are tried in a fixed order and the first that yields evidence wins:
 * Desktop shortcut, explicit operation, WorkArea move, logical launch, closure transaction,
 * closure preflight. The first four look up a lease by transaction id, test it, and run capture on
 * the values the lease recorded; the closure routes reuse evidence stored earlier if it is still
 * current. The evidence helpers instead copy a lease's values without any test.
 */
#include "CorvaneCore/presentation/VisiblePresentationTargets.hpp"

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/layout/FocusTransitionClosureWork.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/presentation/LogicalLaunchFocusTransactions.hpp"

namespace corvane {

std::optional<VisiblePresentationTarget> VisiblePresentationTargets::visiblePresentationTarget(const DesktopProfile& profile,
                                                                                              FocusTransitionID transactionID) const {
    // A stale route does not end the lookup: the explicit lease is tried next.
    auto evidence = desktopShortcutTarget(profile, transactionID);
    if (!evidence) evidence = explicitVisibleProfileFocusTarget(profile, transactionID);
    if (!evidence) evidence = visibleWorkAreaMoveTarget(profile, transactionID);
    // These three routes share one owner kind, which holds just the transaction id, so the result
    // does not tell which of them matched. For instance, a refused shortcut lease followed by a
    // good explicit one gives the same owner as a good shortcut lease would.
    if (evidence) return VisiblePresentationTarget{std::move(*evidence), VisibleTargetPresentationOwner::FocusTransition{transactionID}};
    if (auto launch = logicalLaunchTarget(profile, transactionID)) return launch;
    if (auto closure = closureTransactionTarget(profile, transactionID)) return closure;
    return closurePreflightTarget(profile, transactionID);
}

std::optional<VisiblePresentationTarget> VisiblePresentationTargets::logicalLaunchTarget(const DesktopProfile& profile,
                                                                                        FocusTransitionID transactionID) const {
    const auto& launches = collaborators_.logicalLaunchFocusTransactions;
    const auto lease = launches ? launches->lease(transactionID) : std::nullopt;
    // Without a store there is no lease, and the || stops before launches is dereferenced.
    if (!lease || !launches->logicalLaunchFocusLeaseIsCurrent(transactionID, profile)) return std::nullopt;
    // All six inputs are given, so capture matches the profile against the recorded topology and
    // lets no live Space, geometry or generation into the evidence. Only the management lease is
    // compared with live state there; a later change of display or Space shows up in isCurrent.
    auto evidence = collaborators_.targets->capture(profile, {.topology = lease->topology,
                                                              .expectedSpace = lease->targetSpace,
                                                              .displayGeometry = lease->geometry,
                                                              .managementLease = lease->managementLease,
                                                              .spaceGeneration = lease->focus.spaceGeneration,
                                                              .geometryGeneration = lease->focus.geometryGeneration});
    if (!evidence) return std::nullopt;
    const auto& claim = lease->launchClaim;
    // The owner pins the launch claim, its session and the destination revision besides the
    // transaction, so it stands for one claim and not for the transaction at large.
    return VisiblePresentationTarget{std::move(*evidence), VisibleTargetPresentationOwner::LogicalLaunch{.transactionID = transactionID,
                                                                                                         .claimID = claim.id,
                                                                                                         .sessionID = claim.sessionID,
                                                                                                         .destinationRevision = claim.destination.revision}};
}

// Copies the lease into evidence with no profile and no currency test, so it says what was
// recorded, not what is true now. When logicalLaunchTarget succeeds for the same lease the Space
// is equal, because capture accepts only one equal to targetSpace.
VisibleDesktopTargetEvidence VisiblePresentationTargets::logicalLaunchLeaseEvidence(const LogicalLaunchFocusTransactionLease& lease) {
    return VisibleDesktopTargetEvidence{
        .space = lease.targetSpace,
        .allSpaces = lease.topology.allSpaces,
        .currentSpaces = lease.topology.currentSpaces,
        .displayGeometry = lease.geometry,
        .spaceGeneration = lease.focus.spaceGeneration,
        .geometryGeneration = lease.focus.geometryGeneration,
        .managementLease = lease.managementLease,
    };
}

// Closure work re-proves the target it recorded when it began.
std::optional<VisiblePresentationTarget> VisiblePresentationTargets::closureTransactionTarget(const DesktopProfile& profile,
                                                                                             FocusTransitionID transactionID) const {
    const auto lease = collaborators_.closureFocus ? collaborators_.closureFocus->transactionLease(transactionID) : std::nullopt;
    // closureTargetIsCurrent refuses an empty visibleTarget, which is what makes the dereference
    // in the return valid. The recorded evidence is handed back as it stands, not captured anew.
    if (!lease || !closureTargetIsCurrent(profile, lease->profileID, lease->visibleTarget)) return std::nullopt;
    return VisiblePresentationTarget{*lease->visibleTarget, VisibleTargetPresentationOwner::ClosureTransaction{lease->transactionID}};
}

std::optional<VisiblePresentationTarget> VisiblePresentationTargets::closurePreflightTarget(const DesktopProfile& profile,
                                                                                           FocusTransitionID transactionID) const {
    const auto token = collaborators_.closureFocus ? collaborators_.closureFocus->preflightPlanToken(transactionID) : std::nullopt;
    if (!token || !closureTargetIsCurrent(profile, token->profileID, token->visibleTarget)) return std::nullopt;
    // The owner holds the token's own id, not the transaction id it was looked up by.
    return VisiblePresentationTarget{*token->visibleTarget, VisibleTargetPresentationOwner::ClosurePreflight{token->id}};
}

// Ties the recorded target to the profile by native Space id only; the profile's revision is not
// looked at. The presence test must stay ahead of the dereference.
bool VisiblePresentationTargets::closureTargetIsCurrent(const DesktopProfile& profile, const std::string& closureProfileID,
                                                        const std::optional<VisibleDesktopTargetEvidence>& target) const {
    return closureProfileID == profile.nativeSpaceID() && target && collaborators_.targets->isCurrent(*target);
}

// Returns the lease as stored; whether it is still current is for the caller to test, as
// desktopShortcutTarget does. A missing store reads the same as an unknown transaction.
std::optional<ConfiguredDesktopShortcutTransactionLease> VisiblePresentationTargets::desktopShortcutLease(FocusTransitionID transactionID) const {
    const auto& store = collaborators_.desktopShortcutTransactions;
    return store ? store->lease(transactionID) : std::nullopt;
}

std::optional<VisibleDesktopTargetEvidence> VisiblePresentationTargets::desktopShortcutTarget(const DesktopProfile& profile,
                                                                                            FocusTransitionID transactionID) const {
    const auto lease = desktopShortcutLease(transactionID);
    const auto& isCurrent = collaborators_.desktopShortcutLeaseIsCurrent;
    // A missing currency test refuses the route instead of letting the lease through untested.
    if (!lease || !isCurrent || !isCurrent(transactionID, profile)) return std::nullopt;
    const auto& plan = lease->plan;
    // The snapshot is rebuilt because the plan's also carries the generations, which capture takes
    // as separate inputs. selectedSpace is passed along, but capture does not read it.
    return collaborators_.targets->capture(profile, {.topology = NativeSpaceSnapshot{.allSpaces = plan.snapshot.allSpaces,
                                                                                     .currentSpaces = plan.snapshot.currentSpaces,
                                                                                     .selectedSpace = plan.snapshot.selectedSpace},
                                                     .expectedSpace = plan.targetSpace,
                                                     .displayGeometry = plan.targetGeometry,
                                                     .managementLease = lease->managementLease,
                                                     .spaceGeneration = plan.snapshot.spaceGeneration,
                                                     .geometryGeneration = plan.snapshot.geometryGeneration});
}

// The plan supplies everything but the management lease, which the transaction lease holds itself.
VisibleDesktopTargetEvidence VisiblePresentationTargets::desktopShortcutLeaseEvidence(const ConfiguredDesktopShortcutTransactionLease& lease) {
    const auto& plan = lease.plan;
    return VisibleDesktopTargetEvidence{
        .space = plan.targetSpace,
        .allSpaces = plan.snapshot.allSpaces,
        .currentSpaces = plan.snapshot.currentSpaces,
        .displayGeometry = plan.targetGeometry,
        .spaceGeneration = plan.snapshot.spaceGeneration,
        .geometryGeneration = plan.snapshot.geometryGeneration,
        .managementLease = lease.managementLease,
    };
}

std::optional<ExplicitUndoTransactionLease> VisiblePresentationTargets::explicitLease(FocusTransitionID transactionID) const {
    const auto& store = collaborators_.explicitVisibleProfileFocusTransactions;
    return store ? store->lease(transactionID) : std::nullopt;
}

std::optional<VisibleDesktopTargetEvidence> VisiblePresentationTargets::explicitVisibleProfileFocusTarget(const DesktopProfile& profile,
                                                                                                        FocusTransitionID transactionID) const {
    const auto lease = explicitLease(transactionID);
    // The test is given the whole lease, before this profile's entry is looked up; a lease with no
    // profiles is refused without running it.
    if (!lease || lease->profiles.empty() || !collaborators_.explicitUndoCaptureLeaseIsCurrent(*lease)) return std::nullopt;
    const auto entry = lease->profiles.find(profile.nativeSpaceID());
    // A current lease still says nothing about a Desktop it does not list: with entries for A and
    // B, a profile of C gets none.
    if (entry == lease->profiles.end()) return std::nullopt;
    // Space, geometry and management lease come from this Desktop's entry, while the topology and
    // both generations are shared by all entries of the lease.
    return collaborators_.targets->capture(profile, {.topology = lease->topology,
                                                     .expectedSpace = entry->second.space,
                                                     .displayGeometry = entry->second.geometry,
                                                     .managementLease = entry->second.managementLease,
                                                     .spaceGeneration = lease->spaceGeneration,
                                                     .geometryGeneration = lease->geometryGeneration});
}

// Optional, unlike the other evidence helpers, because the id may have no entry in the lease.
// Finding one proves only that it was recorded.
std::optional<VisibleDesktopTargetEvidence> VisiblePresentationTargets::explicitLeaseEvidence(const ExplicitUndoTransactionLease& lease,
                                                                                             const std::string& nativeSpaceID) {
    const auto entry = lease.profiles.find(nativeSpaceID);
    if (entry == lease.profiles.end()) return std::nullopt;
    return VisibleDesktopTargetEvidence{
        .space = entry->second.space,
        .allSpaces = lease.topology.allSpaces,
        .currentSpaces = lease.topology.currentSpaces,
        .displayGeometry = entry->second.geometry,
        .spaceGeneration = lease.spaceGeneration,
        .geometryGeneration = lease.geometryGeneration,
        .managementLease = entry->second.managementLease,
    };
}

std::optional<VisibleWorkAreaMoveTransactionLease> VisiblePresentationTargets::visibleWorkAreaMoveLease(FocusTransitionID transactionID) const {
    const auto& store = collaborators_.visibleWorkAreaMoveTransactions;
    return store ? store->lease(transactionID) : std::nullopt;
}

std::optional<VisibleDesktopTargetEvidence> VisiblePresentationTargets::visibleWorkAreaMoveTarget(const DesktopProfile& profile,
                                                                                                FocusTransitionID transactionID) const {
    const auto lease = visibleWorkAreaMoveLease(transactionID);
    const auto& isCurrent = collaborators_.visibleWorkAreaMoveLeaseIsCurrent;
    if (!lease || !isCurrent || !isCurrent(transactionID, profile)) return std::nullopt;
    // Space, geometry and management lease are those of the move's target. A profile of another
    // Desktop gets none here, since capture requires a shown Space that both equals targetSpace
    // and matches the profile.
    return collaborators_.targets->capture(profile, {.topology = lease->topology,
                                                     .expectedSpace = lease->targetSpace,
                                                     .displayGeometry = lease->targetGeometry,
                                                     .managementLease = lease->targetManagementLease,
                                                     .spaceGeneration = lease->spaceGeneration,
                                                     .geometryGeneration = lease->geometryGeneration});
}

// Gives the target side of the move as recorded; isCurrent can then compare it with live state.
VisibleDesktopTargetEvidence VisiblePresentationTargets::visibleWorkAreaMoveLeaseEvidence(const VisibleWorkAreaMoveTransactionLease& lease) {
    return VisibleDesktopTargetEvidence{
        .space = lease.targetSpace,
        .allSpaces = lease.topology.allSpaces,
        .currentSpaces = lease.topology.currentSpaces,
        .displayGeometry = lease.targetGeometry,
        .spaceGeneration = lease.spaceGeneration,
        .geometryGeneration = lease.geometryGeneration,
        .managementLease = lease.targetManagementLease,
    };
}

}  // namespace corvane
