#include "CorvaneCore/palette/ResizeModeGuideContent.hpp"

#include <cmath>
#include <exception>

#include "CorvaneCore/layout/WorkAreaEditPlanner.hpp"

namespace corvane {

const std::array<ResizeModeGuideContent::Direction, 4> ResizeModeGuideContent::kDirections{{
    {WorkAreaFocusDirection::left, "\u2190 Left", "Left"},
    {WorkAreaFocusDirection::right, "Right \u2192", "Right"},
    {WorkAreaFocusDirection::up, "\u2191 Up", "Up"},
    {WorkAreaFocusDirection::down, "\u2193 Down", "Down"},
}};

ResizeModeGuideContent ResizeModeGuideContent::make(const DesktopWorkAreaConfiguration& configuration, std::int64_t selected,
                                                    const std::optional<WorkAreaNumbers>& displayNumbers) {
    const WorkAreaNumbers numbers = displayNumbers ? *displayNumbers : WorkAreaDisplayNumbering::spatialNumbers(configuration.workAreas);
    const auto number = [&](std::int64_t id) {
        const auto found = numbers.find(id);
        return std::to_string(found == numbers.end() ? id : found->second);
    };

    ResizeModeGuideContent content;
    content.title = "Edit WorkArea " + number(selected);

    const auto targets = WorkAreaEditPlanner::directionalMergeCandidates(configuration, selected);
    for (std::size_t index = 0; index < kDirections.size(); ++index) {
        const WorkAreaFocusDirection direction = kDirections[index].direction;
        MergeButton& button = content.merge[index];
        if (const auto target = targets.find(direction); target != targets.end()) {
            button = {true, target->second, "Merge with WorkArea " + number(target->second)};
        } else {
            button = {false, std::nullopt, kNoMergeToolTip};
        }
        try {
            static_cast<void>(WorkAreaEditPlanner::apply(WorkAreaEditAction::split(direction), configuration, selected));
            content.splitEnabled[index] = true;
        } catch (const std::exception&) {
            content.splitEnabled[index] = false;
        }
    }

    content.removeEnabled = configuration.workAreas.size() > 1;
    try {
        const std::int64_t destination = WorkAreaEditPlanner::removalDestination(configuration, selected);
        content.removeToolTip = "Remove this WorkArea and leave its space empty. On Done, its windows join WorkArea " + number(destination) + ".";
    } catch (const std::exception&) {
        content.removeToolTip = kKeepOneToolTip;
    }
    return content;
}

ResizeModeGuideContent::ConfirmButton ResizeModeGuideContent::confirmButtonAt(const Point& point) {
    if (Layout::kDone.contains(point)) return ConfirmButton::done;
    if (Layout::kCancel.contains(point)) return ConfirmButton::cancel;
    return ConfirmButton::none;
}

std::optional<std::string> ResizeModeGuideContent::dimensionsText(const Rect& workAreaFrame, const Rect& referenceFrame) {
    if (referenceFrame.width() <= 0 || referenceFrame.height() <= 0) return std::nullopt;
    // std::round rounds halves away from zero.
    const auto percent = [](double part, double whole) { return std::to_string(static_cast<long long>(std::round(part / whole * 100))); };
    return percent(workAreaFrame.width(), referenceFrame.width()) + "% \u00d7 " + percent(workAreaFrame.height(), referenceFrame.height()) + "%";
}

}  // namespace corvane
