#pragma once

namespace corvane {

// Whether a window's Accessibility element still lives; `unknown` when the
// application did not give a clear answer.
enum class WindowLiveness { valid, invalid, unknown };

}  // namespace corvane
