// Shortcuts the system would not register: the user is told of each once,
// the command palette keeps a chord while its own is held elsewhere, and a
// system that does not announce a combination being let go is asked again
// while any shortcut stays refused, so a freed key works at once rather
// than after the next Desktop change.

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"

#include <array>
#include <utility>

namespace corvane {

namespace {

// The key is held as text and becomes a key code only when the fallback is taken, so it fits the
// keyboard layout of that moment.
struct PaletteFallbackChord {
    const char* key;
    std::uint32_t modifiers;
};

// Tried in order; the first that nothing else uses and the system grants
// stands in for the palette's own chord.
constexpr std::array<PaletteFallbackChord, 2> kPaletteFallbackChords{{
    {"/", hot_key_modifier::kOption},
    {"/", hot_key_modifier::kControl | hot_key_modifier::kOption},
}};

constexpr const char* kRefusalAlertTitleOne = "A Shortcut Could Not Be Registered";
constexpr const char* kRefusalAlertTitleMany = "Some Shortcuts Could Not Be Registered";
constexpr const char* kRefusalAlertHint = "Settings › Hotkeys lists them; the command palette opens Settings.";
constexpr const char* kOpenPaletteButton = "Open Command Palette";

}  // namespace

// The fallback is tried first because the message depends on it: with one, the user also learns
// which chord works for now. The refusal is recorded either way.
void GlobalHotKeyManager::recordPaletteRefusal(const HotKeyError& error) {
    const auto fallback = takePaletteFallback();
    if (!fallback) return recordRegistrationFailure(error);
    recordRegistrationFailure(std::string(error.what()) + " Until it is free, " + keyNames_.shortcutText(fallback->display) +
                              " opens the command palette.");
}

std::optional<HotKeyBinding> GlobalHotKeyManager::takePaletteFallback() {
    // A fallback already held is returned as it is, so repeated refusals do not register a second
    // one.
    if (paletteFallback_) return paletteFallback_;
    // Compares with the stored bindings rather than the registered ones, so the fallback also
    // avoids chords that are refused or not live at the moment. If some command is bound to
    // Option-/, the first chord is skipped and Control-Option-/ is tried.
    const auto isInUse = [this](const HotKeyBinding& candidate) {
        for (const auto& [command, binding] : bindings_) {
            if (binding.sameCombination(candidate)) return true;
        }
        for (const auto& [layoutID, binding] : layoutBindings_) {
            if (binding.sameCombination(candidate)) return true;
        }
        return false;
    };
    for (const PaletteFallbackChord& chord : kPaletteFallbackChords) {
        const auto keyCode = semanticKeyResolver_ ? semanticKeyResolver_(chord.key) : std::nullopt;
        if (!keyCode) continue;
        const HotKeyBinding candidate{*keyCode, chord.modifiers, hotKeyDisplayText(chord.modifiers, chord.key), std::string(chord.key)};
        if (isInUse(candidate)) continue;
        const auto registration =
            hotKeys_->registerHotKey(candidate.keyCode, candidate.modifiers, HotKeyID{hotKeySignature, hotKeyCommandID(HotKeyCommand::showCommandPalette)});
        if (!registration) continue;
        // The chord and its registration are set together here and cleared together in
        // releasePaletteFallback; each method tests just one of them.
        paletteFallback_ = candidate;
        paletteFallbackRegistration_ = *registration;
        log_.hotkey().info("[hotkey] " + keyNames_.shortcutText(candidate.display) + " opens the command palette while its own shortcut is refused.");
        return paletteFallback_;
    }
    return std::nullopt;
}

void GlobalHotKeyManager::releasePaletteFallback() {
    // Can be called at any time; without a fallback there is nothing to give back.
    if (!paletteFallbackRegistration_) return;
    hotKeys_->unregisterHotKey(*paletteFallbackRegistration_);
    paletteFallbackRegistration_.reset();
    paletteFallback_.reset();
}

void GlobalHotKeyManager::finishRegistrationRound() {
    announceUntoldRefusals();
    scheduleRefusalRetryIfNeeded();
}

void GlobalHotKeyManager::announceUntoldRefusals() {
    if (untoldRegistrationFailures_.empty()) return;
    // The list is emptied as it is taken, even when there is no alert presenter, so the same
    // refusals are not announced by a later round.
    std::vector<std::string> untold = std::exchange(untoldRegistrationFailures_, {});
    if (!alerts_) return;
    const Alert alert{
        .style = Alert::Style::warning,
        .messageText = untold.size() == 1 ? kRefusalAlertTitleOne : kRefusalAlertTitleMany,
        .informativeText = hotKeyRefusalNotice(untold) + "\n\n" + kRefusalAlertHint,
        .buttonTitles = {"OK", kOpenPaletteButton},
    };
    // Shown once the round is over: the alert's own events never run in
    // the middle of a registration.
    runtime_.mainQueue()->async([alerts = alerts_, alert, weakManager = weak_from_this()] {
        alerts->present(alert, nullptr, [weakManager](int response) {
            // The second button, counted from firstButtonResponse, opens the palette. This depends
            // on the order of buttonTitles above.
            if (response != AlertPresenter::firstButtonResponse + 1) return;
            const auto manager = weakManager.lock();
            if (manager && manager->showCommandPaletteHandler) manager->showCommandPaletteHandler();
        });
    });
}

// At most one retry is pending at a time, and only while some shortcut is refused. No interval
// from the system means no retry.
void GlobalHotKeyManager::scheduleRefusalRetryIfNeeded() {
    if (refusalRetryScheduled_ || registrationFailures_.empty() || !hotKeys_) return;
    const auto interval = hotKeys_->refusedRegistrationRetryInterval();
    if (!interval) return;
    refusalRetryScheduled_ = true;
    runtime_.mainQueue()->asyncAfter(*interval, [weakManager = weak_from_this()] {
        const auto manager = weakManager.lock();
        if (!manager) return;
        // Lowered before the retry runs, since the round ends in finishRegistrationRound, which
        // must be able to schedule the next one. If it were still set, the retries would stop
        // after the first.
        manager->refusalRetryScheduled_ = false;
        manager->retryRefusedRegistrations();
    });
}

void GlobalHotKeyManager::retryRefusedRegistrations() {
    // Suspended since, or mid-import: the next reconciliation registers.
    if (registrationFailures_.empty() || !desiredEnabled_ || settingsImportInProgress_ || !eventHandlerInstalled_) return;
    // Outside the isStarted_ test because interface commands are live whenever hot keys are
    // wanted.
    registerInterfaceCommands();
    if (isStarted_) {
        for (const HotKeyCommand command : hot_key_commands::kWorkspace) {
            // Commands already registered keep their registration, and those without a binding
            // have nothing to ask for.
            if (hotKeyRefs_.contains(command) || !bindings_.contains(command)) continue;
            try {
                registerCommand(command);
            } catch (const HotKeyError& error) {
                recordRegistrationFailure(error);
            }
        }
        for (const LayoutDefinition& layout : workspace_->layoutDefinitions()) {
            // No test for a binding is needed, as registerLayoutHotKey returns at once without
            // one.
            if (layoutHotKeyRefs_.contains(layout.id)) continue;
            try {
                registerLayoutHotKey(layout.id, layout.title, layoutCommandID(layout.id));
            } catch (const HotKeyError& error) {
                recordRegistrationFailure(error);
            }
        }
    }
    // Announces refusals not yet told and schedules another retry if any shortcut is still
    // refused, so the cycle ends by itself once none is.
    finishRegistrationRound();
}

}  // namespace corvane
