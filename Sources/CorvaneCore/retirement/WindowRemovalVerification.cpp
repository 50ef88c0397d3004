/*
 * Candidates move through a shrinking pending list: a role read sorts each one, and those whose
 * element is invalid are then tested against the window server. Whatever that leaves undecided
 * returns for the next pass, while a candidate whose element still answers drops out for good. The
 * loop ends when nothing is pending, the passes run out or the deadline is reached, and identities
 * confirmed by then are still returned.
 */
#include "CorvaneCore/retirement/WindowRemovalVerification.hpp"

#include "CorvaneCore/system/DetachedWindowBackingVerifier.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {
namespace {

// One pass's verdicts, in candidate order.
struct RemovalPassResult {
    std::vector<ObservedWindowRemovalCandidate> gone;
    std::vector<ObservedWindowRemovalCandidate> retry;
};

}  // namespace

std::shared_ptr<WindowRemovalVerification> WindowRemovalVerification::production(Runtime& runtime, Accessibility& accessibility,
                                                                                 WindowServer& windowServer,
                                                                                 std::shared_ptr<const DetachedWindowBackingVerifier> backingVerifier) {
    // The probes hold the runtime, accessibility and window server by reference, so those three
    // must outlive the returned object; the verifier is kept alive by its shared pointer.
    return std::make_shared<WindowRemovalVerification>(Probes{
        .readRole =
            [&accessibility](const AXElement& element) {
                const auto role = accessibility.copyAttributeValue(element, "AXRole");
                return role ? AXError::success : role.error();
            },
        .captureIDs = [&windowServer] { return allWindowIDs(windowServer); },
        .confirmDetachedBacking =
            [backingVerifier](const ObservedWindowRemovalCandidate& candidate, double deadline) {
                return backingVerifier->confirmsDetachedBacking(candidate.identity, deadline);
            },
        .wait = [&runtime](double seconds) { runtime.sleep(seconds); },
        .now = [&runtime] { return runtime.uptime(); },
    });
}

std::unordered_set<NativeWindowIdentity> WindowRemovalVerification::confirm(const std::vector<ObservedWindowRemovalCandidate>& candidates) {
    std::unordered_set<NativeWindowIdentity> confirmed;
    if (candidates.empty()) return confirmed;
    // One absolute uptime bounds all passes together: a call starting at 100.0 stops at 100.75,
    // however many candidates there are.
    const double deadline = probes_.now() + kTimeBudget;
    std::vector<ObservedWindowRemovalCandidate> pending = candidates;

    for (int pass = 0; pass < kMaximumPasses && !pending.empty(); ++pass) {
        if (probes_.now() >= deadline) break;
        // Four passes wait at most three times, 0.075 s in all.
        if (pass > 0) probes_.wait(kPassInterval);

        RemovalPassResult result;
        for (const auto& candidate : pending) {
            // Candidates not looked at before the deadline are dropped.
            if (probes_.now() >= deadline) break;
            const AXError status = probes_.readRole(candidate.element);
            if (status == AXError::cannotComplete) {
                result.retry.push_back(candidate);
            } else if (status == AXError::invalidUIElement) {
                result.gone.push_back(candidate);
            }
            // Any other answer means the element still answers: not removed.
        }

        if (!result.gone.empty()) {
            // Captured after this pass's role reads, once for all invalid elements, so the list is
            // never older than the answers it is combined with.
            const std::optional<WindowIDs> listed = probes_.captureIDs();
            // In an empty or missing list every window would look absent, so neither test below
            // may pass and the candidates are retried.
            const bool listIsUsable = listed && !listed->empty();
            for (const auto& candidate : result.gone) {
                const std::int64_t number = candidate.identity.windowID;
                // A number below 1 can never be in the list, so its absence proves nothing: 0 is
                // not in {12, 40}, yet it is not confirmed.
                const bool absent = listIsUsable && number >= 1 && !listed->contains(number);
                const bool detached = listIsUsable && listed->contains(number) && probes_.now() < deadline &&
                                      probes_.confirmDetachedBacking(candidate, deadline);
                if (absent || detached) {
                    confirmed.insert(candidate.identity);
                } else {
                    result.retry.push_back(candidate);
                }
            }
        }
        pending = std::move(result.retry);
    }
    return confirmed;
}

std::optional<WindowRemovalVerification::WindowIDs> WindowRemovalVerification::allWindowIDs(WindowServer& windowServer) {
    const std::optional<PlistValue> answer = windowServer.copyWindowList(window_list_option::kAll);
    if (!answer || answer->listValue() == nullptr || answer->listValue()->empty()) return std::nullopt;
    WindowIDs numbers;
    for (const PlistValue& row : *answer->listValue()) {
        // Skipping a malformed row would make its window look absent to confirm, so rows 12, 0, 40
        // give no list rather than {12, 40}.
        if (row.mapValue() == nullptr) return std::nullopt;
        const auto number = plist_numbers::exactInteger(row.find(window_list_key::kNumber));
        if (!number || *number < 1) return std::nullopt;
        numbers.insert(*number);
    }
    return numbers;
}

}  // namespace corvane
