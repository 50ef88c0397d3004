/*
 * Matches an application's placement rules against one window and turns the first that still fits
 * into a layer and WorkArea. A lookup filters the rules, reads the title through a short cache,
 * tests the candidates in order and stores a plan that takePlannedPlacement later consumes.
 * Separately, the detachment pass queues removals and notes where the windows sat, which the
 * recovery lookup reads afterwards. These memories are keyed by native window identity, so a
 * window without one is still matched but nothing is remembered for it.
 */
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"

#include "CorvaneCore/enrollment/WindowRuleDisplayText.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

#include <algorithm>

namespace corvane {
// The shared store is chosen from collaborators_, not from the moved-from parameter. This relies
// on collaborators_ being declared before releasedPlacements_ in the class, because members are
// initialised in declaration order.
WindowRulePlacementResolver::WindowRulePlacementResolver(Collaborators collaborators)
    : collaborators_(std::move(collaborators)),
      releasedPlacements_(collaborators_.releasedPlacements ? collaborators_.releasedPlacements : makeReleasedRulePlacementStore()) {}

// Serves a title from the cache while it is at most 0.25 s old: one read at 10.00 is reused at
// 10.20 and read again at 10.30. The age counts from before the read, so a slow read does not make
// its title look fresher.
std::optional<std::string> WindowRulePlacementResolver::windowRuleTitle(const ManagedWindow& window) {
    const auto identity = window.nativeWindowIdentity();
    if (!identity) return collaborators_.currentTitle(window);
    const double now = collaborators_.uptime();
    const auto cached = titleCache_.withLock([&](const TitleCache& cache) -> std::optional<CachedTitle> {
        const auto found = cache.find(*identity);
        if (found == cache.end() || now - found->second.readAt > kTitleLifetime) return std::nullopt;
        return found->second;
    });
    // An unreadable title is remembered as unreadable for the same time.
    if (cached) return cached->title;
    // The lock is free here, so two callers that both miss may both read the title; the later
    // store replaces the earlier one.
    std::optional<std::string> title = collaborators_.currentTitle(window);
    titleCache_.withLock([&](TitleCache& cache) {
        // Sweeping on each store keeps titles of closed windows from piling up.
        std::erase_if(cache, [&](const auto& entry) { return now - entry.second.readAt > kTitleLifetime; });
        cache.insert_or_assign(*identity, CachedTitle{title, now});
    });
    return title;
}

// Tests one rule completely. A failure at any stage returns none, so the caller goes on to the
// next rule instead of giving up.
std::optional<WindowRulePlacementResolver::Target> WindowRulePlacementResolver::passingTarget(const WindowRule& rule, const ManagedWindow& window,
                                                                                                 const DesktopProfile& profile,
                                                                                                 const std::string& title) const {
    if (!rule.matches(window.bundleIdentifier(), title, profile.nativeSpaceID()) || !rule.placement) return std::nullopt;
    const WindowRulePlacement& placement = *rule.placement;
    std::shared_ptr<DesktopLayer> layer;
    if (placement.layerID) {
        layer = profile.layerWithID(*placement.layerID);
    } else if (!profile.layers().empty()) {
        // A rule without a layer means the first layer of the Desktop, which need not be the
        // active one. With no layers the pointer stays null and the rule fails below.
        layer = profile.layers().front();
    }
    if (!layer) return std::nullopt;
    // A layout edited since the rule was made no longer fits the rule.
    if (WorkAreaLayoutFingerprint::of(layer->desktopConfiguration().workAreas) != placement.layout) return std::nullopt;
    const auto workArea = layer->workAreas().find(placement.workAreaID);
    if (workArea == layer->workAreas().end()) return std::nullopt;
    return Target{layer, workArea->second};
}

// Works on its own copy of the rules, and the filter keeps their order, so the earliest fitting
// rule wins. A lookup is not a pure query: success replaces the window's stored plan.
std::optional<WindowRulePlacementResolver::Target> WindowRulePlacementResolver::windowRulePlacementTarget(const ManagedWindow& window,
                                                                                                          const DesktopProfile& profile) {
    const std::string bundleIdentifier = window.bundleIdentifier();
    std::vector<WindowRule> candidates = collaborators_.windowRules->state().rules;
    std::erase_if(candidates, [&](const WindowRule& rule) {
        return !rule.enabled || rule.action != WindowRule::Action::placeInWorkArea || rule.bundleIdentifier != bundleIdentifier ||
               rule.desktopID != profile.nativeSpaceID();
    });
    if (candidates.empty()) return std::nullopt;

    // An unreadable title is tested as empty text instead of ending the search, so the rule's own
    // matching decides.
    const std::string title = windowRuleTitle(window).value_or(std::string());
    for (const WindowRule& rule : candidates) {
        if (auto target = passingTarget(rule, window, profile, title)) {
            recordPlan(window, *target);
            return target;
        }
    }
    return std::nullopt;
}

// A newer plan for the same window replaces the older one and restarts its time. Old plans are
// swept only here: one made at 10.0 goes when another is recorded at 13.5, but without that it can
// still be taken then, and its time tells the caller its age.
void WindowRulePlacementResolver::recordPlan(const ManagedWindow& window, const Target& target) {
    if (const auto identity = window.nativeWindowIdentity()) {
        const double now = collaborators_.uptime();
        plannedPlacements_.withLock([&](PlannedPlacements& plans) {
            std::erase_if(plans, [&](const auto& entry) { return now - entry.second.at > kPlannedPlacementLifetime; });
            plans.insert_or_assign(*identity, PlannedPlacement{target.layer->id(), target.workArea->id(), now});
        });
    }
    if (collaborators_.log) {
        collaborators_.log->trace("window-rule.placement.matched", {},
                                  {{"pid", std::to_string(window.pid())},
                                   {"windowID", windowRuleWindowIDText(window)},
                                   {"workArea", std::to_string(target.workArea->id())},
                                   {"layerID", target.layer->id().uuidString()}});
    }
}

// Compares layers by pointer, so the target must be the very object that is active. The plan is
// recorded even when the target lies on a back layer and the answer is null.
std::shared_ptr<WorkArea> WindowRulePlacementResolver::windowRulePlacementDestination(const ManagedWindow& window, const DesktopProfile& profile) {
    const auto target = windowRulePlacementTarget(window, profile);
    if (!target || target->layer != profile.activeLayer()) return nullptr;
    return target->workArea;
}

// Only queues removals and leaves the model as it is, so walking the window lists stays valid. The
// released map is edited as a copy and written back whole, so no other writer may change it in
// between.
std::set<Uuid> WindowRulePlacementResolver::appendWindowRuleDetachments(const DesktopProfile& profile,
                                                                       const std::map<Uuid, WindowManageability>& manageabilityByTrackingID,
                                                                       std::vector<AutomaticMutation>& mutations) {
    std::set<Uuid> kept;
    ReleasedPlacements released = ruleReleasedPlacements();
    bool releasedChanged = false;
    for (const auto& layer : profile.layers()) {
        for (const auto& [workAreaID, workArea] : layer->workAreas()) {
            for (const auto& window : workArea->windows()) {
                const auto manageability = manageabilityByTrackingID.find(window->trackingID());
                // A window without an assessment is neither removed nor reported.
                if (manageability == manageabilityByTrackingID.end()) continue;
                const std::string& reason = manageability->second.reason;
                // A pending window is reported here and then leaves at the next test, since its
                // reason differs from the excluded one.
                if (reason == kPendingReason) kept.insert(window->trackingID());
                if (reason != kExcludedReason) continue;
                kept.insert(window->trackingID());
                mutations.push_back(AutomaticMutation::removeTracked(window->trackingID()));
                if (const auto identity = window->nativeWindowIdentity()) {
                    // The layer is not stored, only the Desktop and the WorkArea id. Recovery
                    // therefore looks the id up in the active layer and checks the remembered
                    // layer separately.
                    released.insert_or_assign(*identity, ReleasedPlacement{profile.nativeSpaceID(), workAreaID});
                    releasedChanged = true;
                }
            }
        }
    }
    if (releasedChanged) setRuleReleasedPlacements(std::move(released));
    return kept;
}

// Leaves the entry in place, so asking again gives the same offer as long as the map and the model
// stay the same.
std::shared_ptr<WorkArea> WindowRulePlacementResolver::windowRuleRecoveryDestination(const ManagedWindow& window,
                                                                                    const DesktopProfile& profile) const {
    const auto identity = window.nativeWindowIdentity();
    if (!identity) return nullptr;
    const auto released = releasedPlacements_->withLock([&](const ReleasedPlacements& placements) -> std::optional<ReleasedPlacement> {
        const auto found = placements.find(*identity);
        if (found == placements.end()) return std::nullopt;
        return found->second;
    });
    if (!released || released->profileID != profile.nativeSpaceID()) return nullptr;
    const auto activeLayer = profile.activeLayer();
    // WorkArea ids are looked up per layer, so a window released from WorkArea 2 could otherwise
    // land in WorkArea 2 of the active layer although it is remembered on another.
    if (const auto remembered = profile.rememberedLayer(identity); remembered && remembered != activeLayer) return nullptr;
    const auto workArea = activeLayer->workAreas().find(released->workAreaID);
    return workArea != activeLayer->workAreas().end() ? workArea->second : nullptr;
}

WindowRulePlacementResolver::ReleasedPlacements WindowRulePlacementResolver::ruleReleasedPlacements() const { return releasedPlacements_->snapshot(); }

void WindowRulePlacementResolver::setRuleReleasedPlacements(ReleasedPlacements placements) {
    releasedPlacements_->withLock([&](ReleasedPlacements& current) { current = std::move(placements); });
}

// Finding and erasing share one lock, so two callers cannot both receive the same plan. The plan
// is copied first because erasing ends the entry's life.
std::optional<WindowRulePlacementResolver::PlannedPlacement> WindowRulePlacementResolver::takePlannedPlacement(const NativeWindowIdentity& identity) {
    return plannedPlacements_.withLock([&](PlannedPlacements& plans) -> std::optional<PlannedPlacement> {
        const auto found = plans.find(identity);
        if (found == plans.end()) return std::nullopt;
        PlannedPlacement plan = found->second;
        plans.erase(found);
        return plan;
    });
}

// Needed after a title change, when a cached title could otherwise answer for up to a quarter
// second more. Remembered unreadable titles of the process are dropped too.
void WindowRulePlacementResolver::forgetCachedTitles(std::int32_t pid) {
    titleCache_.withLock([&](TitleCache& cache) { std::erase_if(cache, [&](const auto& entry) { return entry.first.process.pid == pid; }); });
}

}  // namespace corvane
