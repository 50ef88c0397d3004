#pragma once

// Recognises a key-down seen by the Desktop-shortcut tap as the user's own
// shortcut for switching to Desktop N. The shortcuts are read again at every
// evaluated key-down and whenever the keyboard layout changes, and a
// key-down counts only when the table read before and the table read at the
// key-down agree on exactly one Desktop. Main thread only.

#include <memory>
#include <optional>

#include "CorvaneCore/desktops/NativeDesktopShortcutResolver.hpp"
#include "CorvaneCore/events/RawDesktopShortcutKeyEvent.hpp"
#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvanePlatform/Notifications.hpp"

namespace corvane {

class AppLog;
class Runtime;

class DesktopShortcutIntentResolver : public std::enable_shared_from_this<DesktopShortcutIntentResolver> {
public:
    struct Services {
        Runtime& runtime;
        const AppLog& log;
        // Where the keyboard layout announces a change of input source.
        std::shared_ptr<NamedNotificationCenter> inputSourceChanges;
        // The "mode" of each evaluation's trace: where the shortcuts come from.
        std::string shortcutsSource = "native-macOS";
    };

    // Refreshes the resolver once and starts observing input-source changes.
    static std::shared_ptr<DesktopShortcutIntentResolver> make(Services services, NativeDesktopShortcutResolver nativeResolver);
    ~DesktopShortcutIntentResolver();

    std::optional<ConfiguredDesktopShortcutIntent> intent(const RawDesktopShortcutKeyEvent& event);
    // Traces one evaluation: the key, the masked modifiers and the result text.
    void traceEvaluation(const RawDesktopShortcutKeyEvent& event, const std::string& result) const;
    // Stops observing input-source changes; a second call does nothing.
    void shutdown();

    NativeDesktopShortcutResolver& nativeResolver() { return nativeResolver_; }

private:
    DesktopShortcutIntentResolver(Services services, NativeDesktopShortcutResolver nativeResolver);
    void observeInputSourceChanges();

    Services services_;
    NativeDesktopShortcutResolver nativeResolver_;
    std::optional<NotificationObserverToken> keyboardInputSourceObserver_;
};

}  // namespace corvane
