#pragma once

// The corvane program as a user runs it, from a test or a tool that sits
// beside it in the build folder.

#include "Support/ScratchFolder.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::testing {

// The `corvane` built beside the running program.
std::filesystem::path corvaneProgram();

// The environment a started corvane runs in: a home of its own in `home`,
// no session bus, and this process's sanitizer options, so that a sanitizer
// build's corvane halts on a finding and reads the same suppressions as its
// test.
std::vector<std::string> corvaneEnvironment(const std::filesystem::path& home);

// A running corvane with its standard output and error read through pipes.
// It keeps its settings, lock and run marker in a home of its own, so runs
// neither touch the user's files nor meet each other's instance lock.
class CorvaneProcess {
public:
    // `stage` puts files into the home before the program starts; the
    // extra environment entries are added to the program's own.
    explicit CorvaneProcess(const std::vector<std::string>& arguments, const std::function<void(const std::filesystem::path& home)>& stage = {},
                            const std::vector<std::string>& extraEnvironment = {});
    ~CorvaneProcess();
    CorvaneProcess(const CorvaneProcess&) = delete;
    CorvaneProcess& operator=(const CorvaneProcess&) = delete;

    // Reads standard error until it contains `text`; false if the process
    // closed it first or nothing came for ten seconds (stretched in a
    // sanitizer build).
    bool waitForError(const std::string& text);
    // Waits until one of `texts` appears in the error output past `offset`.
    bool waitForAnyErrorAfter(std::size_t offset, const std::vector<std::string>& texts);

    // Reads whatever the program has written to its error output by now,
    // without waiting for more.
    const std::string& readAvailableError();

    void signal(int number);
    pid_t pid() const { return pid_; }

    const std::filesystem::path& home() const { return home_.path(); }
    // Where the program keeps its settings, lock and run marker.
    std::filesystem::path settingsFolder() const { return home_ / "data" / "Corvane"; }

    // Reads both outputs to their end and returns the exit status.
    int finish();
    // The same, when the process exits within `seconds`; absent when it
    // still runs then.
    std::optional<int> finishWithin(double seconds);

    const std::string& outText() const { return outText_; }
    // Everything the program has written to its error output by now. What
    // no wait has read yet is read first: a failure message that shows the
    // log must show its lines up to the failure, not up to the last wait.
    const std::string& errorText() const;

private:
    static bool readMore(int descriptor, std::string& into);
    // One read of what is there; false at the end of the output.
    static bool readOnce(int descriptor, std::string& into);

    pid_t pid_ = -1;
    int out_ = -1;
    int error_ = -1;
    std::string outText_;
    mutable std::string errorText_;
    std::optional<int> status_;
    ScratchFolder home_;
};

// Records Getting Started as finished, so corvane manages windows from its
// first moment; every started corvane gets it unless its test removes it.
void stageCompletedOnboarding(const std::filesystem::path& home);
// Turns trace dumps on in a home about to be started.
void stageTraceDumps(const std::filesystem::path& home);
// A default layout of two halves of the screen, one WorkArea each.
void stageHalvesLayout(const std::filesystem::path& home);
// The same layout written straight into a settings folder.
void writeHalvesLayout(const std::filesystem::path& settingsFolder);
// A default layout of four quarters of the screen: WorkAreas 1 and 2 above,
// 3 and 4 below, each row from the left.
void stageQuartersLayout(const std::filesystem::path& home);

// The error-level lines of a log: what a user would have to act on.
std::string errorLines(const std::string& log);

// The name of the first file moved into place in the watched folder (files
// are written under a hidden temporary name and renamed); none if none
// comes within ten seconds (stretched in a sanitizer build).
std::optional<std::string> waitForFileMovedIn(int watch);

std::string readText(const std::filesystem::path& path);
// The last line of a file a terminal writes what is typed into; empty if none.
std::string lastLineOf(const std::filesystem::path& file);

// Every line of the program's recent traces now: it is asked for a dump
// (SIGUSR1) and the dump read once written; empty if none comes.
std::string freshTraceDump(CorvaneProcess& corvane);

// The line Corvane logs once it enrolled the window with this id as it
// appeared on Desktop 1.
std::string enrolledLogLine(std::uint64_t windowID);

}  // namespace corvane::testing
