#pragma once

// The regular expressions of regex rules, compiled once per (title, case
// flag) and shared by every thread. Compile failures are kept too, so an
// invalid expression is not recompiled on every window event. The cache is
// bounded by emptying it whole when it is full.

#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace corvane {

// One compiled expression. Matching is bounded by a budget of engine steps
// and of backtracking stack, never by the clock: a title that would take
// longer, or needs more stack, does not match.
class WindowRuleTitleExpression {
public:
    static constexpr int kMatchStepLimit = 100;
    static constexpr int kStackLimitBytes = 1 << 20;

    virtual ~WindowRuleTitleExpression() = default;
    // Whether the expression covers the whole title, from its first to its
    // last character. An error while matching counts as no match.
    virtual bool matchesWhole(std::string_view title) const = 0;
};

class WindowRulePatterns {
public:
    static constexpr std::size_t kCapacity = 2048;

    struct Key {
        // The rule title exactly as stored.
        std::string pattern;
        bool matchCase = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Failure {
        std::string description;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    using CompiledPattern = std::variant<std::shared_ptr<const WindowRuleTitleExpression>, Failure>;

    // The one cache of the process, created empty on first use.
    static WindowRulePatterns& shared();

    // The cached result for the key, else the title compiled in
    // Normalization Form C (ignoring case without matchCase) and cached.
    CompiledPattern compiled(std::string_view pattern, bool matchCase);
    std::size_t count() const;

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    using Map = std::unordered_map<Key, CompiledPattern, KeyHash>;

    StateLocked<Map> entries_{{}, "window-rule-compiled-patterns"};
};

}  // namespace corvane
