#pragma once

// One hot-key settings file that never leaves the user without shortcuts and
// never silently overwrites what they had: it loads once when created, falls
// back to the backup or to the defaults, remembers how the value was
// obtained, and writes new values in the current envelope format.

#include "CorvaneCore/commands/HotKeyStoreError.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvaneCore/shell/SettingsRecoveryState.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace corvane {

// How the value in force was obtained. The path names the quarantine copy of
// a damaged file when one was made, otherwise the settings file itself. The
// hot-key stores word their own warnings.
struct HotKeySettingsRecoverySubject {};
using HotKeySettingsRecoveryState = SettingsRecoveryState<HotKeySettingsRecoverySubject>;

inline constexpr int kHotKeyEnvelopeSchemaVersion = 1;

// T is any record with nlohmann::json conversions; decoding must throw (a
// library error or a std::runtime_error such as DecodingError) when a
// required key is missing or has the wrong type. Integers are read with a
// check of kind and range: the library's own integer reading takes a
// fraction or an out-of-range number silently (undefined behaviour when the
// target type cannot hold it), so a damaged file would pass for a valid one.
template <class T>
class RecoverableHotKeyFile {
public:
    using LegacyDecoder = std::function<std::optional<T>(const Bytes&)>;

    struct State {
        T value;
        HotKeySettingsRecoveryState recovery;
    };

    RecoverableHotKeyFile(Runtime& runtime, SettingsFile settingsFile, std::filesystem::path fileURL, T defaultValue,
                          LegacyDecoder legacyDecoder)
        : settingsFile_(std::move(settingsFile)),
          fileURL_(std::move(fileURL)),
          defaultValue_(std::move(defaultValue)),
          legacyDecoder_(std::move(legacyDecoder)),
          state_(State{defaultValue_, HotKeySettingsRecoveryState::healthy()}, "corvane.hotkey-file-state"),
          writeLock_(runtime.makeRecursiveMutex("corvane.hotkey-file-write")) {
        load();
    }

    const std::filesystem::path& fileURL() const { return fileURL_; }

    T value() const {
        return state_.withLock([](const State& state) { return state.value; });
    }
    // Changes the value in force without touching the disk.
    void setValue(T value) {
        state_.withLock([&](State& state) { state.value = std::move(value); });
    }
    HotKeySettingsRecoveryState recovery() const {
        return state_.withLock([](const State& state) { return state.recovery; });
    }

    // Refused while the file could not be recovered, so that a damaged file
    // the user may still want is never overwritten by an ordinary change.
    void save(const T& value) {
        std::lock_guard<Mutex> guard(*writeLock_);
        if (recovery().isUnavailable()) throw HotKeyStoreError::recoveryRequired();
        persist(value);
        setValue(value);
    }

    State state() const { return state_.snapshot(); }

    // Puts back what an earlier state() read, after a failed import: the
    // value is written again and the recovery state is as it was.
    void restore(const State& previous) {
        std::lock_guard<Mutex> guard(*writeLock_);
        persist(previous.value);
        setState(previous.value, previous.recovery);
    }

    // Writes whatever the recovery state (a reset or an import) and clears it.
    void replace(const T& value) {
        std::lock_guard<Mutex> guard(*writeLock_);
        persist(value);
        state_.withLock([&](State& state) { state = State{value, HotKeySettingsRecoveryState::healthy()}; });
    }

