#pragma once

// Carries the window rules into the Desktop model: where a placement rule
// puts a window (its rule, layer and WorkArea, still with the layout the rule
// was made for), which tracked windows a do-not-manage rule now keeps out,
// and where such a window goes back to once no rule keeps it out.
//
// Titles for rule matching are read once per window in a quarter second,
// since a burst of events tests the same window many times; a window whose
// application has no placement rule on the Desktop costs no title read.
// Each map has its own short lock; no lock is held while a title is read,
// rules are matched or another map is touched. Model reads happen on the
// model queue, like the layout manager's operations that delegate here.

#include "CorvaneCore/enrollment/ReleasedRulePlacements.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WindowManageability.hpp"
#include "CorvaneCore/system/WindowRuleStore.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace corvane {

class AppLog;

class WindowRulePlacementResolver {
public:
    static constexpr double kTitleLifetime = 0.25;
    static constexpr double kPlannedPlacementLifetime = 3.0;
    // The manageability reasons the rule decision gives.
    static constexpr const char* kExcludedReason = "excluded by window rule";
    static constexpr const char* kPendingReason = "window rule metadata pending";

    struct Target {
        std::shared_ptr<DesktopLayer> layer;
        std::shared_ptr<WorkArea> workArea;
    };
    struct PlannedPlacement {
        Uuid layerID;
        std::int64_t workAreaID = 0;
        double at = 0;
        friend bool operator==(const PlannedPlacement&, const PlannedPlacement&) = default;
    };
    // Where a do-not-manage rule or an exclusion found a window when it
    // detached it.
    using ReleasedPlacement = ReleasedRulePlacement;
    using ReleasedPlacements = ReleasedRulePlacements;

    struct Collaborators {
        std::shared_ptr<WindowRuleStore> windowRules;
        // System uptime: all window-rule timing reads this one clock.
        std::function<double()> uptime;
        // The window's current Accessibility title, none when unreadable.
        std::function<std::optional<std::string>(const ManagedWindow&)> currentTitle;
        const AppLog* log = nullptr;
        // The layout manager's map, which the exclusion pass writes as
        // well; none: one of the resolver's own.
        std::shared_ptr<ReleasedRulePlacementStore> releasedPlacements{};
    };

    explicit WindowRulePlacementResolver(Collaborators collaborators);

    // The first placement rule of the window's application on this Desktop
    // whose title matches and whose layer still has the rule's layout and
    // WorkArea. Remembers the plan for a window with a native identity, so
    // that its enrollment can be recognised as rule-made, and traces it.
    std::optional<Target> windowRulePlacementTarget(const ManagedWindow& window, const DesktopProfile& profile);
    // The target's WorkArea when the target lies on the active layer.
    std::shared_ptr<WorkArea> windowRulePlacementDestination(const ManagedWindow& window, const DesktopProfile& profile);
    // Adds the removal of every tracked window, of any layer, that a
    // do-not-manage rule keeps out and remembers where it sat; windows still
    // waiting for their title are only reported. Returns both sets of ids.
    std::set<Uuid> appendWindowRuleDetachments(const DesktopProfile& profile, const std::map<Uuid, WindowManageability>& manageabilityByTrackingID,
                                               std::vector<AutomaticMutation>& mutations);
    // The WorkArea a detached window sat in, offered back on the same
    // Desktop while its remembered layer, if any, is the active one.
    std::shared_ptr<WorkArea> windowRuleRecoveryDestination(const ManagedWindow& window, const DesktopProfile& profile) const;

    // The released placements, replaced whole (the explicit exclusion pass
    // records its detachments too).
    ReleasedPlacements ruleReleasedPlacements() const;
    void setRuleReleasedPlacements(ReleasedPlacements placements);

    // Removes and returns the window's plan.
    std::optional<PlannedPlacement> takePlannedPlacement(const NativeWindowIdentity& identity);
    // Makes the next rule test of the process's windows read their titles.
    void forgetCachedTitles(std::int32_t pid);

private:
    struct CachedTitle {
        std::optional<std::string> title;
        double readAt = 0;
    };
    using TitleCache = std::unordered_map<NativeWindowIdentity, CachedTitle>;
    using PlannedPlacements = std::unordered_map<NativeWindowIdentity, PlannedPlacement>;

    std::optional<std::string> windowRuleTitle(const ManagedWindow& window);
    std::optional<Target> passingTarget(const WindowRule& rule, const ManagedWindow& window, const DesktopProfile& profile,
                                        const std::string& title) const;
    void recordPlan(const ManagedWindow& window, const Target& target);

    Collaborators collaborators_;
    StateLocked<TitleCache> titleCache_{{}, "window-rule-title-cache"};
    StateLocked<PlannedPlacements> plannedPlacements_{{}, "window-rule-planned-placements"};
    std::shared_ptr<ReleasedRulePlacementStore> releasedPlacements_;
};

}  // namespace corvane
