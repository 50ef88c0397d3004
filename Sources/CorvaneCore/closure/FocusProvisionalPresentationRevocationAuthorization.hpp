#pragma once

// The withdrawal of a provisional focus highlight that a receipt
// established: its body runs in the presentation application gate on the
// main thread.

#include <functional>
#include <memory>

#include "CorvaneCore/closure/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/closure/FocusPresentationReceipt.hpp"

namespace corvane {

struct FocusProvisionalPresentationRevocationAuthorization {
    FocusPresentationReceipt receipt;
    std::shared_ptr<FocusPresentationApplicationGate> gate;

    bool applyOnMain(const std::function<bool()>& body) const { return gate->withCriticalSection(body); }
};

}  // namespace corvane
