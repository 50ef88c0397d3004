/*
 * Converts a mismatch to and from a JSON object that holds the two window numbers as separate
 * integer fields.
 */
#include "CorvaneCore/model/CGWindowIdentityMismatch.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

nlohmann::json CGWindowIdentityMismatch::toJSON() const {
    return {{"publicWindowID", publicWindowID}, {"privateWindowID", privateWindowID}};
}

CGWindowIdentityMismatch CGWindowIdentityMismatch::fromJSON(const JSONValueReader& reader) {
    return {reader.field("publicWindowID").int64(), reader.field("privateWindowID").int64()};
}

}  // namespace corvane
