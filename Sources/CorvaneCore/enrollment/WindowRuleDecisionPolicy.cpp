/*
 * Answers whether a window may be managed from the enabled rules of its application. A query
 * filters the stored rules, tests the dontManage ones, and then goes to one of two memories: by
 * window identity when there is one, else by the fallback string while metadata is missing.
 * Placement rules never exclude here; they can only prolong the wait for a title. Each memory has
 * its own lock, and no method holds both. The list of excluded windows is read back from the
 * identity memory and checked against the current rules and processes.
 */
#include "CorvaneCore/enrollment/WindowRuleDecisionPolicy.hpp"

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

#include <algorithm>

namespace corvane {
namespace {

using PolicyDecision = WindowRulePolicy::Decision;

// Whether a placement rule on the window's Desktop could still catch it once
// its empty title is filled in.
bool placementRuleAwaitsTitle(const std::vector<WindowRule>& candidates, const std::optional<std::string>& desktopID) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const WindowRule& rule) {
        if (rule.action != WindowRule::Action::placeInWorkArea) return false;
        return !desktopID || rule.desktopID == desktopID;
    });
}

PolicyDecision heldDecision(double firstUnknownAt, double hold, double now) {
    return now - firstUnknownAt < hold ? PolicyDecision::pending : PolicyDecision::manage;
}

}  // namespace

WindowRuleDecisionPolicy::WindowRuleDecisionPolicy(std::shared_ptr<WindowRuleStore> store, std::shared_ptr<ProcessServices> processServices)
    : store_(std::move(store)), processServices_(std::move(processServices)) {}

std::vector<WindowRule> WindowRuleDecisionPolicy::candidateRules(const std::string& bundleIdentifier) const {
    std::vector<WindowRule> rules = store_->state().rules;
    // Keeps the store's order, which matters because remembered rule lists are later compared
    // element by element.
    std::erase_if(rules, [&](const WindowRule& rule) { return !rule.enabled || rule.bundleIdentifier != bundleIdentifier; });
    return rules;
}

PolicyDecision WindowRuleDecisionPolicy::decision(const std::optional<NativeWindowIdentity>& identity, const std::string& bundleIdentifier,
                                                  const std::optional<std::string>& title, const std::optional<std::string>& desktopID,
                                                  const std::optional<std::string>& fallbackIdentity, double now) {
    std::vector<WindowRule> candidates = candidateRules(bundleIdentifier);
    if (candidates.empty()) return Decision::manage;

    // An absent title is matched as empty text, so a rule can exclude the window before its title
    // is known.
    const std::string titleText = title.value_or(std::string());
    const bool matched = std::any_of(candidates.begin(), candidates.end(), [&](const WindowRule& rule) {
        return rule.action == WindowRule::Action::dontManage && rule.matches(bundleIdentifier, titleText, desktopID);
    });
    const bool namesDesktop = std::any_of(candidates.begin(), candidates.end(), [](const WindowRule& rule) { return rule.desktopID.has_value(); });
    const bool titleAwaited = title && title->empty() && placementRuleAwaitsTitle(candidates, desktopID);
    // A missing Desktop counts only when some candidate is limited to one; otherwise it cannot
    // change the answer.
    const bool missing = !title || (!desktopID && namesDesktop) || titleAwaited;
    const double hold = titleAwaited ? kEmptyTitleHold : kMissingMetadataHold;

    if (identity) return rememberedDecision(*identity, std::move(candidates), matched, missing, hold, now);
    // Without an identity the exclusion is not remembered, so excludedWindowIDs does not report
    // this window.
    if (matched) return Decision::exclude;
    if (missing && fallbackIdentity) return provisionalDecision(*fallbackIdentity, std::move(candidates), hold, now);
    return Decision::manage;
}

PolicyDecision WindowRuleDecisionPolicy::rememberedDecision(const NativeWindowIdentity& identity, std::vector<WindowRule> candidates, bool matched,
                                                            bool missing, double hold, double now) {
    return entries_.withLock([&](Entries& entries) {
        // Tested before inserting, so the map can reach 2049 entries and the next query empties
        // it. Windows still held then start their hold again.
        if (entries.size() > kMemoryCapacity) entries.clear();
        std::optional<bool> previous;
        double since = now;
        // An entry made under other rules is ignored, which drops its answer and restarts its
        // hold.
        if (const auto found = entries.find(identity); found != entries.end() && found->second.rules == candidates) {
            previous = found->second.excluded;
            since = found->second.firstUnknownAt;
        }
        // The last definite answer stands while the metadata is missing.
        const std::optional<bool> excluded = matched ? std::optional<bool>(true) : (missing ? previous : std::optional<bool>(false));
        const double firstUnknownAt = (matched || missing) ? since : now;
        // Stored even without a definite answer, because the next query needs the start time. When
        // a hold runs out, manage is returned but `excluded` stays empty, so a later title can
        // still decide.
        entries.insert_or_assign(identity, Entry{std::move(candidates), firstUnknownAt, excluded});
        if (excluded) return *excluded ? Decision::exclude : Decision::manage;
        return heldDecision(firstUnknownAt, hold, now);
    });
}

PolicyDecision WindowRuleDecisionPolicy::provisionalDecision(const std::string& fallbackIdentity, std::vector<WindowRule> candidates, double hold,
                                                             double now) {
    return provisional_.withLock([&](ProvisionalEntries& entries) {
        if (entries.size() > kMemoryCapacity) entries.clear();
        auto found = entries.find(fallbackIdentity);
        // Repeated queries under the same rules keep the first time; overwriting it would extend
        // the hold on each call.
        if (found == entries.end() || found->second.rules != candidates) {
            found = entries.insert_or_assign(fallbackIdentity, Entry{std::move(candidates), now, std::nullopt}).first;
        }
        return heldDecision(found->second.firstUnknownAt, hold, now);
    });
}

std::set<std::int64_t> WindowRuleDecisionPolicy::excludedWindowIDs() {
    const std::vector<WindowRule> rules = store_->state().rules;
    std::vector<std::pair<NativeWindowIdentity, std::vector<WindowRule>>> excluded;
    // Matches are copied out so that the process lookups below run without the lock and do not
    // block decisions.
    entries_.withLock([&](const Entries& entries) {
        for (const auto& [identity, entry] : entries) {
            if (entry.excluded == true) excluded.emplace_back(identity, entry.rules);
        }
    });

    std::set<std::int64_t> windowIDs;
    for (const auto& [identity, entryRules] : excluded) {
        // A process relaunched under the same id is another window.
        const auto running = ProcessInstanceIdentity::current(identity.process.pid, *processServices_);
        if (!running || *running != identity.process) continue;
        std::vector<WindowRule> current;
        for (const WindowRule& rule : rules) {
            if (rule.enabled && !entryRules.empty() && rule.bundleIdentifier == entryRules.front().bundleIdentifier) current.push_back(rule);
        }
        // Any edit to the application's enabled rules, even of a name, drops the window until it
        // is decided again: remembered {A, B} no longer equals {A} once B is disabled.
        if (current == entryRules) windowIDs.insert(identity.windowID);
    }
    return windowIDs;
}

std::size_t WindowRuleDecisionPolicy::rememberedWindowCount() const {
    return entries_.withLock([](const Entries& entries) { return entries.size(); });
}

std::size_t WindowRuleDecisionPolicy::provisionalWindowCount() const {
    return provisional_.withLock([](const ProvisionalEntries& entries) { return entries.size(); });
}

}  // namespace corvane
