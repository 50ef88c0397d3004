#include "CorvaneCore/desktops/NativeDesktopShortcutResolver.hpp"

#include <memory>
#include <string>
#include <utility>

namespace corvane {

namespace {

// The releases whose symbolic hot-key layout this reader knows.
constexpr int kNativeShortcutOldestMajorVersion = 15;
constexpr int kNativeShortcutNewestMajorVersion = 26;

NativeDesktopShortcutConfiguration unloadedDesktopShortcuts() {
    return {{}, "unloaded", "macOS Desktop shortcuts have not been loaded."};
}

}  // namespace

NativeDesktopShortcutResolver::NativeDesktopShortcutResolver(PreferencesProvider preferencesProvider, OSVersionProvider osVersionProvider)
    : preferencesProvider_(std::move(preferencesProvider)),
      osVersionProvider_(std::move(osVersionProvider)),
      cachedConfiguration_(unloadedDesktopShortcuts()) {}

NativeDesktopShortcutResolver NativeDesktopShortcutResolver::reading(std::shared_ptr<const SystemPreferences> preferences) {
    if (!preferences) preferences = std::make_shared<UnavailableSystemPreferences>();
    return NativeDesktopShortcutResolver(
        [preferences]() -> std::optional<PlistMap> {
            const auto value = preferences->value(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey);
            if (!value || !value->mapValue()) return std::nullopt;
            return *value->mapValue();
        },
        [preferences] { return preferences->operatingSystemVersion(); });
}

const NativeDesktopShortcutConfiguration& NativeDesktopShortcutResolver::refresh() {
    const int major = osVersionProvider_().major;
    if (major < kNativeShortcutOldestMajorVersion || major > kNativeShortcutNewestMajorVersion) {
        cachedConfiguration_ = {{}, "unsupported-os:" + std::to_string(major), "Native Desktop shortcut discovery is unavailable on this macOS version."};
    } else if (const auto dictionary = preferencesProvider_()) {
        cachedConfiguration_ = decodeSymbolicHotKeys(*dictionary);
    } else {
        cachedConfiguration_ = {{}, "preferences-unavailable", "macOS Desktop shortcut preferences could not be read."};
    }
    return cachedConfiguration_;
}

}  // namespace corvane
