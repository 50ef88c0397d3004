#pragma once

// Hands out the identity resolution of the latest visible-window capture, so
// that a caller that just captured a Desktop can reuse the per-process
// resolutions instead of resolving every cohort again.

#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"

namespace corvane {

class CanonicalIdentityCaptureProviding {
public:
    virtual ~CanonicalIdentityCaptureProviding() = default;

    // The cached resolution when it was made for exactly these rows and
    // every given window was one of its candidates; none otherwise.
    virtual std::optional<WindowIdentityCaptureResolution> cachedIdentityResolution(
        const std::vector<DebugWindowSnapshot>& snapshots, const std::vector<std::shared_ptr<ManagedWindow>>& visibleWindows) const = 0;
};

}  // namespace corvane
