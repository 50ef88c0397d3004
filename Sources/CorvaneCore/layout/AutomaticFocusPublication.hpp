#pragma once

// Atomic publication of automatic focus, as the automatic commits, the
// fast enrollment and the focus model reach it: an automatic commit hands
// the closure focus arbiter a baseline that matches the model, and an
// automatic enrollment's focus is accepted and presented only while
// everything it rests on still agrees.
// presentation/LayoutManagerAutomaticFocusPublication implements it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class DesktopProfile;
struct WindowClosureFocusBaselineSnapshot;

class AutomaticFocusPublication {
public:
    virtual ~AutomaticFocusPublication() = default;

    // Clears a focus that can carry no baseline (the focused WorkArea, its
    // restoration state, the focused window) and returns the baseline of
    // what is left.
    virtual std::optional<WindowClosureFocusBaselineSnapshot> normalizeAutomaticFocusForAtomicPublication(DesktopProfile& profile) = 0;
    // Accepts and presents an automatic enrollment's focus when the model,
    // the caller's authority, the window and the system all still agree;
    // otherwise traces why and answers false.
    virtual bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID,
                                                                    const std::shared_ptr<DesktopProfile>& profile, std::uint64_t eventID,
                                                                    const std::string& source, const std::vector<DebugWindowSnapshot>& presentationSnapshots,
                                                                    std::uint64_t operationGeneration, const std::function<bool()>& authorityIsCurrent) = 0;
};

}  // namespace corvane
