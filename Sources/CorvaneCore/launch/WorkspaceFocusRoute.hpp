#pragma once

// What one application activation or native Space change means for focus:
// it stays on the visible Desktop, belongs to a Space change, waits a
// little for a Space change a launcher or the activation itself may still
// cause, or asks for nothing.

#include <optional>
#include <variant>

#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkspaceFocusRoute {
    struct SameDesktop {
        ExternalActivationIntent intent;
        friend bool operator==(const SameDesktop&, const SameDesktop&) = default;
    };
    struct ChangedSpace {
        std::optional<ExternalActivationIntent> intent;
        friend bool operator==(const ChangedSpace&, const ChangedSpace&) = default;
    };
    // Waits up to the remaining lifetime for a recent launcher's target.
    struct DeferChangedSpace {
        Uuid token{};
        double remainingLifetime = 0;
        friend bool operator==(const DeferChangedSpace&, const DeferChangedSpace&) = default;
    };
    // Waits the grace period for a Space change the activation may cause.
    struct DeferPossibleSpaceChange {
        ExternalActivationIntent intent;
        Uuid token{};
        double gracePeriod = 0;
        friend bool operator==(const DeferPossibleSpaceChange&, const DeferPossibleSpaceChange&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };

    std::variant<SameDesktop, ChangedSpace, DeferChangedSpace, DeferPossibleSpaceChange, None> value{None{}};

    static WorkspaceFocusRoute sameDesktop(ExternalActivationIntent intent) { return {SameDesktop{std::move(intent)}}; }
    static WorkspaceFocusRoute changedSpace(std::optional<ExternalActivationIntent> intent) { return {ChangedSpace{std::move(intent)}}; }
    static WorkspaceFocusRoute deferChangedSpace(Uuid token, double remainingLifetime) { return {DeferChangedSpace{token, remainingLifetime}}; }
    static WorkspaceFocusRoute deferPossibleSpaceChange(ExternalActivationIntent intent, Uuid token, double gracePeriod) {
        return {DeferPossibleSpaceChange{std::move(intent), token, gracePeriod}};
    }
    static WorkspaceFocusRoute none() { return {None{}}; }

    bool isNone() const { return std::holds_alternative<None>(value); }
    // The intent of `sameDesktop`, `changedSpace` and `deferPossibleSpaceChange`.
    std::optional<ExternalActivationIntent> intent() const {
        if (const auto* same = std::get_if<SameDesktop>(&value)) return same->intent;
        if (const auto* changed = std::get_if<ChangedSpace>(&value)) return changed->intent;
        if (const auto* possible = std::get_if<DeferPossibleSpaceChange>(&value)) return possible->intent;
        return std::nullopt;
    }

    friend bool operator==(const WorkspaceFocusRoute&, const WorkspaceFocusRoute&) = default;
};

}  // namespace corvane
