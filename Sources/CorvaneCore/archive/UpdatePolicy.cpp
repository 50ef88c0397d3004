/*
 * A single pass keeps a pointer to the best runnable release and compares it with the running
 * version only afterwards; the decision takes a copy of that release out of the feed.
 */
#include "CorvaneCore/archive/UpdatePolicy.hpp"

namespace corvane {

UpdateCheckDecision UpdatePolicy::decision(const VerifiedUpdateFeed& feed, const std::string& currentVersion, const MacOSVersion& currentSystemVersion) {
    const auto running = SemanticVersion::parse(currentVersion);
    if (!running) {
        return {};
    }
    const VerifiedUpdateRelease* newest = nullptr;
    for (const auto& release : feed.releases) {
        // Strictly greater: among equal versions the first in the manifest wins.
        if (release.minimumSystemVersion <= currentSystemVersion && (!newest || release.version > newest->version)) {
            newest = &release;
        }
    }
    // With 2.1.0 running and 2.0.5 and 2.1.0 runnable, newest is 2.1.0, which is not above it, so
    // nothing is offered.
    if (!newest || newest->version <= *running) {
        return {};
    }
    return {*newest};
}

}  // namespace corvane
