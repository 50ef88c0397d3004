#pragma once

// Brings forward a window-search result that lives on another Desktop:
// stages the arrival there, then switches with the user's own Desktop
// shortcut once the palette's modifiers are released, and one second later
// falls back to activating the window's application when the Desktop did
// not change. A Desktop already shown on another display needs no switch.
// Main thread; every contact with the system is a closure of the
// environment, and every scheduled step acts only while its navigation is
// still the latest.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/desktops/DesktopShortcutBinding.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowTarget.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchItem.hpp"

namespace corvane {

class AppLog;
class CrossDesktopWindowTargets;

class CrossDesktopWindowNavigator : public std::enable_shared_from_this<CrossDesktopWindowNavigator> {
public:
    // Each called on the main thread.
    struct Environment {
        // The user's Desktop shortcuts by Desktop number.
        std::function<std::map<int, DesktopShortcutBinding>()> bindings;
        std::function<bool()> secureInputEnabled;
        // Shift, Control, Option, Command or Fn held in the session now.
        std::function<bool()> physicalModifiersHeld;
        // The key of the active Space; none without one.
        std::function<std::optional<std::string>()> activeDesktopKey;
        // The keys of the Spaces the displays show.
        std::function<std::set<std::string>()> showingDesktopKeys;
        // A Desktop shortcut of the user is being routed now.
        std::function<bool()> desktopSwitchInProgress;
        std::function<void(const DesktopShortcutBinding&)> postChord;
        // Nothing when no application runs with the process id.
        std::function<void(std::int32_t pid)> activateApplication;
        // Runs the block on the main thread after the delay in seconds.
        std::function<void(double delay, std::function<void()> block)> schedule;
    };

    static constexpr double kModifierRecheckInterval = 0.02;
    // The re-check at this waited time gives up on the chord.
    static constexpr int kModifierRechecksBeforeGivingUp = 15;
    static constexpr double kArrivalCheckDelay = 1.0;

    static std::shared_ptr<CrossDesktopWindowNavigator> make(std::shared_ptr<CrossDesktopWindowTargets> layoutManager, Environment environment,
                                                             const AppLog& log);

    // "Going to Desktop N.", or "Switching to the window's layer." for a
    // back layer of a shown Desktop. Throws what target resolution throws,
    // and then nothing is staged, posted or activated.
    std::string open(const DesktopWindowSearchItem& item);

    std::uint64_t generation() const { return generation_; }

private:
    CrossDesktopWindowNavigator(std::shared_ptr<CrossDesktopWindowTargets> layoutManager, Environment environment, const AppLog& log);

    // Schedules the step with this navigator held weakly.
    void scheduleStep(double delay, std::function<void(CrossDesktopWindowNavigator&)> step);
    void postChordAndCheckArrival(const DesktopShortcutBinding& binding, const CrossDesktopWindowTarget& target, std::uint64_t generation);
    void postWhenModifiersReleased(const DesktopShortcutBinding& binding, const CrossDesktopWindowTarget& target, std::uint64_t generation, int rechecks);
    void fallBackUnlessArrived(const CrossDesktopWindowTarget& target, const std::optional<std::string>& sourceKey, std::uint64_t generation);
    void activate(const CrossDesktopWindowTarget& target);
    void traceSkipped(const CrossDesktopWindowTarget& target, const std::string& reason) const;

    std::shared_ptr<CrossDesktopWindowTargets> layoutManager_;
    Environment environment_;
    const AppLog& log_;
    // Main thread only.
    std::uint64_t generation_ = 0;
};

}  // namespace corvane
