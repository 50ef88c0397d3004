#pragma once

// Why a window is being focused. Only a Desktop visit changes how focus is
// carried out: the system activates the visited Desktop's application by
// itself, so the request first waits for that instead of asking.

#include <string_view>

namespace corvane {

enum class WindowFocusRestoration { onApplicationActivation, desktopVisit, layerActivation };

// The case name, as traces write it.
constexpr std::string_view caseName(WindowFocusRestoration restoration) {
    switch (restoration) {
        case WindowFocusRestoration::onApplicationActivation: return "onApplicationActivation";
        case WindowFocusRestoration::desktopVisit: return "desktopVisit";
        case WindowFocusRestoration::layerActivation: return "layerActivation";
    }
    return "onApplicationActivation";
}

}  // namespace corvane
