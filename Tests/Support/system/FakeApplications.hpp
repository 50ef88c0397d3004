/*
 * Stands in for the running applications and for process start times, in two separate fakes that
 * share no state. The workspace keeps one object per pid and hands out that same object from add()
 * and from its queries, so a flag changed through one pointer shows through the others. The
 * running, frontmost and by-pid queries and the start time reads raise their fake's counter; the
 * remaining calls give fixed answers and are not counted.
 */
#pragma once

// Running applications and process start times as a test sets them. An
// application is a live view: changing its hidden or terminated flag shows
// on the next read, as it would for a real process. Single-threaded use only.

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

class FakeRunningApplication final : public RunningApplication {
public:
    FakeRunningApplication(ProcessID pid, std::optional<std::string> bundleIdentifier) : pid_(pid), bundleIdentifier_(std::move(bundleIdentifier)) {}

    ProcessID processIdentifier() const override { return pid_; }
    std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
    std::optional<std::string> localizedName() const override { return std::nullopt; }
    std::optional<double> launchDate() const override { return std::nullopt; }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::regular; }
    bool isHidden() const override { return hidden; }
    bool isTerminated() const override { return terminated; }
    bool activate() override { return true; }
    bool isActivationOnItsWay() const override { return false; }

    // Written directly by the test through the pointer add() returned; activate() answers true
    // without touching either flag.
    bool hidden = false;
    bool terminated = false;

private:
    ProcessID pid_;
    std::optional<std::string> bundleIdentifier_;
};

class FakeApplicationWorkspace final : public ApplicationWorkspace {
public:
    // A second add() for the same pid replaces the entry: the earlier object lives on for whoever
    // holds it, but no query returns it any more.
    std::shared_ptr<FakeRunningApplication> add(ProcessID pid, std::optional<std::string> bundleIdentifier = std::nullopt) {
        auto application = std::make_shared<FakeRunningApplication>(pid, std::move(bundleIdentifier));
        applications_[pid] = application;
        return application;
    }
    // Only the pid is stored, and it is looked up at each read, so it may be set before the
    // application is added; until then frontmostApplication() answers null.
    void setFrontmost(std::optional<ProcessID> pid) { frontmost_ = pid; }
    int callCount() const { return calls_; }

    // The map is ordered by pid, so applications added as 30, 10, 20 come back as 10, 20, 30. A
    // terminated one stays in the list, since its flag removes nothing.
    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override {
        ++calls_;
        std::vector<std::shared_ptr<RunningApplication>> result;
        for (const auto& [pid, application] : applications_) result.push_back(application);
        return result;
    }
    std::shared_ptr<RunningApplication> frontmostApplication() override {
        ++calls_;
        return frontmost_ ? lookUp(*frontmost_) : nullptr;
    }
    std::shared_ptr<RunningApplication> application(ProcessID pid) override {
        ++calls_;
        return lookUp(pid);
    }
    std::vector<std::shared_ptr<RunningApplication>> applications(std::string_view) override { return {}; }
    std::optional<std::string> applicationPath(std::string_view) override { return std::nullopt; }
    void beep() override {}
    bool openURL(std::string_view) override { return false; }

private:
    // Uncounted, so that frontmostApplication() and application() add one call each.
    std::shared_ptr<RunningApplication> lookUp(ProcessID pid) const {
        const auto found = applications_.find(pid);
        return found == applications_.end() ? nullptr : found->second;
    }

    std::map<ProcessID, std::shared_ptr<FakeRunningApplication>> applications_;
    std::optional<ProcessID> frontmost_;
    int calls_ = 0;
};

class FakeProcessServices final : public ProcessServices {
public:
    // Passing nullopt reads the same as a pid never set: startTime() answers nullopt for both, and
    // counts both.
    void setStartTime(ProcessID pid, std::optional<ProcessStartTime> startTime) { startTimes_[pid] = startTime; }
    int callCount() const { return calls_; }

    ProcessID currentProcessID() override { return 500; }
    std::optional<ProcessStartTime> startTime(ProcessID pid) override {
        ++calls_;
        const auto found = startTimes_.find(pid);
        return found == startTimes_.end() ? std::nullopt : found->second;
    }
    SignalProbeResult sendSignalZero(ProcessID) override { return SignalProbeResult::delivered; }
    std::optional<std::string> bootSessionUUID() override { return std::nullopt; }
    std::map<std::string, std::string> environment() override { return {}; }
    std::vector<std::string> arguments() override { return {}; }
    MainBundle mainBundle() override { return {}; }
    std::expected<ProcessID, int> spawnDetached(const std::string&, const std::vector<std::string>&) override { return std::unexpected(1); }

private:
    std::map<ProcessID, std::optional<ProcessStartTime>> startTimes_;
    int calls_ = 0;
};

}  // namespace corvane::testing
