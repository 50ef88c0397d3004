#pragma once

// The fingerprint of one Desktop's window list that decides whether it has
// settled: only windows that matter for layout enter it, in a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

struct AutomaticUpdateStabilityGate {
    // Layer-0 windows of other processes larger than one point each way, by
    // window number: "number:pid:x:y:width:height" joined with "|", after the
    // descriptor ("unknown" without one) and "#".
    static std::string signature(const std::optional<std::string>& spaceDescriptor, const std::vector<DebugWindowSnapshot>& snapshots,
                                 std::int32_t currentPID);
};

}  // namespace corvane
