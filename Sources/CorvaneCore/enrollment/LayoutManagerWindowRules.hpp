#pragma once

// Window enrollment's rules in the window model: the placement resolver, the
// one-time placement ledger, the rule editor's seeds and the editor itself,
// built over the engine's services once the rule store exists, and the
// window-rule marks (new windows, layer follows, released placements) the
// other concerns set and read. The ledger hears of every enrollment from the
// profile store.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/enrollment/ReleasedRulePlacements.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
class NotificationCenter;
class WindowRuleEditor;
class WindowRuleFileStore;
class WindowRulePlacementLedger;
class WindowRulePlacementResolver;
class WindowRuleSeedReader;
class WindowSpaceMembershipProviding;
class WorkArea;
struct AutomaticMutation;
struct DebugWindowSnapshot;
struct DesktopLayerSet;
struct WindowManageability;
struct WindowRule;
struct WindowRuleSeed;

class LayoutManagerWindowRules final {
public:
    // A window-rule placement given up, by the Desktop and WorkArea it held.
    using ReleasedRulePlacement = corvane::ReleasedRulePlacement;
    using ReleasedRulePlacements = corvane::ReleasedRulePlacements;

    // How long a window-rule mark (a new window, a layer follow) lives.
    static constexpr double kWindowRuleMarkLifetime = 3.0;

    explicit LayoutManagerWindowRules(LayoutModelAccess& model);
    ~LayoutManagerWindowRules();
    LayoutManagerWindowRules(const LayoutManagerWindowRules&) = delete;
    LayoutManagerWindowRules& operator=(const LayoutManagerWindowRules&) = delete;

    // Window-rule marks. Each access first drops the marks older than their
    // lifetime, in the same lock hold.
    //
    // A window just seen as new; taken at most once, within the lifetime.
    void noteWindowRuleNewWindow(const std::optional<NativeWindowIdentity>& identity);
    bool takeWindowRuleNewWindow(const NativeWindowIdentity& identity);
    // A window whose rule asks it to follow its layer.
    void notePendingRuleLayerFollow(const NativeWindowIdentity& identity);
    bool hasPendingRuleLayerFollow(const NativeWindowIdentity& identity, bool removing);
    bool hasLivePendingRuleLayerFollows();
    ReleasedRulePlacements ruleReleasedPlacements() const;
    void setRuleReleasedPlacements(ReleasedRulePlacements placements);

    // Window rules: the placement resolver, the one-time placement ledger,
    // the rule editor's seeds and the editor itself, built with this
    // manager's services once the rule store exists. The ledger hears of
    // every enrollment from the profile store. The operations below need
    // them started.
    struct WindowRuleServices {
        std::shared_ptr<WindowRuleFileStore> ruleStore;
        // Where "corvane.layers-did-change" is posted.
        std::shared_ptr<NotificationCenter> notifications;
        // Absent: no window is placed on a Space.
        std::shared_ptr<WindowSpaceMembershipProviding> windowSpaceMembershipProvider;
    };
    void startWindowRules(WindowRuleServices services);
    const std::shared_ptr<WindowRulePlacementResolver>& windowRulePlacementResolver() const { return windowRulePlacementResolver_; }
    void recordWindowRuleEnrollment(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, DesktopProfile& profile);
    bool claimWindowRuleTitlePass(std::int32_t pid);
    // Whether an enabled rule for the window's application that tests its
    // title matches one of the two titles and not the other.
    bool ruleMatchDiffers(const ManagedWindow& window, std::string_view before, std::string_view after) const;
    // Whether any rule's answer can change with a window's title.
    bool anyRuleTestsTitles() const;
    std::map<Uuid, std::shared_ptr<WorkArea>> windowRulePlacementMoves(DesktopProfile& profile);
    bool isWindowRulePlaced(const NativeWindowIdentity& identity) const;
    bool isBackLayerRulePlacement(const NativeWindowIdentity& identity) const;
    void clearBackLayerRulePlacements();
    std::shared_ptr<WorkArea> windowRulePlacementDestination(const ManagedWindow& window, const DesktopProfile& profile);
    std::shared_ptr<WorkArea> windowRuleRecoveryDestination(const ManagedWindow& window, const DesktopProfile& profile) const;
    std::set<Uuid> appendWindowRuleDetachments(const DesktopProfile& profile, const std::map<Uuid, WindowManageability>& manageabilityByTrackingID,
                                               std::vector<AutomaticMutation>& mutations);
    std::vector<WindowRuleSeed> windowRuleSeeds() const;
    std::optional<WindowRuleSeed> focusedWindowRuleSeed() const;
    std::vector<NativeSpaceInfo> windowRuleDesktops() const;
    std::map<std::string, DesktopLayerSet> windowRuleDesktopLayouts() const;
    // How many windows the save detached.
    int replaceWindowRules(const std::vector<WindowRule>& rules, bool recovering, const std::optional<std::vector<WindowRule>>& expectedRules);
    // Desktop layers, moving windows: a window the user sent into a back
    // layer; focusing it later never switches layers by itself. Nothing is
    // kept while window rules are not started.
    void noteWindowMovedIntoBackLayer(const NativeWindowIdentity& identity);

private:
    // The automatic update notes layer follows under the marks' lock and
    // asks whether the rules have started; an explicit exclusion releases
    // the placements it detaches.
    friend class PlannedAutomaticUpdate;
    friend class LayoutManagerExplicitModel;

    using Snapshots = std::vector<DebugWindowSnapshot>;

    LayoutModelAccess& model_;
    // Uptime each mark was set at.
    using WindowRuleMarks = std::unordered_map<NativeWindowIdentity, double>;
    StateLocked<WindowRuleMarks> windowRuleNewWindowCandidates_{{}, "layout-manager.rule-new-windows"};
    StateLocked<WindowRuleMarks> pendingRuleLayerFollows_{{}, "layout-manager.rule-layer-follows"};
    // Shared with the window-rule resolver, which puts a released window
    // back where it sat.
    std::shared_ptr<ReleasedRulePlacementStore> releasedRulePlacements_ = makeReleasedRulePlacementStore();
    // Window rules.
    std::shared_ptr<WindowRuleFileStore> ruleStore_;
    std::shared_ptr<WindowRulePlacementResolver> windowRulePlacementResolver_;
    std::shared_ptr<WindowRulePlacementLedger> windowRulePlacementLedger_;
    std::shared_ptr<WindowRuleSeedReader> windowRuleSeedReader_;
    std::shared_ptr<WindowRuleEditor> windowRuleEditor_;
};

}  // namespace corvane
