#pragma once

// What the automatic model asks of the window model for a Space-transfer
// discovery: the windows the shown Desktops' models track, and the windows
// of a broad capture the window server shows elsewhere than the models say.

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class ManagedWindow;
struct AutomaticWorkspaceCapture;
struct SpaceTransferDiscoveryCandidate;

class SpaceTransferDiscoveryModel {
public:
    virtual ~SpaceTransferDiscoveryModel() = default;

    virtual std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsForSpaceTransferDiscovery() = 0;
    virtual std::vector<SpaceTransferDiscoveryCandidate> automaticSpaceTransferDiscoveryCandidates(const AutomaticWorkspaceCapture& capture,
                                                                                                   std::uint64_t expectedSpaceGeneration,
                                                                                                   std::uint64_t expectedOperationGeneration) = 0;
};

}  // namespace corvane
