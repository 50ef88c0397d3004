#pragma once

// Keeps the stored Open-at-login wish and the system's login item in step:
// at start-up, after onboarding and on the user's actions in Settings. A
// failure is kept as the last error for the General page. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/menubar/LaunchAtLoginEligibility.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginPreferenceStore.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginService.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// What the General page draws of Open at login.
struct LaunchAtLoginSnapshot {
    LaunchAtLoginPreferenceState::Mode preferenceMode = LaunchAtLoginPreferenceState::Mode::disabled;
    LaunchAtLoginServiceStatus systemStatus = LaunchAtLoginServiceStatus::notRegistered;
    LaunchAtLoginEligibility eligibility;
    std::optional<std::string> recoveryWarning;
    std::optional<std::string> lastError;
    friend bool operator==(const LaunchAtLoginSnapshot&, const LaunchAtLoginSnapshot&) = default;
};

class LaunchAtLoginController {
public:
    // `log` is the "app" category; `texts` name the system's login items.
    LaunchAtLoginController(std::shared_ptr<LaunchAtLoginPreferenceStore> preferenceStore, std::shared_ptr<LaunchAtLoginService> service,
                            LaunchAtLoginEligibility eligibility, Logger log, LoginItemTexts texts = {});

    // The system's status as the program reads it: notFound stays notFound
    // only for a copy that can never be registered.
    LaunchAtLoginServiceStatus policyStatus();
    LaunchAtLoginSnapshot snapshot();
    const LaunchAtLoginEligibility& eligibility() const { return eligibility_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    void clearLastError() { lastError_.reset(); }
    LaunchAtLoginPreferenceStore& preferenceStore() { return *preferenceStore_; }

    void reconcileAtStartup(bool allowEnabling);
    void reconcileAfterOnboarding();
    // Adopts what the system reports, keeping a pending wish.
    void refreshFromSystem();
    void setDesiredEnabledFromSettings(bool enabled);
    void retryExplicitly();
    void enableExplicitly();

private:
    void reconcile(bool allowAutomaticEnabling, bool explicitEnabling);
    void attemptRegister();
    void attemptUnregister();
    void reportError(const std::string& message);
    void setMode(LaunchAtLoginPreferenceState::Mode mode);
    LaunchAtLoginPreferenceState::Mode mode() const { return preferenceStore_->preference().mode; }
    bool isUnavailableHere(LaunchAtLoginServiceStatus status) const;

    std::shared_ptr<LaunchAtLoginPreferenceStore> preferenceStore_;
    std::shared_ptr<LaunchAtLoginService> service_;
    const LaunchAtLoginEligibility eligibility_;
    Logger log_;
    const LoginItemTexts texts_;
    std::optional<std::string> lastError_;
};

}  // namespace corvane
