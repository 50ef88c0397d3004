#pragma once

// The withdrawal of a provisional focus highlight that a receipt
// established: its body runs in the presentation application gate on the
// main thread.

#include <functional>
#include <memory>
#include <stdexcept>

#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"

namespace corvane {

struct FocusProvisionalPresentationRevocationAuthorization {
    FocusPresentationReceipt receipt;
    std::shared_ptr<FocusPresentationApplicationGate> gate;

    // Main thread only: a call from elsewhere is a programming error and
    // runs nothing.
    bool applyOnMain(const std::function<bool()>& body) const {
        if (!gate->callerIsOnMainThread()) throw std::logic_error("a provisional focus presentation is withdrawn on the main thread only");
        return gate->withCriticalSection(body);
    }
};

}  // namespace corvane
