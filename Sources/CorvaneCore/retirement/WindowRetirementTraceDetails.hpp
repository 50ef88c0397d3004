#pragma once

// The window keys every retirement trace shares: "trackingID", "windowID",
// "pid", "processEpoch", "profileID", "workAreaID" (and the transition
// generation where the event has one).

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/FocusHealthSample.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane::retirement_trace {

// "windowID", "pid" and "processEpoch" of an identity, else of the process
// alone, else "unknown".
void addWindowKeys(TraceDetails& details, const std::optional<NativeWindowIdentity>& nativeIdentity,
                   const std::optional<ProcessInstanceIdentity>& processIdentity);

// The keys of one tracked window, in the form authorisations and
// observations trace them.
TraceDetails windowDetails(const Uuid& trackingID, const std::optional<NativeWindowIdentity>& nativeIdentity,
                           const std::optional<ProcessInstanceIdentity>& processIdentity, const std::string& profileID,
                           const std::optional<std::int64_t>& workAreaID, std::uint64_t transitionGeneration);

}  // namespace corvane::retirement_trace
