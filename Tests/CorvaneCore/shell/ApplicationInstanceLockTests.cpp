/*
 * Takes the instance lock on real files in a scratch folder, from one process and against a forked
 * child. Each test passes the result of acquire to one of two helpers, which pull out the lock or
 * the report of its holder. The lock decides who may run, while the pid in the file only names the
 * owner, so the tests change one without the other.
 */
#include "CorvaneCore/shell/ApplicationInstanceLock.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::permissionsOf;
using testing::readFile;
using testing::writeFile;

// Taken by value so that the lock can be moved out. A refusal adds a failure and returns null
// without ending the test. The caller must keep the result, since destroying it releases the lock.
std::unique_ptr<ApplicationInstanceLock> expectAcquired(ApplicationInstanceLock::Acquisition acquisition) {
    auto* acquired = std::get_if<ApplicationInstanceLock::Acquired>(&acquisition);
    if (acquired == nullptr) {
        ADD_FAILURE() << "the lock was not acquired";
        return nullptr;
    }
    return std::move(acquired->lock);
}

// Returns a copy, so the report outlives a temporary acquisition.
std::optional<ApplicationInstanceLock::HeldByAnotherInstance> heldBy(const ApplicationInstanceLock::Acquisition& acquisition) {
    if (const auto* held = std::get_if<ApplicationInstanceLock::HeldByAnotherInstance>(&acquisition)) return *held;
    return std::nullopt;
}

class ApplicationInstanceLockTest : public ::testing::Test {
protected:
    ScratchFolder applicationSupport;
    std::filesystem::path lockFile = ApplicationInstanceLock::lockFileURL(applicationSupport.path());
};

TEST_F(ApplicationInstanceLockTest, LivesInThePrivateSettingsFolderAndNamesItsOwner) {
    std::filesystem::create_directories(lockFile.parent_path());
    std::filesystem::permissions(lockFile.parent_path(), std::filesystem::perms(0755));
    // Thirteen digits are longer than a pid, so if the old text were not cut off, its tail would
    // remain after the new one. The modes are also wider than the ones expected below.
    writeFile(lockFile, std::string("1234567890123\n"));
    std::filesystem::permissions(lockFile, std::filesystem::perms(0644));

    auto lock = expectAcquired(ApplicationInstanceLock::acquire(lockFile));

    EXPECT_EQ(lockFile, applicationSupport.path() / "Corvane" / "instance.lock");
    EXPECT_EQ(permissionsOf(lockFile.parent_path()), 0700u);
    EXPECT_EQ(permissionsOf(lockFile), 0600u);
    EXPECT_EQ(readFile(lockFile), std::to_string(::getpid()) + "\n");
}

TEST_F(ApplicationInstanceLockTest, ASecondAcquirerInTheSameProcessIsTurnedAwayUntilTheLockIsReleased) {
    auto first = expectAcquired(ApplicationInstanceLock::acquire(lockFile));

    // A lock that belongs to the process as a whole, such as an fcntl record lock, would let this
    // second call through.
    const auto second = heldBy(ApplicationInstanceLock::acquire(lockFile));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->ownerPID, ::getpid());

    first.reset();
    EXPECT_NE(expectAcquired(ApplicationInstanceLock::acquire(lockFile)), nullptr);
}

TEST_F(ApplicationInstanceLockTest, ALockHeldByAnotherProcessReportsThatProcess) {
    std::filesystem::create_directories(lockFile.parent_path());
    // Made before the fork, so that the child need not allocate memory.
    const std::string path = lockFile.string();
    // One pipe tells the parent that the lock is held, the other tells the child to leave.
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the child holds the lock and names itself
        // in the file until the parent closes the release pipe.
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0 || ::ftruncate(descriptor, 0) != 0) ::_exit(1);
        char digits[16];
        int length = 0;
        // Digits come out lowest first: 812 gives 2, 1, 8, and the loop below turns them round.
        for (pid_t pid = ::getpid(); pid > 0; pid /= 10) digits[length++] = static_cast<char>('0' + pid % 10);
        char text[18];
        for (int i = 0; i < length; ++i) text[i] = digits[length - 1 - i];
        text[length] = '\n';
        if (::write(descriptor, text, static_cast<size_t>(length + 1)) != length + 1) ::_exit(1);
        // Sent after locking and writing, so the parent cannot look too early.
        if (::write(locked[1], "x", 1) != 1) ::_exit(1);
        // The child must close its own copy of the write end, or its read would not end when the
        // parent closes the other.
        char ignored;
        ::close(release[1]);
        [[maybe_unused]] const ssize_t end = ::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char signal;
    // If the child fails early, its end of the pipe closes and this read returns 0 instead of
    // waiting.
    ASSERT_EQ(::read(locked[0], &signal, 1), 1);

    const auto held = heldBy(ApplicationInstanceLock::acquire(lockFile));

    ::close(release[1]);
    // The child is reaped before the assertions, so a failed one leaves no process behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(locked[0]);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->ownerPID, child);
    // The owner is gone with its descriptor: the next launch takes over.
    EXPECT_NE(expectAcquired(ApplicationInstanceLock::acquire(lockFile)), nullptr);
}

TEST_F(ApplicationInstanceLockTest, ReadsTheOwnerOnlyFromAPositiveDecimalNumber) {
    auto holder = expectAcquired(ApplicationInstanceLock::acquire(lockFile));
    struct Case {
        const char* contents;
        std::optional<ProcessID> owner;
    };
    // Space around the number is accepted, space inside it is not. 99999999999 is above
    // 2147483647, the largest 32-bit pid.
    const Case cases[] = {
        {"  812\n\n", 812}, {"+812", 812},    {"0", std::nullopt},           {"-812", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"8 12", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("contents \"") + c.contents + "\"");
        writeFile(lockFile, std::string(c.contents));
        const auto held = heldBy(ApplicationInstanceLock::acquire(lockFile));
        // The lock is still held even when the text names no owner.
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->ownerPID, c.owner);
    }
}

TEST_F(ApplicationInstanceLockTest, RefusesALinkOrSpecialFileAndChangesNothingThroughIt) {
    std::filesystem::create_directories(lockFile.parent_path());
    const std::filesystem::path target = applicationSupport / "target";
    writeFile(target, std::string("precious"));
    // Differs from the 0600 that acquire sets, so a mode change through the link would show.
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    struct Case {
        const char* name;
        // Returns void because ASSERT_EQ needs that in the function around it.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"symbolic link", [&] { std::filesystem::create_symlink(target, lockFile); }},
        {"directory", [&] { std::filesystem::create_directory(lockFile); }},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link itself and not its target.
        std::filesystem::remove_all(lockFile);
        c.make();
        EXPECT_THROW(ApplicationInstanceLock::acquire(lockFile), ApplicationInstanceLockError);
    }
    EXPECT_EQ(readFile(target), "precious");
    EXPECT_EQ(permissionsOf(target), 0644u);
    // Reads the mode of the named pipe, so that case must stay last.
    EXPECT_EQ(permissionsOf(lockFile), 0644u);
}

}  // namespace
}  // namespace corvane
