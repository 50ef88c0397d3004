/*
 * Turns an effect record into JSON and back, leaving the mutation's own form to AutomaticMutation
 * and writing the outcome by its case name.
 */
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"

namespace corvane {

nlohmann::json AutomaticEffectRecord::toJSON() const {
    nlohmann::json json{{"mutation", mutation.toJSON()},
                        {"outcome", caseName(outcome)},
                        {"spaceLeaseGeneration", spaceLeaseGeneration},
                        {"geometryLeaseGeneration", geometryLeaseGeneration}};
    // The key is written only when there is an error, so an empty text survives the round trip as
    // an error and does not turn into none.
    if (error) json["error"] = *error;
    return json;
}

AutomaticEffectRecord AutomaticEffectRecord::fromJSON(const JSONValueReader& reader) {
    AutomaticEffectRecord record{AutomaticMutation::fromJSON(reader.field("mutation"))};
    record.outcome = reader.field("outcome").enumCase<Outcome>();
    record.spaceLeaseGeneration = reader.field("spaceLeaseGeneration").uint64();
    record.geometryLeaseGeneration = reader.field("geometryLeaseGeneration").uint64();
    if (auto field = reader.optionalField("error")) record.error = field->string();
    return record;
}

}  // namespace corvane
