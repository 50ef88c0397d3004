/*
 * Lists every observed-focus publication and reports each one as published.
 */
#pragma once

// Records each observed-focus publication: the window's title and the
// transaction id.

#include <string>
#include <vector>

#include "CorvaneCore/focus/ObservedFocusPresentationPublishing.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane::testing {

class RecordingObservedFocusPresentation final : public ObservedFocusPresentationPublishing {
public:
    bool publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile&, FocusTransitionID transactionID,
                                                     FocusPresentationKind) override {
        // A window titled "Mail" gives "Mail " and the trace text. The profile and the
        // presentation kind are not kept, so a test cannot check them here.
        publications.push_back(window->title() + " " + transactionID.traceText());
        return true;
    }
    std::vector<std::string> publications;
};

}  // namespace corvane::testing
