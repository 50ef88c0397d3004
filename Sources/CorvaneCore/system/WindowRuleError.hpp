/*
 * Carries one window-rule failure as a case, an optional detail and a ready-made user text. The
 * constructor is private, so code outside the class starts from the named factories, which decide
 * whether a detail goes with a case. The text is built once at construction, and the accessors
 * only hand out what is stored.
 */
#pragma once

// The error of the window-rule feature, shown to the user through its
// description.

#include <exception>
#include <string>
#include <utility>

namespace corvane {

class WindowRuleError : public std::exception {
public:
    enum class Case { invalidPattern, duplicate, invalid, recoveryRequired, excluded, changed, missingWorkArea };

    static WindowRuleError invalidPattern(std::string detail) { return WindowRuleError(Case::invalidPattern, std::move(detail)); }
    static WindowRuleError duplicate(std::string name) { return WindowRuleError(Case::duplicate, std::move(name)); }
    static WindowRuleError invalid() { return WindowRuleError(Case::invalid, {}); }
    static WindowRuleError recoveryRequired() { return WindowRuleError(Case::recoveryRequired, {}); }
    static WindowRuleError excluded() { return WindowRuleError(Case::excluded, {}); }
    static WindowRuleError changed() { return WindowRuleError(Case::changed, {}); }
    static WindowRuleError missingWorkArea() { return WindowRuleError(Case::missingWorkArea, {}); }

    Case error() const { return error_; }
    // The compile error of invalidPattern, the rule name of duplicate; empty otherwise.
    const std::string& detail() const { return detail_; }
    // The reference, like the pointer from what(), is into this object and ends with it. Since the
    // text already exists, what() builds nothing and can keep its noexcept promise.
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // The description is left out because it follows from the case and detail: two duplicate
    // errors are equal exactly when their rule names are.
    friend bool operator==(const WindowRuleError& a, const WindowRuleError& b) { return a.error_ == b.error_ && a.detail_ == b.detail_; }

private:
    // The text is built from the member detail_, since the parameter has already been moved from.
    // This relies on description_ being declared after error_ and detail_, as members are
    // initialized in declaration order.
    WindowRuleError(Case error, std::string detail) : error_(error), detail_(std::move(detail)), description_(describe(error_, detail_)) {}

    static std::string describe(Case error, const std::string& detail) {
        switch (error) {
            case Case::invalidPattern: return "The regular expression could not be compiled: " + detail + ".";
            case Case::duplicate: return "A rule for this window already exists: " + detail + ".";
            case Case::invalid: return "Choose an application and enter a window title (up to 1,024 characters).";
            case Case::recoveryRequired: return "Window Rules could not be read. Restore a settings backup or reset Rules before making changes.";
            case Case::excluded: return "This window is excluded by a Window Rule.";
            case Case::changed: return "Window Rules changed while this editor was open. Reopen the rule and try again.";
            case Case::missingWorkArea: return "Choose the WorkArea matching windows open in.";
        }
        // Reached only for a value outside the enumerators, as each listed case returns above.
        return {};
    }

    Case error_;
    std::string detail_;
    std::string description_;
};

}  // namespace corvane
