#pragma once

// A lock around one kind of critical section that other work must not
// interleave with, which traces slow sections: a main-thread caller that
// waited at least 2 ms for the gate, and any other caller that held it at
// least 25 ms, is traced as "gate.critical-section" after the gate is
// released, under the gate's name.

#include <memory>
#include <string>
#include <utility>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class CriticalSectionGate {
public:
    static constexpr double kMainThreadWaitThreshold = 0.002;
    static constexpr double kHoldThreshold = 0.025;

    enum class Reentrancy { reentrant, nonReentrant };

    CriticalSectionGate(Runtime& runtime, const AppLog& log, const std::string& lockName, std::string gateName, Reentrancy reentrancy)
        : runtime_(&runtime),
          log_(&log),
          gateName_(std::move(gateName)),
          lock_(reentrancy == Reentrancy::reentrant ? runtime.makeRecursiveMutex(lockName) : runtime.makeMutex(lockName)) {}
    CriticalSectionGate(const CriticalSectionGate&) = delete;
    CriticalSectionGate& operator=(const CriticalSectionGate&) = delete;

    bool callerIsOnMainThread() const { return runtime_->isMainThread(); }
    // Runs the body under the gate and returns its result or rethrows its
    // error.
    template <class Body>
    decltype(auto) withCriticalSection(Body&& body) {
        Section section(*this);
        return std::forward<Body>(body)();
    }

private:
    // Takes the gate when made; releases it and traces slow sections when
    // the body leaves, by result or error.
    class Section {
    public:
        explicit Section(CriticalSectionGate& gate);
        ~Section();
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        CriticalSectionGate& gate_;
        bool isMainThread_;
        double requestedAt_;
        double acquiredAt_;
    };

    Runtime* runtime_;
    const AppLog* log_;
    std::string gateName_;
    std::shared_ptr<Mutex> lock_;
};

}  // namespace corvane
