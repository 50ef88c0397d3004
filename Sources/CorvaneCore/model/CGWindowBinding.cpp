/*
 * Converts a binding to and from a JSON object that stores the window number beside the evidence's
 * case name.
 */
#include "CorvaneCore/model/CGWindowBinding.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

nlohmann::json CGWindowBinding::toJSON() const { return {{"windowID", windowID}, {"evidence", caseName(evidence)}}; }

CGWindowBinding CGWindowBinding::fromJSON(const JSONValueReader& reader) {
    return {reader.field("windowID").int64(), reader.field("evidence").enumCase<CGWindowBindingEvidence>()};
}

}  // namespace corvane
