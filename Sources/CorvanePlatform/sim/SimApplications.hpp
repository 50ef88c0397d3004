#pragma once

#include "CorvanePlatform/Applications.hpp"

#include <cstdint>
#include <memory>

namespace corvane {

class SimDesktop;

// One process instance of a simulated application. It reads the world on
// every call, so it sees the application hide, unhide and quit; once the
// world is gone it answers as terminated.
class SimRunningApplication final : public RunningApplication {
public:
    SimRunningApplication(std::weak_ptr<SimDesktop> world, ProcessID pid, std::uint64_t instance)
        : world_(std::move(world)), pid_(pid), instance_(instance) {}

    ProcessID processIdentifier() const override { return pid_; }
    std::optional<std::string> bundleIdentifier() const override;
    std::optional<std::string> localizedName() const override;
    std::optional<double> launchDate() const override;
    ActivationPolicy activationPolicy() const override;
    bool isHidden() const override;
    bool isTerminated() const override;
    // Accepted or refused as the application is configured; an accepted
    // request activates it after its activation delay (or never).
    bool activate() override;
    // Until the activation delay of an accepted request has passed.
    bool isActivationOnItsWay() const override;

    std::uint64_t instance() const { return instance_; }

private:
    template <class T, class F>
    T read(T fallback, F&& field) const;

    std::weak_ptr<SimDesktop> world_;
    ProcessID pid_;
    std::uint64_t instance_;
};

class SimApplicationWorkspace final : public ApplicationWorkspace {
public:
    explicit SimApplicationWorkspace(std::shared_ptr<SimDesktop> world) : world_(std::move(world)) {}

    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
    std::shared_ptr<RunningApplication> frontmostApplication() override;
    std::shared_ptr<RunningApplication> application(ProcessID pid) override;
    std::vector<std::shared_ptr<RunningApplication>> applications(std::string_view bundleIdentifier) override;
    // The first installed bundle, by path, that carries the identifier.
    std::optional<std::string> applicationPath(std::string_view bundleIdentifier) override;
    void beep() override;
    bool openURL(std::string_view url) override;

private:
    std::shared_ptr<SimDesktop> world_;
};

}  // namespace corvane
