/*
 * Sets up the handling of window rules for the layout model and passes the model's rule questions
 * on to the object that answers them. startWindowRules builds a resolver, a ledger, a seed reader
 * and an editor around one rule store, the resolver before the ledger that uses it. From then on
 * the profile store reports enrollments to the ledger through an observer. Some calls give a
 * neutral answer before the start, while others dereference their helper directly and may be made
 * only afterwards.
 */
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"

#include <algorithm>
#include <stdexcept>

#include "CorvaneCore/enrollment/WindowRuleEditor.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementLedger.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/enrollment/WindowRuleSeedReader.hpp"
#include "CorvaneCore/layout/CommandPaletteModelEdits.hpp"
#include "CorvaneCore/layout/ExplicitOperationGating.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// Builds no helper yet. The model is held by reference and must outlive this object.
LayoutManagerWindowRules::LayoutManagerWindowRules(LayoutModelAccess& model) : model_(model) {}

LayoutManagerWindowRules::~LayoutManagerWindowRules() = default;

// Has to run before the calls that use a helper without testing it. The callbacks capture this
// object or the accessibility controller by plain pointer, so both must live as long as the
// helpers can call them.
void LayoutManagerWindowRules::startWindowRules(WindowRuleServices services) {
    const std::function<double()> uptime = model_.collaborators().automaticOwnershipUptimeProvider;
    AccessibilityWindowController* accessibility = &model_.collaborators().accessibility;
    std::shared_ptr<ExplicitOperationGating> explicitGate = model_.explicitOperationGate();
    DesktopProfileStore& profileStore = *model_.collaborators().runtime->components().profileStore;
    // Kept here as well because the two title questions below ask the rules directly, without
    // going through a helper.
    ruleStore_ = services.ruleStore;

    // Resolver and ledger receive the same clock, so times taken by one can be compared with times
    // taken by the other.
    windowRulePlacementResolver_ = std::make_shared<WindowRulePlacementResolver>(WindowRulePlacementResolver::Collaborators{
        .windowRules = services.ruleStore,
        .uptime = uptime,
        .currentTitle = [accessibility](const ManagedWindow& window) { return accessibility->currentTitle(window); },
        .log = &model_.collaborators().log,
        .releasedPlacements = releasedRulePlacements_,
    });
    // Receives the resolver just built, so both work on the same one. The callbacks that lead back
    // into this object are bound to its address, which rules out moving it after the start.
    windowRulePlacementLedger_ = std::make_shared<WindowRulePlacementLedger>(WindowRulePlacementLedger::Collaborators{
        .windowRules = services.ruleStore,
        .resolver = windowRulePlacementResolver_,
        .uptime = uptime,
        .log = &model_.collaborators().log,
        .takeWindowRuleNewWindow = [this](const NativeWindowIdentity& identity, double) { return takeWindowRuleNewWindow(identity); },
        // Window enrollment keeps no recovery windows of a first model yet.
        .isInitializationRecoveryWindow = [](std::int32_t, std::int64_t, const DesktopProfile&) { return false; },
        .hasPendingRuleLayerFollow = [this](const NativeWindowIdentity& identity, bool removing) { return hasPendingRuleLayerFollow(identity, removing); },
        // No notice overlay exists yet.
        .publishWorkspaceNotice = [](const std::string&, const WorkArea&, const DesktopProfile&) {},
        .layerActivationQueue = model_.layerActivationQueue(),
        .modelRuntime = model_.collaborators().runtime,
        .performLayerMove =
            [](const WindowRulePlacementLedger::LayerMove&) {
                throw std::runtime_error("moving a window to another layer is not available in this build.");
            },
        .notifications = services.notifications,
        .layerChangeSender = &model_,
    });
    // Snapshots and the focused window are handed over as functions, not values, so a seed is read
    // from the model as it stands at that moment and not as it was at the start.
    windowRuleSeedReader_ = std::make_shared<WindowRuleSeedReader>(WindowRuleSeedReader::Collaborators{
        .modelQueue = model_.collaborators().runtime->queue(),
        .profileStore = &profileStore,
        .windowSpaceMembershipProvider = services.windowSpaceMembershipProvider,
        .snapshotsProvider = [this] { return model_.currentSnapshots(); },
        .visibleWindows = [accessibility](const Snapshots& snapshots) { return accessibility->visibleWindows(snapshots, /*includingUnmanaged=*/true); },
        // The reader belongs to this manager, so it never outlives it.
        .commandPaletteFocusedWindow = [this] { return model_.paletteEdits().commandPaletteFocusedWindow(); },
        .shownTitle = [accessibility](const ManagedWindow& window) { return accessibility->shownTitle(window); },
        .ownPID = model_.collaborators().ownProcessIdentifier,
    });
    // The gate is captured as a shared pointer and so stays alive as long as the editor holds this
    // callback.
    windowRuleEditor_ = std::make_shared<WindowRuleEditor>(WindowRuleEditor::Collaborators{
        .ruleStore = services.ruleStore,
        .managementState = model_.collaborators().managementState,
        .performExplicitOperation =
            [explicitGate](const std::function<int(const WindowRuleEditor::ExclusionApplier&)>& body) {
                // The gate's callback returns nothing, so the count leaves through this local. If
                // the gate does not run the callback, the result stays 0.
                int detached = 0;
                explicitGate->perform([&](const ExplicitWorkspaceOperationCapability&) {
                    // Window enrollment's exclusion pass is not built yet: nothing is detached at once,
                    // the next automatic update applies the new rules.
                    detached = body([](const std::set<std::string>&) { return 0; });
                });
                return detached;
            },
        .modelRuntime = model_.collaborators().runtime,
    });

    // A weak pointer keeps the profile store's observer from holding the ledger alive. Once the
    // ledger is gone, an enrollment is simply not recorded.
    std::weak_ptr<WindowRulePlacementLedger> ledger = windowRulePlacementLedger_;
    profileStore.setWindowEnrollmentObserver([ledger](DesktopProfile& profile, const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID) {
        if (const auto alive = ledger.lock()) alive->recordWindowRuleEnrollment(window, workAreaID, profile);
    });
}

