#pragma once

namespace corvane {

// Posted after every layer command, with the layout manager as its object.
inline constexpr const char* kLayersDidChangeNotification = "corvane.layers-did-change";

}  // namespace corvane
