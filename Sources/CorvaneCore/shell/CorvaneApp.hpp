#pragma once

// The composition root: the one start-up routine that builds the process's
// long-lived components in a fixed order, hands each its collaborators, and
// runs the main loop. Nothing else creates long-lived components; they live
// as long as this routine's scope and the callbacks it installs.

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// What the executable hands to the start-up: the runtime and the platform
// layer it chose (whose Application Support folder holds the settings).
struct CorvaneAppServices {
    Runtime& runtime;
    PlatformServices platform;
};

class CorvaneApp {
public:
    static constexpr std::string_view kDefaultBundleIdentifier = "com.halvorne.corvane";

    // Main thread only. Returns after a duplicate launch has handed over to
    // the running instance, or when the main loop stops; throws when the
    // instance lock cannot be taken for any reason but another owner.
    static void run(CorvaneAppServices& services);

    // Brings the running instance forward: the process named in the lock
    // file when it is an instance of this program, otherwise the first other
    // running instance with this program's bundle identifier.
    static void activateExistingInstance(ApplicationWorkspace& workspace, std::optional<ProcessID> ownerPID, ProcessID ownPID,
                                         const std::string& ownBundleIdentifier);

    CorvaneApp() = delete;
};

}  // namespace corvane
