/*
 * Builds on the planned update fixture by giving it a second model runtime, which takes over the
 * base's components and replaces the window registry and the retirement judge. The constructor
 * directs planning to the layout manager over that runtime and then places both windows. A test
 * closes one window, runs an update and asks what is still tracked or was proposed for retirement.
 */
#pragma once

#include <algorithm>
#include <memory>

#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutWorldCollaborators.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "PlannedUpdateWorld.hpp"

namespace corvane::testing {

// The planned update over a model runtime that has the retirement judge
// and the canonical registry: "Gone" is tracked in WorkArea 1 and closed
// by its application, its destruction noted; "Kept" stays in WorkArea 2.
struct PlannedRetirementWorld : PlannedUpdateWorld {
    PlannedRetirementWorld() {
        planThrough(retiring, retirementRuntime);
        gone = stackedWindow("Gone", 1, 0);
        kept = stackedWindow("Kept", 2, 0);
        // Taken while the window is open and kept for close(), which reports the destruction by
        // this identity. The window must have one, as it is dereferenced unchecked.
        goneIdentity = *gone->nativeWindowIdentity();
    }

    void close() {
        world().closeWindow(windowNumbers.at("Gone"));
        noteDestroyed(goneIdentity);
    }
    // Separate from close() so that a destruction can be reported for another identity, or without
    // closing the window.
    void noteDestroyed(const NativeWindowIdentity& identity) {
        judge->recordAXDestruction(identity, "windowDestroyed", now(), std::nullopt, WindowDestructionEvidence::accessibilityNotification);
    }
    // Compares tracking ids, not pointers, so another record of the same window also counts as
    // tracked.
    bool tracks(const std::shared_ptr<ManagedWindow>& window) const {
        return std::ranges::any_of(profile->allWindows(), [&](const auto& held) { return held->trackingID() == window->trackingID(); });
    }
    std::size_t retirementsProposed() const { return proposedCount<AutomaticMutation::RetireTracked>() + proposedCount<AutomaticMutation::Retire>(); }

    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    std::shared_ptr<WindowRetirementCoordinator> judge = std::make_shared<WindowRetirementCoordinator>(
        runtime, log, WindowRetirementCoordinator::Parameters{}, [this] { return runtime.uptime(); }, std::make_shared<SeededUuidGenerator>(23));
    // The lambda runs at once, while this member is being initialized, so the registry and judge
    // must be declared above it.
    std::shared_ptr<WorkspaceModelRuntime> retirementRuntime = std::make_shared<WorkspaceModelRuntime>(runtime, [this] {
        auto components = modelRuntime->components();
        components.canonicalWindowRegistry = registry;
        components.windowRetirementCoordinator = judge;
        return components;
    }());
    std::shared_ptr<LayoutManager> retiring = std::make_shared<LayoutManager>(managerCollaborators(retirementRuntime));
    std::shared_ptr<ManagedWindow> gone;
    std::shared_ptr<ManagedWindow> kept;
    NativeWindowIdentity goneIdentity;
};

}  // namespace corvane::testing
