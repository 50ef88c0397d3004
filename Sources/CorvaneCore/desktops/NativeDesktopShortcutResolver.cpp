#include "CorvaneCore/desktops/NativeDesktopShortcutResolver.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace corvane {

namespace {

// The releases whose symbolic hot-key layout this reader knows.
constexpr int kNativeShortcutOldestMajorVersion = 15;
constexpr int kNativeShortcutNewestMajorVersion = 26;

// "macOS Desktop …", "Window manager's Desktop …": the qualifier starts the
// sentence. An ordinary word there takes a capital; a name styled with its
// own capitals ("macOS") keeps its spelling.
std::string desktopSentence(const DesktopSystemNames& names, const std::string& rest) {
    std::string sentence = names.desktopQualifier + " Desktop " + rest;
    const std::string firstWord = sentence.substr(0, sentence.find(' '));
    const bool ordinaryWord = std::none_of(firstWord.begin(), firstWord.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (ordinaryWord && sentence.front() >= 'a' && sentence.front() <= 'z') sentence.front() = static_cast<char>(sentence.front() - 'a' + 'A');
    return sentence;
}

NativeDesktopShortcutConfiguration unloadedDesktopShortcuts(const DesktopSystemNames& names) {
    return {{}, "unloaded", desktopSentence(names, "shortcuts have not been loaded.")};
}

}  // namespace

NativeDesktopShortcutResolver::NativeDesktopShortcutResolver(PreferencesProvider preferencesProvider, OSVersionProvider osVersionProvider,
                                                             const DesktopSystemNames& names)
    : preferencesProvider_(std::move(preferencesProvider)),
      osVersionProvider_(std::move(osVersionProvider)),
      unsupportedVersionWarning_("Native Desktop shortcut discovery is unavailable on this " + names.platformName + " version."),
      unreadablePreferencesWarning_(desktopSentence(names, "shortcut preferences could not be read.")),
      cachedConfiguration_(unloadedDesktopShortcuts(names)) {}

NativeDesktopShortcutResolver NativeDesktopShortcutResolver::reading(std::shared_ptr<const SystemPreferences> preferences,
                                                                     const DesktopSystemNames& names) {
    if (!preferences) preferences = std::make_shared<UnavailableSystemPreferences>();
    return NativeDesktopShortcutResolver(
        [preferences] { return preferences->value(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey); },
        [preferences] {
            // Translated bindings are in the layout of every release this reader knows.
            return preferences->symbolicHotKeysAreTranslated() ? OperatingSystemVersion{kNativeShortcutNewestMajorVersion, 0, 0}
                                                               : preferences->operatingSystemVersion();
        },
        names);
}

const NativeDesktopShortcutConfiguration& NativeDesktopShortcutResolver::refresh() {
    const int major = osVersionProvider_().major;
    if (major < kNativeShortcutOldestMajorVersion || major > kNativeShortcutNewestMajorVersion) {
        decodedDictionary_.reset();
        cachedConfiguration_ = {{}, "unsupported-os:" + std::to_string(major), unsupportedVersionWarning_};
    } else if (auto value = preferencesProvider_(); value && value->mapValue()) {
        if (decodedDictionary_ != value) {
            if (!decodedDictionary_ || *decodedDictionary_ != *value) cachedConfiguration_ = decodeSymbolicHotKeys(*value->mapValue());
            decodedDictionary_ = std::move(value);
        }
    } else {
        decodedDictionary_.reset();
        cachedConfiguration_ = {{}, "preferences-unavailable", unreadablePreferencesWarning_};
    }
    return cachedConfiguration_;
}

}  // namespace corvane
