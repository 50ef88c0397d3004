#pragma once

// The coded form of a retirement authorization as the automation records
// carry it inside `retire` and `retireTracked`: one object under the field
// names, absent optionals left out, the reason as its case name and the
// capture signature as {"entries": [...]}.

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

nlohmann::json jsonRetirementSignature(const WindowRetirementSnapshotSignature& signature);
WindowRetirementSnapshotSignature readRetirementSignature(const JSONValueReader& reader);

nlohmann::json jsonRetirementAuthorization(const WindowRetirementAuthorization& authorization);
WindowRetirementAuthorization readRetirementAuthorization(const JSONValueReader& reader);

}  // namespace corvane
