#pragma once

// Corvane's folders hold the user's settings; a folder another local user can
// write into, or one that leads somewhere else, lets that user plant links
// and files Corvane would then trust. Each folder is made the user's own and
// private before anything is read from or written into it.

#include <filesystem>
#include <string>

namespace corvane {

struct PrivateFolderOutcome {
    enum class Kind {
        // It existed and was private already.
        ready,
        created,
        // It existed with access for the group or others, now removed.
        tightened,
        // A symbolic link, not a folder, another user's, or not reachable:
        // nothing may be kept in it.
        refused,
    };
    Kind kind = Kind::ready;
    // The mode it had (tightened) or why it is refused (refused), as a
    // sentence to log and show.
    std::string message;
};

// Creates the folder 0700 (and its missing parents, also 0700), or
// checks and tightens the existing one, never following a link at the
// folder's own name. Never throws.
PrivateFolderOutcome preparePrivateFolder(const std::filesystem::path& folder);

}  // namespace corvane
