/*
 * Makes folders private through one platform check and clears out what interrupted writes left
 * behind. A refused folder raises an exception in the single-folder call, while the call for
 * several collects the refusal and carries on with the next.
 */
#include "CorvaneCore/shell/PrivateFolder.hpp"

#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvanePlatform/PrivateFolderCheck.hpp"

#include <stdexcept>

namespace corvane {

void createPrivateFolder(const std::filesystem::path& folder) {
    const PrivateFolderOutcome outcome = preparePrivateFolder(folder);
    if (outcome.kind == PrivateFolderOutcome::Kind::refused) throw std::runtime_error(outcome.message);
}

// Only joins the path; the folder is not created here.
std::filesystem::path settingsFolder(const std::filesystem::path& applicationSupportDirectory) {
    return applicationSupportDirectory / "Corvane";
}

SecuredFolders securePrivateFolders(const std::vector<std::filesystem::path>& folders, const Logger& log) {
    SecuredFolders secured;
    for (const auto& folder : folders) {
        PrivateFolderOutcome outcome = preparePrivateFolder(folder);
        // A tightened folder is logged and still counts as usable.
        if (outcome.kind == PrivateFolderOutcome::Kind::tightened) log.notice(outcome.message);
        if (outcome.kind != PrivateFolderOutcome::Kind::refused) {
            secured.usable.push_back(folder);
            continue;
        }
        // Logging comes before the move below, which would leave the message without its text.
        log.error(outcome.message + " Window management is paused until the folder is the user's own.");
        secured.refusals.push_back(std::move(outcome.message));
    }
    return secured;
}

// The time limit spares newer files, such as writes this process has in progress.
void removeInterruptedWrites(const std::vector<std::filesystem::path>& folders, double startedAtSecondsSince1970, const Logger& log) {
    for (const auto& folder : folders) {
        for (const auto& removed : AtomicFileWriter::removeLeftovers(folder, startedAtSecondsSince1970)) {
            log.info("Removed " + removed.string() + ", left by a write that was interrupted.");
        }
    }
}

}  // namespace corvane
