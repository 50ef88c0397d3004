#pragma once

// The focus model's move within one Desktop, recording each request and
// answering the message and undo a test sets.

#include <optional>
#include <vector>

#include "CorvaneCore/focus/FocusedWindowAssignment.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {

class RecordingFocusedWindowAssignment final : public FocusedWindowAssignment {
public:
    struct Request {
        std::int64_t workAreaID = 0;
        std::string nativeSpaceID;
        std::optional<Uuid> expectedTrackingID;
    };
    FocusedWindowAssignmentResult assignFocusedWindow(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID,
                                                      const ExplicitWorkspaceOperationCapability&, const std::optional<Uuid>& expectedTrackingID) override {
        requests.push_back({workAreaID, profile->nativeSpaceID(), expectedTrackingID});
        return {"Assigned within the Desktop.", undo};
    }
    std::vector<Request> requests;
    std::optional<ExplicitUndoOperation> undo;
};

}  // namespace corvane::testing
