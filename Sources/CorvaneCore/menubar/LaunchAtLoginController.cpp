/*
 * Drives a stored wish (enableRequested or disableRequested) towards a settled mode (registered or
 * disabled) by comparing it with the login item the system reports. Start-up and onboarding first
 * adopt the system's state, then act on a wish still pending; the user's actions mostly store the
 * wish and attempt it at once. An attempt settles the mode only after reading the status back, so
 * a failed one leaves the wish pending for a later try.
 */
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"

#include <exception>

namespace corvane {

namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;
using Status = LaunchAtLoginServiceStatus;

// An entry that awaits approval exists already, so it counts as registered and is not registered
// again.
bool isRegistered(Status status) { return status == Status::enabled || status == Status::requiresApproval; }

// Runs a service call; its error's description, if it threw.
template <class Call>
std::optional<std::string> thrownBy(Call call) {
    try {
        call();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

}  // namespace

LaunchAtLoginController::LaunchAtLoginController(std::shared_ptr<LaunchAtLoginPreferenceStore> preferenceStore,
                                                 std::shared_ptr<LaunchAtLoginService> service, LaunchAtLoginEligibility eligibility, Logger log,
                                                 LoginItemTexts texts)
    : preferenceStore_(std::move(preferenceStore)),
      service_(std::move(service)),
      eligibility_(std::move(eligibility)),
      log_(std::move(log)),
      texts_(std::move(texts)) {}

bool LaunchAtLoginController::isUnavailableHere(Status status) const { return status == Status::notFound && eligibility_.isUnavailable(); }

// For a copy that could be registered, notFound reads as notRegistered, so a refresh can settle a
// registered mode to disabled. For an unavailable copy it stays notFound, which matches no rule
// there and leaves the mode alone.
LaunchAtLoginServiceStatus LaunchAtLoginController::policyStatus() {
    const Status status = service_->status();
    if (status != Status::notFound) return status;
    return eligibility_.isUnavailable() ? Status::notFound : Status::notRegistered;
}

LaunchAtLoginSnapshot LaunchAtLoginController::snapshot() {
    LaunchAtLoginSnapshot snapshot;
    snapshot.preferenceMode = mode();
    snapshot.systemStatus = policyStatus();
    snapshot.eligibility = eligibility_;
    snapshot.recoveryWarning = preferenceStore_->recoveryWarning();
    snapshot.lastError = lastError_;
    return snapshot;
}

void LaunchAtLoginController::setMode(Mode newMode) {
    // Writes only on a change; the user's own choices call replace directly and are stored even
    // when the mode stays the same.
    if (mode() != newMode) preferenceStore_->replace(LaunchAtLoginPreferenceState::current(newMode));
}

void LaunchAtLoginController::refreshFromSystem() {
    // While the preference needs recovery, its mode is not overwritten by what the system reports.
    if (preferenceStore_->recoveryWarning()) return;
    const Status status = policyStatus();
    const Mode current = mode();
    // With no entry, registered becomes disabled, but enableRequested stays, since it is still to
    // be carried out. With an entry, disabled becomes registered, but disableRequested stays.
    if (status == Status::notRegistered && (current == Mode::registered || current == Mode::disableRequested)) setMode(Mode::disabled);
    if (isRegistered(status) && (current == Mode::disabled || current == Mode::enableRequested)) setMode(Mode::registered);
    // The last error is over once the wish and the system agree.
    const Mode now = mode();
    if ((now == Mode::disabled && status == Status::notRegistered) || (now == Mode::registered && isRegistered(status))) lastError_.reset();
}

// Callers refresh first, so a wish the system already meets is settled before this runs. Removing
// an entry needs no permission from the flags; they govern enabling only.
void LaunchAtLoginController::reconcile(bool allowAutomaticEnabling, bool explicitEnabling) {
    switch (mode()) {
        case Mode::disabled:
        case Mode::registered: return;
        case Mode::disableRequested: attemptUnregister(); return;
        case Mode::enableRequested: break;
    }
    const Status status = service_->status();
    if (isRegistered(status)) return;
    // A copy that needs installing says so in its reason; a wish it cannot
    // meet is no new error at every start.
    if (isUnavailableHere(status) && !texts_.requiresInstalledCopy) {
        reportError(texts_.notAvailableHere);
        return;
    }
    if (eligibility_.isUnavailable()) return;
    // With allowAutomaticEnabling true and explicitEnabling false, an automatic copy registers,
    // while an explicit-only copy keeps its wish pending until the user acts.
    if (eligibility_.isExplicitOnly() ? explicitEnabling : (allowAutomaticEnabling || explicitEnabling)) attemptRegister();
}

void LaunchAtLoginController::attemptRegister() {
    const Status before = service_->status();
    if (isRegistered(before)) {
        setMode(Mode::registered);
        lastError_.reset();
        return;
    }
    // Checked after the registered case, so an existing entry is adopted even by a copy that could
    // not create one.
    if (isUnavailableHere(before)) {
        reportError(texts_.notAvailableHere);
        return;
    }
    const auto thrown = thrownBy([&] { service_->registerItem(); });
    // What counts is where the system ends up, not whether the call complained.
    if (isRegistered(service_->status())) {
        setMode(Mode::registered);
        lastError_.reset();
        return;
    }
    // The call may return without throwing and still leave no entry; the general text covers that
    // case.
    reportError(thrown.value_or(texts_.notEstablished));
}

void LaunchAtLoginController::attemptUnregister() {
    const Status before = service_->status();
    if (!isRegistered(before)) {
        // No entry, so nothing to remove, whether or not this copy could make one.
        setMode(Mode::disabled);
        lastError_.reset();
        return;
    }
    // The entry exists but this copy cannot manage it: the mode stays disableRequested and the
    // reason is shown without being logged.
    if (eligibility_.isUnavailable()) {
        lastError_ = eligibility_.reason();
        return;
    }
    const auto thrown = thrownBy([&] { service_->unregisterItem(); });
    if (!isRegistered(service_->status())) {
        setMode(Mode::disabled);
        lastError_.reset();
        return;
    }
    reportError(thrown.value_or(texts_.stillRegistered));
}

void LaunchAtLoginController::reportError(const std::string& message) {
    lastError_ = message;
    log_.error("[app] Open at login: " + message);
}

void LaunchAtLoginController::reconcileAtStartup(bool allowEnabling) {
    if (preferenceStore_->recoveryWarning()) {
        log_.error("[app] Open at login preference needs recovery; startup reconciliation was skipped.");
        return;
    }
    // The refresh must come first: a disableRequested whose entry is already gone becomes disabled
    // here, and the reconcile then has nothing to do.
    refreshFromSystem();
    reconcile(allowEnabling, false);
}

void LaunchAtLoginController::reconcileAfterOnboarding() {
    if (preferenceStore_->recoveryWarning()) {
        log_.error("[app] Open at login preference needs recovery; onboarding reconciliation was skipped.");
        return;
    }
    refreshFromSystem();
    reconcile(true, false);
}

void LaunchAtLoginController::setDesiredEnabledFromSettings(bool enabled) {
    lastError_.reset();
    if (!enabled) {
        // The wish is stored before the attempt, so if removal fails, disableRequested survives
        // and the next start-up tries again.
        preferenceStore_->replace(LaunchAtLoginPreferenceState::current(Mode::disableRequested));
        attemptUnregister();
        return;
    }
    preferenceStore_->replace(LaunchAtLoginPreferenceState::current(Mode::enableRequested));
    // An explicit-only copy stops at enableRequested and waits for enableExplicitly or a retry.
    if (eligibility_.isAutomatic()) attemptRegister();
    // Told once, when the wish is made; the General page shows the reason.
    if (eligibility_.isUnavailable() && texts_.requiresInstalledCopy) log_.info("[app] Open at login is wished but unavailable: " + *eligibility_.reason());
}

void LaunchAtLoginController::retryExplicitly() {
    if (preferenceStore_->recoveryWarning()) return;
    lastError_.reset();
    switch (mode()) {
        case Mode::enableRequested:
            if (!eligibility_.isUnavailable()) attemptRegister();
            return;
        case Mode::disableRequested: attemptUnregister(); return;
        // No wish is pending, so there is nothing to attempt; only the system's state is read
        // again.
        case Mode::disabled:
        case Mode::registered: refreshFromSystem(); return;
    }
}

// Serves explicit-only copies; for others it just clears the last error. A failed registration
// leaves enableRequested, which retryExplicitly can take up.
void LaunchAtLoginController::enableExplicitly() {
    lastError_.reset();
    if (!eligibility_.isExplicitOnly()) return;
    preferenceStore_->replace(LaunchAtLoginPreferenceState::current(Mode::enableRequested));
    attemptRegister();
}

}  // namespace corvane
