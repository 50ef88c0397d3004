/*
 * Works out a hint in two steps: first the process, from the element's own pid or else the
 * caller's, then the window, from a public attribute and an optional private lookup. The two
 * numbers are weighed against each other, and a hint without an address comes back when they
 * disagree or neither is usable.
 */
#include "CorvaneCore/identity/AXWindowRoutingHintResolver.hpp"

#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

AXWindowRoutingHintResolver::AXWindowRoutingHintResolver(Accessibility& accessibility, bool privateWindowIDEnabled,
                                                         std::optional<AXPrivateWindowIDResolver> privateWindowIDResolver,
                                                         ProcessResolver processResolver)
    : accessibility_(&accessibility),
      privateWindowIDEnabled_(privateWindowIDEnabled),
      privateWindowIDResolver_(std::move(privateWindowIDResolver)),
      processResolver_(std::move(processResolver)) {}

AXWindowRoutingHintResolver::ProcessResolver AXWindowRoutingHintResolver::currentProcessResolver(ProcessServices& processServices) {
    // The function holds a bare pointer to the services, so they must outlive every copy of it.
    return [services = &processServices](std::int32_t pid) { return ProcessInstanceIdentity::current(pid, *services); };
}

std::optional<std::int64_t> AXWindowRoutingHintResolver::publicWindowNumber(const AXElement& element) const {
    const auto answer = accessibility_->copyAttributeValue(element, ax_attribute::kWindowNumber);
    if (!answer || !answer->isNumber()) return std::nullopt;
    return plist_numbers::truncatedInteger(&*answer);
}

WindowCandidateRoutingHint AXWindowRoutingHintResolver::resolve(const AXElement& element, std::int32_t fallbackPID,
                                                                const std::optional<ProcessInstanceIdentity>& process) const {
    const auto reported = accessibility_->pid(element);
    // 0 stands for a pid that could not be read: it passes the mismatch check below and leaves the
    // caller's pid in force.
    const std::int32_t elementPID = reported ? *reported : 0;
    const std::int32_t effectivePID = elementPID > 0 ? elementPID : fallbackPID;
    if (effectivePID < 1) return WindowCandidateRoutingHint{};
    // An element that now answers for another process than the one the
    // caller observes cannot name a window of that process.
    if (elementPID != 0 && elementPID != fallbackPID) return WindowCandidateRoutingHint{.pid = fallbackPID};

    // Window numbers start at 1, so 0 or a negative answer counts as no answer rather than as a
    // disagreeing one.
    const auto usable = [](std::optional<std::int64_t> number) { return number && *number >= 1 ? number : std::nullopt; };
    const auto publicNumber = usable(publicWindowNumber(element));
    const auto privateNumber =
        usable(privateWindowIDEnabled_ && privateWindowIDResolver_ ? (*privateWindowIDResolver_)(element) : std::nullopt);

    WindowCandidateRoutingHint hint{.pid = effectivePID};
    if (process && process->pid == effectivePID) hint.process = process;
    // With private 42, a public 42 or none gives axPrivateDirect; public 42 alone gives
    // axWindowNumber; private 42 against public 43 sets neither evidence nor address, and only the
    // process part of the hint remains.
    if (privateNumber && (!publicNumber || *publicNumber == *privateNumber)) {
        hint.evidence = WindowCandidateRoutingEvidence::axPrivateDirect;
        hint.address = WindowServerAddress{effectivePID, *privateNumber};
    } else if (publicNumber && !privateNumber) {
        hint.evidence = WindowCandidateRoutingEvidence::axWindowNumber;
        hint.address = WindowServerAddress{effectivePID, *publicNumber};
    }
    return hint;
}

}  // namespace corvane
