#pragma once

// The window model's side of window retirement: the notes that feed the
// retirement judge what captures cannot see (a destroyed window, the system
// going to sleep), the retirement of every window of a quit application,
// each in its own arbitrated transaction, with one retry for the whole
// process a second later for whatever could not be committed, and what
// follows a committed retirement.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class LayoutModelAccess;
class ManagedWindow;
enum class WindowDestructionEvidence;
struct LayoutModelCollaborators;
struct ManagedWindowEvent;

class LayoutManagerWindowRetirement {
public:
    explicit LayoutManagerWindowRetirement(LayoutModelAccess& model);

    // Notes for the retirement judge: a destroyed window's evidence (and
    // its Desktop's last destruction), and the pre-sleep windows of the
    // Desktop shown at sleep. Neither removes anything.
    void noteAutomaticWindowDestroyed(const NativeWindowIdentity& nativeIdentity, double observedAtUptime,
                                      std::optional<double> retainInitialCGPresenceUntilUptime, WindowDestructionEvidence evidence);
    void noteAutomaticSystemWillSleep();
    // A quit application: the closure event of its focused window, when it
    // owned it; then every window the model tracks for that process
    // instance retired, each in its own transaction, on the model queue.
    // What cannot be committed is retried for the whole process 1.0 s later.
    std::optional<ManagedWindowEvent> closureEventForApplicationTermination(const ManagedWindowEvent& event);
    void enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>& processIdentity, std::int32_t pid,
                                                std::function<void(int retired)> onCompleted = {});
    // After a committed retirement: false, and nothing touched, while a
    // considered Desktop (the named one, else all) still lists the window;
    // otherwise its placement records and frame rejections go and the
    // presentation refreshes.
    bool completeWindowRetirement(const ManagedWindow& window, const std::optional<std::string>& profileID);

private:
    struct ApplicationTerminationPass;
    // None when the process instance cannot be named (traced).
    std::optional<ApplicationTerminationPass> prepareApplicationTermination(const std::optional<ProcessInstanceIdentity>& processIdentity,
                                                                            std::int32_t pid);
    int runApplicationTerminationPass(const ApplicationTerminationPass& pass);
    // The quit process's windows that closure claims still wait on are
    // retired by its end: their claims need not wait for the next retry.
    void wakeClosureClaimsOfTerminatedProcess(const ProcessInstanceIdentity& process);
    void deferApplicationTermination(const ApplicationTerminationPass& pass);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    StateLocked<std::unordered_set<ProcessInstanceIdentity>> pendingProcessTerminationRetries_{{}, "layout-manager.process-termination-retries"};
};

}  // namespace corvane
