/*
 * Builds three closures that query the platform anew on each call. Each captures its own copy of
 * the service pointer it needs, not the reference to the services passed in.
 */
#include "CorvaneCore/overlays/OverlayControllerPlatformReaders.hpp"

namespace corvane {

OverlayControllerPlatformReaders overlayControllerPlatformReaders(const PlatformServices& platform) {
    return {
        .screenDescriptors = [screens = platform.screens] { return OverlayScreenResolver::descriptors(screens->screens()); },
        .windowSnapshots = [windowServer = platform.windowServer] { return DebugWindows::snapshots(*windowServer); },
        .isRegularApplication =
            [applications = platform.applications](std::int64_t pid) {
                // A process with no application record counts as not regular.
                const auto application = applications->application(static_cast<ProcessID>(pid));
                return application && application->activationPolicy() == ActivationPolicy::regular;
            },
    };
}

}  // namespace corvane
