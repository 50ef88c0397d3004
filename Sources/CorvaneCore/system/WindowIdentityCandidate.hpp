#pragma once

// One live Accessibility window offered for matching against the window
// server's rows, with the window numbers read when it was built.

#include <cstdint>
#include <memory>
#include <optional>

#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// The window number a candidate claims, told apart from a candidate whose
// two witnesses name different numbers.
struct WindowNumberClaim {
    enum class Kind { none, conflict, claimed };
    Kind kind = Kind::none;
    CGWindowBinding binding{};

    bool isConflict() const { return kind == Kind::conflict; }
    std::optional<CGWindowBinding> claimed() const { return kind == Kind::claimed ? std::optional(binding) : std::nullopt; }
};

struct WindowIdentityCandidate {
    // The candidate's number in the caller's list; associations name it.
    int index = 0;
    std::shared_ptr<ManagedWindow> window;
    // The Accessibility frame (top-left origin), when it could be read.
    std::optional<Rect> frame{};
    // "AXWindowNumber" as read when the candidate was built.
    std::optional<std::int64_t> publicWindowID{};
    // The private window number as read when the candidate was built.
    std::optional<std::int64_t> privateWindowID{};

    // The number this candidate claims: from its own witnesses when it has
    // any (the private one wins when both agree), else the wrapper's stored
    // binding. Two valid witnesses that disagree are a conflict.
    WindowNumberClaim numberClaim() const;
    // The same with the wrapper's stored binding already read by the caller;
    // it only counts for a candidate without witnesses of its own.
    WindowNumberClaim numberClaim(const std::optional<CGWindowBinding>& stored) const;
    // The claim as a binding; none for a conflict.
    std::optional<CGWindowBinding> constructionBinding() const { return numberClaim().claimed(); }
    // Both witnesses name a window, and not the same one.
    bool hasConflictingWindowNumbers() const;
    // A recorded mismatch on the wrapper or conflicting witnesses: such a
    // candidate is kept out of every matching by number or frame.
    bool hasContradictoryNumbers() const;
};

}  // namespace corvane
