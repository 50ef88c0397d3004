#pragma once

// The Accessibility observer of one application, as the window event source
// uses it. Its callbacks carry only a registry token as refcon and go through
// managedWindowAXCallback; registrations run through the registration
// scheduler (at most four at once, one per process) and are asked once more
// whether they are still wanted just before they run; the window list and
// the removal confirmation run on the shared enumeration queue. Results
// always come back as separate tasks on the main thread.
//
// Registration outcomes synthesised here: invalidUIElementObserver (-25203)
// for a registration that was withdrawn or is no longer current (handle
// invalidated, token retired), cannotComplete (-25204) for one the
// scheduler refused to queue.

#include "CorvaneCore/events/ManagedWindowObserverHandle.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <memory>

namespace corvane {

class ManagedWindowObserverServices;

class SystemManagedWindowObserverHandle final : public ManagedWindowObserverHandle {
public:
    // Null when the observer cannot be created (an error, or no observer).
    static std::shared_ptr<SystemManagedWindowObserverHandle> make(ProcessID pid, std::shared_ptr<const ManagedWindowObserverServices> services);

    SystemManagedWindowObserverHandle(ProcessID pid, std::shared_ptr<const ManagedWindowObserverServices> services,
                                      std::shared_ptr<AXObserver> observer, Uuid registrationOwner);
    // Ends registration work and releases the observer; the run loop is left
    // alone, since the source invalidates every handle before dropping it.
    ~SystemManagedWindowObserverHandle() override;

    void addNotification(std::string_view notification, const AXElement& element, std::uint64_t refcon, RegistrationCompletion completion) override;
    void requestWindows(ProcessID pid, WindowsCompletion completion) override;
    void confirmRemovedWindows(std::vector<ObservedWindowRemovalCandidate> candidates, RemovalCompletion completion) override;
    void attachToMainRunLoop() override;
    void invalidate() override;

    ProcessID pid() const { return pid_; }

private:
    void deactivate();

    ProcessID pid_;
    std::shared_ptr<const ManagedWindowObserverServices> services_;
    std::shared_ptr<AXObserver> observer_;
    Uuid registrationOwner_;
    // Read by registration jobs on the registration queue.
    std::shared_ptr<StateLocked<bool>> registrationActive_;
};

}  // namespace corvane
