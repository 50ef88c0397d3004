/*
 * Asks for the private lookup once, on construction, and wraps it in a resolver that filters
 * answers through windowID.
 */
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"

namespace corvane {

AXPrivateWindowIdentity::AXPrivateWindowIdentity(Accessibility& accessibility) {
    auto lookup = accessibility.lookUpPrivateWindowNumberFunction();
    if (!lookup) return;
    // Captures only the function, not this object, so copies of the resolver may outlive it.
    resolver_ = [function = std::move(*lookup)](const AXElement& element) { return windowID(function(element)); };
}

std::optional<std::int64_t> AXPrivateWindowIdentity::windowID(const AXPrivateWindowNumberAnswer& answer) {
    if (answer.error != AXError::success || answer.windowNumber == 0) return std::nullopt;
    return static_cast<std::int64_t>(answer.windowNumber);
}

}  // namespace corvane
