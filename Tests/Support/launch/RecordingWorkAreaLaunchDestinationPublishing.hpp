/*
 * Turns launch destination requests into text lines that a test can compare in order. Both
 * overloads append to the same list, so calls of the two kinds stay in the sequence they arrived
 * in. The evidence overload also keeps the capture time as a number, outside the text.
 */
#pragma once

// Launch destination publishing that records each request as a line:
// "evidence <pid> <bundle> <proof> foreground=<pid|none> ws=<WorkArea>" or
// "window <title|none> ws=<WorkArea>".

#include <string>
#include <vector>

#include "CorvaneCore/desktops/WorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane::testing {

class RecordingWorkAreaLaunchDestinationPublishing final : public WorkAreaLaunchDestinationPublishing {
public:
    void publishWorkAreaLaunchDestination(const NativeSpaceInfo&, const std::shared_ptr<DesktopProfile>&, std::int64_t workAreaID,
                                          const WorkAreaLaunchSourceEvidence& sourceEvidence,
                                          const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence,
                                          const std::string& sourceProof) override {
        // This is the capture uptime as handed in, with no subtraction done here. The window
        // overload adds nothing to this list, so after one window request and one evidence
        // request, index 0 here belongs to index 1 of the requests.
        evidenceAges.push_back(sourceEvidence.capturedAtUptime);
        requests.push_back("evidence " + std::to_string(sourceEvidence.nativeIdentity.process.pid) + " " + sourceEvidence.bundleIdentifier + " " +
                           sourceProof + " foreground=" + (foregroundEvidence ? std::to_string(foregroundEvidence->processIdentity.pid) : "none") +
                           " ws=" + std::to_string(workAreaID));
    }
    void publishWorkAreaLaunchDestination(const NativeSpaceInfo&, const std::shared_ptr<DesktopProfile>&, std::int64_t workAreaID,
                                          const std::shared_ptr<ManagedWindow>& sourceWindow) override {
        // A null window is accepted and gives, for WorkArea 3, "window none ws=3".
        requests.push_back("window " + (sourceWindow ? sourceWindow->title() : std::string("none")) + " ws=" + std::to_string(workAreaID));
    }

    std::vector<std::string> requests;
    std::vector<double> evidenceAges;
};

}  // namespace corvane::testing