// Leads to the same ledger call as the observer set in startWindowRules, for callers that report
// an enrollment themselves. The rules must have been started.
void LayoutManagerWindowRules::recordWindowRuleEnrollment(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, DesktopProfile& profile) {
    windowRulePlacementLedger_->recordWindowRuleEnrollment(window, workAreaID, profile);
}

bool LayoutManagerWindowRules::claimWindowRuleTitlePass(std::int32_t pid) { return windowRulePlacementLedger_->claimWindowRuleTitlePass(pid); }

// Tells whether a title change matters to the rules. If one rule matches the old title but not the
// new one, the answer is true and the remaining rules are not asked; if each rule gives the same
// answer for both titles, it is false. Without a rule store it is false too.
bool LayoutManagerWindowRules::ruleMatchDiffers(const ManagedWindow& window, std::string_view before, std::string_view after) const {
    if (!ruleStore_) return false;
    const std::string bundleIdentifier = window.bundleIdentifier();
    for (const WindowRule& rule : ruleStore_->state().rules) {
        // Given its own Desktop, a rule answers for the title alone.
        if (rule.matches(bundleIdentifier, before, rule.desktopID) != rule.matches(bundleIdentifier, after, rule.desktopID)) return true;
    }
    return false;
}

bool LayoutManagerWindowRules::anyRuleTestsTitles() const {
    if (!ruleStore_) return false;
    // The rules are copied out, so the search runs over one fixed list even if the store changes
    // meanwhile.
    const auto rules = ruleStore_->state().rules;
    return std::ranges::any_of(rules, [](const WindowRule& rule) { return rule.testsTitles(); });
}

