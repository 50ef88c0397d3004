#pragma once

// Takes the picture of the active Desktop that an automatic transaction
// plans from: the window server's rows, the live visible Accessibility
// windows with their frames, manageability and liveness, the focused window
// and a first identity resolution per process, either for every process or
// for one candidate's process. Reads only; each real window is read at most
// once. The one state kept between captures is the previous window-server
// frames, from which each capture counts the windows that moved at once,
// with the shared list they were read from: a capture that reads that very
// list again knows that none moved without looking at a row.

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AutomaticObservationFactory final : public AutomaticObservationCapturing {
public:
    // A window-server window by owner and number.
    using WindowServerKey = std::pair<std::int64_t, std::int64_t>;
    using SharedSnapshots = std::shared_ptr<const std::vector<DebugWindowSnapshot>>;

    struct Collaborators {
        AccessibilityWindowController& controller;
        // Element liveness is read through the Accessibility service directly.
        Accessibility& accessibility;
        std::function<std::vector<DebugWindowSnapshot>()> snapshotsProvider;
        AccessibilityWindowController::FrontmostApplicationProvider frontmostApplication;
        const Clock& clock;
        ProcessID currentPID = 0;
        // The same rows shared rather than copied, the same object for as
        // long as the list does not change; a candidate capture reads these
        // when given.
        std::function<SharedSnapshots()> sharedSnapshotsProvider{};
    };

    explicit AutomaticObservationFactory(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    AutomaticWorkspaceCapture captureBroad(const WorkspaceEvent& event, const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows) override;
    AutomaticWorkspaceCapture captureCandidate(const WorkspaceEvent& event, const AutomaticCandidateCaptureRequest& request,
                                               const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows) override;

    // Layer-0 windows of other processes that moved or resized by more than
    // 3 points since the previous call; remembers these frames for the next.
    std::int64_t recordWindowServerChanges(const std::vector<DebugWindowSnapshot>& snapshots);
    // How many calls have compared a list's rows with the previous ones.
    std::uint64_t windowServerRowComparisons() const;

    static AutomaticCaptureDiagnostics emptyDiagnostics(const std::string& scope, std::int64_t fullSnapshotCount, std::int64_t scopedSnapshotCount,
                                                        double elapsedMilliseconds, std::optional<std::string> routingHintEvidence,
                                                        std::string fallbackReason);

private:
    struct CommonCapture;
    // The layer-0 frames of other processes, in the list's order.
    using WindowServerFrameRows = std::vector<std::pair<WindowServerKey, Rect>>;
    struct RecordedWindowServerFrames {
        WindowServerFrameRows rows;
        // The shared list they were read from; none after a call with a list of its own.
        std::weak_ptr<const std::vector<DebugWindowSnapshot>> source;
        std::uint64_t rowComparisons = 0;
    };

    // `listed` become the capture's rows.
    AutomaticWorkspaceCapture capture(const WorkspaceEvent& event, std::vector<DebugWindowSnapshot> listed,
                                      const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows, std::optional<ProcessID> pid,
                                      const AutomaticCaptureScope& scope, std::int64_t fullSnapshotCount, double startedAt,
                                      std::int64_t simultaneousGeometryChanges);
    WindowLiveness liveness(const ManagedWindow& window);
    WindowIdentityCaptureResolution resolveIdentities(const std::vector<DebugWindowSnapshot>& snapshots,
                                                      const std::vector<std::shared_ptr<ManagedWindow>>& windows,
                                                      const std::map<Uuid, Rect>& frames) const;

    SharedSnapshots candidateSnapshots() const;
    // The same for a shared list; nothing to compare when it is the list the
    // previous call recorded.
    std::int64_t recordWindowServerChanges(const SharedSnapshots& snapshots);
    std::int64_t recordWindowServerChanges(const std::vector<DebugWindowSnapshot>& snapshots, const SharedSnapshots& source);

    Collaborators collaborators_;
    // Those the previous call recorded.
    StateLocked<RecordedWindowServerFrames> previousWindowServerFrames_{{}, "automatic-observation-frames"};
};

}  // namespace corvane
