/*
 * Decides whether a window may be managed, combining the user's rules, the list of ignored
 * applications and what Accessibility reports. There are two kinds of answer: a full one with a
 * reason, and a cautious one that speaks only when a window is certainly unmanaged. While a
 * reading is open on a thread, full answers are remembered there, so one focus step works with one
 * consistent view. A window whose recorded subrole is not the standard one gets it read again
 * before it is turned down, within limits that keep a silent application from holding everything
 * up.
 */
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

namespace corvane {
namespace {

std::string settableText(bool settable) { return settable ? "true" : "false"; }

std::string orUnknown(const std::string& text) { return text.empty() ? "unknown" : text; }

// The enabled rules, in the user's order.
std::vector<WindowRule> enabledRules(const WindowRuleStore& store) {
    std::vector<WindowRule> rules = store.state().rules;
    std::erase_if(rules, [](const WindowRule& rule) { return !rule.enabled; });
    return rules;
}

// The answers of the reading open on this thread, by controller and
// record: a focus step asks about the same few dozen records again and
// again. A window is known by its record and element together: a record
// freed during the reading and its memory reused for another window must
// not inherit the first one's answer, so the element is checked too.
using ManageabilityAsker = std::pair<const AccessibilityWindowController*, const ManagedWindow*>;
struct ManageabilityAskerHash {
    std::size_t operator()(const ManageabilityAsker& asker) const {
        // The factor keeps the two hashes from simply cancelling out when they are equal or
        // swapped.
        return std::hash<const void*>{}(asker.first) ^ (std::hash<const void*>{}(asker.second) * 31);
    }
};
struct RememberedManageability {
    AXElement element;
    WindowManageability answer;
};
// Both are separate for each thread, so they need no lock, and a reading on one thread has no
// effect on another.
thread_local bool manageabilityReadingIsOpen = false;
thread_local std::unordered_map<ManageabilityAsker, RememberedManageability, ManageabilityAskerHash> rememberedManageability;

}  // namespace

// Readings can be nested. The initializer looks at the flag before the body sets it, so the first
// reading becomes the outermost and a second one inside it does not.
AccessibilityWindowController::ManageabilityReading::ManageabilityReading() : outermost_(!manageabilityReadingIsOpen) {
    manageabilityReadingIsOpen = true;
}

// An inner reading leaves the answers to the outer one. It must end on the thread it began on,
// since the flag and the answers belong to that thread.
AccessibilityWindowController::ManageabilityReading::~ManageabilityReading() {
    if (!outermost_) return;
    manageabilityReadingIsOpen = false;
    rememberedManageability.clear();
}

// Without an open reading, each call asks afresh. Within one, a change to the window after its
// first answer goes unnoticed until the reading ends, so a reading should cover one short step.
WindowManageability AccessibilityWindowController::manageability(ManagedWindow& window) {
    if (!manageabilityReadingIsOpen) return readManageability(window);
    const ManageabilityAsker asker{this, &window};
    if (const auto remembered = rememberedManageability.find(asker);
        remembered != rememberedManageability.end() && remembered->second.element == window.element()) {
        return remembered->second.answer;
    }
    WindowManageability answer = readManageability(window);
    // A reused record's earlier answer, for another element, is replaced.
    rememberedManageability.insert_or_assign(asker, RememberedManageability{window.element(), answer});
    return answer;
}

// The first test that fails supplies the reason, so the order matters: an excluded window reports
// its rule even if it is modal too. A rule still waiting for metadata makes the window
// unmanageable for now.
WindowManageability AccessibilityWindowController::readManageability(ManagedWindow& window) {
    switch (ruleDecision(window)) {
        case WindowRulePolicy::Decision::manage: break;
        case WindowRulePolicy::Decision::exclude: return WindowManageability::unmanageable("excluded by window rule");
        case WindowRulePolicy::Decision::pending: return WindowManageability::unmanageable("window rule metadata pending");
    }
    // A failed read counts as not settable here, so a window must prove that it can be moved and
    // resized. In isKnownUnmanaged the same failure decides nothing.
    const bool positionSettable = isSettable(window, ax_attribute::kPosition);
    const bool sizeSettable = isSettable(window, ax_attribute::kSize);

    if (isIgnoredApplication(window)) return WindowManageability::ignoredApplication(window.appName());
    if (boolAttribute(ax_attribute::kFullScreen, window.element()) == true) {
        return WindowManageability::unmanageable("window is in native full screen");
    }
    const std::string role = window.role();
    if (role != ax_value::kWindowRole) return WindowManageability::unmanageable("role is " + orUnknown(role));
    std::string subrole = window.subrole();
    if (subrole != ax_value::kStandardWindowSubrole) {
        // The record may hold an empty or outdated subrole from an earlier moment. The refresh
        // changes the record in place, which is why it is fetched again; if no reread is due, the
        // old value is judged.
        rereadSubroleIfDue(window);
        subrole = window.subrole();
    }
    if (subrole != ax_value::kStandardWindowSubrole) return WindowManageability::unmanageable("subrole is " + orUnknown(subrole));
    if (window.isModal()) return WindowManageability::unmanageable("window is modal");
    // Both are needed. A window that moves but has a fixed size gives "AXPosition settable=true,
    // AXSize settable=false".
    if (!positionSettable || !sizeSettable) {
        return WindowManageability::unmanageable("AXPosition settable=" + settableText(positionSettable) +
                                                 ", AXSize settable=" + settableText(sizeSettable));
    }
    return WindowManageability::manageable();
}

// True is certain; false means merely not known to be unmanaged. A pending rule, an empty role or
// an empty subrole therefore does not count against the window, and the subrole is not read again.
bool AccessibilityWindowController::isKnownUnmanaged(const ManagedWindow& window) {
    if (isIgnoredApplication(window)) return true;
    if (window.isModal()) return true;
    if (ruleDecision(window) == WindowRulePolicy::Decision::exclude) return true;

    const std::string role = window.role();
    const std::string subrole = window.subrole();
    if (!role.empty() && role != ax_value::kWindowRole) return true;
    if (!subrole.empty() && subrole != ax_value::kStandardWindowSubrole) return true;
    // With either text still unknown the answer stays open, and the two Accessibility calls below
    // are spared.
    if (role.empty() || subrole.empty()) return false;

    // Only an answer that says "not settable" counts; a failed read decides nothing.
    for (const std::string_view attribute : {ax_attribute::kPosition, ax_attribute::kSize}) {
        const auto settable = accessibility().isAttributeSettable(window.element(), attribute);
        if (settable && !*settable) return true;
    }
    return false;
}

WindowRulePolicy::Decision AccessibilityWindowController::ruleDecision(const ManagedWindow& window) {
    // The common case costs no Accessibility or window-server read at all,
    // and without any enabled rule not even a copy of the window's metadata.
    std::vector<WindowRule> rules = enabledRules(*windowRules_);
    if (rules.empty()) return WindowRulePolicy::Decision::manage;
    const std::string bundleIdentifier = window.bundleIdentifier();
    std::erase_if(rules, [&](const WindowRule& rule) { return rule.bundleIdentifier != bundleIdentifier; });
    if (rules.empty()) return WindowRulePolicy::Decision::manage;

    const std::optional<std::string> title = currentTitle(window);
    const bool namesDesktop = std::any_of(rules.begin(), rules.end(), [](const WindowRule& rule) { return rule.desktopID.has_value(); });
    // Looked up only if one of the remaining rules names a Desktop, as it takes space queries that
    // the other rules have no use for.
    const std::optional<std::string> desktopID = namesDesktop ? ruleDesktopID(window) : std::nullopt;
    return windowRulePolicy_->decision(window.nativeWindowIdentity(), bundleIdentifier, title, desktopID, ruleFallbackIdentity(window),
                                       runtime_->uptime());
}

// Gives a key only for a window on exactly one space. For spaces 3 and 5 the answer is empty,
// because neither could be preferred; for 5 alone it is the key of the space that has 5 as either
// of its ids.
std::optional<std::string> AccessibilityWindowController::ruleDesktopID(const ManagedWindow& window) const {
    const auto binding = window.cgBinding();
    if (!binding) return std::nullopt;
    const auto spaceIDs = spaceProbe_.spaceIDs(binding->windowID);
    if (!spaceIDs || spaceIDs->size() != 1) return std::nullopt;
    for (const NativeSpaceInfo& space : spaceProbe_.spaceSnapshot().allSpaces) {
        if (spaceIDs->contains(space.id64) || spaceIDs->contains(space.managedSpaceID)) return space.desktopManagementKey();
    }
    return std::nullopt;
}

// Joins pid, launch time and element hash, so that a reused pid with another launch time gives
// another text. An unknown launch date counts as zero, which leaves pid and hash to tell windows
// apart.
std::string AccessibilityWindowController::ruleFallbackIdentity(const ManagedWindow& window) const {
    const auto& launchDate = window.processLaunchDate();
    const double launchSeconds = launchDate ? launchDate->secondsSince1970() : 0.0;
    return std::to_string(window.pid()) + ":" + AppLog::shortestDecimalText(launchSeconds) + ":" +
           std::to_string(window.element().hashValue());
}

bool AccessibilityWindowController::isIgnoredApplication(const ManagedWindow& window) const {
    return isIgnoredApplication(window.bundleIdentifier(), window.appName());
}

bool AccessibilityWindowController::isIgnoredApplication(const std::string& bundleIdentifier, const std::string& appName) const {
    if (launchers_->isLauncher(bundleIdentifier, appName)) return true;
    return userAppExclusions_->contains(bundleIdentifier);
}

bool AccessibilityWindowController::isSettable(const ManagedWindow& window, std::string_view attribute) const {
    const auto settable = accessibility().isAttributeSettable(window.element(), attribute);
    return settable && *settable;
}

// Two limits apply: an interval for each window, and a cooldown for the whole process after one of
// its windows failed to answer. One silent window thus spares the reads of all the others of that
// process.
void AccessibilityWindowController::rereadSubroleIfDue(ManagedWindow& window) {
    const double now = runtime_->uptime();
    const bool processCoolsDown = subroleRereadCooldowns_.withLock([&](std::map<ProcessID, double>& cooldowns) {
        // Drops cooldowns that have run out, so the map does not grow with processes long gone.
        std::erase_if(cooldowns, [&](const auto& entry) { return entry.second <= now; });
        return cooldowns.contains(window.pid());
    });
    if (processCoolsDown) return;

    const auto previous = window.subroleRereadUptime();
    if (previous && now - *previous < kSubroleRereadInterval) return;
    // Set before the read, so a failed attempt uses up the window's interval as well.
    window.setSubroleRereadUptime(now);

    const auto subrole = accessibility().copyAttributeValue(window.element(), ax_attribute::kSubrole);
    if (subrole) {
        // An answer that is not a string is stored as an empty subrole. Errors other than
        // cannotComplete leave the old subrole in place and start no cooldown.
        window.refreshSubrole(subrole->stringValue().value_or(std::string()));
    } else if (subrole.error() == AXError::cannotComplete) {
        // An application that does not answer would otherwise stall every
        // manageability test of its windows for the whole time-out.
        subroleRereadCooldowns_.withLock([&](std::map<ProcessID, double>& cooldowns) { cooldowns[window.pid()] = now + kUnresponsiveSubroleCooldown; });
    }
}

}  // namespace corvane
