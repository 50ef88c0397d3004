#pragma once

// The layout manager's side of the launch destination. Every focus change
// that lands in a WorkArea makes that WorkArea the destination, with proof
// that it is still where the user was: the Desktop and display it was
// published on, the Space and geometry generations, the Desktop's
// management lease, the active layer and its layout, and the window (and
// application) that had focus there. When the proof cannot be built the
// destination is cleared instead, so there is never a stale one. It also
// tests that proof again later, moves the destination onto the successor
// after its source window closed, stamps window events with the launch they
// belong to, and reports the destination for diagnostics.
//
// Publication, currency and the re-base read the model: on the model queue.
// The arbiter is reached only through single calls (its lock is a leaf);
// each generation is read or advanced under its own lock, so a publication
// is a sequence of short sections whose outcome the currency test re-proves.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/commands/ActiveWorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/focus/WorkAreaFocusResult.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchDestinationCurrency.hpp"
#include "CorvaneCore/desktops/WorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/layout/WorkAreaLayoutSignature.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

class AppLog;
class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopManagementStore;
class DirectionalIntentGeneration;
class LaunchArbiter;
class LaunchPlacementLatencyTracker;
class NativeSpaceProviding;
class UuidGenerator;
class WorkArea;
struct NativeSpaceSnapshot;
struct WindowClosureLease;

class LayoutManagerWorkAreaLaunchDestination final : public ActiveWorkAreaLaunchDestinationPublishing,
                                                     public WorkAreaLaunchDestinationPublishing,
                                                     public WorkAreaLaunchDestinationCurrency {
public:
    struct Collaborators {
        std::shared_ptr<LaunchArbiter> arbiter;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        // The Space generation, advanced on every active Space change, wake
        // and display change.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
        // Its system-layout generation.
        const AutomaticGeometryAuthorityGate& geometryGate;
        std::shared_ptr<const DesktopManagementStore> managementStore;
        // Advanced by one on every publication and re-base.
        DirectionalIntentGeneration& directionalGeneration;
        // The WorkArea's frame on that display, Accessibility coordinates.
        std::function<Rect(const WorkArea& workArea, const std::string& displayIdentifier)> workAreaFrame;
        // The system-wide focused window of another application; none when
        // it cannot be read.
        std::function<std::shared_ptr<ManagedWindow>()> systemFocusedWindow;
        // The running instance of a process id; none when it is gone.
        std::function<std::optional<ProcessInstanceIdentity>(std::int32_t pid)> currentProcessIdentity;
        std::function<double()> uptime;
        std::shared_ptr<UuidGenerator> uuids;
        // "secureInputEnabled" and "secureInputPID", merged into the traces.
        std::function<std::map<std::string, std::string>()> secureInputDetails;
        // The diagnostics' "placementLatency"; absent: an empty record.
        std::shared_ptr<const LaunchPlacementLatencyTracker> placementLatency;
        const AppLog& log;
    };

    explicit LayoutManagerWorkAreaLaunchDestination(Collaborators collaborators);

    // After a focus command: the source is the verified focused window (else
    // the system's focused window) when a window was focused; the window
    // focused before, else the evidence of it, when the WorkArea was selected
    // empty.
    void publishActiveWorkAreaLaunchDestination(const DesktopProfile& profile, std::int64_t workAreaID, WorkAreaFocusOutcome outcome,
                                                const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                                const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow,
                                                const std::optional<WorkAreaLaunchSourceEvidence>& preFocusSourceEvidence);
    // The commands' form: the outcome is read from the WorkArea's stack.
    void publishActiveWorkAreaLaunchDestination(const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                                const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) override;
    // A verified focus landed on that window of the WorkArea.
    void publishAfterVerifiedFocus(const DesktopProfile& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow);

    // From a window read now: its identity and bundle, proof "post-focus-window".
    void publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                          const std::shared_ptr<ManagedWindow>& sourceWindow) override;
    void publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const DesktopProfile& profile, std::int64_t workAreaID,
                                          const std::shared_ptr<ManagedWindow>& sourceWindow);
    // From evidence captured before focus moved: at most 1.5 s old and of the
    // process instance still running; foreground evidence likewise.
    void publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                          const WorkAreaLaunchSourceEvidence& sourceEvidence,
                                          const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence,
                                          const std::string& sourceProof) override;
    void publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const DesktopProfile& profile, std::int64_t workAreaID,
                                          const WorkAreaLaunchSourceEvidence& sourceEvidence,
                                          const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence, const std::string& sourceProof);

    // Every WorkArea of the active layer by id, with the destination's frame.
    static WorkAreaLayoutSignature workAreaLayoutSignature(const DesktopProfile& profile, const Rect& destinationFrame);
    // The proof still holds: same Space and display (ignoring case), same
    // generations, the management lease current, the same layer and an
    // unchanged layout and frame.
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile,
                                            const NativeSpaceInfo& space) const override;
    // The destination's source window closed and focus verifiably moved to
    // the successor in its WorkArea: a new destination on the successor.
    // True only when it was re-based.
    bool rebaseWorkAreaLaunchDestinationAfterVerifiedWindowClosure(const WindowClosureLease& lease, const std::shared_ptr<ManagedWindow>& successor,
                                                                   const DesktopProfile& profile, FocusTransitionID transitionID);
    // The launch a window event observed then belongs to; any thread.
    std::optional<WorkAreaLaunchEventContext> captureWorkAreaLaunchEventContext(double observedAtUptime) const;
    // The twelve keys of the diagnostics' launch section; any thread.
    nlohmann::json workAreaLaunchDiagnostics() const;

private:
    struct Source {
        NativeWindowIdentity identity;
        std::string bundleIdentifier;
        std::string proof;
        std::optional<WorkAreaLaunchForegroundEvidence> foregroundEvidence;
    };
    void publishVerifiedSource(const NativeSpaceInfo& space, const DesktopProfile& profile, std::int64_t workAreaID, const Source& source);
    // Clears the launch state, then traces why nothing was published.
    void reject(const DesktopProfile& profile, std::int64_t workAreaID, const std::string& reason, const std::optional<std::int32_t>& sourcePID);
    void traceRejection(const DesktopProfile& profile, std::int64_t workAreaID, const std::string& reason, const std::optional<std::int32_t>& sourcePID);
    void tracePublished(const WorkAreaLaunchDestination& destination, const std::string& proof) const;
    std::map<std::string, std::string> withSecureInput(std::map<std::string, std::string> details) const;
    // The one current Space matching the profile; none when none or several do.
    std::optional<NativeSpaceInfo> visibleSpace(const DesktopProfile& profile) const;
    bool evidenceProcessIsCurrent(const ProcessInstanceIdentity& process) const;

    Collaborators collaborators_;
};

}  // namespace corvane
