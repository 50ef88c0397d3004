/*
 * Checks a hint, narrows it to a key and moves it to and from JSON. isValid is the gate:
 * nativeIdentity and scopeKey return nothing for a hint that fails it, while toJSON and fromJSON
 * do not consult it.
 */
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

bool WindowCandidateRoutingHint::isValid() const {
    if (pid < 1) return false;
    if (process && process->pid != pid) return false;
    // A window number is tied to a process launch, so an address needs process as well and must
    // repeat pid. With pid 50, an address of pid 51 or of window 0 makes the hint invalid.
    if (address && (!process || address->pid != pid || address->windowID < 1)) return false;
    // Evidence other than pidOnly claims that a window was found, so it needs the address; pidOnly
    // may carry one too.
    return evidence == WindowCandidateRoutingEvidence::pidOnly || address.has_value();
}

std::optional<NativeWindowIdentity> WindowCandidateRoutingHint::nativeIdentity() const {
    if (!isValid() || !process || !address) return std::nullopt;
    if (process->pid != address->pid || address->windowID <= 0) return std::nullopt;
    return NativeWindowIdentity{*process, address->windowID};
}

std::optional<WindowCandidateScopeKey> WindowCandidateRoutingHint::scopeKey() const {
    if (!isValid()) return std::nullopt;
    if (const auto identity = nativeIdentity()) return WindowCandidateScopeKey::native(*identity);
    if (address) return WindowCandidateScopeKey::address(*address);
    if (process) return WindowCandidateScopeKey::process(*process);
    return WindowCandidateScopeKey::pid(pid);
}

nlohmann::json WindowCandidateRoutingHint::toJSON() const {
    nlohmann::json json{{"pid", pid}, {"evidence", caseName(evidence)}};
    if (process) json["process"] = process->toJSON();
    if (address) json["address"] = address->toJSON();
    if (layerID) json["layerID"] = jsonUuid(*layerID);
    return json;
}

// The parts are taken as read: a stored pid of 0 gives a hint without a scope key.
WindowCandidateRoutingHint WindowCandidateRoutingHint::fromJSON(const JSONValueReader& reader) {
    WindowCandidateRoutingHint hint{};
    hint.pid = reader.field("pid").int32();
    if (const auto process = reader.optionalField("process")) hint.process = ProcessInstanceIdentity::fromJSON(*process);
    if (const auto address = reader.optionalField("address")) hint.address = WindowServerAddress::fromJSON(*address);
    hint.evidence = reader.field("evidence").enumCase<WindowCandidateRoutingEvidence>();
    if (const auto layerID = reader.optionalField("layerID")) hint.layerID = layerID->uuid();
    return hint;
}

}  // namespace corvane
