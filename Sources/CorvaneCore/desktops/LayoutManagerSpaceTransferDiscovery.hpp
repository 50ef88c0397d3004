#pragma once

// Space-transfer discovery, the model's side: which tracked windows a
// discovery capture must look at, and which captured windows the window
// server shows on a current Desktop other than, or otherwise than, the
// models say. A window is proposed only when every fact about it is
// unambiguous; a stale or paused pass proposes nothing. Each runs on the
// model queue.

#include <cstdint>
#include <memory>
#include <vector>

#include "CorvaneCore/automatic/SpaceTransferDiscoveryModel.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
struct AutomaticWorkspaceCapture;
struct LayoutModelCollaborators;
struct SpaceTransferDiscoveryCandidate;

class LayoutManagerSpaceTransferDiscovery : public SpaceTransferDiscoveryModel {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

    explicit LayoutManagerSpaceTransferDiscovery(LayoutModelAccess& model);

    // The windows of the Desktop models shown on some display now, each once.
    Windows automaticTrackedWindowsForSpaceTransferDiscovery() override;
    // The windows of a broad capture that the window server shows on one
    // current Desktop other than, or otherwise than, the models say; empty
    // when anything the pass rests on is stale, paused or ambiguous. Ordered
    // by process id, then window number.
    std::vector<SpaceTransferDiscoveryCandidate> automaticSpaceTransferDiscoveryCandidates(const AutomaticWorkspaceCapture& capture,
                                                                                           std::uint64_t expectedSpaceGeneration,
                                                                                           std::uint64_t expectedOperationGeneration) override;
    // A window another Desktop's model tracks already shows on this shown Desktop.
    bool hasPendingVisibleSpaceTransfer(const DesktopProfile& profile);

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
