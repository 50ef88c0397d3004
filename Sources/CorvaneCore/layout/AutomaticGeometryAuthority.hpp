#pragma once

// Whether the system's view of window geometry may be relied on: what the
// engine, enrollment and the automatic writers ask of the geometry gate
// before an automatic frame write, and the generations their leases carry.

#include <cstdint>
#include <optional>
#include <vector>

#include "CorvaneCore/layout/AutomaticGeometryAuthoritySample.hpp"
#include "CorvaneCore/workspace/AutomaticGeometryLease.hpp"

namespace corvane {

class AutomaticGeometryAuthority {
public:
    virtual ~AutomaticGeometryAuthority() = default;

    // Feeds one observation (taken at uptime `now`) and answers whether
    // automatic effects may rely on geometry now.
    virtual bool permitsAutomaticEffects(const std::vector<AutomaticGeometryAuthoritySample>& samples, double now) = 0;
    // The geometry generation that presentation currency and undo compare.
    virtual std::uint64_t systemLayoutGeneration() const = 0;
    // None for an authoritative lease while the geometry is not trusted.
    virtual std::optional<AutomaticGeometryLease> acquireLease(AutomaticGeometryLeaseScope scope) = 0;
    virtual bool isCurrent(const AutomaticGeometryLease& lease) const = 0;
    // The geometry is not trusted now.
    virtual bool isLatched() const = 0;
};

}  // namespace corvane
