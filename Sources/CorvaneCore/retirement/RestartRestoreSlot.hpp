#pragma once

// One saved window position of the restart-restore journal, and where
// restart restore is putting a relaunched window back: the Desktop, the
// layer (absent: the main layer), the WorkArea, the stack position and the
// frame it was tiled to (absent when none was captured: such a slot is never
// matched by its frame). The placement store answers its lookups from these
// slots for windows its file does not know. Slots are equal member by member.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct RestartRestoreSlot {
    std::string desktopKey;
    std::optional<Uuid> layerID{};
    std::int64_t workAreaID = 0;
    std::int64_t stackIndex = 0;
    bool isFront = false;
    std::string bundleIdentifier{};
    std::optional<Rect> frame{};
    bool wasHiddenByLayer = false;

    friend bool operator==(const RestartRestoreSlot&, const RestartRestoreSlot&) = default;
};

}  // namespace corvane
