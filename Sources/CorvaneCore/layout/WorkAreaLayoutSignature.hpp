#pragma once

// The layout of a Desktop's active layer as a launch destination saw it:
// every WorkArea's ratios, ordered by id, and the destination WorkArea's
// frame. Any WorkArea added, removed, renumbered or resized, or a moved
// frame (display geometry, gaps), makes a later signature differ, and with
// it the destination stop being current.

#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct WorkAreaLayoutSignature {
    struct Area {
        std::int64_t id = 0;
        double xRatio = 0;
        double yRatio = 0;
        double widthRatio = 0;
        double heightRatio = 0;

        friend bool operator==(const Area&, const Area&) = default;
    };

    std::vector<Area> areas{};
    // Accessibility coordinates, origin top-left.
    Rect destinationFrame{};

    friend bool operator==(const WorkAreaLayoutSignature&, const WorkAreaLayoutSignature&) = default;

    // {"areas": [{"id", "xRatio", "yRatio", "widthRatio", "heightRatio"}],
    //  "destinationFrame": [[x, y], [width, height]]}.
    nlohmann::json toJSON() const;
    static WorkAreaLayoutSignature fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
