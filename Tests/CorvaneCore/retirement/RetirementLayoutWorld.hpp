/*
 * Extends the base layout world with a second model runtime and a second layout manager, retiring,
 * built over it. The runtime takes the base components and replaces the state store, registry and
 * judge, so both managers work on the same Desktops. A test sets up windows, ends a process
 * through terminate(), which drains the runtime, and then inspects the Desktops, the registry or
 * the counters.
 */
#pragma once

// The layout manager over a simulated desktop (LayoutWorld) with the model
// runtime's retirement judge, canonical registry and a state store over that
// registry, for the manager's retirement concerns. Windows are records of
// the model (WindowPool: pid 100, launched at Date{1000}); Desktop 1 is
// shown with two WorkAreas, Desktop 2 has the same two.

#include <memory>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/layout/LayoutWorldCollaborators.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane::testing {

// Pid and launch time together name an instance, so the same pid with another date is a different
// process.
inline const ProcessInstanceIdentity kPooledProcess{100, Date{1000}};

struct RetirementLayoutWorld : LayoutWorld {
    // The default member initialisers have already run when this body starts, so retiring and
    // modelRuntime can be used here.
    explicit RetirementLayoutWorld(std::uint64_t seed = 0) : LayoutWorld({}, seed) {
        layout(halves());
        profile->setInitialized(true);
        other = modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", displayIdentifier));
        shape(*other, halves());
        other->setInitialized(true);
        // Optional services stay null. The refresh callback captures this, so the world must stay
        // at one address, and the fixed seed makes the generated identifiers repeat from run to
        // run.
        retiring->setEnrollmentServices({.windowSpaceMembershipProvider = nullptr,
                                         .placementMemory = nullptr,
                                         .layers = nullptr,
                                         .restartRestore = nullptr,
                                         .focusLocation = nullptr,
                                         .requestLifecycleRefresh = [this] { ++lifecycleRefreshes; },
                                         .uuids = std::make_shared<SeededUuidGenerator>(31)});
        logicalFocus->changeHandler().set([this] { ++logicalFocusChanges; });
        // Comes last so that tests see no log lines from the set-up.
        systemLog.clear();
    }

    // Takes the components by value, so the base runtime's own set is unchanged. It is static
    // because a member initialiser calls it while the object is still being built.
    static WorkspaceModelRuntime::Components withRetirement(WorkspaceModelRuntime::Components components,
                                                           std::shared_ptr<CanonicalWindowRegistry> registry,
                                                           std::shared_ptr<WindowRetirementCoordinator> judge, const AppLog& log) {
        // The store must copy the registry pointer before the next line moves it away; in the
        // other order it would receive null.
        components.workspaceStateStore = std::make_shared<WorkspaceStateStore>(registry, false, log);
        components.canonicalWindowRegistry = std::move(registry);
        components.windowRetirementCoordinator = std::move(judge);
        return components;
    }

    DesktopLayer& main() const { return *profile->layers().front(); }
    // A canonical record of the window that no Desktop holds.
    void registerDetached(const std::shared_ptr<ManagedWindow>& window) {
        // Registration goes first so that the binding refers to a tracking ID the registry already
        // knows. The window must have a native identity, which is dereferenced unchecked.
        registry->registerNewWindow(window, "gone", 0);
        registry->bindNativeIdentity(*window->nativeWindowIdentity(), window->trackingID(), std::nullopt, 0);
    }
    bool anyDesktopHolds(std::uint32_t number) const {
        for (const auto& desktop : {profile, other}) {
            for (const auto& window : desktop->allRuntimeWindows()) {
                // Compares tracking IDs and not pointers, so another object for the same window
                // still counts as held.
                if (window->trackingID() == pool(number)->trackingID()) return true;
            }
        }
        return false;
    }
    int terminate(const std::optional<ProcessInstanceIdentity>& process = kPooledProcess, std::int32_t pid = 100) {
        // A result of -1 means the callback did not run, whereas 0 means it ran and retired
        // nothing. The runtime is drained before returning because the callback writes to this
        // local.
        int retired = -1;
        retiring->windowRetirement().enqueueAutomaticApplicationTermination(process, pid, [&](int count) { retired = count; });
        runtime.runUntilIdle(0);
        return retired;
    }
    template <class F>
    auto onModelQueue(F&& f) {
        // Runs the callable on the model's queue and waits, so a test can read queue-owned state
        // and get the result back.
        return retirementRuntime->queue()->syncResult(std::forward<F>(f));
    }

    std::shared_ptr<DesktopProfile> other;
    // Mutable because anyDesktopHolds() is const and still calls the pool.
    mutable WindowPool pool;
    // Members initialise in declaration order: registry and judge must stay above
    // retirementRuntime, and that above retiring, because each is passed to the next.
    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    std::shared_ptr<WindowRetirementCoordinator> judge = std::make_shared<WindowRetirementCoordinator>(
        runtime, log, WindowRetirementCoordinator::Parameters{}, [this] { return runtime.uptime(); }, std::make_shared<SeededUuidGenerator>(23));
    std::shared_ptr<WorkspaceModelRuntime> retirementRuntime =
        std::make_shared<WorkspaceModelRuntime>(runtime, withRetirement(modelRuntime->components(), registry, judge, log));
    std::shared_ptr<LayoutManager> retiring = std::make_shared<LayoutManager>(managerCollaborators(retirementRuntime));
    int lifecycleRefreshes = 0;
    int logicalFocusChanges = 0;
};

}  // namespace corvane::testing
