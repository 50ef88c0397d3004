#pragma once

// The visit's last focus step, recording the Desktop it was asked for.

#include <string>
#include <vector>

#include "CorvaneCore/commands/PreferredWorkAreaVisitFocusing.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {

class RecordingPreferredWorkAreaVisitFocusing final : public PreferredWorkAreaVisitFocusing {
public:
    std::string focusPreferredWorkAreaOnVisit(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID, const FocusTransitionOwnerMode&) override {
        profiles.push_back(profile->nativeSpaceID());
        return message;
    }

    std::string message = "Focused Desktop 1, WorkArea 1: Mail - Inbox.";
    std::vector<std::string> profiles;
};

}  // namespace corvane::testing
