#include "CorvaneCore/retirement/WindowRetirementTraceDetails.hpp"

#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane::retirement_trace {

void addWindowKeys(TraceDetails& details, const std::optional<NativeWindowIdentity>& nativeIdentity,
                   const std::optional<ProcessInstanceIdentity>& processIdentity) {
    const std::optional<ProcessInstanceIdentity> process = nativeIdentity ? std::optional(nativeIdentity->process) : processIdentity;
    details["windowID"] = nativeIdentity ? std::to_string(nativeIdentity->windowID) : "unknown";
    details["pid"] = process ? std::to_string(process->pid) : "unknown";
    details["processEpoch"] = process ? AppLog::shortestDecimalText(process->launchDate.secondsSince1970()) : "unknown";
}

TraceDetails windowDetails(const Uuid& trackingID, const std::optional<NativeWindowIdentity>& nativeIdentity,
                           const std::optional<ProcessInstanceIdentity>& processIdentity, const std::string& profileID,
                           const std::optional<std::int64_t>& workAreaID, std::uint64_t transitionGeneration) {
    TraceDetails details{{"trackingID", trackingID.uuidString()},
                         {"profileID", profileID},
                         {"workAreaID", workAreaID ? std::to_string(*workAreaID) : "none"},
                         {"transitionGeneration", std::to_string(transitionGeneration)}};
    addWindowKeys(details, nativeIdentity, processIdentity);
    return details;
}

}  // namespace corvane::retirement_trace