    static std::optional<T> decodeCurrentFormat(const Bytes& bytes) {
        const nlohmann::json envelope = nlohmann::json::parse(bytes, nullptr, false);
        if (!envelope.is_object()) return std::nullopt;
        const auto version = envelope.find("schemaVersion");
        const auto value = envelope.find("value");
        if (version == envelope.end() || !version->is_number_integer() || value == envelope.end()) return std::nullopt;
        if (version->template get<long long>() != kHotKeyEnvelopeSchemaVersion) return std::nullopt;
        try {
            return value->template get<T>();
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        } catch (const std::runtime_error&) {
            // The record's own decoding error: a binding without a required
            // key is a damaged file like any other, not a failed start-up.
            return std::nullopt;
        }
    }

private:
    void load() {
        const SettingsFile::ReadResult result = SettingsFile::read(fileURL_);
        if (std::holds_alternative<SettingsFile::Missing>(result)) return;
        if (const auto* contents = std::get_if<SettingsFile::Contents>(&result)) {
            if (auto current = decodeCurrentFormat(contents->bytes)) {
                setState(std::move(*current), HotKeySettingsRecoveryState::healthy());
                return;
            }
            if (auto legacy = decodeLegacy(contents->bytes)) {
                setState(*legacy, HotKeySettingsRecoveryState::migratedLegacyFormat());
                persistIgnoringErrors(*legacy);
                return;
            }
            recoverFromBackup(result, settingsFile_.preserveInvalid(contents->bytes, fileURL_), /*mayRewriteFile=*/true);
            return;
        }
        // A rejected path may be a link or a folder the user put there on
        // purpose: it is never replaced by a write-back.
        recoverFromBackup(result, fileURL_, /*mayRewriteFile=*/!std::holds_alternative<SettingsFile::Rejected>(result));
    }

    // Restored from its backup, nothing was lost. Without one, damaged
    // contents kept aside give way to the defaults, so that the next start
    // reads a sound file; a file that cannot be read or moved stays, and
    // changes wait for the user's reset. Each outcome names the file.
    void recoverFromBackup(const SettingsFile::ReadResult& read, const std::filesystem::path& recoveryPath, bool mayRewriteFile) {
        std::optional<T> restored;
        try {
            const Bytes bytes = BoundedFileReader::read(SettingsFile::backupPath(fileURL_), SettingsFile::kMaximumBytes);
            restored = decodeCurrentFormat(bytes);
            if (!restored) restored = decodeLegacy(bytes);
        } catch (const std::exception&) {
            restored.reset();
        }
        const bool movedAside = !restored && settingsFile_.moveAsideDamaged(recoveryPath, fileURL_);
        const auto replacement = SettingsFile::replacement(restored.has_value(), movedAside);
        const std::string recovery = "[hotkey] " + SettingsFile::recoveryText("Hotkey settings", read, fileURL_, recoveryPath, replacement);
        restored ? settingsFile_.log().notice(recovery) : settingsFile_.log().error(recovery);
        if (movedAside) {
            setState(defaultValue_, HotKeySettingsRecoveryState::resetToDefaults(recoveryPath.string()));
            persistIgnoringErrors(defaultValue_);
            return;
        }
        if (!restored) {
            setState(defaultValue_, HotKeySettingsRecoveryState::unavailable(recoveryPath.string()));
            return;
        }
        setState(*restored, HotKeySettingsRecoveryState::restoredBackup(recoveryPath.string()));
        if (mayRewriteFile) persistIgnoringErrors(*restored);
    }

    std::optional<T> decodeLegacy(const Bytes& bytes) const {
        if (!legacyDecoder_) return std::nullopt;
        try {
            return legacyDecoder_(bytes);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void persist(const T& value) {
        const nlohmann::json envelope = {{"schemaVersion", kHotKeyEnvelopeSchemaVersion}, {"value", value}};
        settingsFile_.write(bytesOf(envelope.dump(2)), fileURL_);
    }

    void persistIgnoringErrors(const T& value) {
        try {
            persist(value);
        } catch (const std::exception&) {
            // The value in memory is used anyway; the next save tries again.
        }
    }

    void setState(T value, HotKeySettingsRecoveryState recovery) {
        state_.withLock([&](State& state) { state = State{std::move(value), std::move(recovery)}; });
    }

    SettingsFile settingsFile_;
    std::filesystem::path fileURL_;
    T defaultValue_;
    LegacyDecoder legacyDecoder_;
    StateLocked<State> state_;
    std::shared_ptr<Mutex> writeLock_;
};

}  // namespace corvane
