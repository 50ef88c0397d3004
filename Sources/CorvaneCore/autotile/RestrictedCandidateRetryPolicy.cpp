/*
 * Sorts a refused candidate attempt into transient or terminal. The outcome first tests a narrow
 * first-attempt grace, which looks at the refusal, the triggering event and the attempt number,
 * and otherwise falls back on a fixed bit mask of refusals. Nothing is stored between calls, so
 * the caller has to supply the right attempt number.
 */
#include "CorvaneCore/autotile/RestrictedCandidateRetryPolicy.hpp"

namespace corvane {

namespace {

// The enumerator's value is its bit position, so values must stay below 32; a wider shift is
// undefined.
constexpr std::uint32_t retryPolicyBit(RestrictedCandidateRejection rejection) { return std::uint32_t{1} << static_cast<unsigned>(rejection); }

// A rejection left out of this mask is terminal outside the grace.
constexpr std::uint32_t kRetryPolicyTransientMask =
    retryPolicyBit(RestrictedCandidateRejection::activeSpaceUnavailable) | retryPolicyBit(RestrictedCandidateRejection::explicitOperation) |
    retryPolicyBit(RestrictedCandidateRejection::focusTransition) | retryPolicyBit(RestrictedCandidateRejection::profileUninitialized) |
    retryPolicyBit(RestrictedCandidateRejection::windowServerMissing) | retryPolicyBit(RestrictedCandidateRejection::axFrameUnavailable) |
    retryPolicyBit(RestrictedCandidateRejection::geometryMismatch) | retryPolicyBit(RestrictedCandidateRejection::membershipUnavailable) |
    retryPolicyBit(RestrictedCandidateRejection::processEpochUnavailable) | retryPolicyBit(RestrictedCandidateRejection::observerNotReady) |
    retryPolicyBit(RestrictedCandidateRejection::ruleMetadataPending);

}  // namespace

bool RestrictedCandidateRetryPolicy::isTransient(RestrictedCandidateRejection rejection) {
    return (kRetryPolicyTransientMask & retryPolicyBit(rejection)) != 0;
}

bool RestrictedCandidateRetryPolicy::isMaterializationGrace(RestrictedCandidateRejection rejection, ManagedWindowEventKind trigger,
                                                            std::int64_t attemptNumber) {
    // Neither refusal is in the transient mask, so only the grace retries them: noCandidate after
    // windowCreated is transient on attempt 1 and terminal on attempt 2.
    const bool materializing = rejection == RestrictedCandidateRejection::alreadyTracked || rejection == RestrictedCandidateRejection::noCandidate;
    const bool appearing = trigger == ManagedWindowEventKind::windowCreated || trigger == ManagedWindowEventKind::focusedWindowChanged;
    return attemptNumber == 1 && materializing && appearing;
}

AutomaticCandidateOutcome RestrictedCandidateRetryPolicy::outcome(RestrictedCandidateRejection rejection, ManagedWindowEventKind trigger,
                                                                  std::int64_t attemptNumber) {
    if (isMaterializationGrace(rejection, trigger, attemptNumber)) return AutomaticCandidateOutcome::transient;
    return isTransient(rejection) ? AutomaticCandidateOutcome::transient : AutomaticCandidateOutcome::terminal;
}

}  // namespace corvane
