#pragma once

// The one serial queue that carries blocking settings work (archive export
// and import, rule saves, the rule editor's load, layer commands from the
// settings), so such work never runs on the main thread and never overlaps:
// pieces run one at a time, in the order they were handed in.

#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// What a piece of work ended with: its value, or the error it threw.
template <typename T>
using SettingsWorkResult = std::expected<T, std::exception_ptr>;

class SettingsArchiveWork {
public:
    // Archives and the files read with them are at most 8 MiB.
    static constexpr std::size_t maximumArchiveBytes = 8'388'608;

    explicit SettingsArchiveWork(Runtime& runtime);

    // Runs `work` on the settings queue and hands what it returned or threw
    // to `completion` on the main queue, exactly once. Never blocks the
    // caller. `work` must not wait for the main thread, which may be
    // waiting for it.
    template <typename T>
    void run(std::function<T()> work, std::function<void(SettingsWorkResult<T>)> completion) {
        submit([work = std::move(work), completion = std::move(completion), main = mainQueue_]() mutable {
            auto result = perform(work);
            main->async([completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
        });
    }

    // Runs `block` on the main queue after what is queued there already.
    void afterQueuedMainWork(std::function<void()> block) { mainQueue_->async(std::move(block)); }

    // Reads a settings archive file: no symbolic link, a regular file, at
    // most maximumArchiveBytes. Throws SettingsArchiveError for a file that
    // is not regular or too large, the system's error otherwise. Blocking:
    // meant to run inside run().
    static Bytes read(const std::filesystem::path& path);

private:
    template <typename T>
    static SettingsWorkResult<T> perform(const std::function<T()>& work) {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                return {};
            } else {
                return work();
            }
        } catch (...) {
            // The runtime stopping this thread is no failure of the work.
            rethrowIfRuntimeInterruption(std::current_exception());
            return std::unexpected(std::current_exception());
        }
    }

    void submit(std::function<void()> block);

    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<DispatchQueue> mainQueue_;
};

}  // namespace corvane
