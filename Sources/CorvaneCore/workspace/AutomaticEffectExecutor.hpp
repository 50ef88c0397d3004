#pragma once

// The cap on frame writes in one automatic transaction and the way its
// committed mutations reach other applications: one mutation at a time,
// each after checking that management may still act and the transaction's
// leases are still current, with a record of what was attempted, what
// succeeded and what failed. What an effect does is the caller's `apply`;
// rolling back after a failure is the caller's too.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticGeometryLease.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct AutomaticEffectExecutor {
    // The running system builds it with 8.
    std::int64_t maximumWritesPerTransaction = 8;

    enum class ExecutionError { withheld, leaseChanged, managementPaused };

    // A refusal of the executor itself (a failure of `apply` passes through
    // unchanged instead).
    class Failure : public std::runtime_error {
    public:
        explicit Failure(ExecutionError error);
        ExecutionError error() const { return error_; }

    private:
        ExecutionError error_;
    };

    // Runs `apply` on every mutation in order, appending to `records`.
    // Throws Failure, or rethrows what `apply` threw after recording it.
    void executeEffects(const std::vector<AutomaticMutation>& mutations, std::uint64_t eventID, const std::string& spaceDescriptor,
                        const AutomaticSpaceOwnershipLease& spaceLease, const AutomaticGeometryLease& geometryLease,
                        const std::function<bool()>& leasesAreCurrent, const std::function<bool()>& managementIsPaused,
                        const std::optional<Rect>& visibleDisplayFrame, std::int64_t simultaneousGeometryChanges,
                        std::vector<AutomaticEffectRecord>& records, const std::function<void(const AutomaticMutation&)>& apply) const;
};

}  // namespace corvane
