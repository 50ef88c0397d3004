// Corvane's folders are made the user's own and private before use, and
// interrupted writes are cleared out of them.

#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvanePlatform/PrivateFolderCheck.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::permissionsOf;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

using Kind = PrivateFolderOutcome::Kind;

TEST(PrivateFolderCheck, MakesTheFolderPrivateAndRefusesOneThatIsNotTheUsersOwn) {
    // `stage` lays out one starting state inside an empty scratch folder and returns the path to
    // check, which need not exist yet.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& scratch)> stage;
        Kind kind;
        const char* messagePart;
    };
    // The mode is set by a separate chmod because the umask limits what create_directory gives:
    // under 022 a folder meant to be 0777 would come out as 0755, and the message expected below
    // names 0777. The inner lambda copies `mode`, since it runs long after this call has returned.
    const auto folderWithMode = [](mode_t mode) {
        return [mode](const fs::path& s) {
            fs::create_directory(s / "Corvane");
            ::chmod((s / "Corvane").c_str(), mode);
            return s / "Corvane";
        };
    };
    const Case cases[] = {
        {"missing, with missing parents", [](const fs::path& s) { return s / "config" / "Corvane"; }, Kind::created, ""},
        {"private already", folderWithMode(0700), Kind::ready, ""},
        {"open to everyone", folderWithMode(0777), Kind::tightened, "was open to others (mode 0777); it is now private (0700)"},
        {"readable by the group", folderWithMode(0750), Kind::tightened, "(mode 0750)"},
        {"a link to a private folder",
         [](const fs::path& s) {
             // The target is private and the user's own, so the link itself is the only ground for
             // refusal.
             fs::create_directory(s / "elsewhere");
             ::chmod((s / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(s / "elsewhere", s / "Corvane");
             return s / "Corvane";
         },
         Kind::refused, "because it is a symbolic link."},
        {"a dangling link",
         [](const fs::path& s) {
             // Nothing is ever made at "nowhere". A check that followed the link would find the
             // folder missing, so the link has to be examined as a link.
             fs::create_directory_symlink(s / "nowhere", s / "Corvane");
             return s / "Corvane";
         },
         Kind::refused, "because it is a symbolic link."},
        {"a file",
         [](const fs::path& s) {
             writeFile(s / "Corvane", "in the way");
             return s / "Corvane";
         },
         Kind::refused, "because it is not a folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scratch folder for each case keeps one "Corvane" entry from colliding with the
        // next.
        ScratchFolder scratch;
        const fs::path folder = c.stage(scratch.path());
        const PrivateFolderOutcome outcome = preparePrivateFolder(folder);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.message;
        EXPECT_NE(outcome.message.find(c.messagePart), std::string::npos) << outcome.message;
        // Every accepted outcome ends at 0700, whatever the mode was before. A refused path may be
        // a link or a file, so there the message is checked instead, with the full path in it.
        if (c.kind != Kind::refused) {
            EXPECT_EQ(permissionsOf(folder), 0700u);
        } else {
            EXPECT_TRUE(outcome.message.starts_with("Corvane does not use its folder " + folder.string())) << outcome.message;
        }
    }
}

TEST(PrivateFolderCheck, RefusesAFolderOfAnotherUserAndLeavesItsModeAlone) {
    ScratchFolder scratch;
    fs::path folder = scratch / "Corvane";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    // Without the right to give a folder away, one the system owns stands in.
    if (::chown(folder.c_str(), 65534, 65534) != 0) folder = "/";
    // Read only after the folder has been chosen, so the comparison at the end holds for the
    // scratch folder and for "/" alike.
    const unsigned before = permissionsOf(folder);

    const PrivateFolderOutcome outcome = preparePrivateFolder(folder);

    EXPECT_EQ(outcome.kind, Kind::refused);
    EXPECT_NE(outcome.message.find("because it belongs to another user."), std::string::npos) << outcome.message;
    EXPECT_EQ(permissionsOf(folder), before);
}

// Sets the access and modification times; the inode's own change time cannot be set this way. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void setChangeTime(const fs::path& path, time_t seconds) {
    const utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST(AtomicFileWriterLeftovers, RemovesOnlyItsOwnTemporaryFilesFromBeforeTheProcessStarted) {
    ScratchFolder scratch;
    const time_t started = 1'800'000'000;
    // `changed` applies to regular files only. An entry with regularFile false becomes a link to
    // "target" and keeps the time of its making, because utime would follow the link and alter the
    // target.
    struct Case {
        const char* name;
        bool regularFile;
        time_t changed;
        bool removed;
    };
    // The names that go have a leading dot, ".tmp-" and six characters, as in "a1B2c3"; "toolong"
    // has seven and stays. Age decides the rest: one second before the start is removed, five
    // seconds after it is kept, since that write may still be under way.
    const Case cases[] = {
        {".window-rules.json.tmp-a1B2c3", true, started - 60, true},
        {".user-defaults.json.tmp-ZZZZZZ", true, started - 1, true},
        {".layouts.json.tmp-q9w8e7", true, started + 5, false},
        {".layouts.json.tmp-linked", false, started - 60, false},
        {"window-rules.json", true, started - 60, false},
        {"window-rules.json.backup", true, started - 60, false},
        {".window-rules.json.tmp-toolong", true, started - 60, false},
        {"user-defaults.json.tmp", true, started - 60, false},
    };
    writeFile(scratch / "target", "kept");
    for (const Case& c : cases) {
        if (c.regularFile) {
            writeFile(scratch / c.name, "partial");
            setChangeTime(scratch / c.name, c.changed);
        } else {
            fs::create_symlink(scratch / "target", scratch / c.name);
        }
    }

    const auto removed = AtomicFileWriter::removeLeftovers(scratch.path(), static_cast<double>(started));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // symlink_status looks at the entry itself, so the link counts as present whatever has
        // become of its target.
        EXPECT_EQ(!fs::exists(fs::symlink_status(scratch / c.name)), c.removed);
        // The returned list must name each removed path exactly once and no kept one.
        EXPECT_EQ(std::ranges::count(removed, scratch / c.name), c.removed ? 1 : 0);
    }
    EXPECT_EQ(readFile(scratch / "target"), "kept");
}

TEST(AtomicFileWriterLeftovers, WritesLeaveNothingBehindAndMakeNoFileOthersCanRead) {
    ScratchFolder scratch;
    const fs::path file = scratch / "window-rules.json";
    AtomicFileWriter::write(bytesOf("{}"), file);
    EXPECT_EQ(permissionsOf(file), 0600u);
    // Without this positive check, the loop below would also pass if isTemporaryName said no to
    // everything.
    EXPECT_TRUE(AtomicFileWriter::isTemporaryName(".window-rules.json.tmp-AbC123"));
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        EXPECT_FALSE(AtomicFileWriter::isTemporaryName(entry.path().filename().string())) << entry.path();
    }
}

}  // namespace
}  // namespace corvane
