#pragma once

namespace corvane {

// What a focus highlight presents; every focus path of the layout engine
// presents WorkArea focus.
enum class FocusPresentationKind { workAreaFocus };

}  // namespace corvane
