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

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CorvaneCore/identity/WindowIdentityGeometryPolicy.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityCandidate.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"

namespace corvane {

// A tracked window that may continue into the cohort.
struct ExistingWindowIdentityRecord {
    Uuid trackingID{};
    // The Desktop profile that tracks it; carried for the caller.
    std::string profileID{};
    std::shared_ptr<ManagedWindow> runtimeWindow;
    std::optional<NativeWindowIdentity> nativeIdentity{};
};

// The windows of one process.
struct WindowIdentityCohortInput {
    std::int32_t pid = 0;
    // Each candidate's index must be its position in the caller's list of
    // this process's windows.
    std::vector<WindowIdentityCandidate> axCandidates;
    // The window server's list as captured; it may hold every process. Only
    // viewed: the caller keeps the list alive while the input is in use, so
    // resolving one window does not copy the whole list.
    std::span<const DebugWindowSnapshot> windowServerSnapshots;
    std::vector<ExistingWindowIdentityRecord> existingRecords;
};

struct WindowIdentityEngine {
    WindowIdentityGeometryPolicy geometryPolicy = WindowIdentityGeometryPolicy::standard();

    WindowIdentityResolution resolve(const WindowIdentityCohortInput& input) const;
};

}  // namespace corvane
