#pragma once

// Saves the rule list the user edited, as one explicit operation like any
// user command: it stores the rules, lifts the pause an unreadable rule file
// set, and detaches at once the managed windows the new rules exclude; an
// automatic update then applies the rest (new placements, released windows).

#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class WindowRuleEditor {
public:
    static constexpr const char* kSafetyPauseSource = "window-rules";

    // Detaches from every Desktop model the managed windows of the given
    // applications and those a rule now excludes, under the capability of
    // the running explicit operation; answers how many it detached.
    using ExclusionApplier = std::function<int(const std::set<std::string>& bundleIdentifiers)>;
    // Runs the body as one explicit operation and returns its result, or
    // throws the gate's refusal or the body's error.
    using ExplicitOperation = std::function<int(const std::function<int(const ExclusionApplier&)>& body)>;

    struct Collaborators {
        std::shared_ptr<WindowRuleFileStore> ruleStore;
        std::shared_ptr<ManagementStateController> managementState;
        ExplicitOperation performExplicitOperation;
        // Its queue is the model queue; its handler asks for automatic updates.
        std::shared_ptr<WorkspaceModelRuntime> modelRuntime;
    };

    explicit WindowRuleEditor(Collaborators collaborators);

    // Returns how many windows the save detached. Throws the store's
    // refusals (changed, recoveryRequired, invalid, invalidPattern), its
    // file errors and the gate's refusal; nothing changes then.
    int replaceWindowRules(const std::vector<WindowRule>& rules, bool recovering, const std::optional<std::vector<WindowRule>>& expectedRules);

private:
    Collaborators collaborators_;
};

}  // namespace corvane
