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
        [preferences] { return preferences->value(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey); },
        [preferences] { return preferences->operatingSystemVersion(); });
}

const NativeDesktopShortcutConfiguration& NativeDesktopShortcutResolver::refresh() {
    const int major = osVersionProvider_().major;
    if (major < kNativeShortcutOldestMajorVersion || major > kNativeShortcutNewestMajorVersion) {
        decodedDictionary_.reset();
        cachedConfiguration_ = {{}, "unsupported-os:" + std::to_string(major), "Native Desktop shortcut discovery is unavailable on this macOS version."};
    } else if (auto value = preferencesProvider_(); value && value->mapValue()) {
        if (decodedDictionary_ != value) {
            if (!decodedDictionary_ || *decodedDictionary_ != *value) cachedConfiguration_ = decodeSymbolicHotKeys(*value->mapValue());
            decodedDictionary_ = std::move(value);
        }
    } else {
        decodedDictionary_.reset();
        cachedConfiguration_ = {{}, "preferences-unavailable", "macOS Desktop shortcut preferences could not be read."};
    }
    return cachedConfiguration_;
}

}  // namespace corvane
