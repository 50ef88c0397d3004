#pragma once

// The focus model's move of the focused window into another WorkArea of the
// same visible Desktop: frame write, model commit, undo record, launch
// destination and highlight, inside the caller's explicit operation and
// focus transition, on the model queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

struct FocusedWindowAssignmentResult {
    std::string message;
    std::optional<ExplicitUndoOperation> undo;
};

class FocusedWindowAssignment {
public:
    virtual ~FocusedWindowAssignment() = default;

    // With an expected tracking id, fails with ambiguousFocusedWindow("dragged
    // HUD window is no longer focused") when another window has focus.
    virtual FocusedWindowAssignmentResult assignFocusedWindow(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                              FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                                              const std::optional<Uuid>& expectedTrackingID) = 0;
};

}  // namespace corvane
