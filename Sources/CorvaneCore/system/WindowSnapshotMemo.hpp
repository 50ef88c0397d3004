#pragma once

// A short-lived memo of the on-screen window list, so that the overlays,
// which ask many times per frame, read the window server at most once per
// interval. It has no lock: the overlays use it from the main thread only.

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class WindowSnapshotMemo {
public:
    using Provider = std::function<std::vector<DebugWindowSnapshot>()>;

    static constexpr double kDefaultInterval = 0.05;

    WindowSnapshotMemo(double interval, const Clock& clock, Provider provider);

    // The cached list while it is younger than the interval; a fresh one
    // otherwise, and after the clock went backwards.
    std::vector<DebugWindowSnapshot> snapshots();

    // Drops the cached list, so that the next ask reads the server.
    void forget() { cached_.reset(); }

    double interval() const { return interval_; }

private:
    struct Cached {
        double sampledAt = 0;
        std::vector<DebugWindowSnapshot> snapshots;
    };

    double interval_;
    const Clock* clock_;
    Provider provider_;
    std::optional<Cached> cached_;
};

}  // namespace corvane
