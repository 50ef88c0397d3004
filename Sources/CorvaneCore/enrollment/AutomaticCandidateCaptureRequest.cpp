#include "CorvaneCore/enrollment/AutomaticCandidateCaptureRequest.hpp"

namespace corvane {

AutomaticCandidateCaptureRequest::AutomaticCandidateCaptureRequest(const WindowCandidateHint& hint) {
    const auto& routing = hint.event.routingHint;
    if (routing && !routing->isValid()) return;
    pid = routing ? routing->pid : hint.event.pid;
    if (routing && routing->address) {
        hintedAddress = routing->address;
    } else if (hint.key && hint.key->windowID && *hint.key->windowID >= 1) {
        hintedAddress = WindowServerAddress{hint.key->pid, *hint.key->windowID};
    }
    if (routing) {
        hintedNativeIdentity = routing->nativeIdentity();
        hintedEvidence = routing->evidence;
    }
}

bool AutomaticCandidateCaptureRequest::isValid() const {
    if (pid < 1) return false;
    if (hintedAddress && (hintedAddress->pid != pid || hintedAddress->windowID < 1 || !hintedNativeIdentity)) return false;
    if (hintedNativeIdentity) {
        if (hintedNativeIdentity->process.pid != pid || hintedNativeIdentity->windowID < 1) return false;
        if (hintedAddress && hintedAddress->windowID != hintedNativeIdentity->windowID) return false;
    }
    return true;
}

}  // namespace corvane
