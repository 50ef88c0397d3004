#pragma once

// Input services on X11. Listen-only taps and global monitors see the
// server's raw events (they never take input from anyone); they are handed
// out through the same bookkeeping the simulated desktop uses, fed by the
// event thread. Filter taps hold the keyboard through the input system's
// key filter.
// This process has no windows of its own on X11, so local monitors see
// nothing; secure event input does not exist there.

#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/x11/X11InputSystem.hpp"

#include <functional>
#include <memory>

namespace corvane {

class X11Input final : public InputServices {
public:
    X11Input(Runtime& runtime, std::shared_ptr<X11InputSystem> system);

    std::shared_ptr<EventTap> createListenOnlyEventTap(std::uint64_t eventMask, EventTapCallback callback) override;
    std::shared_ptr<EventTap> createFilterEventTap(std::uint64_t eventMask, EventFilterTapCallback callback) override;
    bool postKeyboardEvent(const SyntheticKeyboardEvent& event) override;
    std::optional<EventMonitorToken> addGlobalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) override;
    std::optional<EventMonitorToken> addLocalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) override;
    void removeMonitor(EventMonitorToken token) override;
    std::uint64_t modifierFlags() override;
    double secondsSinceLastInputEvent() override;
    std::optional<PlistValue> copySessionDictionary() override;
    bool isSecureEventInputEnabled() override;
    // Each input event the server sent before it handled this call's
    // request (also X11Desktop's input barrier).
    void afterInputSeen(std::function<void()> passed) override;

private:
    Runtime& runtime_;
    std::shared_ptr<X11InputSystem> system_;
    std::shared_ptr<SimInput> fanOut_;
};

}  // namespace corvane
