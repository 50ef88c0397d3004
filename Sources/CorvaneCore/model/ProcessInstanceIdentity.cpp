#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

std::optional<ProcessInstanceIdentity> ProcessInstanceIdentity::current(std::int32_t pid, ProcessServices& processServices) {
    if (pid < 1) return std::nullopt;
    const auto startTime = processServices.startTime(pid);
    if (!startTime) return std::nullopt;
    return ProcessInstanceIdentity{pid, Date::fromSecondsSince1970(startTime->secondsSince1970())};
}

}  // namespace corvane
