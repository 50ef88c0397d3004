/*
 * Builds process identities from the start times that ProcessServices reports. The single and the
 * batch lookup share one helper, so both turn a start time into a launch date the same way and
 * their results compare equal.
 */
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

namespace {

std::optional<ProcessInstanceIdentity> processInstanceStartingAt(std::int32_t pid, const std::optional<ProcessStartTime>& startTime) {
    if (!startTime) return std::nullopt;
    return ProcessInstanceIdentity{pid, Date::fromSecondsSince1970(startTime->secondsSince1970())};
}

}  // namespace

std::optional<ProcessInstanceIdentity> ProcessInstanceIdentity::current(std::int32_t pid, ProcessServices& processServices) {
    if (pid < 1) return std::nullopt;
    return processInstanceStartingAt(pid, processServices.startTime(pid));
}

std::vector<std::optional<ProcessInstanceIdentity>> ProcessInstanceIdentity::currentOfEach(const std::vector<std::int32_t>& pids,
                                                                                           ProcessServices& processServices) {
    const auto starts = processServices.startTimes(pids);
    std::vector<std::optional<ProcessInstanceIdentity>> identities(pids.size());
    for (std::size_t index = 0; index < pids.size(); ++index) {
        // Answers are matched to pids by index, so startTimes must keep one slot per pid. An id
        // below 1 is part of the question, but its answer is ignored and its slot stays empty.
        if (pids[index] >= 1) identities[index] = processInstanceStartingAt(pids[index], starts[index]);
    }
    return identities;
}

}  // namespace corvane
