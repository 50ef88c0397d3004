/*
 * Builds the text details that retirement traces carry about a window. windowDetails fills in the
 * tracking keys and leaves the native ones to addWindowKeys, which other traces can call on
 * details of their own.
 */
#include "CorvaneCore/retirement/WindowRetirementTraceDetails.hpp"

#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane::retirement_trace {

void addWindowKeys(TraceDetails& details, const std::optional<NativeWindowIdentity>& nativeIdentity,
                   const std::optional<ProcessInstanceIdentity>& processIdentity) {
    // The native identity's process wins when both arguments are given. With a process alone, pid
    // and processEpoch are filled in while windowID stays "unknown".
    const std::optional<ProcessInstanceIdentity> process = nativeIdentity ? std::optional(nativeIdentity->process) : processIdentity;
    details["windowID"] = nativeIdentity ? std::to_string(nativeIdentity->windowID) : "unknown";
    details["pid"] = process ? std::to_string(process->pid) : "unknown";
    // A system can reuse a pid, so the launch time tells two processes with the same number apart.
    details["processEpoch"] = process ? AppLog::shortestDecimalText(process->launchDate.secondsSince1970()) : "unknown";
}

TraceDetails windowDetails(const Uuid& trackingID, const std::optional<NativeWindowIdentity>& nativeIdentity,
                           const std::optional<ProcessInstanceIdentity>& processIdentity, const std::string& profileID,
                           const std::optional<std::int64_t>& workAreaID, std::uint64_t transitionGeneration) {
    // Built in place: a list initialiser would copy every text once more.
    TraceDetails details;
    details.emplace("trackingID", trackingID.uuidString());
    details.emplace("profileID", profileID);
    // A missing work area reads "none", unlike the "unknown" of a missing identity.
    details.emplace("workAreaID", workAreaID ? std::to_string(*workAreaID) : "none");
    details.emplace("transitionGeneration", std::to_string(transitionGeneration));
    addWindowKeys(details, nativeIdentity, processIdentity);
    return details;
}

}  // namespace corvane::retirement_trace
