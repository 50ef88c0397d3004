#include "CorvanePlatform/WindowServer.hpp"

namespace corvane {

PlistValue windowListBounds(const Rect& frame) {
    return PlistValue::map({{std::string(window_list_key::kBoundsX), frame.minX()},
                            {std::string(window_list_key::kBoundsY), frame.minY()},
                            {std::string(window_list_key::kBoundsWidth), frame.width()},
                            {std::string(window_list_key::kBoundsHeight), frame.height()}});
}

}  // namespace corvane
