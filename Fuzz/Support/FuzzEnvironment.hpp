#pragma once

// What every fuzz target that reads settings files needs: one scratch
// folder per process, emptied before each input, and an application log
// whose lines go nowhere (a fuzz run writes millions of them).

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestClock.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace corvane::fuzzing {

class DiscardingSystemLog final : public SystemLog {
public:
    void write(const LogEntry&) override {}
};

class FuzzEnvironment {
public:
    // The folder emptied: each input starts from no files at all.
    void emptyFolder() const;
    // Writes the bytes as `name` in the folder and answers its path.
    std::filesystem::path writeFile(const std::string& name, std::span<const std::uint8_t> bytes) const;
    // Writes the settings file `name` and, when `backup` holds anything, its
    // ".backup"; answers the settings file's path.
    std::filesystem::path writeFileAndBackup(const std::string& name, std::span<const std::uint8_t> file,
                                             std::span<const std::uint8_t> backup) const;
    // Empties the folder and writes a settings file from the input up to its
    // first zero byte and, when anything follows, its ".backup" from the
    // rest; answers the settings file's path.
    std::filesystem::path writeSettingsFileAndBackup(const std::string& name, std::span<const std::uint8_t> input) const;

    const std::filesystem::path& folder() const { return folder_.path(); }
    const AppLog& log() const { return log_; }
    Logger logger(std::string category) { return Logger(clock_, systemLog_, std::move(category)); }

private:
    testing::ScratchFolder folder_;
    TestClock clock_;
    DiscardingSystemLog systemLog_;
    SessionHealthMonitor sessionHealth_;
    AppLog log_{clock_, systemLog_, sessionHealth_};
};

// The input up to its first zero byte and what follows it: targets that
// read two files take one from each part (JSON text never holds a zero byte).
std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> splitAtFirstZero(std::span<const std::uint8_t> input);

}  // namespace corvane::fuzzing
