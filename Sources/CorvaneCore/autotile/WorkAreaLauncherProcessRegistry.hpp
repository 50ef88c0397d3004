#pragma once

// The running launcher processes and the on-screen panels they showed, for
// launch arbitration: a Return or a click in such a panel is evidence that
// the next window belongs to the WorkArea the user was in. Every call takes
// the registry's own lock for its whole body and calls nothing outside.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/autotile/LauncherSet.hpp"
#include "CorvaneCore/autotile/WorkAreaLauncherRegistrySnapshot.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class WorkAreaLauncherProcessRegistry {
public:
    virtual ~WorkAreaLauncherProcessRegistry() = default;

    // A different set raises the generation (never to 0) and forgets every
    // process and panel; callers register the running launchers again.
    // Answers the generation in force.
    virtual std::uint64_t updateConfiguration(const LauncherSet& launchers) = 0;
    // Records the process when its registry's launchers name it (dropping
    // the panels of an earlier instance with the same process id); false,
    // changing nothing, otherwise.
    virtual bool registerProcess(const ProcessInstanceIdentity& processIdentity, const std::string& bundleIdentifier, const std::string& appName) = 0;
    // With an identity, only when the process id is registered with exactly it.
    virtual void unregisterProcess(std::int32_t pid, const std::optional<ProcessInstanceIdentity>& processIdentity) = 0;
    virtual bool contains(const ProcessInstanceIdentity& processIdentity) const = 0;
    // Remembers or refreshes the panel of that window of a registered process.
    virtual void recordPanel(const NativeWindowIdentity& nativeIdentity, const DebugWindowBounds& bounds, std::int64_t layer, double observedAtUptime) = 0;
    // That window's panel; without an identity, every panel of the process id.
    virtual void removePanel(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) = 0;
    // The panels of that instance seen at or before the time: a proof found
    // them gone from the screen, while a panel shown again since keeps its hint.
    virtual void dropPanelHints(const ProcessInstanceIdentity& processIdentity, double observedAtOrBefore) = 0;
    virtual void clearPanelHints() = 0;
    virtual WorkAreaLauncherRegistrySnapshot snapshot() const = 0;
    // A fresh click-eligible panel hint of a registered instance contains the
    // point (window-server coordinates; right and bottom edges outside).
    virtual bool hasPanelHint(Point point, double now) const = 0;
};

}  // namespace corvane
