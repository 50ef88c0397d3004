#pragma once

// The second witness of which window-server window an Accessibility window
// is: the system's private lookup of an element's window number, beside the
// public "AXWindowNumber" attribute. The lookup is optional; where the
// running system lacks it, windows are bound from the public number alone.
//
// The start-up routine builds one for the process and hands its resolver on;
// the lookup is resolved once, when it is built, and never changes after.

#include "CorvanePlatform/Accessibility.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

// The window number of an Accessibility window, absent when it has none.
using AXPrivateWindowIDResolver = std::function<std::optional<std::int64_t>(const AXElement&)>;

class AXPrivateWindowIdentity {
public:
    explicit AXPrivateWindowIdentity(Accessibility& accessibility);

    // Present only when the running system has the private lookup.
    const std::optional<AXPrivateWindowIDResolver>& resolver() const { return resolver_; }
    bool isAvailable() const { return resolver_.has_value(); }

    // The window number from one answer of the lookup: only a success with a
    // number other than 0 names a window.
    static std::optional<std::int64_t> windowID(const AXPrivateWindowNumberAnswer& answer);

private:
    std::optional<AXPrivateWindowIDResolver> resolver_;
};

}  // namespace corvane
