#include "CorvaneCore/presentation/VisiblePresentationTargets.hpp"

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane {

std::optional<VisiblePresentationTarget> VisiblePresentationTargets::visiblePresentationTarget(const DesktopProfile& profile,
                                                                                              FocusTransitionID transactionID) const {
    if (auto evidence = explicitVisibleProfileFocusTarget(profile, transactionID)) {
        return VisiblePresentationTarget{std::move(*evidence), VisibleTargetPresentationOwner::FocusTransition{transactionID}};
    }
    return std::nullopt;
}

std::optional<ExplicitUndoTransactionLease> VisiblePresentationTargets::explicitLease(FocusTransitionID transactionID) const {
    const auto& store = collaborators_.explicitVisibleProfileFocusTransactions;
    return store ? store->lease(transactionID) : std::nullopt;
}

std::optional<VisibleDesktopTargetEvidence> VisiblePresentationTargets::explicitVisibleProfileFocusTarget(const DesktopProfile& profile,
                                                                                                        FocusTransitionID transactionID) const {
    const auto lease = explicitLease(transactionID);
    if (!lease || lease->profiles.empty() || !collaborators_.explicitUndoCaptureLeaseIsCurrent(*lease)) return std::nullopt;
    const auto entry = lease->profiles.find(profile.nativeSpaceID());
    if (entry == lease->profiles.end()) return std::nullopt;
    return collaborators_.targets->capture(profile, {.topology = lease->topology,
                                                     .expectedSpace = entry->second.space,
                                                     .displayGeometry = entry->second.geometry,
                                                     .managementLease = entry->second.managementLease,
                                                     .spaceGeneration = lease->spaceGeneration,
                                                     .geometryGeneration = lease->geometryGeneration});
}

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

}  // namespace corvane
