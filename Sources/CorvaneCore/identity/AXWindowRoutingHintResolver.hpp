#pragma once

// Builds the routing hint of an Accessibility element: which process it
// belongs to and, when the element's two window-number witnesses allow it,
// which window-server window it is. Callable from any thread; the reads run
// on the caller's thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvanePlatform/Accessibility.hpp"

namespace corvane {

class ProcessServices;

class AXWindowRoutingHintResolver {
public:
    using ProcessResolver = std::function<std::optional<ProcessInstanceIdentity>(std::int32_t pid)>;

    // `processResolver` is what the resolver's owners use to learn or
    // re-check a process's launch; `ProcessInstanceIdentity::current` in
    // production (see `currentProcessResolver`).
    AXWindowRoutingHintResolver(Accessibility& accessibility, bool privateWindowIDEnabled,
                                std::optional<AXPrivateWindowIDResolver> privateWindowIDResolver, ProcessResolver processResolver);

    static ProcessResolver currentProcessResolver(ProcessServices& processServices);

    bool privateWindowIDEnabled() const { return privateWindowIDEnabled_; }
    const std::optional<AXPrivateWindowIDResolver>& privateWindowIDResolver() const { return privateWindowIDResolver_; }
    const ProcessResolver& processResolver() const { return processResolver_; }

    // Always a hint; callers test `isValid()`. `process` is carried only when
    // it belongs to the element's process.
    WindowCandidateRoutingHint resolve(const AXElement& element, std::int32_t fallbackPID,
                                       const std::optional<ProcessInstanceIdentity>& process) const;

private:
    std::optional<std::int64_t> publicWindowNumber(const AXElement& element) const;

    Accessibility* accessibility_;
    bool privateWindowIDEnabled_;
    std::optional<AXPrivateWindowIDResolver> privateWindowIDResolver_;
    ProcessResolver processResolver_;
};

}  // namespace corvane
