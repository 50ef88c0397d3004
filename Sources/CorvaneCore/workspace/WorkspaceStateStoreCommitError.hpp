#pragma once

// What a workspace model commit throws: a window it could not resolve, a
// WorkArea that is not where the change needs it, broken model invariants
// (the validator's texts or one fixed code), or a failed canonical-identity
// check (a fixed code). No user-facing text of its own.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"

namespace corvane {

class WorkspaceStateStoreCommitError : public std::runtime_error {
public:
    enum class Kind { unresolvedWindow, unknownWorkArea, invariantViolation, canonicalIdentityFailure };

    static WorkspaceStateStoreCommitError unresolvedWindow(const AutomaticWindowKey& key) { return {Kind::unresolvedWindow, key}; }
    static WorkspaceStateStoreCommitError unknownWorkArea(std::int64_t workAreaID) { return {Kind::unknownWorkArea, workAreaID}; }
    static WorkspaceStateStoreCommitError invariantViolation(std::vector<std::string> violations) {
        return {Kind::invariantViolation, std::move(violations)};
    }
    static WorkspaceStateStoreCommitError canonicalIdentityFailure(std::string code) { return {Kind::canonicalIdentityFailure, std::move(code)}; }

    Kind kind() const { return kind_; }
    // The value of the case: the key, the WorkArea id, the texts or the code.
    const AutomaticWindowKey* windowKey() const { return std::get_if<AutomaticWindowKey>(&value_); }
    const std::int64_t* workAreaID() const { return std::get_if<std::int64_t>(&value_); }
    const std::vector<std::string>* violations() const { return std::get_if<std::vector<std::string>>(&value_); }
    const std::string* code() const { return std::get_if<std::string>(&value_); }

    friend bool operator==(const WorkspaceStateStoreCommitError& a, const WorkspaceStateStoreCommitError& b) {
        return a.kind_ == b.kind_ && a.value_ == b.value_;
    }

private:
    using Value = std::variant<AutomaticWindowKey, std::int64_t, std::vector<std::string>, std::string>;

    WorkspaceStateStoreCommitError(Kind kind, Value value) : std::runtime_error(describe(kind, value)), kind_(kind), value_(std::move(value)) {}

    static std::string describe(Kind kind, const Value& value) {
        switch (kind) {
            case Kind::unresolvedWindow: {
                const auto& key = std::get<AutomaticWindowKey>(value);
                return "unresolvedWindow(pid: " + std::to_string(key.pid) +
                       ", windowID: " + (key.windowID ? std::to_string(*key.windowID) : std::string("nil")) + ")";
            }
            case Kind::unknownWorkArea:
                return "unknownWorkArea(" + std::to_string(std::get<std::int64_t>(value)) + ")";
            case Kind::invariantViolation: {
                std::string text;
                for (const auto& violation : std::get<std::vector<std::string>>(value)) text += (text.empty() ? "" : ", ") + violation;
                return "invariantViolation([" + text + "])";
            }
            case Kind::canonicalIdentityFailure:
                return "canonicalIdentityFailure(" + std::get<std::string>(value) + ")";
        }
        return {};
    }

    Kind kind_;
    Value value_;
};

}  // namespace corvane
