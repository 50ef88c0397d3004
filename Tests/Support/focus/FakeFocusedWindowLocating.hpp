/*
 * Gives the same preset location whichever Desktop is asked about and counts the calls; until a
 * test sets one, the answer is nullopt.
 */
#pragma once

// Answers the location a test sets.

#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"

namespace corvane::testing {

class FakeFocusedWindowLocating final : public FocusedWindowLocating {
public:
    std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile&) override {
        ++calls;
        return location;
    }

    std::optional<FocusedWindowLocation> location;
    int calls = 0;
};

}  // namespace corvane::testing
