#pragma once

// Atomic publication of automatic focus: an automatic commit hands the
// closure focus arbiter a baseline that matches the model (a focus that can
// carry none is cleared first), and an automatic enrollment's focus is
// accepted and presented only while everything it rests on still agrees.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AutomaticFocusPublication.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
struct LayoutModelCollaborators;
struct WindowClosureFocusBaselineSnapshot;

class LayoutManagerAutomaticFocusPublication : public AutomaticFocusPublication {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;

    explicit LayoutManagerAutomaticFocusPublication(LayoutModelAccess& model);

    // Clears a focus that can carry no baseline (the focused WorkArea, its
    // restoration state, the focused window) and returns the baseline of
    // what is left.
    std::optional<WindowClosureFocusBaselineSnapshot> normalizeAutomaticFocusForAtomicPublication(DesktopProfile& profile) override;
    // Accepts and presents an automatic enrollment's focus when the model,
    // the caller's authority, the window and the system all still agree;
    // otherwise traces why and answers false.
    bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                            std::uint64_t eventID, const std::string& source, const Snapshots& presentationSnapshots,
                                                            std::uint64_t operationGeneration, const std::function<bool()>& authorityIsCurrent) override;

private:
    // The first failing check's reason, or none when all pass.
    std::optional<std::string> automaticFocusWithheldReason(const Uuid& trackingID, std::int64_t workAreaID, const DesktopProfile& profile,
                                                            const std::function<bool()>& authorityIsCurrent,
                                                            std::optional<WindowClosureFocusBaselineSnapshot>& baseline);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
