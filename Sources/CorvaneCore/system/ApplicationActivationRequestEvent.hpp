#pragma once

// Told around each activation the system window access asks of another
// application, so that activation routing can recognise the resulting
// activation as the program's own: `willRequest` just before the request,
// `didReject` when the application refused it (the earlier `willRequest` of
// the same id no longer stands).

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

struct ApplicationActivationRequestEvent {
    enum class Kind { willRequest, didReject };

    Kind kind = Kind::willRequest;
    Uuid id{};
    ProcessID processIdentifier = 0;

    static ApplicationActivationRequestEvent willRequest(Uuid id, ProcessID pid) { return {Kind::willRequest, id, pid}; }
    static ApplicationActivationRequestEvent didReject(Uuid id, ProcessID pid) { return {Kind::didReject, id, pid}; }

    friend bool operator==(const ApplicationActivationRequestEvent&, const ApplicationActivationRequestEvent&) = default;
};

}  // namespace corvane
