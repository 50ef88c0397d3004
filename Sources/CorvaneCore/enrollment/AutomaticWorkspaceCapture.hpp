#pragma once

// One consistent picture of the active Desktop taken before an automatic
// transaction plans: the window server's rows, the live visible
// Accessibility windows with their facts, the focused window, how many
// windows moved at once since the previous picture, and what the capture
// cost.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/enrollment/AutomaticCandidateCaptureRequest.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/model/WindowManageability.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// All processes, or the one process of a candidate request.
struct AutomaticCaptureScope {
    struct Broad {
        friend bool operator==(const Broad&, const Broad&) = default;
    };
    std::variant<Broad, AutomaticCandidateCaptureRequest> value{Broad{}};

    static AutomaticCaptureScope broad() { return {Broad{}}; }
    static AutomaticCaptureScope candidate(AutomaticCandidateCaptureRequest request) { return {std::move(request)}; }
    bool isBroad() const { return std::holds_alternative<Broad>(value); }
    const AutomaticCandidateCaptureRequest* candidateRequest() const { return std::get_if<AutomaticCandidateCaptureRequest>(&value); }

    friend bool operator==(const AutomaticCaptureScope&, const AutomaticCaptureScope&) = default;
};

struct AutomaticCaptureDiagnostics {
    // "broad", "candidate-pid" or "candidate-exact".
    std::string captureScope{};
    double captureDurationMs = 0;
    std::int64_t fullSnapshotCount = 0;
    std::int64_t scopedSnapshotCount = 0;
    std::int64_t enumeratedPIDCount = 0;
    std::int64_t visibleAXWindowCount = 0;
    std::int64_t frameReadCount = 0;
    std::int64_t manageabilityReadCount = 0;
    std::int64_t livenessReadCount = 0;
    std::int64_t identityEngineCohortCount = 0;
    std::optional<std::string> routingHintEvidence{};
    std::optional<bool> routingHintMatched{};
    std::optional<std::string> fallbackReason{};

    friend bool operator==(const AutomaticCaptureDiagnostics&, const AutomaticCaptureDiagnostics&) = default;
};

struct AutomaticWorkspaceCapture {
    WorkspaceEvent event{};
    std::vector<DebugWindowSnapshot> snapshots{};
    std::shared_ptr<ManagedWindow> focusedWindow{};
    // The focused window included.
    std::vector<std::shared_ptr<ManagedWindow>> visibleWindows{};
    // In Accessibility coordinates.
    std::map<Uuid, Rect> axFramesByTrackingID{};
    std::map<Uuid, WindowManageability> manageabilityByTrackingID{};
    std::map<Uuid, WindowLiveness> livenessByTrackingID{};
    std::int64_t simultaneousGeometryChanges = 0;
    AutomaticCaptureScope scope{};
    AutomaticCaptureDiagnostics diagnostics{};
    WindowIdentityCaptureResolution identityResolution{};

    std::optional<Rect> frame(const ManagedWindow& window) const {
        auto found = axFramesByTrackingID.find(window.trackingID());
        if (found == axFramesByTrackingID.end()) return std::nullopt;
        return found->second;
    }
    // A window the capture did not judge is not manageable.
    WindowManageability baseManageability(const ManagedWindow& window) const {
        auto found = manageabilityByTrackingID.find(window.trackingID());
        if (found == manageabilityByTrackingID.end()) return WindowManageability::unmanageable("not captured");
        return found->second;
    }
};

// What the automatic transactions capture with.
class AutomaticObservationCapturing {
public:
    virtual ~AutomaticObservationCapturing() = default;
    // Throws only when the visible Accessibility windows cannot be listed.
    virtual AutomaticWorkspaceCapture captureBroad(const WorkspaceEvent& event,
                                                   const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows) = 0;
    // Reads only the tracked windows of the request's process, so it may be
    // given those alone.
    virtual AutomaticWorkspaceCapture captureCandidate(const WorkspaceEvent& event, const AutomaticCandidateCaptureRequest& request,
                                                       const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows) = 0;
};

}  // namespace corvane
