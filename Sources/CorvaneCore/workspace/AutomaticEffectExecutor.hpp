#pragma once

// The cap on frame writes in one automatic transaction and the ways frame
// effect execution can refuse.

#include <cstdint>

namespace corvane {

struct AutomaticEffectExecutor {
    // The running system builds it with 8.
    std::int64_t maximumWritesPerTransaction = 8;

    enum class ExecutionError { withheld, leaseChanged, managementPaused };
};

// The scope of a geometry lease.
enum class AutomaticGeometryLeaseScope { authoritative, exactIdentityRestricted };

}  // namespace corvane
