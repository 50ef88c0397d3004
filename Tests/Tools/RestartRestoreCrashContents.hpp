#pragma once

// The two journal contents the restart-restore crash writer alternates
// between: different windows, Desktops and sizes, so that a mix of the two
// or a fragment of either can never read back as one of them.

#include "CorvaneCore/restore/RestartRestoreContent.hpp"

#include <string>

namespace corvane::testing {

inline RestartRestoreContent restartRestoreCrashContent(bool second) {
    RestartRestoreContent content;
    const int windows = second ? 40 : 25;
    const std::string desktop = second ? "display:any|space-uuid:SECOND" : "display:any|space-uuid:FIRST";
    content.spaces.push_back({desktop, second ? "DISPLAY-2" : "DISPLAY-1", second ? 2 : 1});
    const Uuid layer = *Uuid::fromString(second ? "22222222-2222-4222-8222-222222222222" : "11111111-1111-4111-8111-111111111111");
    content.desktops[desktop] = {layer, {{layer, second ? 3 : 1}}};
    for (int index = 0; index < windows; ++index) {
        content.windows.push_back({.desktopKey = desktop,
                                   .layerID = layer,
                                   .workAreaID = index % 4,
                                   .stackIndex = index / 4,
                                   .isFront = index % 4 == 0,
                                   .bundleIdentifier = "com.example.app" + std::to_string(index % 7),
                                   .frame = Rect(10.0 * index, 20.5, 800, 600 + index),
                                   .wasHiddenByLayer = second});
    }
    return content;
}

}  // namespace corvane::testing
