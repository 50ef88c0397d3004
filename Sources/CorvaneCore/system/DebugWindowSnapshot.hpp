#pragma once

// One row of the window server's on-screen window list as a plain value.
// The title is kept for matching but never written out: the JSON form leaves
// it out so that no diagnostics export or trace carries another
// application's window titles.

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace corvane {

// Window-server bounds in whole points, in the global top-left space that
// Accessibility frames share.
struct DebugWindowBounds {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    Rect rect() const {
        return Rect(static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height));
    }

    friend bool operator==(const DebugWindowBounds&, const DebugWindowBounds&) = default;

    nlohmann::json toJSON() const;
    static DebugWindowBounds fromJSON(const JSONValueReader& reader);
};

struct DebugWindowSnapshot {
    // Position in the server's front-to-back list, counting rows that were
    // dropped, so numbers can have gaps.
    std::int64_t order = 0;
    std::int64_t windowID = 0;
    std::int64_t ownerPID = 0;
    std::string ownerName{};
    // The title as the window server reports it.
    std::string name{};
    // 0 is the layer of normal application windows.
    std::int64_t layer = 0;
    DebugWindowBounds bounds{};
    // Belongs to another window as a dialog does.
    bool isDialog = false;
    // Placed by its own client rather than by the window manager.
    bool isPlacedByClient = false;
    // A menu, drop-down list or tooltip shown over its client's windows.
    bool isPopUp = false;

    friend bool operator==(const DebugWindowSnapshot&, const DebugWindowSnapshot&) = default;

    nlohmann::json toJSON() const;
};

}  // namespace corvane

template <>
struct std::hash<corvane::DebugWindowBounds> {
    std::size_t operator()(const corvane::DebugWindowBounds& bounds) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(bounds.x);
        for (const std::int64_t part : {bounds.y, bounds.width, bounds.height}) seed = seed * 1'000'003 ^ std::hash<std::int64_t>{}(part);
        return seed;
    }
};
