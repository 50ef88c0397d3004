/*
 * Turns requests for a dump into jobs on one serial queue. A notification or a call to schedule
 * goes through enqueue, which admits the label under the state lock; the job later reads the log's
 * lines and hands them to write. Observers and jobs hold weak references, so they do not keep the
 * object alive and do nothing once it is gone. Until startListening has run, enqueue turns
 * requests away.
 */
#include "CorvaneCore/shell/TraceDump.hpp"

#include "CorvaneCore/shell/PrivateFolder.hpp"

#include <utility>

namespace corvane {

std::shared_ptr<TraceDump> TraceDump::make(Runtime& runtime, const AppLog& log, std::shared_ptr<NamedNotificationCenter> darwin,
                                           std::shared_ptr<NamedNotificationCenter> distributed,
                                           std::filesystem::path applicationSupportDirectory) {
    // The constructor is private, so std::make_shared cannot call it. Shared ownership is
    // required, because weak_from_this gives an empty pointer without it.
    return std::shared_ptr<TraceDump>(
        new TraceDump(runtime, log, std::move(darwin), std::move(distributed), std::move(applicationSupportDirectory)));
}

TraceDump::TraceDump(Runtime& runtime, const AppLog& log, std::shared_ptr<NamedNotificationCenter> darwin,
                     std::shared_ptr<NamedNotificationCenter> distributed, std::filesystem::path applicationSupportDirectory)
    : runtime_(&runtime),
      log_(&log),
      darwin_(std::move(darwin)),
      distributed_(std::move(distributed)),
      applicationSupportDirectory_(std::move(applicationSupportDirectory)),
      writeQueue_(runtime.makeSerialQueue(std::string(kWriteQueueLabel), QualityOfService::utility)) {}

TraceDump::~TraceDump() {
    // The raw center pointers are still valid here: the shared pointers that own them are members,
    // released only after this body ends.
    for (const auto& [center, token] : observers_) center->removeObserver(token);
}

std::filesystem::path TraceDump::directory(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / kFolderName;
}

std::filesystem::path TraceDump::defaultDirectory() const { return directory(applicationSupportDirectory_); }

bool TraceDump::isSchedulingEnabled() const {
    return state_.withLock([](const State& state) { return state.schedulingEnabled; });
}

void TraceDump::startListening() {
    const bool alreadyListening = state_.withLock([](State& state) {
        state.schedulingEnabled = true;
        // Setting the flag and reading its old value in one locked step lets a single caller go on
        // to register the observers, even when several call at once.
        return std::exchange(state.listening, true);
    });
    if (alreadyListening) return;

    std::weak_ptr<TraceDump> weakSelf = weak_from_this();
    observers_.emplace_back(darwin_.get(), darwin_->addObserver(std::string(darwin_notification::kDumpTraces), [weakSelf](const std::string&) {
        if (auto self = weakSelf.lock()) self->enqueue(kManualLabel, std::nullopt);
    }));
    observers_.emplace_back(distributed_.get(),
                            distributed_->addObserver(std::string(distributed_notification::kScreenIsLocked), [weakSelf](const std::string&) {
                                if (auto self = weakSelf.lock()) self->log_->trace("session.screen-locked");
                            }));
    observers_.emplace_back(distributed_.get(),
                            distributed_->addObserver(std::string(distributed_notification::kScreenIsUnlocked), [weakSelf](const std::string&) {
                                auto self = weakSelf.lock();
                                if (!self) return;
                                self->log_->trace("session.screen-unlocked");
                                // One unlock queues two dumps, after 20 and 180 seconds, and their
                                // different labels keep them from blocking each other. A second
                                // unlock 10 seconds later adds neither, since both labels still
                                // wait.
                                self->schedule(kUnlockShortLabel, kUnlockShortDelay);
                                self->schedule(kUnlockLongLabel, kUnlockLongDelay);
                            }));
}

void TraceDump::schedule(std::string_view label, double after) { enqueue(label, after); }

void TraceDump::enqueue(std::string_view label, std::optional<double> delay) {
    const bool accepted = state_.withLock([&](State& state) {
        if (!state.schedulingEnabled) return false;
        // The second value of emplace is false when the label is already in the set. The newer
        // request is then dropped and the waiting one keeps its original time.
        return state.pendingLabels.emplace(label).second;
    });
    if (!accepted) return;

    std::weak_ptr<TraceDump> weakSelf = weak_from_this();
    auto job = [weakSelf, label = std::string(label)] {
        if (auto self = weakSelf.lock()) self->writeCurrentLines(label);
    };
    if (delay) {
        writeQueue_->asyncAfter(*delay, std::move(job));
    } else {
        writeQueue_->async(std::move(job));
    }
}

void TraceDump::writeCurrentLines(const std::string& label) {
    // A request arriving from now on asks for lines newer than the ones
    // read below, so it queues a dump of its own.
    state_.withLock([&](State& state) { state.pendingLabels.erase(label); });
    const std::vector<std::string> lines = log_->recentTransitions();
    const Clock& clock = runtime_->clock();
    write(label, lines, clock.wallClockSeconds(), clock.uptime(), defaultDirectory());
}

}  // namespace corvane
