/*
 * Lays an input out as files in the scratch folder: older files go first, then the bytes are cut
 * at their first zero and each part is written under the settings name or its backup name.
 */
#include "Support/FuzzEnvironment.hpp"

#include <algorithm>
#include <system_error>

namespace corvane::fuzzing {

void FuzzEnvironment::emptyFolder() const {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) std::filesystem::remove_all(entry.path());
}

std::filesystem::path FuzzEnvironment::writeFile(const std::string& name, std::span<const std::uint8_t> bytes) const {
    const auto path = folder_ / name;
    testing::writeFile(path, Bytes(bytes.begin(), bytes.end()));
    return path;
}

std::filesystem::path FuzzEnvironment::writeFileAndBackup(const std::string& name, std::span<const std::uint8_t> file,
                                                          std::span<const std::uint8_t> backup) const {
    if (!backup.empty()) writeFile(name + ".backup", backup);
    return writeFile(name, file);
}

std::filesystem::path FuzzEnvironment::writeSettingsFileAndBackup(const std::string& name, std::span<const std::uint8_t> input) const {
    // Has to come before the writes: an empty backup writes no file, so a .backup from the
    // previous input would otherwise remain and be read with this one.
    emptyFolder();
    const auto [file, backup] = splitAtFirstZero(input);
    return writeFileAndBackup(name, file, backup);
}

std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> splitAtFirstZero(std::span<const std::uint8_t> input) {
    const auto zero = std::find(input.begin(), input.end(), std::uint8_t{0});
    if (zero == input.end()) return {input, {}};
    const auto index = static_cast<std::size_t>(zero - input.begin());
    // The zero itself goes to neither part: 41 42 00 43 gives 41 42 and 43. A zero in last place
    // leaves the second part empty.
    return {input.first(index), input.subspan(index + 1)};
}

}  // namespace corvane::fuzzing