std::map<Uuid, std::shared_ptr<WorkArea>> LayoutManagerWindowRules::windowRulePlacementMoves(DesktopProfile& profile) {
    return windowRulePlacementLedger_->windowRulePlacementMoves(profile);
}

// Unlike the back layer question below, this one has no answer before the start and needs the
// ledger to exist.
bool LayoutManagerWindowRules::isWindowRulePlaced(const NativeWindowIdentity& identity) const { return windowRulePlacementLedger_->isWindowRulePlaced(identity); }

bool LayoutManagerWindowRules::isBackLayerRulePlacement(const NativeWindowIdentity& identity) const {
    // Before window rules start nothing has been placed by them.
    return windowRulePlacementLedger_ && windowRulePlacementLedger_->isBackLayerRulePlacement(identity);
}

// Does nothing before the start, when there are no placements to clear.
void LayoutManagerWindowRules::clearBackLayerRulePlacements() {
    if (windowRulePlacementLedger_) windowRulePlacementLedger_->clearBackLayerRulePlacements();
}

void LayoutManagerWindowRules::noteWindowMovedIntoBackLayer(const NativeWindowIdentity& identity) {
    if (windowRulePlacementLedger_) windowRulePlacementLedger_->noteWindowMovedIntoBackLayer(identity);
}

// Before window rules start, no rule places or recovers anything.
std::shared_ptr<WorkArea> LayoutManagerWindowRules::windowRulePlacementDestination(const ManagedWindow& window, const DesktopProfile& profile) {
    return windowRulePlacementResolver_ ? windowRulePlacementResolver_->windowRulePlacementDestination(window, profile) : nullptr;
}

std::shared_ptr<WorkArea> LayoutManagerWindowRules::windowRuleRecoveryDestination(const ManagedWindow& window, const DesktopProfile& profile) const {
    return windowRulePlacementResolver_ ? windowRulePlacementResolver_->windowRuleRecoveryDestination(window, profile) : nullptr;
}

// The caller's mutation list is passed on by reference for the resolver to extend, and the
// returned set holds tracking IDs. Needs the resolver, so the rules must have been started.
std::set<Uuid> LayoutManagerWindowRules::appendWindowRuleDetachments(const DesktopProfile& profile,
                                                         const std::map<Uuid, WindowManageability>& manageabilityByTrackingID,
                                                         std::vector<AutomaticMutation>& mutations) {
    return windowRulePlacementResolver_->appendWindowRuleDetachments(profile, manageabilityByTrackingID, mutations);
}

// Needs the reader from startWindowRules, as do the two Desktop queries below; only the focused
// seed can be asked for earlier.
std::vector<WindowRuleSeed> LayoutManagerWindowRules::windowRuleSeeds() const { return windowRuleSeedReader_->windowRuleSeeds(); }

// Before the window rules start there is no seed to offer.
std::optional<WindowRuleSeed> LayoutManagerWindowRules::focusedWindowRuleSeed() const {
    return windowRuleSeedReader_ ? windowRuleSeedReader_->focusedWindowRuleSeed() : std::nullopt;
}

std::vector<NativeSpaceInfo> LayoutManagerWindowRules::windowRuleDesktops() const { return windowRuleSeedReader_->windowRuleDesktops(); }

std::map<std::string, DesktopLayerSet> LayoutManagerWindowRules::windowRuleDesktopLayouts() const { return windowRuleSeedReader_->windowRuleDesktopLayouts(); }

// Needs the editor from startWindowRules. The returned number and the handling of expectedRules
// are the editor's; nothing is checked here.
int LayoutManagerWindowRules::replaceWindowRules(const std::vector<WindowRule>& rules, bool recovering, const std::optional<std::vector<WindowRule>>& expectedRules) {
    return windowRuleEditor_->replaceWindowRules(rules, recovering, expectedRules);
}

}  // namespace corvane
