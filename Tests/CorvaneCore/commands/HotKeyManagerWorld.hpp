/*
 * A test first stores shortcut files if it needs them, then calls open(), which builds the manager
 * from the parts kept here. The world and the manager share these parts, so a test can switch the
 * keyboard, press a key or refuse a registration and then read the effect. Work queued on the
 * runtime happens only when it is run, which press() does itself and other steps leave to the
 * test.
 */
#pragma once

// A hot-key manager on the simulated platform: hot keys, a keyboard layout,
// user defaults and the two files in a scratch folder, over a fake
// workspace with a real explicit-operation gate.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/commands/FakeHotKeyWorkspace.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"

namespace corvane::testing {

// The order of the members matters, because they are initialized as declared: the runtime comes
// before the log, queues and fakes built from it, and the distributed center before the keyboard.
// The atomic member also makes the world impossible to copy or move.
struct HotKeyManagerWorld {
    DeterministicRuntime runtime{deterministicTestOptions()};
    ScratchFolder folder;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<SimHotKeys> hotKeys = std::make_shared<SimHotKeys>(runtime);
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    // The keyboard and the manager get this same center, which gives a keyboard layout change its
    // way to the manager.
    std::shared_ptr<NamedNotificationCenter> distributed = SimNotificationCenters::make(runtime).distributed;
    std::shared_ptr<SimKeyboardLayout> keyboard = std::make_shared<SimKeyboardLayout>(distributed);
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    std::shared_ptr<FakeHotKeyWorkspace> workspace = std::make_shared<FakeHotKeyWorkspace>(runtime);
    std::shared_ptr<SettingsArchiveWork> settingsWork = std::make_shared<SettingsArchiveWork>(runtime);
    std::shared_ptr<RecordingFeedbackPresenter> feedback = std::make_shared<RecordingFeedbackPresenter>();
    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    std::shared_ptr<GlobalHotKeyManager> manager;
    DesktopProfileErrorWords desktopWords{};
    KeyNames keyNames{};
    // The service the manager talks to; none: `hotKeys` itself.
    std::shared_ptr<HotKeyService> service;
    // Whether the program's quit has begun, as the session tells it.
    std::atomic<bool> quitHasBegun = false;

    // Starts on US keys, so tests can rely on key code 4 for H and 3 for F until they select
    // another layout.
    HotKeyManagerWorld() { keyboard->selectLayout(SimKeyboardLayout::usKeys()); }

    std::filesystem::path commandsFile() const { return folder / "hotkeys.json"; }
    std::filesystem::path layoutsFile() const { return folder / "layout-hotkeys.json"; }

    // Keys are command numbers as text, such as "39". The file holds schemaVersion 1 and a "value"
    // with the bindings and the disabled list. Call this before open() if the manager is to start
    // with these shortcuts.
    void storeCommands(const nlohmann::json& bindings, const nlohmann::json& disabled = nlohmann::json::array()) {
        writeFile(commandsFile(), nlohmann::json{{"schemaVersion", 1}, {"value", {{"bindings", bindings}, {"disabled", disabled}}}}.dump());
    }
    // Uses the same wrapping as the command file, but the keys are layout identifiers such as
    // "full".
    void storeLayouts(const nlohmann::json& bindings, const nlohmann::json& disabled = nlohmann::json::array()) {
        writeFile(layoutsFile(), nlohmann::json{{"schemaVersion", 1}, {"value", {{"bindings", bindings}, {"disabled", disabled}}}}.dump());
    }

    // Building the manager here and not in the constructor leaves time to write files or set
    // `service`. Calling it again replaces the manager held by the world, so do not go on using a
    // reference from an earlier call. Registration is a separate step: tests call
    // reconcileRegistration(true) or start() afterwards.
    GlobalHotKeyManager& open(bool defaultDesiredEnabled = true) {
        const SettingsFile settingsFile(log.hotkey());
        // The key lookup holds its own share of the keyboard, but the quit check captures this
        // world by pointer, so the world must still exist whenever the manager asks.
        manager = GlobalHotKeyManager::make(
            {runtime, log, workspace, feedback, service ? service : hotKeys, defaults, [keyboard = keyboard](const std::string& character) { return keyboard->keyCode(character); },
             std::make_shared<HotKeyStore>(runtime, settingsFile, commandsFile()), std::make_shared<LayoutHotKeyStore>(runtime, settingsFile, layoutsFile()),
             notifications, distributed, settingsWork, nullptr, desktopWords, keyNames, alerts, [this] { return quitHasBegun.load(); }},
            defaultDesiredEnabled);
        return *manager;
    }

    // What this process holds, as (key code, modifiers, signature, id).
    bool holds(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) const {
        // All four values must match, so holds(4, 0x800, 6) is false if command 6 sits on another
        // key. It reads `hotKeys` even when `service` is set. The list is kept in a local so that
        // begin and end belong to the same container.
        const auto registrations = hotKeys->registrations();
        return std::find(registrations.begin(), registrations.end(), SimHotKey{keyCode, modifiers, HotKeyID{hotKeySignature, id}}) !=
               registrations.end();
    }
    // Ignores the key combination, so a negative answer shows that a command has no registration
    // at all, as after clearing it.
    bool holdsID(std::uint32_t id) const {
        const auto registrations = hotKeys->registrations();
        return std::any_of(registrations.begin(), registrations.end(), [&](const SimHotKey& key) { return key.id.id == id; });
    }

    // Runs the runtime after the press, so the work it sets off is done before the test looks at
    // the workspace.
    void press(std::uint32_t keyCode, std::uint32_t modifiers) {
        hotKeys->press(keyCode, modifiers);
        runtime.runUntilIdle(5);
    }

    std::size_t tracesNamed(const std::string& event) const {
        const auto lines = systemLog.traceLines();
        // The name must be followed by a space or end the line, so "start" does not count a line
        // with "event=started". A line counts once even if both conditions hold.
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find("event=" + event + " ") != std::string::npos || line.ends_with("event=" + event); }));
    }
};

inline nlohmann::json bindingJSON(std::uint32_t keyCode, std::uint32_t modifiers, const std::string& display,
                                  const std::optional<std::string>& semanticKey = std::nullopt) {
    nlohmann::json json{{"keyCode", keyCode}, {"modifiers", modifiers}, {"display", display}};
    // Without a semantic key the field is left out, not written as null. Such a binding is a
    // recorded one and keeps its key code when the keyboard layout changes.
    if (semanticKey) json["semanticKey"] = *semanticKey;
    return json;
}

}  // namespace corvane::testing
