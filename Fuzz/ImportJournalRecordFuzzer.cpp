// Reads an arbitrary settings recovery record as the start-up would. It is
// either refused as damaged or yields a snapshot that names only the fixed
// settings files, each once, and survives a write and a read unchanged.

#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "Support/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SettingsImportJournal::Snapshot snapshot;
    try {
        snapshot = SettingsImportJournal::decodeRecord(Bytes(data, data + size));
    } catch (const SettingsImportJournal::JournalError& error) {
        CORVANE_FUZZ_CHECK(error.code() == SettingsImportJournal::JournalError::Code::invalid);
        return 0;
    }
    const auto& names = SettingsImportJournal::snapshotFileNames();
    for (const auto& file : snapshot.files) {
        CORVANE_FUZZ_CHECK(std::find(names.begin(), names.end(), file.name) != names.end());
        CORVANE_FUZZ_CHECK(std::count_if(snapshot.files.begin(), snapshot.files.end(), [&](const auto& other) { return other.name == file.name; }) == 1);
    }
    CORVANE_FUZZ_CHECK(SettingsImportJournal::decodeRecord(SettingsImportJournal::encodeRecord(snapshot)) == snapshot);
    return 0;
}
