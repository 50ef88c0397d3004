#pragma once

// Why a frame is written as part of a model transaction. The reason decides
// the path: writes of a focus transition go through the focus path, every
// other write is checked against the window rules and handed to the frame
// mover.

#include "CorvaneCore/system/FocusTransitionID.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

class WindowFrameEffectContext {
public:
    struct FocusTransition {
        FocusTransitionID id;
        friend bool operator==(const FocusTransition&, const FocusTransition&) = default;
    };
    // Writing captured frames back after a failed change.
    struct Rollback {
        std::string reason;
        friend bool operator==(const Rollback&, const Rollback&) = default;
    };
    struct Automatic {
        std::uint64_t eventID = 0;
        friend bool operator==(const Automatic&, const Automatic&) = default;
    };
    // Writing again the frame a size-constrained window accepted; with a
    // transition id it belongs to that focus transition.
    struct ConstraintPreservation {
        std::optional<FocusTransitionID> transactionID;
        friend bool operator==(const ConstraintPreservation&, const ConstraintPreservation&) = default;
    };
    struct ExplicitLayout {
        friend bool operator==(const ExplicitLayout&, const ExplicitLayout&) = default;
    };
    struct Undo {
        friend bool operator==(const Undo&, const Undo&) = default;
    };
    using Case = std::variant<FocusTransition, Rollback, Automatic, ConstraintPreservation, ExplicitLayout, Undo>;

    static WindowFrameEffectContext focusTransition(FocusTransitionID id) { return {FocusTransition{id}}; }
    static WindowFrameEffectContext rollback(std::string reason) { return {Rollback{std::move(reason)}}; }
    static WindowFrameEffectContext automatic(std::uint64_t eventID) { return {Automatic{eventID}}; }
    static WindowFrameEffectContext constraintPreservation(std::optional<FocusTransitionID> transactionID) {
        return {ConstraintPreservation{transactionID}};
    }
    static WindowFrameEffectContext explicitLayout() { return {ExplicitLayout{}}; }
    static WindowFrameEffectContext undo() { return {Undo{}}; }

    const Case& value() const { return value_; }

    // The focus transition whose focus path carries the write, if any.
    std::optional<FocusTransitionID> focusPathTransition() const {
        if (const auto* focus = std::get_if<FocusTransition>(&value_)) return focus->id;
        if (const auto* preservation = std::get_if<ConstraintPreservation>(&value_)) return preservation->transactionID;
        return std::nullopt;
    }

    friend bool operator==(const WindowFrameEffectContext&, const WindowFrameEffectContext&) = default;

private:
    WindowFrameEffectContext(Case value) : value_(std::move(value)) {}

    Case value_;
};

}  // namespace corvane
