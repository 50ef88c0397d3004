/*
 * Settles which window number a candidate claims, its own two witnesses coming before the
 * wrapper's stored binding. The overload without arguments reads that binding only when both
 * witnesses are absent; the other one holds the whole decision. The conflict test below uses the
 * same rule, so the two must change together.
 */
#include "CorvaneCore/system/WindowIdentityCandidate.hpp"

namespace corvane {
namespace {

WindowNumberClaim claim(std::int64_t windowID, CGWindowBindingEvidence evidence) {
    if (windowID < 1) return {};
    return {WindowNumberClaim::Kind::claimed, CGWindowBinding{windowID, evidence}};
}

}  // namespace

WindowNumberClaim WindowIdentityCandidate::numberClaim() const {
    // The stored binding is read only when it is the one that counts.
    if (!publicWindowID && !privateWindowID) return numberClaim(window->cgBinding());
    return numberClaim(std::nullopt);
}

WindowNumberClaim WindowIdentityCandidate::numberClaim(const std::optional<CGWindowBinding>& stored) const {
    const bool publicValid = publicWindowID && *publicWindowID > 0;
    const bool privateValid = privateWindowID && *privateWindowID > 0;
    // A witness that is present but below 1 still shuts out the stored binding: public 0, no
    // private number and a stored 7 give no claim, not 7.
    if (!publicWindowID && !privateWindowID) return stored ? claim(stored->windowID, stored->evidence) : WindowNumberClaim{};
    if (publicValid && privateValid && *publicWindowID != *privateWindowID) return {WindowNumberClaim::Kind::conflict, {}};
    if (privateValid) return claim(*privateWindowID, CGWindowBindingEvidence::axPrivateDirect);
    if (publicValid) return claim(*publicWindowID, CGWindowBindingEvidence::axWindowNumber);
    return {};
}

bool WindowIdentityCandidate::hasConflictingWindowNumbers() const {
    return publicWindowID && privateWindowID && *publicWindowID >= 1 && *privateWindowID >= 1 && *publicWindowID != *privateWindowID;
}

bool WindowIdentityCandidate::hasContradictoryNumbers() const {
    return window->cgIdentityMismatch().has_value() || hasConflictingWindowNumbers();
}

}  // namespace corvane
