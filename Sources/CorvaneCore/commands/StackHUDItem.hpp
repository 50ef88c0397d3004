#pragma once

// One chip of the stack bar: the window it stands for and what it shows.

#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct StackHUDItem {
    Uuid trackingID{};
    std::int32_t pid = 0;
    std::string bundleIdentifier;
    std::string appName;
    std::string title;
    // This chip is the WorkArea's shown window.
    bool isActive = false;
    // Names the application is found by though they are not shown.
    std::vector<std::string> applicationOtherNames{};

    friend bool operator==(const StackHUDItem&, const StackHUDItem&) = default;
};

}  // namespace corvane
