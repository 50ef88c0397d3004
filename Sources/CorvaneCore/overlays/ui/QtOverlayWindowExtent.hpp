#pragma once

namespace corvane {

// Whether an overlay window covers its whole frame or only the part of it
// its view paints.
enum class QtOverlayWindowExtent { wholeFrame, fitsContent };

}  // namespace corvane
