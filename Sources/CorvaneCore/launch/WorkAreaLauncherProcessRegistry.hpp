#pragma once

// The running launcher processes and the on-screen panels they showed, for
// launch arbitration: a click in such a panel is evidence that the next
// window belongs to the WorkArea the user was in. Every call takes the
// registry's own lock.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class WorkAreaLauncherProcessRegistry {
public:
    virtual ~WorkAreaLauncherProcessRegistry() = default;

    // Records the process when its registry's launchers name it (dropping
    // the panels of an earlier instance with the same process id); false,
    // changing nothing, otherwise.
    virtual bool registerProcess(const ProcessInstanceIdentity& processIdentity, const std::string& bundleIdentifier, const std::string& appName) = 0;
    virtual bool contains(const ProcessInstanceIdentity& processIdentity) const = 0;
    // Remembers or refreshes the panel of that window of a registered process.
    virtual void recordPanel(const NativeWindowIdentity& nativeIdentity, const DebugWindowBounds& bounds, std::int64_t layer, double observedAtUptime) = 0;
    // That window's panel; without an identity, every panel of the process id.
    virtual void removePanel(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) = 0;
    virtual void clearPanelHints() = 0;
};

}  // namespace corvane
