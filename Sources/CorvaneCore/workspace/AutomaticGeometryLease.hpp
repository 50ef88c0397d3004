#pragma once

// The right of an automatic writer to rely on the geometry it observed,
// stamped with the geometry gate's generation at acquisition.

#include <cstdint>

namespace corvane {

// `authoritative` leases need authoritative geometry: refused while the gate
// is latched and stale once it latches. `exactIdentityRestricted` leases
// only need the gate's generation unchanged.
enum class AutomaticGeometryLeaseScope { authoritative, exactIdentityRestricted };

struct AutomaticGeometryLease {
    std::uint64_t generation = 0;
    AutomaticGeometryLeaseScope scope = AutomaticGeometryLeaseScope::authoritative;

    friend bool operator==(const AutomaticGeometryLease&, const AutomaticGeometryLease&) = default;
};

}  // namespace corvane
