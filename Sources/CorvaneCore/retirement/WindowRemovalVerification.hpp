#pragma once

// Windows that an application's observer reports gone are not taken at face
// value: the removal verification re-checks each one for a short, bounded
// time (the element must be definitely invalid, and the window server must
// no longer list the window or keep only a detached backing of it) and
// answers the identities it confirmed removed.
//
// This is the verification as the Accessibility observer handles run it:
// with its standard role reader, window-number capture, wait and clock, and
// the detached-backing check. It blocks its thread for up to about 0.75 s,
// so it never runs on the main thread. Header-only so that the event
// sources need not link window retirement.

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvanePlatform/AXElement.hpp"

#include <unordered_set>
#include <vector>

namespace corvane {

// A window reported gone: its Accessibility element and its identity.
struct ObservedWindowRemovalCandidate {
    AXElement element{};
    NativeWindowIdentity identity{};

    friend bool operator==(const ObservedWindowRemovalCandidate&, const ObservedWindowRemovalCandidate&) = default;
};

class WindowRemovalVerification {
public:
    virtual ~WindowRemovalVerification() = default;

    // The identities of the candidates confirmed removed, possibly none.
    // Never fails; a window it cannot confirm in time is simply left out.
    virtual std::unordered_set<NativeWindowIdentity> confirm(const std::vector<ObservedWindowRemovalCandidate>& candidates) = 0;
};

}  // namespace corvane
