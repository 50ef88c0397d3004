#pragma once

// The focus model's operations that the layout engine calls: running an
// effect under a focus transition's owner, and the accepted-focus baseline
// of a Desktop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/focus/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

class FocusModelLayoutOperations {
public:
    virtual ~FocusModelLayoutOperations() = default;

    // Runs the effect at most once for that transition under its owner's
    // authority over the affected Desktops; a refusal or a failure of the
    // effect is thrown.
    virtual void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                          const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) = 0;
    // The baseline of the Desktop's focused window (looked up among the
    // active layer's windows), or none when it has none.
    virtual std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile& profile) const = 0;
    // Automatic focus publication: inside an automatic commit (and its
    // rollback), clears a focus that can carry no baseline and returns the
    // baseline of what is left; after an automatic enrollment committed its
    // window as focused, accepts and presents that focus only while the
    // model, the caller's authority and the system still agree (false:
    // withheld, traced).
    virtual std::optional<WindowClosureFocusBaselineSnapshot> normalizeAutomaticFocusForAtomicPublication(DesktopProfile& profile) = 0;
    virtual bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID,
                                                                    const std::shared_ptr<DesktopProfile>& profile, std::uint64_t eventID,
                                                                    const std::string& source, const std::vector<DebugWindowSnapshot>& presentationSnapshots,
                                                                    std::uint64_t operationGeneration, const std::function<bool()>& authorityIsCurrent) = 0;
};

}  // namespace corvane
