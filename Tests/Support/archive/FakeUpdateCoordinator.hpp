#pragma once

// An update check whose title the test sets; it records the checks asked for.

#include <string>
#include <vector>

#include "CorvaneCore/menubar/UpdateCoordinator.hpp"

namespace corvane::testing {

class FakeUpdateCoordinator final : public UpdateCoordinator {
public:
    std::string menuItemTitle() const override { return title; }
    void check(bool interactive) override { checks.push_back(interactive); }

    std::string title = "Check for Updates…";
    std::vector<bool> checks;
};

}  // namespace corvane::testing
