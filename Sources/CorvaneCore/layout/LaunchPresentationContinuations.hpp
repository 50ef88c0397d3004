#pragma once

// Launch presentations that wait for a presentation path.

namespace corvane {

class LaunchPresentationContinuations {
public:
    virtual ~LaunchPresentationContinuations() = default;

    // Resumes the launch presentations waiting for a presentation path.
    virtual void wakeLogicalLaunchPresentationContinuations() = 0;
};

}  // namespace corvane
