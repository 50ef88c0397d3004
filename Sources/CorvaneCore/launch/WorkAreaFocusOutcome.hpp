#pragma once

// What a WorkArea focus command did: focused a window of the WorkArea, or
// selected the WorkArea empty because it had no window to focus.

namespace corvane {

enum class WorkAreaFocusOutcome { windowFocused, selectedEmpty };

}  // namespace corvane
