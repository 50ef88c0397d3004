#pragma once

// What an explicit command needs to be undone: the layout of each Desktop it
// touches, the frame of every window there, and the lease that records the
// circumstances (Spaces, displays, management) under which the snapshot is
// valid. The undo checks the lease against the live Desktops before it
// applies anything.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

struct ExplicitUndoProfileTransactionLease {
    // The Desktop's current Space, its display and the management lease
    // granted for it at capture.
    NativeSpaceInfo space;
    DisplayGeometry geometry;
    DesktopManagementLease managementLease;

    friend bool operator==(const ExplicitUndoProfileTransactionLease&, const ExplicitUndoProfileTransactionLease&) = default;
};

struct ExplicitUndoTransactionLease {
    NativeSpaceSnapshot topology;
    // By native Space id.
    std::map<std::string, ExplicitUndoProfileTransactionLease> profiles;
    // The Desktop shortcut authority's generation at capture.
    std::uint64_t spaceGeneration = 0;
    // The geometry gate's system layout generation at capture.
    std::uint64_t geometryGeneration = 0;

    friend bool operator==(const ExplicitUndoTransactionLease&, const ExplicitUndoTransactionLease&) = default;
};

struct ExplicitUndoProfileState {
    std::string nativeSpaceID;
    std::string nativeSpaceUUID;
    std::string displayIdentifier;
    // Of the active layer.
    DesktopProfileLayoutState layoutState;
};

// A stack reorder's own undo: the stack before and after, by tracking id.
struct StackOrderUndo {
    std::int64_t workAreaID = 0;
    std::vector<Uuid> before;
    std::vector<Uuid> after;
};

struct ExplicitUndoOperation {
    // Absent at capture.
    std::optional<StackOrderUndo> stackOrder;
    // The command's name, such as "Change Layout".
    std::string name;
    // By native Space id.
    std::map<std::string, ExplicitUndoProfileState> profiles;
    CapturedWindowFrames frames;
    // The Space each listed window is expected on, by tracking id.
    std::map<Uuid, NativeSpaceInfo> membershipExpectations;
    ExplicitUndoTransactionLease captureLease;
};

}  // namespace corvane
