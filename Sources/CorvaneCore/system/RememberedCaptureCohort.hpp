#pragma once

// What one process's part of a visible-window capture read, kept so that a
// later capture can build the same windows again without asking the
// application, for as long as the platform says that nothing the reads
// answer has changed for the process.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct RememberedCaptureCohort {
    // The platform's revision of the process's windows, taken before they were read.
    std::uint64_t windowsRevision = 0;
    bool includingUnmanaged = false;
    // The process's window-server rows the windows were matched against.
    std::vector<DebugWindowSnapshot> snapshots;
    // Every window the application listed, as built, in its order, and
    // whether it was kept.
    std::vector<ManagedWindow::Init> listed;
    std::vector<bool> kept;
    // The Accessibility frame of each kept window, in candidate order.
    std::vector<std::optional<Rect>> frames;
    // The ignored-application verdict the manageability tests used; absent
    // when none was asked.
    std::optional<bool> ignoredApplication;
    // Before any binding was written.
    WindowIdentityResolution resolution;
};

// Every process's remembered cohort, with the capture that last took or
// wrote it: one that no capture has asked for in a while (its process
// ended, or its windows went) is forgotten.
struct RememberedCaptureCohorts {
    struct Entry {
        std::shared_ptr<const RememberedCaptureCohort> cohort;
        std::uint64_t lastCapture = 0;
    };
    std::map<ProcessID, Entry> byPID;
    // Canonical captures so far.
    std::uint64_t captures = 0;
};

}  // namespace corvane
