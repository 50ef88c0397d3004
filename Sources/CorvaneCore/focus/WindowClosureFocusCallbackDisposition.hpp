#pragma once

// What the window-closure focus made of a focused-window callback: anything
// but `ordinary` means closure work took the callback (it corrects focus in
// its own transaction, withholds the callback, reads it as evidence of a
// successor, or finds it stale) and the focus model leaves it alone.

#include <optional>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureFocusCallbackDisposition {
    enum class Kind { correctiveFocus, ordinary, withheld, successorEvidence, stale };

    Kind kind = Kind::ordinary;
    // The closure transaction that corrects focus (correctiveFocus only).
    std::optional<Uuid> transactionID{};

    static WindowClosureFocusCallbackDisposition ordinary() { return {}; }
    static WindowClosureFocusCallbackDisposition correctiveFocus(Uuid transactionID) { return {Kind::correctiveFocus, transactionID}; }
    static WindowClosureFocusCallbackDisposition of(Kind kind) { return {kind, std::nullopt}; }

    bool isOrdinary() const { return kind == Kind::ordinary; }

    friend bool operator==(const WindowClosureFocusCallbackDisposition&, const WindowClosureFocusCallbackDisposition&) = default;
};

}  // namespace corvane
