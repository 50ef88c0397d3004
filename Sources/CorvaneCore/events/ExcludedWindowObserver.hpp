#pragma once

// The overlays draw WorkArea outlines over the whole screen, but never over
// a visible window the system does not manage: an application the user
// excluded, a window a window rule excludes, or one of this application's own
// windows at any level (its settings window, its palette, Find Window) but
// the overlays, which it places itself; and a dialog of any application
// that reaches the bottom edge of a WorkArea the overlays show, where the
// light bar runs. This observer computes, from the
// window server's list, the parts of such windows that no window in front
// covers, and publishes them as a sorted list of rectangles in the
// application framework's coordinates (origin at the bottom-left of the
// first screen), the overlay's cut-outs.
//
// It recomputes when applications launch, quit, activate, hide or unhide,
// when the active Space changes, when this application's windows move,
// resize, become key, miniaturise or close, when the displays change, when
// the exclusion settings change, after every window event, and every 5 s.
// Bursts collapse: geometry changes into one refresh 0.016 s later,
// application and settings events into one burst at 0, 0.05, 0.15 and
// 0.35 s, and publications into one in flight plus one pending. The window
// list is read off the main thread; everything else runs on the main thread.

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/UserAppExclusionStore.hpp"
#include "CorvaneCore/system/WindowRulePolicy.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Screens.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class ExcludedWindowObserver : public std::enable_shared_from_this<ExcludedWindowObserver> {
public:
    static constexpr std::string_view kWorkQueueLabel = "corvane.excluded-window-frames";
    static constexpr double kGeometryRefreshDelay = 0.016;
    static constexpr std::array<double, 4> kLifecycleRefreshDelays{0, 0.05, 0.15, 0.35};
    static constexpr double kReconciliationInterval = 5.0;

    // A list never changes once made: the same rows again are the same list.
    using Rows = std::shared_ptr<const std::vector<DebugWindowSnapshot>>;
    // Null reads as an empty list.
    using SnapshotsProvider = std::function<Rows()>;
    using BundleIdentifierProvider = std::function<std::optional<std::string>(ProcessID)>;
    using BundleIdentifierCache = std::map<ProcessID, std::optional<std::string>>;

    struct Services {
        Runtime& runtime;
        NotificationCenter& workspaceNotifications;
        NotificationCenter& defaultNotifications;
        Screens& screens;
        ProcessServices& processServices;
        // The window numbers of this application's empty-WorkArea panels,
        // which are neither cut-out nor cover.
        std::function<std::set<WindowNumber>()> emptyWorkAreaPanelWindowNumbers;
        // The frames of the WorkAreas the overlays show, in the framework's
        // coordinates; none without it.
        std::function<std::vector<Rect>()> shownWorkAreaFrames;
    };

    struct Parameters {
        std::shared_ptr<UserAppExclusionStore> exclusionStore;
        // None means no rule exclusions.
        std::shared_ptr<WindowRulePolicy> windowRulePolicy;
        // Called on the work queue; the production one is `systemSnapshotsProvider`.
        SnapshotsProvider snapshotsProvider;
        // Called on the work queue; the production one is `systemBundleIdentifierProvider`.
        BundleIdentifierProvider bundleIdentifierProvider;
        // Called on the main thread with every changed list of frames.
        std::function<void(const std::vector<Rect>&)> onFramesChanged;
    };

    static std::shared_ptr<ExcludedWindowObserver> make(Services services, Parameters parameters);
    static SnapshotsProvider systemSnapshotsProvider(std::shared_ptr<WindowServer> windowServer);
    // The running application's bundle identifier; none without one.
    static BundleIdentifierProvider systemBundleIdentifierProvider(std::shared_ptr<ApplicationWorkspace> applications);

    // Registers the observers, starts the timer and publishes once.
    void start();
    // Removes everything start() set up and makes pending work void.
    void stop();

    // The visible parts, in window-server coordinates, of the windows whose
    // numbers are excluded: each excluded window minus every window in front
    // of it. Windows of positive size cut out or cover when they are of
    // layer 0 or excluded; there is no minimum share and no clipping to displays.
    static std::vector<Rect> visibleCutoutFrames(const std::vector<DebugWindowSnapshot>& snapshots, const std::set<std::int64_t>& excludedIDs);

    bool isRunning() const { return isRunning_; }

