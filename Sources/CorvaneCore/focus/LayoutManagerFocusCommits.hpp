#pragma once

// Verified focus commits, the focus model's concern of the window model:
// every write of a Desktop's accepted focus takes a one-shot token of the
// closure focus arbiter for its owner and runs inside the arbiter's
// critical section, and the commits of particular writers (an observed
// outside focus change, the window-closure work's selected empty WorkArea
// and terminal focus, the clearing of accepted focus) go through them. The
// facet reaches the engine through the model access and the focus
// baselines through FocusBaselineSnapshots.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
enum class FocusPresentationOutcome;
enum class VerifiedFocusCommitOutcome;
struct ExplicitWorkspaceOperationCapability;
struct FocusMutationOwner;
struct FocusMutationOwnerKind;
struct FocusedWindowLocation;
struct LayoutModelCollaborators;
struct OwnedFocusMutationToken;
struct VisibleDesktopTargetEvidence;
struct WindowClosureTerminalReconciliationToken;
struct WorkspaceClosureSensitiveCommitOperation;
struct WorkspaceFocusExecutionSnapshot;

class LayoutManagerFocusCommits final {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;

    explicit LayoutManagerFocusCommits(LayoutModelAccess& model);

    // The operation generation of the owner kind now, and whether the kind's
    // generation is still the one given.
    std::uint64_t focusMutationGeneration(const FocusMutationOwnerKind& ownerKind) const;
    bool focusMutationGenerationIsCurrent(const FocusMutationOwnerKind& ownerKind, std::uint64_t operationGeneration) const;
    std::optional<OwnedFocusMutationToken> issueFocusMutationToken(const FocusMutationOwnerKind& ownerKind, const DesktopProfile& profile,
                                                                   const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
                                                                   const std::optional<NativeWindowIdentity>& observedNativeIdentity,
                                                                   const std::optional<Uuid>& observedTrackingID,
                                                                   const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability);
    WorkspaceFocusExecutionSnapshot captureFocusExecutionSnapshot(const DesktopProfile& profile) const;
    // The owner kind and explicit capability a transition owner commits
    // under (focus/FocusMutationOwner.hpp); none for a closure preflight,
    // which commits nothing.
    static std::optional<FocusMutationOwner> focusMutationOwner(const FocusTransitionOwnerMode& owner);
    // Commits the window as the focused window of the location's WorkArea
    // under a token of the owner kind; the final check runs inside the commit.
    VerifiedFocusCommitOutcome recordVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                   const std::shared_ptr<DesktopProfile>& profile, bool updateSelection, bool recordsActivation,
                                                   const FocusMutationOwnerKind& ownerKind,
                                                   const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                   const std::function<bool()>& finalCommitValidation = {});
    // The focus executor's commits: the focus is staged on the live profile,
    // put back, and only the prepared state is committed; a refusal leaves
    // the profile at `source.model` and its revision. Never inside a lease.
    VerifiedFocusCommitOutcome commitStagedVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                         const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                                         bool updateSelection, const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID);
    bool commitStagedFocusSelection(const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                    const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID);
    // Puts the profile back at the source's model and revision.
    void restoreFocusSource(const WorkspaceFocusExecutionSnapshot& source, DesktopProfile& profile) const;

    // Commits an observed focus under the transition's lease, traces and
    // presents it; the "Verified …"/"Observed …" message, none when refused.
    std::optional<std::string> recordObservedExternalFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                           const std::shared_ptr<DesktopProfile>& profile, bool updateSelection, bool recordsActivation,
                                                           const FocusMutationOwnerKind& ownerKind,
                                                           const std::optional<Snapshots>& presentationSnapshots,
                                                           std::function<void(const FocusPresentationOutcome&, bool)> onPresentationCompletion,
                                                           FocusTransitionID transactionID);
    // Window-closure commits: the selected WorkArea left empty (with or
    // without an observed window), the terminal reconciled focus, and the
    // clearing of accepted focus (presented only once committed).
    bool recordClosureOwnedSelectedEmptyState(const std::shared_ptr<ManagedWindow>& observedWindow, const std::optional<FocusedWindowLocation>& observedLocation,
                                              std::int64_t selectedWorkAreaID, const std::shared_ptr<DesktopProfile>& profile, const Uuid& transactionID);
    bool recordTerminalReconciledFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                       const std::shared_ptr<DesktopProfile>& profile, const WindowClosureTerminalReconciliationToken& token);
    bool clearAcceptedFocusIfAuthorized(const std::shared_ptr<DesktopProfile>& profile, const FocusMutationOwnerKind& ownerKind,
                                        const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability);
    // The clear's commit alone, and its presentation: the generation it was
    // committed under, none when refused.
    std::optional<std::uint64_t> commitAcceptedFocusClearIfAuthorized(const std::shared_ptr<DesktopProfile>& profile, const FocusMutationOwnerKind& ownerKind,
                                                                      const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability);
    void publishAcceptedFocusClear(const DesktopProfile& profile, std::uint64_t operationGeneration);

private:
    std::optional<VisibleDesktopTargetEvidence> focusCommitVisibleTarget(const DesktopProfile& profile) const;
    // Runs the commit through the closure focus arbiter with the token; true when accepted.
    bool commitClosureSensitive(const OwnedFocusMutationToken& token, const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                const WorkspaceClosureSensitiveCommitOperation& commit);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
