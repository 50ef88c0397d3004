#pragma once

// Questions about the live process cohort of a window: the windows of one
// running instance of one application. Whether two windows may belong to one
// cohort, how full a cohort is on a Desktop (tracked against listed
// windows), and which tracked window of a Desktop profile a live window
// continues. Holds no state; runs on the caller's queue (the model queue).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/PlannedWindowCohortLedger.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class WindowCohortResolver {
public:
    using ExactWorkAreaWindow = std::function<std::shared_ptr<ManagedWindow>(const ManagedWindow& live)>;
    using SameProcessIdentity = std::function<bool(const ManagedWindow& tracked, const ManagedWindow& live)>;
    using FrameReader = std::function<std::optional<Rect>(const ManagedWindow& window)>;
    using FrameComparison = std::function<bool(const Rect& live, const Rect& tracked)>;
    // The title a tracked window shows now: a record's own is not kept
    // current while nothing shows titles.
    using TitleReader = std::function<std::string(const ManagedWindow& tracked)>;

    // Same pid; equal bundle identifiers unless one is empty; equal launch
    // dates unless one is unknown.
    bool canShareLiveProcessCohort(const ManagedWindow& first, const ManagedWindow& second) const;

    // Tracked windows of the profile that share the window's cohort against
    // the process's listed, non-empty windows of layer 0, with the planned
    // changes of the current automatic pass.
    WindowCohortCapacity processCohortCapacity(const ManagedWindow& window, const DesktopProfile& profile,
                                               const std::vector<DebugWindowSnapshot>& snapshots, const WindowCohortProjection& projection) const;

    // The tracked window a live window continues, or none: exactly by the
    // caller's test, then by the same wrapper among the unassigned windows,
    // and, only with semantic recovery, by a unique title or else a unique
    // frame among the tracked windows of the same process. With
    // `refreshMetadata` the found window takes the live window's metadata.
    std::shared_ptr<ManagedWindow> resolveTrackedWindow(const std::shared_ptr<ManagedWindow>& live, const DesktopProfile& profile,
                                                        bool refreshMetadata, bool allowsSemanticRecovery,
                                                        const ExactWorkAreaWindow& exactWorkAreaWindow,
                                                        const SameProcessIdentity& hasSameProcessIdentity, const FrameReader& frame,
                                                        const FrameComparison& approximatelySameFrame, const TitleReader& title) const;

private:
    std::shared_ptr<ManagedWindow> findTrackedWindow(const std::shared_ptr<ManagedWindow>& live, const DesktopProfile& profile,
                                                     bool allowsSemanticRecovery, const ExactWorkAreaWindow& exactWorkAreaWindow,
                                                     const SameProcessIdentity& hasSameProcessIdentity, const FrameReader& frame,
                                                     const FrameComparison& approximatelySameFrame, const TitleReader& title) const;
};

}  // namespace corvane
