#pragma once

// Answers the spatial destination a test chose for each window (by tracking
// id) and records the questions.

#include <map>
#include <memory>
#include <vector>

#include "CorvaneCore/enrollment/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {

class FakeEnrollmentLayoutOperations final : public EnrollmentLayoutOperations {
public:
    std::shared_ptr<WorkArea> spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                         const std::vector<DebugWindowSnapshot>&, const std::optional<Rect>& observedFrame) override {
        questions.push_back({window, observedFrame});
        if (const auto foreign = foreignDestinations.find(window->trackingID()); foreign != foreignDestinations.end()) return foreign->second;
        const auto destination = destinations.find(window->trackingID());
        if (destination == destinations.end()) return nullptr;
        const auto found = profile.workAreas().find(destination->second);
        return found == profile.workAreas().end() ? nullptr : found->second;
    }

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
