#pragma once

// Decides whether the system's view of window geometry is trustworthy
// enough for automatic frame writes: the Accessibility frames and the
// window server's bounds must agree (within the frame tolerance) and have
// converged for the minimum interval, with ambiguity and system layout
// changes latched. Decided under the gate's own lock.
//
// `generation` moves on every latch and unlatch and is stamped into
// automatic leases; `systemLayoutGeneration` moves only on wake and display
// changes and is what the model's other leases carry.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthoritySample.hpp"
#include "CorvaneCore/workspace/AutomaticGeometryLease.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AutomaticGeometryAuthorityGate : public AutomaticGeometryAuthority {
public:
    static constexpr double kFrameTolerance = 18;
    static constexpr double kMinimumConvergenceInterval = 0.1;

    struct State {
        bool ambiguityLatched = false;
        bool systemLayoutChangeLatched = false;
        std::uint64_t generation = 0;
        std::uint64_t systemLayoutGeneration = 0;
        // The last signature seen while latched, and when it was first seen.
        std::optional<std::string> previousConvergedSignature{};
        std::optional<double> previousConvergedUptime{};

        friend bool operator==(const State&, const State&) = default;
    };

    explicit AutomaticGeometryAuthorityGate(double frameTolerance = kFrameTolerance,
                                            double minimumConvergenceInterval = kMinimumConvergenceInterval)
        : frameTolerance_(frameTolerance), minimumConvergenceInterval_(minimumConvergenceInterval) {}
    ~AutomaticGeometryAuthorityGate() override = default;

    // Feeds one observation (taken at uptime `now`) and answers whether
    // automatic effects may rely on geometry now.
    bool permitsAutomaticEffects(const std::vector<AutomaticGeometryAuthoritySample>& samples, double now) override;
    // The geometry generation that presentation currency and undo compare.
    std::uint64_t systemLayoutGeneration() const override;

    // None for an authoritative lease while a latch is set.
    std::optional<AutomaticGeometryLease> acquireLease(AutomaticGeometryLeaseScope scope) override;
    // The system rearranged displays or woke: latches until the layout has
    // been seen converged again.
    void latchSystemLayoutChange();
    bool isCurrent(const AutomaticGeometryLease& lease) const override;
    // Either latch is set.
    bool isLatched() const override;
    State state() const { return state_.snapshot(); }

private:
    bool convergenceStep(State& state, const std::string& signature, double now) const;

    const double frameTolerance_;
    const double minimumConvergenceInterval_;
    StateLocked<State> state_{State{}, "automatic-geometry-authority-gate"};
};

}  // namespace corvane
