/*
 * Opens a bus connection, subscribes to logind's sleep and shutdown signals and posts workspace
 * notifications from a dedicated thread. Setup runs in a fixed order: connection, stop eventfd,
 * matches, then the thread, which loops between processing the bus and polling. The signal
 * handlers run on that thread, inside sd_bus_process, and check the sender before posting. Once
 * started, the thread alone uses the bus until the destructor wakes it through the eventfd, joins
 * it and releases everything.
 */
#include "CorvanePlatform/linux/LogindSleepWatcher.hpp"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kPrepareForSleepMatch =
    "type='signal',path='/org/freedesktop/login1',interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";
constexpr const char* kPrepareForShutdownMatch =
    "type='signal',path='/org/freedesktop/login1',interface='org.freedesktop.login1.Manager',member='PrepareForShutdown'";

// Returns a started connection that the caller must release, or nullptr on failure. The explicit
// address needs the manual steps, and marking it as a bus client makes sd-bus register with the
// daemon, which gives the connection its unique name.
sd_bus* logindOpenBus(const std::optional<std::string>& address) {
    sd_bus* bus = nullptr;
    if (!address) return sd_bus_open_system(&bus) >= 0 ? bus : nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address->c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// Milliseconds until sd-bus wants to run again; -1 for never.
int logindPollTimeout(sd_bus* bus) {
    std::uint64_t until = 0;
    // sd-bus reports an absolute CLOCK_MONOTONIC time in microseconds, so it is compared with the
    // same clock; UINT64_MAX means no deadline.
    if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowMicroseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    // Rounded up, so that poll does not wake just before the deadline and spin: 1500 microseconds
    // left give (1500 + 999) / 1000 = 2 ms.
    return until <= nowMicroseconds ? 0 : static_cast<int>((until - nowMicroseconds + 999) / 1000);
}

}  // namespace

std::unique_ptr<LogindSleepWatcher> LogindSleepWatcher::start(Runtime& runtime, std::shared_ptr<NotificationCenter> workspaceCenter,
                                                              std::optional<std::string> busAddress) {
    sd_bus* bus = logindOpenBus(busAddress);
    if (bus == nullptr) return nullptr;
    const int stopFD = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFD < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    // From here the watcher owns the bus and the eventfd, so the failure return below frees both
    // through the destructor.
    std::unique_ptr<LogindSleepWatcher> watcher(new LogindSleepWatcher(std::move(workspaceCenter), bus, stopFD));
    // The match is in place before start returns, so no signal sent after it is missed.
    const sd_bus_message_handler_t handler = [](sd_bus_message* message, void* userData, sd_bus_error*) { return handleSignal(message, userData); };
    const sd_bus_message_handler_t shutdownHandler = [](sd_bus_message* message, void* userData, sd_bus_error*) {
        return handleShutdownSignal(message, userData);
    };
    if (sd_bus_add_match(bus, &watcher->slot_, kPrepareForSleepMatch, handler, watcher.get()) < 0 ||
        sd_bus_add_match(bus, &watcher->shutdownSlot_, kPrepareForShutdownMatch, shutdownHandler, watcher.get()) < 0) {
        return nullptr;
    }
    // The raw pointer stays valid for the thread: returning the unique_ptr moves ownership, not
    // the object, and the destructor joins before the members go.
    auto* raw = watcher.get();
    watcher->thread_ = runtime.startThread("corvane.logind", QualityOfService::utility, [raw] { raw->run(); });
    return watcher;
}

LogindSleepWatcher::LogindSleepWatcher(std::shared_ptr<NotificationCenter> workspaceCenter, sd_bus* bus, int stopFD)
    : workspaceCenter_(std::move(workspaceCenter)), bus_(bus), stopFD_(stopFD) {}

LogindSleepWatcher::~LogindSleepWatcher() {
    // There is no thread when start gave up on a match.
    if (thread_) {
        // An eventfd takes an eight-byte count. Nothing reads it back, so it stays readable and
        // the stop is seen even if run is not yet in poll.
        const std::uint64_t one = 1;
        (void)::write(stopFD_, &one, sizeof(one));
        thread_->join();
    }
    // The slots and the bus are released only after the join, as the thread uses them until then.
    sd_bus_slot_unref(slot_);
    sd_bus_slot_unref(shutdownSlot_);
    sd_bus_flush_close_unref(bus_);
    ::close(stopFD_);
}

void LogindSleepWatcher::run() {
    while (true) {
        const int processed = sd_bus_process(bus_, nullptr);
        if (processed < 0) return;
        // Messages already queued inside sd-bus do not make the descriptor readable, so the queue
        // is drained before polling.
        if (processed > 0) continue;
        // Events and timeout are asked for again on each pass, because processing can change what
        // sd-bus waits for.
        pollfd descriptors[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}, {stopFD_, POLLIN, 0}};
        if (::poll(descriptors, 2, logindPollTimeout(bus_)) < 0 && errno != EINTR) return;
        if ((descriptors[1].revents & POLLIN) != 0) return;
    }
}

// Compares the message's sender, a unique bus name, with the unique name the bus daemon gives as
// current owner of logind's name. It asks again for each signal, so a restarted logind is still
// recognised. A failed call counts as not logind.
bool LogindSleepWatcher::isFromLogind(sd_bus_message* message) {
    const char* sender = sd_bus_message_get_sender(message);
    if (sender == nullptr) return false;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int called = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", &error,
                                          &reply, "s", kLogindName);
    sd_bus_error_free(&error);
    const char* owner = nullptr;
    // owner points into the reply, so the comparison must come before the unref.
    const bool isOwner = called >= 0 && sd_bus_message_read(reply, "s", &owner) >= 0 && owner != nullptr && std::strcmp(owner, sender) == 0;
    sd_bus_message_unref(reply);
    return isOwner;
}

int LogindSleepWatcher::handleSignal(sd_bus_message* message, void* userData) {
    auto* watcher = static_cast<LogindSleepWatcher*>(userData);
    // sd-bus writes a "b" value as an int, so a bool here would be overrun.
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0 || !watcher->isFromLogind(message)) return 0;
    watcher->workspaceCenter_->post(std::string(sleeping != 0 ? workspace_notification::kWillSleep : workspace_notification::kDidWake));
    return 0;
}

int LogindSleepWatcher::handleShutdownSignal(sd_bus_message* message, void* userData) {
    auto* watcher = static_cast<LogindSleepWatcher*>(userData);
    int shuttingDown = 0;
    // False: a shutdown was cancelled, which nothing here waits for.
    if (sd_bus_message_read(message, "b", &shuttingDown) < 0 || shuttingDown == 0 || !watcher->isFromLogind(message)) return 0;
    watcher->workspaceCenter_->post(std::string(workspace_notification::kWillPowerOff));
    return 0;
}

}  // namespace corvane
