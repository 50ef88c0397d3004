// The check of an archive before it is imported: the order of the checks is
// the order in which their errors are reported.

#include "CorvaneCore/archive/SettingsArchiveController.hpp"

#include <charconv>
#include <limits>
#include <set>
#include <string_view>

#include "CorvanePlatform/BoundedJSON.hpp"
#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvaneCore/commands/HotKeyCommand.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/enrollment/WindowRuleFile.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/model/WorkAreaConfigurationValidator.hpp"

namespace corvane {

namespace {

// Together these two give the accepted form "display:<display part>|space-uuid:<UUID>".
constexpr std::string_view kArchiveDisplayPrefix = "display:";
constexpr std::string_view kArchiveSpaceUUIDMarker = "|space-uuid:";

// A management key names a Space by its UUID behind a display part; a key by
// Space number is refused, since numbers are reused across reboots.
bool isArchivedManagementKey(std::string_view key) {
    if (!key.starts_with(kArchiveDisplayPrefix) || key.find("space-id:") != std::string_view::npos) return false;
    // For "display:A|space-uuid:B" the rest is "A|space-uuid:B", the marker is found at 1 and the
    // UUID part is "B".
    const std::string_view rest = key.substr(kArchiveDisplayPrefix.size());
    const std::size_t marker = rest.find(kArchiveSpaceUUIDMarker);
    if (marker == std::string_view::npos) return false;
    const std::string_view uuid = rest.substr(marker + kArchiveSpaceUUIDMarker.size());
    // A marker at 0 would mean an empty display part. A further "|" is refused, so nothing can
    // follow the UUID part; whether that part is a well-formed UUID is not checked here.
    return marker > 0 && !uuid.empty() && uuid.find('|') == std::string_view::npos;
}

// Decimal digits with an optional leading "+", within 32 bits, naming a command.
bool isArchivedHotKeyCommandID(std::string_view id) {
    // std::from_chars does not accept a leading "+", so it is taken off first. A second sign, as
    // in "+-5", fails the digit loop.
    std::string_view digits = id.starts_with('+') ? id.substr(1) : id;
    if (digits.empty()) return false;
    for (const char character : digits) {
        if (character < '0' || character > '9') return false;
    }
    // Parsing into 32 bits makes from_chars report "4294967296" as out of range, while
    // "4294967295" parses and must then still name a command. Leading zeros are accepted: "007" is
    // read as 7.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return false;
    return hotKeyCommandFromRawValue(value).has_value();
}

// Shared by the excluded apps and the launchers. insert() reports false in its second value for an
// identifier already seen, which catches duplicates; the comparison is exact, so a difference in
// case makes two identifiers distinct. An empty list passes.
template <class Entries>
bool hasDistinctNonEmptyBundleIdentifiers(const Entries& entries) {
    std::set<std::string> seen;
    for (const auto& entry : entries) {
        if (entry.bundleIdentifier.empty() || !seen.insert(entry.bundleIdentifier).second) return false;
    }
    return true;
}

}  // namespace

CorvaneSettingsArchive SettingsArchiveController::decodeAndValidate(const Bytes& bytes) {
    // The size is checked before parsing, so an oversized file costs no parse. Errors of the
    // parser and of fromJSON are not caught here; readSettingsArchiveFile turns them into
    // sentences for the user.
    if (bytes.size() > SettingsArchiveWork::maximumArchiveBytes) throw SettingsArchiveError::tooLarge();
    CorvaneSettingsArchive archive = CorvaneSettingsArchive::fromJSON(parseBoundedJSON(bytes));

    // Both ends of the range are accepted. Decoding has already happened, so an archive that
    // cannot be decoded fails there, whatever its version.
    if (archive.schemaVersion < 1 || archive.schemaVersion > CorvaneSettingsArchive::kCurrentSchemaVersion) {
        throw SettingsArchiveError::unsupportedSchema();
    }
    if (!archive.appearance.isValid()) throw SettingsArchiveError::invalidAppearance();
    for (const auto& [key, mode] : archive.desktopManagementMappings) {
        if (!isArchivedManagementKey(key)) throw SettingsArchiveError::invalidDesktopManagementMapping();
    }
    // Any result is ignored; the call matters here only for what it throws.
    LayoutStore::validatedLayouts(archive.customLayouts);

    // References must resolve within the archive itself: only built-in layouts and the archive's
    // own custom ones count, not custom layouts already stored on this computer. An archive whose
    // default names one of those is refused.
    std::set<std::string> knownLayoutIDs = BuiltInLayouts::ids();
    for (const LayoutDefinition& layout : archive.customLayouts) knownLayoutIDs.insert(layout.id);
    if (!knownLayoutIDs.contains(archive.defaultLayoutID)) throw SettingsArchiveError::invalidDefaultLayout();
    for (const auto& [key, layoutID] : archive.spaceLayoutMappings) {
        if (!knownLayoutIDs.contains(layoutID)) throw SettingsArchiveError::unknownLayoutReference();
    }
    for (const auto& [key, configuration] : archive.desktopConfigurations) {
        try {
            WorkAreaConfigurationValidator::validate(configuration.primaryWorkAreaID, configuration.workAreas);
        } catch (const std::exception&) {
            // The validator's own exception is replaced, so the caller sees one archive error for
            // a bad desktop configuration of whatever kind.
            throw SettingsArchiveError::invalidDesktopConfiguration();
        }
    }
    // An equality test: an archive of exactly this version must carry desktopLayers, even if
    // empty, and in other accepted versions the field is not looked at here.
    if (archive.schemaVersion == CorvaneSettingsArchive::kLayerSetsSchemaVersion) {
        if (!archive.desktopLayers) throw SettingsArchiveError::invalidDesktopConfiguration();
        for (const auto& [key, set] : *archive.desktopLayers) {
            try {
                set.validate();
            } catch (const std::exception&) {
                throw SettingsArchiveError::invalidDesktopConfiguration();
            }
        }
    }
    WindowRuleFile::validate(archive.windowRules);
    if (!hasDistinctNonEmptyBundleIdentifiers(archive.excludedApps)) throw SettingsArchiveError::invalidExclusions();
    if (!hasDistinctNonEmptyBundleIdentifiers(archive.launchers)) throw SettingsArchiveError::invalidLaunchers();

    // Bound and disabled commands are checked as one set, so an ID in both is checked once. The
    // set is sorted as text, which decides the bad ID that gets reported: "1x" comes before "9x".
    std::set<std::string> commandIDs;
    for (const auto& [id, binding] : archive.hotkeys.commandBindings) commandIDs.insert(id);
    commandIDs.insert(archive.hotkeys.disabledCommandIDs.begin(), archive.hotkeys.disabledCommandIDs.end());
    for (const std::string& id : commandIDs) {
        if (!isArchivedHotKeyCommandID(id)) throw SettingsArchiveError::invalidHotKey(id);
    }
    return archive;
}

}  // namespace corvane
