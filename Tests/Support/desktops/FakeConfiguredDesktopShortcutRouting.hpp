#pragma once

// The window model as the Desktop shortcut router sees it: a topology and
// generations the test sets, captured at the runtime's uptime; routes kept
// with their completions for the test to finish, and every cancellation
// and consumption recorded.

#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouting.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane::testing {

class FakeConfiguredDesktopShortcutRouting final : public ConfiguredDesktopShortcutRouting {
public:
    explicit FakeConfiguredDesktopShortcutRouting(const Clock& clock) : clock_(clock) {}

    ConfiguredDesktopShortcutSnapshot captureConfiguredDesktopShortcutSnapshot() override {
        ++captures;
        return {clock_.uptime(), allSpaces, currentSpaces, selectedSpace, routeGeneration, layoutGeneration};
    }
    std::optional<WorkAreaLaunchSourceEvidence> captureConfiguredDesktopShortcutSourceWindowEvidence() override { return sourceWindowEvidence; }
    void routeConfiguredDesktopShortcut(const ConfiguredDesktopShortcutRoutePlan& plan, std::function<void(bool)> onCompleted) override {
        routes.push_back(plan);
        completions.push_back(std::move(onCompleted));
    }
    void cancelConfiguredDesktopShortcutRoute() override { ++cancellations; }
    bool consumeConfiguredDesktopShortcutAuthoritativeChange(const std::optional<ActiveDesktopSelection>& selection) override {
        consumedSelections.push_back(selection);
        return consumeAnswer;
    }
    std::uint64_t configuredRouteGeneration() const override { return routeGeneration; }
    std::uint64_t systemLayoutGeneration() const override { return layoutGeneration; }

    // Finishes the latest route as the model would.
    void completeLatestRoute(bool committed) {
        auto completion = completions.back();
        completion(committed);
    }

    std::vector<NativeSpaceInfo> allSpaces;
    std::vector<NativeSpaceInfo> currentSpaces;
    std::optional<NativeSpaceInfo> selectedSpace;
    std::uint64_t routeGeneration = 0;
    std::uint64_t layoutGeneration = 0;
    std::optional<WorkAreaLaunchSourceEvidence> sourceWindowEvidence;
    bool consumeAnswer = false;

    int captures = 0;
    int cancellations = 0;
    std::vector<ConfiguredDesktopShortcutRoutePlan> routes;
    std::vector<std::function<void(bool)>> completions;
    std::vector<std::optional<ActiveDesktopSelection>> consumedSelections;

private:
    const Clock& clock_;
};

}  // namespace corvane::testing
