// A program killed while it seals the journal, begins a restore and reopens
// the journal leaves files that read as one whole record, never a mix or a
// fragment, and a leftover temporary file is never read.

#include "CorvaneCore/restore/RestartRestoreFile.hpp"
#include "CorvaneCore/restore/RestartRestoreTestSupport.hpp"
#include "Support/CrashWriterProcess.hpp"
#include "Tools/RestartRestoreCrashContents.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(RestartRestoreCrashTest, AWriterKilledMidWriteLeavesBothFilesWhole) {
    const RestartRestoreContent contents[] = {restartRestoreCrashContent(false), restartRestoreCrashContent(true)};
    ASSERT_NE(contents[0], contents[1]);
    const auto isOneOfThem = [&](const RestartRestoreContent& content) { return content == contents[0] || content == contents[1]; };
    for (int round = 1; round <= 24; ++round) {
        SCOPED_TRACE("killed after round " + std::to_string(round));
        RestartRestoreFixture fixture;
        ASSERT_EQ(killCrashWriterAfter("restart_restore_crash_writer", fixture.folder(), round), round);
        const auto journal = restart_restore_file::decodeEnvelope(bytesOf(readFile(fixture.journalFile())));
        const auto pending = restart_restore_file::decodePending(bytesOf(readFile(fixture.pendingFile())));
        ASSERT_TRUE(journal);
        ASSERT_TRUE(pending);
        EXPECT_TRUE(isOneOfThem(journal->content));
        EXPECT_TRUE(isOneOfThem(pending->content));
        fixture.openJournal();
        EXPECT_TRUE(fixture.layoutMessages().empty());
    }
}

}  // namespace
}  // namespace corvane::testing
