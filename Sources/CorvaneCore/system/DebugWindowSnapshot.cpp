/*
 * Writes window rows and their bounds as JSON, and reads bounds back by the same keys.
 */
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

nlohmann::json DebugWindowBounds::toJSON() const { return {{"x", x}, {"y", y}, {"width", width}, {"height", height}}; }

// Fills the members by position, so both orders must match.
DebugWindowBounds DebugWindowBounds::fromJSON(const JSONValueReader& reader) {
    return {reader.field("x").int64(), reader.field("y").int64(), reader.field("width").int64(), reader.field("height").int64()};
}

// Leaves out the three flags too: rows differing only there give equal JSON.
nlohmann::json DebugWindowSnapshot::toJSON() const {
    return {{"order", order}, {"windowID", windowID}, {"ownerPID", ownerPID}, {"ownerName", ownerName}, {"layer", layer},
            {"bounds", bounds.toJSON()}};
}

}  // namespace corvane
