#pragma once

// A launch arbiter that counts its resets (running the test's probe), proves
// the destination a test sets for any context, answers the destination's
// currency a test sets and records the process identities asked about; and
// launch presentations that count their wakes.

#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchPresentationContinuations.hpp"

namespace corvane::testing {

class RecordingLaunchArbiter final : public LaunchArbiter {
public:
    void clearDestination() override {
        ++destinationClears;
        if (onClear) onClear();
    }
    bool clearDestinationIfRevision(const Uuid& revision) override {
        if (!destination || destination->revision != revision) return false;
        destination.reset();
        ++destinationClears;
        return true;
    }
    WorkAreaLaunchCoordinatorTraceSnapshot traceSnapshot() const override {
        return {.destinationRevision = destination ? std::optional<Uuid>(destination->revision) : std::nullopt};
    }
    void beginUserAuthoredFocus() override {
        ++userAuthoredFocusBegins;
        if (onClear) onClear();
    }
    std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext&,
                                                               const std::optional<ProcessInstanceIdentity>& processIdentity, double now,
                                                               double maximumSessionAge) override {
        questions.push_back({processIdentity, now, maximumSessionAge});
        return destination;
    }
    std::optional<WorkAreaLaunchDestination> currentDestination() const override { return destination; }
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination&, const DesktopProfile&, const NativeSpaceInfo&) const override {
        return destinationIsCurrent;
    }

    struct Question {
        std::optional<ProcessInstanceIdentity> processIdentity;
        double now = 0;
        double maximumSessionAge = 0;
    };

    int destinationClears = 0;
    int userAuthoredFocusBegins = 0;
    std::function<void()> onClear;
    std::optional<WorkAreaLaunchDestination> destination;
    bool destinationIsCurrent = true;
    std::vector<Question> questions;

    // Activation intake: the open unproven launcher interaction's deadline.
    std::optional<double> unprovenLauncherInteractionDeadline(double) const override { return unprovenDeadline; }
    std::optional<double> unprovenDeadline;

    // Observed focus changes: the answers a test sets, and what was asked,
    // ended and published.
    bool consumeExpectedFocus(const NativeWindowIdentity& identity, double, double maximumAge) override {
        expectedFocusQuestions.emplace_back(identity, maximumAge);
        return expectsFocus;
    }
    bool shouldSuppressFocusedWindowReconciliation(const ProcessInstanceIdentity&, const std::optional<NativeWindowIdentity>&, double, double,
                                                   double) override {
        return suppressesReconciliation;
    }
    std::optional<LaunchAuthorityKey> endSessionForTrackedWindow(const ProcessInstanceIdentity&, double, double) override {
        ++sessionEnds;
        return endedSession;
    }
    void publishTerminalResolution(const LaunchTerminalResolution& resolution) override { terminalResolutions.push_back(resolution); }
    bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity& source, const NativeWindowIdentity&, double, double,
                                                                      double, double) override {
        retainQuestions.push_back(source);
        return retainsForDestroyedCreation;
    }
    std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double) override { return pendingCreation; }

    bool expectsFocus = false;
    bool suppressesReconciliation = false;
    std::optional<LaunchAuthorityKey> endedSession;
    bool retainsForDestroyedCreation = false;
    std::optional<NativeWindowIdentity> pendingCreation;
    std::vector<std::pair<NativeWindowIdentity, double>> expectedFocusQuestions;
    int sessionEnds = 0;
    std::vector<LaunchTerminalResolution> terminalResolutions;
    std::vector<NativeWindowIdentity> retainQuestions;
};

class RecordingLaunchPresentations final : public LaunchPresentationContinuations {
public:
    void wakeLogicalLaunchPresentationContinuations() override { ++wakes; }
    int wakes = 0;
};

}  // namespace corvane::testing
