#pragma once

// What one application of WorkArea frames did: how many windows were
// written, how many took their frame, and each window that refused it.

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"

namespace corvane {

struct LayoutWindowApplicationFailure {
    std::shared_ptr<ManagedWindow> window;
    // The error the write threw.
    std::exception_ptr error;
    Uuid trackingID{};
    // The application name, then " - " and the title the window showed when
    // it refused, when there is one.
    std::string displayName;
    std::string errorDescription;
};

struct LayoutApplicationReport {
    int attemptedCount = 0;
    int succeededCount = 0;
    std::vector<LayoutWindowApplicationFailure> failures{};

    void recordSuccess() {
        ++attemptedCount;
        ++succeededCount;
    }

    // `shownName`: how the window is named in messages, with the title it shows now.
    void recordFailure(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error, std::string shownName) {
        ++attemptedCount;
        failures.push_back({window, error, window->trackingID(), std::move(shownName), describeError(error)});
    }

    // Adds another report's counts and appends its failures.
    void append(const LayoutApplicationReport& other) {
        attemptedCount += other.attemptedCount;
        succeededCount += other.succeededCount;
        failures.insert(failures.end(), other.failures.begin(), other.failures.end());
    }
};

}  // namespace corvane
