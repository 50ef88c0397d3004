#pragma once

// The token every presentation about a Desktop carries: which Desktop it is
// for (its management key), the management lease it was made under, and
// what it claims. The presentation side re-checks it just before it shows
// anything, through the supersession authority bound to it.
//
// Equality leaves the supersession authority out: an authorization and its
// bound copies are equal.

#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/focus/DesktopPresentationScope.hpp"
#include "CorvaneCore/focus/DesktopPresentationSupersessionAuthority.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct DesktopPresentationAuthorization {
    // Answers whether an authorization is still current; safe on any thread.
    using Validation = std::function<bool(const DesktopPresentationAuthorization&)>;

    std::string nativeSpaceID;
    DesktopManagementLease desktopManagementLease{};
    DesktopPresentationScope scope;
    // Absent until bound.
    std::shared_ptr<DesktopPresentationSupersessionAuthority> supersessionAuthority{};

    // A copy with a new supersession authority (with that id, nothing
    // observed) whose check runs the validation on this authorization as it
    // is now. This one is not changed.
    DesktopPresentationAuthorization bindingSupersessionValidation(Validation validation, const Uuid& authorityID) const {
        DesktopPresentationAuthorization bound = *this;
        bound.supersessionAuthority = std::make_shared<DesktopPresentationSupersessionAuthority>(
            authorityID, [validation = std::move(validation), unbound = *this] { return validation(unbound); });
        return bound;
    }

    friend bool operator==(const DesktopPresentationAuthorization& a, const DesktopPresentationAuthorization& b) {
        return a.nativeSpaceID == b.nativeSpaceID && a.desktopManagementLease == b.desktopManagementLease && a.scope == b.scope;
    }
};

}  // namespace corvane
