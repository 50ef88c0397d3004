/*
 * Stands in for enrollment's layout work without computing any layout: a test fills the
 * destination maps, the error slots and the visible count beforehand and reads the recorded calls
 * afterwards. Each call is recorded before its scripted result or error is given, so a call that
 * throws still leaves its entry. The members are plain and unlocked, so calls and test access must
 * not overlap across threads.
 */
#pragma once

// Answers the spatial destination a test chose for each window (by tracking
// id) and records the questions.

#include <exception>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane::testing {

class FakeEnrollmentLayoutOperations final : public EnrollmentLayoutOperations {
public:
    std::shared_ptr<WorkArea> spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                         const std::vector<DebugWindowSnapshot>&, const std::optional<Rect>& observedFrame) override {
        questions.push_back({window, observedFrame});
        // A foreign entry wins over one in destinations for the same window, and it is returned
        // without looking at the profile, even when the stored pointer is null.
        if (const auto foreign = foreignDestinations.find(window->trackingID()); foreign != foreignDestinations.end()) return foreign->second;
        const auto destination = destinations.find(window->trackingID());
        if (destination == destinations.end()) return nullptr;
        // The id is resolved in the profile passed in, so one entry can answer differently per
        // Desktop: with destination 3, a profile holding WorkAreas 1 and 3 yields its 3, and one
        // holding only 1 yields null.
        const auto found = profile.workAreas().find(destination->second);
        return found == profile.workAreas().end() ? nullptr : found->second;
    }

    bool initializeProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>&,
                                   const std::function<void()>&, bool publishModel,
                                   const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                   const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                   const std::optional<std::uint64_t>&) override {
        initializations.push_back({profile, publishModel, explicitCapability, automaticCapability});
        // The error stays set, so later calls throw too until the test clears it. The callback
        // parameter is not run on either path.
        if (initializationError) std::rethrow_exception(initializationError);
        return true;
    }
    int initializeCurrentlyVisibleManagedProfilesIfNeeded() override {
        events.push_back("initialize-visible");
        if (visibleInitializationError) std::rethrow_exception(visibleInitializationError);
        return visibleInitializationCount;
    }

    struct Initialization {
        std::shared_ptr<DesktopProfile> profile;
        bool publishModel = false;
        std::optional<ExplicitWorkspaceOperationCapability> explicitCapability;
        std::optional<AutomaticWorkspaceOperationLease> automaticCapability;
    };
    std::vector<Initialization> initializations;
    std::exception_ptr initializationError;
    std::exception_ptr visibleInitializationError;
    int visibleInitializationCount = 0;
    // Calls in order, for tests that check what runs before what.
    std::vector<std::string> events;

    struct Question {
        std::shared_ptr<ManagedWindow> window;
        std::optional<Rect> observedFrame;
    };

    // WorkArea ids of the Desktop asked about.
    std::map<Uuid, std::int64_t> destinations;
    // WorkAreas that belong to no Desktop, answered as they are.
    std::map<Uuid, std::shared_ptr<WorkArea>> foreignDestinations;
    std::vector<Question> questions;
};

}  // namespace corvane::testing
