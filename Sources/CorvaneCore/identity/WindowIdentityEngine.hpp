#pragma once

// Decides, for the windows of one process, which live Accessibility window
// is which window-server window and which tracked window record it
// continues. A pure computation over the values handed in: it reads no
// system state, keeps nothing between calls, and the same input always
// gives the same resolution. It moves, binds and creates nothing itself;
// each association says what the caller should do with the canonical
// record.
//
// The resolution runs in a fixed order: windows with a direct window
// number; windows whose Accessibility element a record already holds;
// windows with a stored binding; then the rest by frame, accepted only
// where the frames admit exactly one assignment. A stage only takes what
// earlier stages left, and an association once made is never undone.

#include "CorvaneCore/identity/WindowIdentityGeometryPolicy.hpp"
#include "CorvaneCore/system/WindowIdentityCohortInput.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"

namespace corvane {

struct WindowIdentityEngine {
    WindowIdentityGeometryPolicy geometryPolicy = WindowIdentityGeometryPolicy::standard();

    WindowIdentityResolution resolve(const WindowIdentityCohortInput& input) const;
};

}  // namespace corvane
