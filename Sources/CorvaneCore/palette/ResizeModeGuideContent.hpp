#pragma once

// What the edit guide shows for one state of the edit: its title, which
// split, merge and remove buttons work and what their tool tips say, and
// the WorkArea's size in percent of the display. Pure; the guide view only
// draws it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct ResizeModeGuideContent {
    static constexpr const char* kInitialTitle = "Edit Layout";
    static constexpr const char* kPreviewHint = "Preview";
    static constexpr const char* kHintToolTip = "Drag a WorkArea edge to resize. Windows move only when you choose Done.";
    static constexpr const char* kSplitToolTip = "Create an empty WorkArea on this side; keep the current stack in the other half.";
    static constexpr const char* kNoMergeToolTip = "No WorkArea with a matching shared edge in this direction.";
    static constexpr const char* kKeepOneToolTip = "Keep at least one WorkArea.";

    struct Direction {
        WorkAreaFocusDirection direction;
        // "← Left", "Right →", "↑ Up", "↓ Down".
        const char* title;
        // "Left", "Right", "Up", "Down": the title without its arrow.
        const char* word;
    };
    // The order of the split and merge buttons.
    static const std::array<Direction, 4> kDirections;

    struct MergeButton {
        bool isEnabled = false;
        std::optional<std::int64_t> target;
        std::string toolTip;
        friend bool operator==(const MergeButton&, const MergeButton&) = default;
    };

    std::string title = kInitialTitle;
    std::array<bool, 4> splitEnabled{};
    std::array<MergeButton, 4> merge{};
    bool removeEnabled = false;
    std::string removeToolTip;

    // `displayNumbers` absent: the configuration's spatial numbers.
    static ResizeModeGuideContent make(const DesktopWorkAreaConfiguration& configuration, std::int64_t selected,
                                       const std::optional<WorkAreaNumbers>& displayNumbers);

    // The guide's frames, in its view's coordinates (320 by 264, y upward).
    struct Layout {
        static constexpr Rect kTitle{16, 231, 170, 18};
        static constexpr Rect kDimensions{190, 232, 114, 16};
        static constexpr Rect kHint{16, 208, 288, 17};
        static constexpr Rect kSplitLabel{16, 183, 288, 18};
        static constexpr Rect kMergeLabel{16, 119, 288, 18};
        static constexpr Rect kSeparator{16, 66, 288, 1};
        static constexpr Rect kRemove{14, 22, 96, 28};
        static constexpr Rect kCancel{144, 22, 78, 28};
        static constexpr Rect kDone{228, 22, 78, 28};
        static constexpr Rect splitButton(int index) { return {14.0 + 74.0 * index, 150, 70, 26}; }
        static constexpr Rect mergeButton(int index) { return {14.0 + 74.0 * index, 87, 70, 26}; }
    };
    // Only Done and Cancel answer a click that another window saw first.
    enum class ConfirmButton { none, done, cancel };
    static ConfirmButton confirmButtonAt(const Point& pointInGuide);

    // "49% × 98%"; none when the display has no extent.
    static std::optional<std::string> dimensionsText(const Rect& workAreaFrame, const Rect& referenceFrame);

    friend bool operator==(const ResizeModeGuideContent&, const ResizeModeGuideContent&) = default;
};

}  // namespace corvane
