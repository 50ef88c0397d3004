#pragma once

// The launcher process registry the program runs with: one state record
// behind one state lock, shared by the start-up's notification handlers,
// auto-tile's window events and the launcher interaction processor.

#include <map>
#include <unordered_map>

#include "CorvaneCore/autotile/WorkAreaLauncherProcessRegistry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class LockedWorkAreaLauncherProcessRegistry final : public WorkAreaLauncherProcessRegistry {
public:
    // The generation starts at 1; another start is for tests of its wrap.
    explicit LockedWorkAreaLauncherProcessRegistry(LauncherSet launchers, std::uint64_t initialGeneration = 1);

    std::uint64_t updateConfiguration(const LauncherSet& launchers) override;
    bool registerProcess(const ProcessInstanceIdentity& processIdentity, const std::string& bundleIdentifier, const std::string& appName) override;
    void unregisterProcess(std::int32_t pid, const std::optional<ProcessInstanceIdentity>& processIdentity) override;
    bool contains(const ProcessInstanceIdentity& processIdentity) const override;
    void recordPanel(const NativeWindowIdentity& nativeIdentity, const DebugWindowBounds& bounds, std::int64_t layer, double observedAtUptime) override;
    void removePanel(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) override;
    void dropPanelHints(const ProcessInstanceIdentity& processIdentity, double observedAtOrBefore) override;
    void clearPanelHints() override;
    WorkAreaLauncherRegistrySnapshot snapshot() const override;
    bool hasPanelHint(Point point, double now) const override;

private:
    struct State {
        LauncherSet configuration;
        std::uint64_t configurationGeneration = 1;
        std::map<std::int32_t, WorkAreaLauncherProcessRegistration> processes;
        std::unordered_map<NativeWindowIdentity, WorkAreaLauncherPanelHint> panelHints;

        bool isRegisteredInstance(const ProcessInstanceIdentity& identity) const;
        void removeHintsOfProcess(std::int32_t pid);
    };

    StateLocked<State> state_;
};

}  // namespace corvane
