/*
 * Stands in for the launcher process registry with plain containers. Registration calls change the
 * list of identities, panel calls change a map from window ID to pid, and neither group touches
 * the other's container. The calls that change state also append a text line, so a test can check
 * both the order of events and what is left afterwards.
 */
#pragma once

// A launcher process registry that records every call as a line and keeps
// the panels recorded, by window.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/WorkAreaLauncherProcessRegistry.hpp"

namespace corvane::testing {

class RecordingWorkAreaLauncherProcessRegistry final : public WorkAreaLauncherProcessRegistry {
public:
    std::uint64_t updateConfiguration(const LauncherSet&) override {
        calls.push_back("configure");
        // The counter starts at 1 and is raised before it is returned, so the first configuration
        // answers 2, and a later snapshot carries that same number.
        return ++generation;
    }
    bool registerProcess(const ProcessInstanceIdentity& processIdentity, const std::string& bundleIdentifier, const std::string&) override {
        calls.push_back("register " + std::to_string(processIdentity.pid) + " " + bundleIdentifier);
        // Duplicates are not filtered: registering the same identity twice stores it twice, and
        // unregistering its pid then removes both entries.
        registered.push_back(processIdentity);
        return true;
    }
    void unregisterProcess(std::int32_t pid, const std::optional<ProcessInstanceIdentity>&) override {
        calls.push_back("unregister " + std::to_string(pid));
        // Matching is by pid alone and the optional identity is ignored. Recorded panels of that
        // pid stay in the map until a panel call removes them.
        std::erase_if(registered, [pid](const ProcessInstanceIdentity& identity) { return identity.pid == pid; });
    }
    bool contains(const ProcessInstanceIdentity& processIdentity) const override {
        return std::find(registered.begin(), registered.end(), processIdentity) != registered.end();
    }
    void recordPanel(const NativeWindowIdentity& nativeIdentity, const DebugWindowBounds&, std::int64_t, double) override {
        calls.push_back("record " + std::to_string(nativeIdentity.windowID));
        // A second record for the same window ID replaces the pid instead of adding an entry.
        panels[nativeIdentity.windowID] = nativeIdentity.process.pid;
    }
    void removePanel(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) override {
        calls.push_back(nativeIdentity ? "remove " + std::to_string(nativeIdentity->windowID) : "remove all of " + std::to_string(pid));
        // With an identity, the window ID decides and the pid argument plays no part; without one,
        // every panel of the pid goes. With panels {10: 5, 11: 5}, removing window 10 leaves 11,
        // while removing with no identity and pid 5 empties the map.
        std::erase_if(panels, [&](const auto& panel) { return nativeIdentity ? panel.first == nativeIdentity->windowID : panel.second == pid; });
    }
    void dropPanelHints(const ProcessInstanceIdentity& processIdentity, double) override {
        calls.push_back("drop " + std::to_string(processIdentity.pid));
        std::erase_if(panels, [&](const auto& panel) { return panel.second == processIdentity.pid; });
    }
    WorkAreaLauncherRegistrySnapshot snapshot() const override {
        ++snapshotReads;
        // The generation is the one field filled in from this object; registered processes and
        // panels are not copied into the snapshot.
        return WorkAreaLauncherRegistrySnapshot{.configurationGeneration = generation};
    }
    // The answer does not depend on the panels recorded, so a test cannot produce a hint by
    // recording one.
    bool hasPanelHint(Point, double) const override { return false; }
    void clearPanelHints() override {
        calls.push_back("clear");
        panels.clear();
    }

    std::vector<std::string> calls;
    std::vector<ProcessInstanceIdentity> registered;
    std::map<std::int64_t, std::int32_t> panels;
    std::uint64_t generation = 1;
    // Each input a launcher processor looks at reads the registry once.
    mutable int snapshotReads = 0;
};

}  // namespace corvane::testing
