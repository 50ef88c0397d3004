#pragma once

// Brings forward a window-search result that lives on another Desktop:
// switches there and focuses it. The message says what happened.

#include <string>

#include "CorvaneCore/navigation/DesktopWindowSearchItem.hpp"

namespace corvane {

class CrossDesktopWindowNavigator {
public:
    virtual ~CrossDesktopWindowNavigator() = default;
    virtual std::string open(const DesktopWindowSearchItem& item) = 0;
};

}  // namespace corvane
