#pragma once

// What the focus model asks of the presentation side when it commits focus:
// the proof that a Desktop is the visible one on its display, and the
// publishers of the focus highlight (for an observed or an automatically
// accepted focus) and of its removal. The presentation side implements it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/focus/FocusVisualIntentPublishing.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;

// It also publishes focus-visual intents (the base): where the running
// transition's focus is about to land, shown before it is verified.
class FocusPresentationPublisher : public FocusVisualIntentPublishing {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;
    // Called once with the outcome and whether the highlight was shown.
    using Completion = std::function<void(const FocusPresentationOutcome&, bool)>;

    // The proof that the Desktop is the visible Space on its display, read
    // from the given topology and expected Space or, absent, from the
    // current ones; none when it is not exactly one current Space, its
    // display geometry is unknown or management there is not current.
    virtual std::optional<VisibleDesktopTargetEvidence> visibleDesktopTargetEvidence(const DesktopProfile& profile,
                                                                                     const std::optional<NativeSpaceSnapshot>& topology,
                                                                                     const std::optional<NativeSpaceInfo>& expectedSpace) = 0;
    // The highlight of a focus the system shows; true when published.
    virtual bool publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                  const std::optional<Snapshots>& snapshots, const DesktopProfile& profile,
                                                  FocusTransitionID transactionID, FocusPresentationKind kind, Completion onCompletion) = 0;
    // The highlight of a focus an automatic enrollment made; true when delivered.
    virtual bool publishAcceptedAutomaticFocusPresentation(const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity, std::int64_t workAreaID,
                                                           const Snapshots& snapshots, const DesktopProfile& profile, std::uint64_t transactionID,
                                                           std::uint64_t operationGeneration, const std::string& cause) = 0;
    // The removal of the highlight after the Desktop's accepted focus was cleared.
    virtual void publishAcceptedFocusClearPresentation(const DesktopProfile& profile, std::uint64_t operationGeneration) = 0;
};

}  // namespace corvane