private:
    // What a computation reads on the main thread before it leaves it.
    struct ComputationInputs {
        std::set<std::string> excludedBundleIdentifiers;
        double firstScreenTop = 0;
        ProcessID ownPID = 0;
        std::set<WindowNumber> emptyWorkAreaPanels;
        std::set<std::int64_t> ruleExcludedWindowIDs;
        std::shared_ptr<const BundleIdentifierCache> bundleIdentifiers;
        // The shown WorkAreas in window-server coordinates.
        std::vector<Rect> workAreas;
        // The cache is replaced, never changed in place: the same one is compared by identity.
        friend bool operator==(const ComputationInputs&, const ComputationInputs&) = default;
    };
    struct ComputationResult {
        std::vector<Rect> frames;
        BundleIdentifierCache lookups;
    };
    // The last computation that asked the bundle identifier provider
    // nothing: its frames are a function of its rows and inputs alone. The
    // rows are known by their owner, not held: a list of hundreds of rows is
    // not kept alive for the comparison, and no later list can share the
    // owner of one whose owner is still known.
    struct LastComputation {
        std::weak_ptr<const std::vector<DebugWindowSnapshot>> rows;
        ComputationInputs inputs;
        std::vector<Rect> frames;
    };
    // Used on the work queue only.
    using LastComputationSlot = std::optional<LastComputation>;

    ExcludedWindowObserver(Services services, Parameters parameters);

    void scheduleLifecycleReconciliation();
    void scheduleGeometryRefresh();
    void cancelGeometryRefresh();
    void publishCurrentFrames();
    void applyPublishedFrames(const std::vector<Rect>& frames, const BundleIdentifierCache& lookups, std::uint64_t generation);
    // The frames of the provider's rows; while the rows and the inputs are
    // those of the last computation, its frames without a walk of the rows.
    static ComputationResult framesOfCurrentRows(LastComputationSlot& last, const ComputationInputs& inputs, const SnapshotsProvider& snapshotsProvider,
                                                 const BundleIdentifierProvider& bundleIdentifierProvider);
    static ComputationResult computeFrames(const ComputationInputs& inputs, const std::vector<DebugWindowSnapshot>& rows,
                                           const BundleIdentifierProvider& bundleIdentifierProvider);
    static std::vector<Rect> visibleCutoutFrames(std::vector<const DebugWindowSnapshot*> frontToBack, const std::set<std::int64_t>& excludedIDs);

    Services services_;
    Parameters parameters_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<DispatchQueue> workQueue_;

    bool isRunning_ = false;
    std::uint64_t publishGeneration_ = 0;
    bool publishInFlight_ = false;
    bool publishRequested_ = false;
    std::vector<NotificationObserverToken> workspaceObservers_;
    std::vector<NotificationObserverToken> ownWindowObservers_;
    std::shared_ptr<WorkHandle> reconciliationTimer_;
    std::shared_ptr<WorkHandle> geometryRefreshWorkItem_;
    std::vector<std::shared_ptr<WorkHandle>> lifecycleRefreshWorkItems_;
    std::uint64_t lifecycleRefreshGeneration_ = 0;
    std::vector<Rect> lastFrames_;
    std::shared_ptr<LastComputationSlot> lastComputation_ = std::make_shared<LastComputationSlot>();
    // Replaced, never changed in place: a computation takes it as it is
    // without copying every entry.
    std::shared_ptr<const BundleIdentifierCache> bundleIdentifiersByPID_ = std::make_shared<const BundleIdentifierCache>();
};

}  // namespace corvane
