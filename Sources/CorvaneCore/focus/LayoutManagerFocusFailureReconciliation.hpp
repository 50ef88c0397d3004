#pragma once

// The focus executor's failure path, the model's side: what the system
// focuses after a failed focus execution becomes the model's focus again.

#include <memory>
#include <string>

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
struct FocusTransitionID;
struct FocusTransitionOwnerMode;
struct LayoutModelCollaborators;

class LayoutManagerFocusFailureReconciliation {
public:
    explicit LayoutManagerFocusFailureReconciliation(LayoutModelAccess& model);

    // The executor's failure path: makes the model follow what the system
    // focuses now, under the failed transition's owner. Never throws.
    void reconcileModelWithObservedFocusAfterFailure(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                     const std::string& context, const FocusTransitionOwnerMode& owner);

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
