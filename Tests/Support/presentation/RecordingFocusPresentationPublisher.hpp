/*
 * Takes the place of the focus publisher: each publish call becomes a line of text in a list for
 * its kind, and returns the answer the test chose. Evidence lookups read a map the test fills and
 * are not recorded. Completions of observed publications can run inside the call or be kept for
 * the test to run later.
 */
#pragma once

// Records every presentation the focus model asks for and hands out the
// visible-target evidence the test sets (by Desktop Space id); the
// automatic publication answers as the test says.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane::testing {

class RecordingFocusPresentationPublisher final : public FocusPresentationPublisher {
public:
    std::optional<VisibleDesktopTargetEvidence> visibleDesktopTargetEvidence(const DesktopProfile& profile, const std::optional<NativeSpaceSnapshot>&,
                                                                             const std::optional<NativeSpaceInfo>& expectedSpace) override {
        const auto found = evidenceBySpaceID.find(profile.nativeSpaceID());
        if (found == evidenceBySpaceID.end()) return std::nullopt;
        // Evidence for another space counts as none; without an expected space the stored evidence
        // is returned unchecked.
        if (expectedSpace && found->second.space != *expectedSpace) return std::nullopt;
        return found->second;
    }
    bool publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location, const std::optional<Snapshots>&,
                                          const DesktopProfile&, FocusTransitionID transactionID, FocusPresentationKind, Completion onCompletion) override {
        // For a window titled "Mail" in work area 4 the line is "Mail in 4 " followed by the
        // transaction's trace text.
        observed.push_back(window->title() + " in " + std::to_string(location.workAreaID) + " " + transactionID.traceText());
        // Stored even when empty or about to run below, so completions[i] belongs to observed[i].
        // Check that it is set before calling it.
        completions.push_back(onCompletion);
        if (deliveredOutcome && onCompletion) onCompletion(deliveredOutcome->first, deliveredOutcome->second);
        // Independent of the delivered outcome: a test can have the completion run and still
        // answer false.
        return publishesObserved;
    }
    // Observed publications: whether each answers published, the outcome
    // delivered at once (none: later, through `completions`).
    bool publishesObserved = true;
    std::optional<std::pair<FocusPresentationOutcome, bool>> deliveredOutcome;
    std::vector<Completion> completions;
    bool publishAcceptedAutomaticFocusPresentation(const Uuid& trackingID, const NativeWindowIdentity&, std::int64_t workAreaID, const Snapshots&,
                                                   const DesktopProfile&, std::uint64_t, std::uint64_t, const std::string& cause) override {
        // Recorded before answering, so refused publications are listed too.
        automatic.push_back(trackingID.uuidString() + " in " + std::to_string(workAreaID) + " " + cause);
        return acceptsAutomatic;
    }
    void publishAcceptedFocusClearPresentation(const DesktopProfile& profile, std::uint64_t) override { clears.push_back(profile.nativeSpaceID()); }
    // Focus-visual intents.
    bool publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile&, FocusTransitionID transactionID) override {
        intents.push_back(target.description() + " " + transactionID.traceText());
        return acceptsIntents;
    }

    // Keyed by the profile's nativeSpaceID(); a space without an entry has no evidence.
    std::map<std::string, VisibleDesktopTargetEvidence> evidenceBySpaceID;
    bool acceptsAutomatic = true;
    std::vector<std::string> observed;
    std::vector<std::string> automatic;
    std::vector<std::string> clears;
    // Focus-visual intents.
    bool acceptsIntents = true;
    std::vector<std::string> intents;
};

}  // namespace corvane::testing
