#pragma once

// What the presentation side asks the closure focus arbiter before it shows
// or clears a Desktop's focus highlight: the receipts for the accepted focus
// and for a clear (and their withdrawal), whether the accepted focus is
// exactly a window, the accepted focus a structural redraw is checked
// against, and whether closure work forbids showing unverified focus. The
// closure focus arbiter implements it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class FocusTransitionPresentationCapability;
struct FocusPresentationReceipt;
struct FocusStructuralPresentationAuthorization;

class ClosureFocusPresentationAuthority {
public:
    virtual ~ClosureFocusPresentationAuthority() = default;

    // A receipt to show the accepted focus, when it is exactly that window
    // of that Desktop at that revision and no terminal reconciliation runs.
    virtual std::optional<FocusPresentationReceipt> acceptedFocusPresentationReceipt(const std::string& profileID,
                                                                                     const WorkspaceProfileRevision& profileRevision,
                                                                                     const NativeWindowIdentity& nativeIdentity,
                                                                                     std::uint64_t operationGeneration) = 0;
    // A receipt that removes the highlight of that Desktop (and window); it
    // stays current only while the accepted focus is not that Desktop's.
    virtual std::optional<FocusPresentationReceipt> clearFocusPresentationReceipt(const std::string& profileID,
                                                                                  const WorkspaceProfileRevision& profileRevision,
                                                                                  const std::optional<NativeWindowIdentity>& identity,
                                                                                  std::uint64_t operationGeneration) = 0;
    // Withdraws a pending, unconsumed receipt of that generation (and
    // transition), so it can never be consumed; never a terminal one.
    virtual bool abandonUnconsumedFocusPresentationReceipt(const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
                                                           const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability) = 0;
    // The accepted focus is exactly that window of that Desktop at that
    // revision; the tracking id and WorkArea are compared when given.
    virtual bool hasExactFocusBaseline(const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                                       const NativeWindowIdentity& nativeIdentity, const std::optional<Uuid>& trackingID,
                                       const std::optional<std::int64_t>& workAreaID) const = 0;
    // The accepted focus a structural redraw of that Desktop is checked
    // against; none while a terminal reconciliation runs or when neither the
    // focus baseline nor a clear baseline is that revision's.
    virtual std::optional<FocusStructuralPresentationAuthorization> structuralPresentationAuthorization(
        const std::string& profileID, const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
        std::function<bool(std::uint64_t)> operationGenerationIsCurrent) = 0;
    // Closure work forbids presenting unverified focus in that Desktop now.
    virtual bool shouldSuppressFocusPresentation(const std::string& profileID) const = 0;
};

}  // namespace corvane
