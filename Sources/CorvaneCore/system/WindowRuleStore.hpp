#pragma once

// The user's window rules, kept in "window-rules.json". One store exists per
// process; readers copy its state under the store's lock, and the copy may
// be stale the moment it is returned.

#include "CorvaneCore/system/WindowRule.hpp"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

class WindowRuleStore {
public:
    struct State {
        // In the user's order, the order in which rules are tried.
        std::vector<WindowRule> rules;
        // The message about the last load, shown to the user.
        std::optional<std::string> warning;
        // False when neither the file nor its backup could be read.
        bool available = true;
        friend bool operator==(const State&, const State&) = default;
    };

    virtual ~WindowRuleStore() = default;

    // A copy taken under the store's lock.
    virtual State state() const = 0;
};

}  // namespace corvane
