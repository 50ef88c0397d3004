/*
 * Checks how a window's class and program name are turned into the name shown in a desktop entry,
 * and which data folders are searched for entries. The lookup test writes entries into two scratch
 * folders that play the user's and the system's, then queries one index built over both. The
 * folder test feeds in made-up environment variables, so its result does not depend on the
 * machine.
 */
#include "CorvanePlatform/linux/DesktopEntryNames.hpp"

#include <gtest/gtest.h>

#include "Support/ScratchFolder.hpp"

#include <map>
#include <vector>

namespace corvane {
namespace {

TEST(DesktopEntryNames, AProgramIsNamedByTheEntryOfItsWindowClassOrOfItsProgramRegardlessOfCase) {
    testing::ScratchFolder user;
    testing::ScratchFolder system;
    std::filesystem::create_directories(user / "applications");
    // The entry in the "vendor" subfolder is found only if the search goes below "applications".
    std::filesystem::create_directories(system / "applications" / "vendor");
    testing::writeFile(system / "applications" / "firefox.desktop", "[Desktop Entry]\nName=Firefox\nExec=firefox %u\nStartupWMClass=firefox\n");
    testing::writeFile(system / "applications" / "vendor" / "editor.desktop", "[Desktop Entry]\nName=Text Editor\nExec=/usr/bin/edit-text\n");
    testing::writeFile(system / "applications" / "notes.desktop", "[Desktop Entry]\nName=System Notes\nStartupWMClass=Notes\n");
    // The user's own entry of the same file name hides the system's.
    testing::writeFile(user / "applications" / "notes.desktop", "[Desktop Entry]\nName=My Notes\nStartupWMClass=Notes\n");
    // Order matters: the user's folder comes first, so its notes.desktop wins and "NOTES" gives
    // "My Notes".
    const DesktopEntryNames names({user.path(), system.path()});

    const struct {
        const char* windowClass;
        const char* program;
        std::optional<std::string> name;
    } cases[] = {
        {"Firefox", "firefox-bin", "Firefox"},
        {"Edit-text", "edit-text", "Text Editor"},
        {"NoEntry", "edit-text", "Text Editor"},
        {"NOTES", "", "My Notes"},
        {"NoEntry", "nothing", std::nullopt},
        {"", "", std::nullopt},
    };
    // "Edit-text" matches through the entry's Exec program, as that entry has no window class.
    // With "NoEntry" the class finds nothing and the program decides; empty strings match no
    // entry.
    for (const auto& c : cases) EXPECT_EQ(names.name(c.windowClass, c.program), c.name) << c.windowClass << " / " << c.program;
}

TEST(DesktopEntryNames, TheFoldersAreTheUsersThenTheSystemsAbsoluteOnes) {
    const auto folders = [](std::map<std::string, std::string> variables) {
        return DesktopEntryNames::dataFolders([&](std::string_view name) -> std::optional<std::string> {
            auto found = variables.find(std::string(name));
            return found == variables.end() ? std::nullopt : std::optional(found->second);
        });
    };
    using Paths = std::vector<std::filesystem::path>;
    EXPECT_EQ(folders({{"HOME", "/home/u"}}), (Paths{"/home/u/.local/share", "/usr/local/share", "/usr/share"}));
    // The "relative" item is dropped because it is not an absolute path, and the others keep their
    // order.
    EXPECT_EQ(folders({{"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/opt/share:relative:/usr/share"}}), (Paths{"/data", "/opt/share", "/usr/share"}));
    // Without HOME or XDG_DATA_HOME there is no user folder, and only the two default system
    // folders remain.
    EXPECT_EQ(folders({}), (Paths{"/usr/local/share", "/usr/share"}));
}

}  // namespace
}  // namespace corvane
