#include "CorvanePlatform/WindowServer.hpp"

namespace corvane {

PlistValue windowListBounds(const Rect& frame) {
    namespace key = window_list_key;
    // Built in key order, each entry at the end: a list of many windows
    // builds one of these per row.
    static_assert(key::kBoundsHeight < key::kBoundsWidth && key::kBoundsWidth < key::kBoundsX && key::kBoundsX < key::kBoundsY);
    PlistMap bounds;
    bounds.emplace_hint(bounds.end(), key::kBoundsHeight, frame.height());
    bounds.emplace_hint(bounds.end(), key::kBoundsWidth, frame.width());
    bounds.emplace_hint(bounds.end(), key::kBoundsX, frame.minX());
    bounds.emplace_hint(bounds.end(), key::kBoundsY, frame.minY());
    return PlistValue(std::move(bounds));
}

std::optional<PlistValue> WindowServer::copyWindowListIncluding(std::uint32_t options, WindowNumber) { return copyWindowList(options); }

}  // namespace corvane
