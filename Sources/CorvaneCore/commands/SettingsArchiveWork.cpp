/*
 * Binds settings work to one utility-priority serial queue and the main queue its outcomes return
 * on, and turns two of the bounded file reader's refusals into the errors that alerts show.
 */
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"

#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"

namespace corvane {

SettingsArchiveWork::SettingsArchiveWork(Runtime& runtime)
    : queue_(runtime.makeSerialQueue("corvane.settings-archive", QualityOfService::utility)), mainQueue_(runtime.mainQueue()) {}

void SettingsArchiveWork::submit(std::function<void()> block) { queue_->async(std::move(block)); }

Bytes SettingsArchiveWork::read(const std::filesystem::path& path) {
    try {
        return BoundedFileReader::read(path, maximumArchiveBytes);
    } catch (const BoundedFileReadError& error) {
        switch (error.error()) {
            case BoundedFileReader::ReadError::unsupportedFile: throw SettingsArchiveError::unsupportedFile();
            case BoundedFileReader::ReadError::tooLarge: throw SettingsArchiveError::tooLarge();
        }
        // Reached when neither case matched: the bare throw passes the caught reader error on
        // unchanged.
        throw;
    }
}

}  // namespace corvane
