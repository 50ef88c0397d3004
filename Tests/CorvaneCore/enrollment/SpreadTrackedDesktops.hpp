#pragma once

// Tracked windows spread over 16 Desktops of 4 displays, the shown Desktop
// of the world first: records of windows of 40 other processes, bound to
// their own numbers, stacked into each Desktop's two halves. The first
// Desktop of each display is current; the world's is selected.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane::testing {

// With `processes` given, the records are further windows of those
// processes instead.
inline void spreadTrackedWindows(RestrictedCandidateWorld& world, int trackedCount, const std::vector<ProcessInstanceIdentity>& processes = {}) {
    constexpr int kDisplays = 4;
    constexpr int kDesktopsPerDisplay = 4;
    constexpr int kDesktops = kDisplays * kDesktopsPerDisplay;
    auto& store = *world.modelRuntime->components().profileStore;
    NativeSpaceSnapshot snapshot;
    for (int desktop = 0; desktop < kDesktops; ++desktop) {
        const int display = desktop / kDesktopsPerDisplay;
        const std::string displayIdentifier = display == 0 ? world.displayIdentifier : "DISPLAY-" + std::to_string(display);
        const auto space = desktop == 0 ? world.space
                                        : nativeSpace(static_cast<std::uint64_t>(100 + desktop), "SPACE-" + std::to_string(100 + desktop), displayIdentifier);
        if (desktop % kDesktopsPerDisplay == 0) snapshot.currentSpaces.push_back(space);
        const auto profile = desktop == 0 ? world.profile : store.profile(space);
        shape(*profile, halves());
        profile->setInitialized(true);
        std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>> stacks;
        const int first = desktop * trackedCount / kDesktops;
        for (int index = first; index < first + trackedCount / kDesktops; ++index) {
            const ProcessInstanceIdentity process = processes.empty() ? ProcessInstanceIdentity{5000 + index % 40, Date{1000}}
                                                                      : processes[static_cast<std::size_t>(index) % processes.size()];
            stacks[index % 2 + 1].push_back(ManagedWindow::make({.element = AXElement::uiObject(process.pid, 70000 + index), .pid = process.pid,
                                                                  .appName = "App", .title = "Window " + std::to_string(index), .role = "AXWindow",
                                                                  .subrole = "AXStandardWindow", .windowID = 70000 + index,
                                                                  .processLaunchDate = process.launchDate, .trackingID = trackingIDNumber(70000 + index)}));
        }
        for (const auto& [workAreaID, windows] : stacks) {
            profile->runtimeWindowRegistry()->replaceStack(windows, 0, {}, workAreaID, profile->nativeSpaceID());
        }
    }
    snapshot.selectedSpace = world.space;
    world.spaces->setSnapshot(snapshot);
}

}  // namespace corvane::testing
