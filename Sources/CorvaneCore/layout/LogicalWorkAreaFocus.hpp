#pragma once

// Where the user is when directional navigation lands on a WorkArea that
// has no window: keyboard focus then rests with the empty-WorkArea panel and
// this record names the WorkArea. Equal only when all seven fields are, so
// other components can tell whether it changed under them.

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

struct LogicalWorkAreaFocus {
    // The Desktop's Space key.
    std::string nativeSpaceID;
    std::string displayIdentifier{};
    // A WorkArea of the Desktop's active layer.
    std::int64_t workAreaID = 0;
    // The Space and geometry generations when the focus was recorded.
    std::uint64_t spaceGeneration = 0;
    std::uint64_t geometryGeneration = 0;
    // The process whose window had keyboard focus when the logical focus was
    // taken, to attribute a launch from the empty WorkArea.
    std::optional<std::int32_t> sourceProcessIdentifier{};
    std::optional<std::string> sourceBundleIdentifier{};

    friend bool operator==(const LogicalWorkAreaFocus&, const LogicalWorkAreaFocus&) = default;
};

}  // namespace corvane
