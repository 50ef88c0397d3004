#pragma once

// What a layout undo hands its rollback: the record and its transaction,
// what the model and the windows looked like before the first write, and
// how far the undo got.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"

namespace corvane {

struct LayoutManagerExplicitModel::UndoRollbackMaterial {
    const ExplicitUndoOperation& operation;
    const UndoTransaction& transaction;
    // The Desktop each window crossing Desktops must be back on.
    std::map<Uuid, NativeSpaceInfo> membershipExpectations{};
    std::vector<std::shared_ptr<DesktopProfile>> allProfiles{};
    // Each affected Desktop's active layout before the undo.
    std::map<std::string, DesktopProfile::LayoutState> preUndoStates{};
    std::shared_ptr<DesktopProfile> primary{};
    std::uint64_t operationGeneration = 0;
    // Present once the undo's model commit was published.
    std::optional<WindowClosureAutomaticEffectLease> committedLease{};
    bool framesTouched = false;
    std::optional<WindowClosureExplicitCompensationLease> compensation{};
    // Every window of every layer of the affected Desktops, before the first write.
    CapturedWindowFrames rollbackFrames{};
};

// Ascending by the tracking id's text, whatever order they came in.
std::vector<Uuid> undoTrackingIDsInTextOrder(const std::vector<Uuid>& trackingIDs);

}  // namespace corvane
