#pragma once

// The focus model's step before an explicit focus command, over the layout
// manager: when the system has focused a window that automatic enrollment
// has not placed yet, that window is written into its intent's WorkArea and
// committed there, placed and focused, as one explicit transaction; a frame
// written for a commit that then goes stale is written back.
//
// Runs on the model queue inside the command's transition. The frame write
// takes the transition first, the effect gate inside.

#include <memory>
#include <optional>

#include "CorvaneCore/commands/PendingFocusedEnrollmentAdoption.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerPendingFocusedEnrollment final : public PendingFocusedEnrollmentAdoption {
public:
    static constexpr double kFrameTolerance = 2.0;
    static constexpr const char* kRollbackReason = "explicit-enrollment";

    explicit LayoutManagerPendingFocusedEnrollment(std::weak_ptr<LayoutModelAccess> layoutManager) : layoutManager_(std::move(layoutManager)) {}

    bool adoptPendingFocusedEnrollmentBeforeExplicitFocus(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                         const ExplicitWorkspaceOperationCapability& capability) override;

private:
    struct Candidate;
    struct Adoption;
    LayoutModelAccess& manager() const;
    // The focused window when it is an untracked, manageable window of the
    // visible Desktop whose enrollment is still pending; none otherwise.
    std::optional<Candidate> candidate(const std::shared_ptr<DesktopProfile>& profile) const;
    void writeVerifyAndCommit(Adoption& adoption, FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability) const;
    // The window still lies, alone in the window list, on the captured
    // selected Space only, and is still the system's focused window.
    bool stillInPlace(const Adoption& adoption) const;
    void withhold(const Adoption& adoption, const std::exception_ptr& cause, FocusTransitionID transactionID,
                  const ExplicitWorkspaceOperationCapability& capability) const;

    std::weak_ptr<LayoutModelAccess> layoutManager_;
};

}  // namespace corvane
