#pragma once

// Turns a Return or a click that lands in a launcher's panel into a launcher
// interaction of the launch arbiter, in two stages. At the input, on the
// thread that delivers it, the registry's panel hints say whether a launcher
// panel could be involved and a reservation is made for the current launch
// destination and announced at once. On the proof queue the panel is then
// resolved against the window server's list: exactly one launcher panel
// upgrades the reservation into a proven session; anything else, or no
// proof before the deadline (timeout queue), rejects it with a reason.
//
// Inputs take short locks in turn (deduplicator, registry, arbiter, mouse
// state), never two at once; the callbacks run on the thread of the step
// that calls them, never under a lock of this class.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/launch/WorkAreaLauncherInteraction.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionResolver.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherPanelProof.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;
class LaunchArbiter;
class WorkAreaLauncherProcessRegistry;

class WorkAreaLauncherInteractionProcessor : public std::enable_shared_from_this<WorkAreaLauncherInteractionProcessor> {
public:
    struct Collaborators {
        std::shared_ptr<LaunchArbiter> arbiter;
        std::shared_ptr<WorkAreaLauncherProcessRegistry> registry;
        // The closure focus coordinator hears of a new user intent.
        std::function<void()> invalidateClosureFocusForNewIntent;
        // The window server's on-screen list, front to back.
        std::function<std::vector<DebugWindowSnapshot>()> snapshotsProvider;
        std::function<double()> uptime;
        WorkAreaLauncherInteractionResolver::CurrentProcessIdentity currentProcessIdentity;
        // Serial: proofs and click finalisation; proof deadlines.
        std::shared_ptr<DispatchQueue> queue;
        std::shared_ptr<DispatchQueue> timeoutQueue;
        const AppLog& log;
    };

    struct Callbacks {
        // Once per reservation, on the input's thread.
        std::function<void(const WorkAreaLauncherInteractionReservation&)> onReserved;
        // Accepts a proven interaction under the given id: the acceptance id,
        // or none to decline.
        std::function<std::optional<Uuid>(const WorkAreaLauncherPanelProof&, WorkAreaLauncherSessionProvenance, Uuid interactionID)> onAccepted;
        // Undoes an acceptance the arbiter then refused.
        std::function<void(Uuid acceptanceID)> onAcceptedRollback;
        // Only for a reservation the arbiter confirms was still current.
        std::function<void(const WorkAreaLauncherInteractionReservation&, WorkAreaLauncherInputRejectionReason)> onRejected;
    };

    static std::shared_ptr<WorkAreaLauncherInteractionProcessor> make(Collaborators collaborators, Callbacks callbacks, double proofLifetime,
                                                                      double provenSessionLifetime);

    void processKeyboardReturn(const WorkAreaLauncherKeyboardInteraction& input);
    // Dispatches on the phase.
    void processPointing(const WorkAreaLauncherPointingInteraction& input);
    void processMouseDown(const WorkAreaLauncherPointingInteraction& input);
    void processMouseUp(const WorkAreaLauncherPointingInteraction& input);

private:
    struct MouseSequence {
        WorkAreaLauncherInteractionReservation reservation;
        std::int64_t buttonNumber = 0;
        Point downLocation;
        std::optional<WorkAreaLauncherPanelProof> panelProof;
        std::optional<WorkAreaLauncherPointingInteraction> mouseUp;
        bool finalizationScheduled = false;
    };
    struct TraceCoalescerEntry {
        double lastEmissionUptime = 0;
        int suppressedCount = 0;
    };
    // A fresh resolution and the launchers it looked at.
    struct FreshResolution {
        WorkAreaLauncherInteractionResolution resolution;
        std::vector<ProcessInstanceIdentity> examined;
        double startedAtUptime = 0;
    };

    WorkAreaLauncherInteractionProcessor(Collaborators collaborators, Callbacks callbacks, double proofLifetime, double provenSessionLifetime);

    bool admitReturnTimestamp(double timestamp);
    std::optional<WorkAreaLauncherInteractionReservation> reserve(double eventObservedAtUptime, double now, WorkAreaLauncherSessionProvenance provenance,
                                                                  std::uint64_t generation);
    void proveKeyboardReturn(const WorkAreaLauncherInteractionReservation& reservation, const WorkAreaLauncherRegistrySnapshot& intake,
                             const std::string& source);
    void provePress(const WorkAreaLauncherInteractionReservation& reservation, Point location);
    void finalizeClick();
    void scheduleFinalization();
    FreshResolution freshResolution(const WorkAreaLauncherInteractionReservation& reservation, const WorkAreaLauncherInteractionKind& kind);
    void upgrade(const WorkAreaLauncherInteractionReservation& reservation, const WorkAreaLauncherPanelProof& proof, double interactionTime,
                 const std::string& source);
    void reject(const WorkAreaLauncherInteractionReservation& reservation, WorkAreaLauncherInputRejectionReason reason, const std::string& source);
    void forgetPanelsNotOnscreen(const FreshResolution& fresh);
    void scheduleProofTimeout(const WorkAreaLauncherInteractionReservation& reservation, const std::string& source);
    void proofDeadlinePassed(const WorkAreaLauncherInteractionReservation& reservation, const std::string& source);
    void clearMouseSequence(const Uuid& reservationID);

    void traceReservation(const WorkAreaLauncherInteractionReservation& reservation, const std::string& source) const;
    void traceRejection(WorkAreaLauncherInputRejectionReason reason, const std::optional<Uuid>& destinationRevision, const std::string& source, double now);
    void traceProof(const WorkAreaLauncherInteractionReservation& reservation, const WorkAreaLauncherPanelProof& proof,
                    std::optional<double> provenDeadline, const std::string& source) const;

    Collaborators c_;
    Callbacks callbacks_;
    double proofLifetime_;
    double provenSessionLifetime_;
    StateLocked<std::optional<MouseSequence>> mouseState_{std::nullopt, "corvane.launcher-interaction-mouse"};
    StateLocked<std::map<std::string, TraceCoalescerEntry>> rejectionTraces_{{}, "corvane.launcher-interaction-traces"};
    StateLocked<std::deque<double>> returnTimestamps_{{}, "corvane.launcher-interaction-returns"};
};

}  // namespace corvane
