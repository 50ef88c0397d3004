/*
 * Adds two counters into one revision, so a reading changes when either advances. The shared
 * record keeps the input revision at which the latest request count was first seen.
 */
#include "CorvaneCore/shell/UserChoiceMark.hpp"

#include <utility>

namespace corvane {

UserChoiceMark::UserChoiceMark(std::function<UserInputMark()> input, std::function<std::uint64_t()> requestedActivations)
    : input_(std::move(input)),
      requestedActivations_(std::move(requestedActivations)),
      // Requests made before the start are no choice made since anything.
      latest_({.requestedActivations = requestedActivations_ ? requestedActivations_() : 0}, "user-choice-mark") {}

UserInputMark UserChoiceMark::mark() const {
    UserInputMark input = input_();
    if (!requestedActivations_) return input;
    const std::uint64_t requested = requestedActivations_();
    return latest_.withLock([&](LatestRequest& latest) {
        if (requested != latest.requestedActivations) latest = LatestRequest{.requestedActivations = requested, .inputRevisionWhenSeen = input.revision};
        UserInputMark joined{.revision = input.revision + requested, .latestInputUptime = input.latestInputUptime, .requestedActivations = requested};
        // If requests go from 2 to 3 while the input revision is 7, the mark is 10 without a time;
        // a press then makes it 11 with its own time.
        if (latest.inputRevisionWhenSeen == input.revision) joined.latestInputUptime.reset();
        return joined;
    });
}

}  // namespace corvane
