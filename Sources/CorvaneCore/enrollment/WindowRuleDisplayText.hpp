#pragma once

// How window-rule code names a window and a WorkArea to people: a window
// number that is not bound is "unknown", and a WorkArea is shown by its
// number in reading order (its id when it has none).

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

#include <cstdint>
#include <string>

namespace corvane {

inline std::string windowRuleWindowIDText(const ManagedWindow& window) {
    const auto windowID = window.windowID();
    return windowID ? std::to_string(*windowID) : "unknown";
}

inline int windowRuleWorkAreaNumber(const DesktopLayer& layer, std::int64_t workAreaID) {
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(layer.desktopConfiguration().workAreas);
    const auto number = numbers.find(workAreaID);
    return number != numbers.end() ? number->second : static_cast<int>(workAreaID);
}

}  // namespace corvane
