#pragma once

// The store of custom layouts ("layouts.json"): the user's layouts, the
// layout new Desktops start with, and which starter layouts were already
// offered. The built-in layout "full" is never stored but answers every
// listing and lookup. Each change writes the whole file and leaves memory
// as it was when the write fails.
//
// No lock: start-up runs before any other thread uses it, and afterwards
// its owner calls it on the model queue only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/layout/LayoutStoreRecoveryState.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/LayoutDefinitionSource.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"

namespace corvane {

class LayoutStore final : public LayoutDefinitionSource {
public:
    static constexpr std::int64_t kSchemaVersion = 1;
    // The version of the starter set; a store that offered it once never
    // offers it again, so a starter layout the user deleted stays deleted.
    static constexpr std::int64_t kStarterLayoutsVersion = 1;
    static constexpr const char* kDefaultLayoutID = "full";

    // Checks one layout: a non-blank id and title, a primary id that names
    // one of its WorkAreas, and its WorkAreas. Throws LayoutStoreError.
    static void validate(const LayoutDefinition& layout);

    // Checks a list of custom layouts in order (each valid, none under a
    // reserved id, no id twice) and returns them by id. Throws
    // LayoutStoreError for the first that fails.
    static std::map<std::string, LayoutDefinition> validatedLayouts(const std::vector<LayoutDefinition>& layouts);

    // "layouts.json" in the settings folder.
    static std::filesystem::path defaultFileURL(const std::filesystem::path& applicationSupportDirectory);

    // Loads the file (recovering through its backup) and installs the
    // starter layouts once; never fails.
    LayoutStore(std::filesystem::path fileURL, const AppLog& log);

    LayoutStore(const LayoutStore&) = delete;
    LayoutStore& operator=(const LayoutStore&) = delete;

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The built-in layouts, then the custom ones by id.
    std::vector<LayoutDefinition> definitions() const;
    // The custom layout with that id, else the built-in "full" for "full";
    // throws LayoutStoreError::unknownLayout otherwise.
    LayoutDefinition definition(const std::string& id) const override;

    // The changes throw LayoutStoreError, or the write error of the
    // settings file (memory then stays as it was). All but
    // replaceCustomLayouts are refused while the store is unavailable.
    void save(const LayoutDefinition& definition);
    // Replaces layout `id` by a definition that may carry another id; the
    // default layout follows the rename.
    void rename(const std::string& id, const LayoutDefinition& definition);
    // Throws what deleteLayout(id) would throw, without changing anything.
    void validateDeletion(const std::string& id) const;
    void deleteLayout(const std::string& id);
    void setDefaultLayoutID(const std::string& id);
    // Replaces every custom layout (settings import and reset) and makes the
    // store healthy again: the one way out of an unavailable store.
    void replaceCustomLayouts(const std::vector<LayoutDefinition>& layouts);

    const std::map<std::string, LayoutDefinition>& customLayouts() const { return customLayouts_; }
    const LayoutStoreRecoveryState& recovery() const { return recovery_; }
    const std::string& storedDefaultLayoutID() const override { return storedDefaultLayoutID_; }
    // False when the file was refused as unsafe to read (a symbolic link,
    // not a regular file, too large): it is then never written at start-up.
    bool permitsStartupWrites() const { return permitsStartupWrites_; }
    std::int64_t installedStarterLayoutsVersion() const { return installedStarterLayoutsVersion_; }

private:
    struct Contents {
        std::map<std::string, LayoutDefinition> customLayouts;
        std::int64_t starterLayoutsVersion = 0;
        std::string defaultLayoutID;
    };

    void load();
    void loadContents(const Bytes& bytes);
    void recover(const std::optional<Bytes>& damagedBytes, const std::string& errorDescription, bool originalRejected);
    std::optional<Contents> readBackup() const;
    void installStarterLayoutsIfNeeded();
    void take(Contents contents);

    void persist() const;
    void persistIgnoringErrors() const;
    // Runs `change` and writes; a failed write puts every field back.
    template <class Change>
    void changeAndPersist(Change&& change);
    void requireAvailable() const;

    std::string validDefaultLayoutID(const std::optional<std::string>& id, const std::map<std::string, LayoutDefinition>& layouts) const;

    std::filesystem::path fileURL_;
    const AppLog* log_;
    SettingsFile settingsFile_;
    std::map<std::string, LayoutDefinition> customLayouts_;
    LayoutStoreRecoveryState recovery_;
    bool permitsStartupWrites_ = true;
    std::int64_t installedStarterLayoutsVersion_ = 0;
    std::string storedDefaultLayoutID_ = kDefaultLayoutID;
};

}  // namespace corvane
