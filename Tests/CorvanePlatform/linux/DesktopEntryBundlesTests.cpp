/*
 * Checks how an application's identifier and names are obtained from desktop entry text and from
 * paths on disk. The first two tests pass text straight to parseDesktopEntry; the last goes
 * through DesktopEntryBundles with real files in a scratch folder, since file type, permissions
 * and content all decide the answer there.
 */
#include "CorvanePlatform/linux/DesktopEntryBundles.hpp"

#include <gtest/gtest.h>

#include "Support/ScratchFolder.hpp"

namespace corvane {
namespace {

TEST(DesktopEntryBundles, ReadTheEntrysNameAndWindowClass) {
    // Only the [Desktop Entry] group counts, so "New Window" and "wrong" are passed over. The
    // localized Name[de] is ignored, the blanks and carriage return around "Notes" are trimmed,
    // and the first Name wins over "Second".
    const ApplicationBundleInfo info = parseDesktopEntry(
        "# a comment\n[Desktop Action new]\nName=New Window\nStartupWMClass=wrong\n[Desktop Entry]\nName[de]=Notizen\nName = Notes \r\n"
        "StartupWMClass=notes-app\nName=Second\n");
    EXPECT_EQ(info.bundleIdentifier, "notes-app");
    EXPECT_EQ(info.displayName, "Notes");
    EXPECT_EQ(info.name, "Notes");
    EXPECT_EQ(parseDesktopEntry("[Desktop Entry]\nName=Plain\nStartupWMClass=\n").bundleIdentifier, std::nullopt);
}

TEST(DesktopEntryBundles, WithoutAWindowClassTheProgramItRunsNamesTheApplication) {
    // The identifier is the last path component of the command, without its arguments; quotes keep
    // "/opt/My App/app" together despite the space. A StartupWMClass takes precedence over Exec.
    const struct {
        const char* entry;
        std::optional<std::string> identifier;
    } cases[] = {
        {"[Desktop Entry]\nName=Run\nExec=/usr/bin/rofi -show run\n", "rofi"},
        {"[Desktop Entry]\nName=Quoted\nExec=\"/opt/My App/app\" %U\n", "app"},
        {"[Desktop Entry]\nName=Both\nExec=xterm\nStartupWMClass=XTerm\n", "XTerm"},
        {"[Desktop Entry]\nName=Neither\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDesktopEntry(c.entry).bundleIdentifier, c.identifier) << c.entry;
}

TEST(DesktopEntryBundles, OnlyDesktopFilesAndProgramsAreApplications) {
    testing::ScratchFolder folder;
    testing::writeFile(folder / "xterm.desktop", "[Desktop Entry]\nName=XTerm\nStartupWMClass=XTerm\n");
    testing::writeFile(folder / "notes.txt", "[Desktop Entry]\nName=Notes\n");
    DesktopEntryBundles bundles;
    const auto xterm = bundles.bundle(folder / "xterm.desktop");
    ASSERT_TRUE(xterm);
    EXPECT_EQ(xterm->bundleIdentifier, "XTerm");
    EXPECT_EQ(bundles.bundle(folder / "notes.txt"), std::nullopt);
    EXPECT_EQ(bundles.bundle(folder / "missing.desktop"), std::nullopt);
    // The right extension is not enough: a folder with that name is no entry.
    std::filesystem::create_directory(folder / "dir.desktop");
    EXPECT_EQ(bundles.bundle(folder / "dir.desktop"), std::nullopt);

    // A program without a desktop entry is named by its file name.
    testing::writeFile(folder / "rofi", "#!/bin/sh\n");
    // The execute permission is needed along with the script's "#!" opening; the "hostname" file
    // below has the permission alone and is refused.
    std::filesystem::permissions(folder / "rofi", std::filesystem::perms::owner_all);
    EXPECT_EQ(bundles.bundle(folder / "rofi"), (ApplicationBundleInfo{.bundleIdentifier = "rofi", .displayName = std::nullopt, .name = "rofi"}));
    // An execute bit on a text file makes no program of it.
    testing::writeFile(folder / "hostname", "corvane-host\n");
    std::filesystem::permissions(folder / "hostname", std::filesystem::perms::owner_all);
    EXPECT_EQ(bundles.bundle(folder / "hostname"), std::nullopt);
    EXPECT_TRUE(bundles.bundle("/bin/sh")) << "a compiled program is one";
    std::filesystem::create_directory(folder / "bin");
    EXPECT_EQ(bundles.bundle(folder / "bin"), std::nullopt) << "a folder is no program";
}

}  // namespace
}  // namespace corvane
