/*
 * Decides whether a key-down is a Desktop shortcut by two lookups, each of which must find exactly
 * one Desktop: first in the cached table, then in one read afresh. A miss in the cache yields no
 * intent but refreshes the table, so the next press is judged by newer shortcuts. The factory
 * fills the table and registers an observer that refreshes it on input-source changes, and the
 * destructor removes that observer through shutdown.
 */
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"

#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Precondition.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// Collects all matches instead of stopping at the first, so the caller can tell no match from an
// ambiguous chord; both are refused.
std::vector<int> desktopShortcutMatches(const NativeDesktopShortcutConfiguration& configuration, std::uint16_t keyCode,
                                        std::uint64_t modifiers) {
    std::vector<int> desktops;
    for (const auto& [desktop, binding] : configuration.bindings) {
        if (binding.keyCode == keyCode && binding.modifiers == modifiers) desktops.push_back(desktop);
    }
    return desktops;
}

// No match among nine cached bindings reads "native-cached-match-count-0-of-9".
std::string desktopShortcutMatchCount(std::string_view which, std::size_t matches, std::size_t bindings) {
    return "native-" + std::string(which) + "-match-count-" + std::to_string(matches) + "-of-" + std::to_string(bindings);
}

}  // namespace

std::shared_ptr<DesktopShortcutIntentResolver> DesktopShortcutIntentResolver::make(Services services, NativeDesktopShortcutResolver nativeResolver) {
    // The observer needs weak_from_this, which is empty until a shared pointer owns the object, so
    // registration waits until after construction.
    std::shared_ptr<DesktopShortcutIntentResolver> resolver(new DesktopShortcutIntentResolver(std::move(services), std::move(nativeResolver)));
    resolver->nativeResolver_.refresh();
    resolver->observeInputSourceChanges();
    return resolver;
}

DesktopShortcutIntentResolver::DesktopShortcutIntentResolver(Services services, NativeDesktopShortcutResolver nativeResolver)
    : services_(std::move(services)), nativeResolver_(std::move(nativeResolver)) {}

DesktopShortcutIntentResolver::~DesktopShortcutIntentResolver() { shutdown(); }

void DesktopShortcutIntentResolver::observeInputSourceChanges() {
    if (!services_.inputSourceChanges) return;
    // A weak pointer keeps the notification centre from extending the resolver's life; a callback
    // that comes too late finds nothing to lock.
    std::weak_ptr<DesktopShortcutIntentResolver> weakSelf = weak_from_this();
    keyboardInputSourceObserver_ = services_.inputSourceChanges->addObserver(
        std::string(distributed_notification::kSelectedKeyboardInputSourceChanged), [weakSelf](const std::string&) {
            if (auto self = weakSelf.lock()) self->nativeResolver_.refresh();
        });
}

void DesktopShortcutIntentResolver::shutdown() {
    // The token exists only if there was a notification centre to register with, so this test also
    // guards the pointer used next.
    if (!keyboardInputSourceObserver_) return;
    services_.inputSourceChanges->removeObserver(*keyboardInputSourceObserver_);
    keyboardInputSourceObserver_.reset();
}

std::optional<ConfiguredDesktopShortcutIntent> DesktopShortcutIntentResolver::intent(const RawDesktopShortcutKeyEvent& event) {
    CORVANE_PRECONDITION(services_.runtime.isMainThread(), "Desktop shortcut intents are resolved on the main thread");
    // Bits outside the mask are dropped because the lookup compares modifiers for equality, and
    // one stray bit would spoil a match.
    const std::uint64_t modifiers = event.modifierFlagsRawValue & kDesktopShortcutModifierMask;
    if (event.isARepeat || modifiers == 0) return std::nullopt;

    const auto cached = desktopShortcutMatches(nativeResolver_.cachedConfiguration(), event.keyCode, modifiers);
    if (cached.size() != 1) {
        // Traced before the refresh, so the counts describe the table the lookup really used.
        traceEvaluation(event, desktopShortcutMatchCount("cached", cached.size(), nativeResolver_.cachedConfiguration().bindings.size()));
        nativeResolver_.refresh();
        return std::nullopt;
    }
    const NativeDesktopShortcutConfiguration& fresh = nativeResolver_.refresh();
    const auto confirmed = desktopShortcutMatches(fresh, event.keyCode, modifiers);
    if (confirmed.size() != 1) {
        traceEvaluation(event, desktopShortcutMatchCount("fresh", confirmed.size(), fresh.bindings.size()));
        return std::nullopt;
    }
    traceEvaluation(event, "matched-desktop-" + std::to_string(confirmed.front()));
    return ConfiguredDesktopShortcutIntent{confirmed.front(), event.timestamp, event.eventSequence, DesktopShortcutConfigurationSource::nativeMacOS,
                                           fresh.revision};
}

void DesktopShortcutIntentResolver::traceEvaluation(const RawDesktopShortcutKeyEvent& event, const std::string& result) const {
    services_.log.trace("workspace.desktop-shortcut-intent.evaluated", {},
                        {{"keyCode", std::to_string(event.keyCode)},
                         {"mode", services_.shortcutsSource},
                         {"modifiers", std::to_string(event.modifierFlagsRawValue & kDesktopShortcutModifierMask)},
                         {"result", result}},
                        services_.log.desktop());
}

}  // namespace corvane
