#pragma once

// What one fast enrollment carries from its admission to its commit, frame
// write and possible rollback, all within one call on the model queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/CGWindowIdentityMismatch.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticGeometryLease.hpp"
#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/ConfirmedEnrollmentCandidate.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

struct ConfirmedFocusedEnrollmentTransaction {
    AutomaticActivationToken activation{};
    std::int32_t targetPID = 0;
    WorkspaceEvent event{};
    AutomaticWorkspaceOperationLease operationLease{};
    std::uint64_t expectedKnownIntentRevision = 0;
    AutomaticSpaceOwnershipLease spaceLease{};
    // The available Space's key, and its Desktop management lease.
    std::string descriptor{};
    DesktopManagementLease managementLease{};
    std::shared_ptr<DesktopProfile> profile;
    // The candidate as built again on the model queue, and its window.
    ConfirmedEnrollmentCandidate candidate{};
    std::shared_ptr<ManagedWindow> target;
    AutomaticGeometryLease geometryLease{};
    WorkspaceObservation observation{};
    AutomaticUpdateProposal proposal{};
    WorkspaceProfileRevision sourceRevision{};
    WorkspaceStateStore::Memento snapshot{};
    std::optional<CGWindowBinding> savedBinding{};
    std::optional<CGWindowIdentityMismatch> savedIdentityMismatch{};
    // Set by the commit.
    std::vector<AutomaticMutation> committedMutations{};
    std::optional<WindowClosureAutomaticEffectLease> effectLease{};
    std::vector<AutomaticEffectRecord> effects{};
};

}  // namespace corvane
