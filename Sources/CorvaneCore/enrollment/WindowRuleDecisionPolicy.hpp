#pragma once

// The rule policy of the process: decides from the stored rules whether one
// window may be managed now, and remembers per window its last definite
// answer together with the rules it rested on, so that a window whose title
// becomes unreadable keeps its answer while the rules are unchanged. A window
// whose title or Desktop is still missing is held for a short while when a
// rule may depend on it. Both memories are emptied whole once they pass
// their cap instead of evicting single entries.

#include "CorvaneCore/system/WindowRulePolicy.hpp"
#include "CorvaneCore/system/WindowRuleStore.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace corvane {

class WindowRuleDecisionPolicy final : public WindowRulePolicy {
public:
    static constexpr std::size_t kMemoryCapacity = 2048;
    // How long a window is held while its title or Desktop is missing, and
    // while an empty title may still become the one a placement rule needs.
    static constexpr double kMissingMetadataHold = 0.35;
    static constexpr double kEmptyTitleHold = 1.0;

    struct Entry {
        // The enabled rules of the window's application when it was answered.
        std::vector<WindowRule> rules;
        double firstUnknownAt = 0;
        // The last definite answer: true when a dontManage rule matched.
        std::optional<bool> excluded;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // `processServices` tells whether a remembered process still runs.
    WindowRuleDecisionPolicy(std::shared_ptr<WindowRuleStore> store, std::shared_ptr<ProcessServices> processServices);

    Decision decision(const std::optional<NativeWindowIdentity>& identity, const std::string& bundleIdentifier,
                      const std::optional<std::string>& title, const std::optional<std::string>& desktopID,
                      const std::optional<std::string>& fallbackIdentity, double now) override;
    std::set<std::int64_t> excludedWindowIDs() override;

    std::size_t rememberedWindowCount() const;
    std::size_t provisionalWindowCount() const;

private:
    using Entries = std::unordered_map<NativeWindowIdentity, Entry>;
    using ProvisionalEntries = std::unordered_map<std::string, Entry>;

    std::vector<WindowRule> candidateRules(const std::string& bundleIdentifier) const;
    Decision rememberedDecision(const NativeWindowIdentity& identity, std::vector<WindowRule> candidates, bool matched, bool missing,
                                double hold, double now);
    Decision provisionalDecision(const std::string& fallbackIdentity, std::vector<WindowRule> candidates, double hold, double now);

    std::shared_ptr<WindowRuleStore> store_;
    std::shared_ptr<ProcessServices> processServices_;
    StateLocked<Entries> entries_{{}, "window-rule-policy-entries"};
    StateLocked<ProvisionalEntries> provisional_{{}, "window-rule-policy-provisional"};
};

}  // namespace corvane
