#pragma once

// What the Desktop shortcut router asks of the window model: the Space
// topology with its generations around a key-down, the window focused
// before the switch, the route of a confirmed switch into a focus
// transition, and the two ways to end that transition early.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"

namespace corvane {

class ConfiguredDesktopShortcutRouting {
public:
    virtual ~ConfiguredDesktopShortcutRouting() = default;

    // Any thread.
    virtual ConfiguredDesktopShortcutSnapshot captureConfiguredDesktopShortcutSnapshot() = 0;
    // Main thread, at the key-down; none when the focused window or its
    // process instance cannot be proven.
    virtual std::optional<WorkAreaLaunchSourceEvidence> captureConfiguredDesktopShortcutSourceWindowEvidence() = 0;
    // Main thread. The completion runs once, on the main thread, with
    // whether the route committed.
    virtual void routeConfiguredDesktopShortcut(const ConfiguredDesktopShortcutRoutePlan& plan, std::function<void(bool)> onCompleted) = 0;
    // Main thread: ends a running shortcut transition, if one is current.
    virtual void cancelConfiguredDesktopShortcutRoute() = 0;
    // Main thread: whether a running shortcut transition owns the change;
    // such a transition ends whatever the answer.
    virtual bool consumeConfiguredDesktopShortcutAuthoritativeChange(const std::optional<ActiveDesktopSelection>& selection) = 0;

    // The configured route generation and the system-layout generation a
    // pre-event snapshot must still carry; each read under its own lock.
    virtual std::uint64_t configuredRouteGeneration() const = 0;
    virtual std::uint64_t systemLayoutGeneration() const = 0;
};

}  // namespace corvane
