#pragma once

// System-wide hot keys: a key combination registered under a four-character
// signature and an id; a press of it is handed to this process's one press
// handler on the main queue, and the key does not reach the focused
// application. Combinations are physical keys (virtual key codes, see
// KeyboardLayout.hpp) with the modifier masks below.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

// Modifier masks of a hot-key combination, combined by bitwise or.
namespace hot_key_modifier {
inline constexpr std::uint32_t kCommand = 0x100;
inline constexpr std::uint32_t kShift = 0x200;
inline constexpr std::uint32_t kOption = 0x800;
inline constexpr std::uint32_t kControl = 0x1000;
inline constexpr std::uint32_t kAll = kCommand | kShift | kOption | kControl;
}  // namespace hot_key_modifier

// Statuses of the hot-key service; 0 is success.
namespace hot_key_status {
inline constexpr std::int32_t kSuccess = 0;
// A bad argument (modifier bits outside hot_key_modifier::kAll).
inline constexpr std::int32_t kInvalidParameter = -50;
// The combination is already held, by this process or another one.
inline constexpr std::int32_t kAlreadyHeld = -9878;
// The key code names no key of this keyboard.
inline constexpr std::int32_t kInvalidHotKey = -9879;
// The service has no connection to the input system.
inline constexpr std::int32_t kUnavailable = -9880;
}  // namespace hot_key_status

struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

// The reference of one registration; 0 is none.
struct HotKeyRegistration {
    std::uint64_t value = 0;
    friend bool operator==(const HotKeyRegistration&, const HotKeyRegistration&) = default;
};

// Called on the main queue once per press (a key held down is one press;
// its release and auto-repeat call nothing).
using HotKeyPressHandler = std::function<void(HotKeyID pressed)>;

class HotKeyService {
public:
    virtual ~HotKeyService() = default;

    // Installs the one press handler, replacing any earlier one. A status
    // other than success means no handler is installed.
    virtual std::int32_t installPressHandler(HotKeyPressHandler handler) = 0;
    // No press is delivered afterwards, not even one already on its way.
    virtual void removePressHandler() = 0;

    // Takes the combination for this process until unregistered; presses
    // before a handler is installed are dropped.
    virtual std::expected<HotKeyRegistration, std::int32_t> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) = 0;
    // Gives the combination back; no press of it is delivered afterwards.
    // Unknown registrations answer kInvalidParameter.
    virtual std::int32_t unregisterHotKey(HotKeyRegistration registration) = 0;

    // What a refused registration's status means, in this platform's words,
    // to follow the keys' names: "is already grabbed by another program".
    // None where the status number is itself the system's answer (the
    // simulated desktop answers with macOS's numbers).
    virtual std::optional<std::string> refusalReason(std::int32_t /*status*/) const { return std::nullopt; }

    // How long after a refusal to ask again, seconds, on a system that tells
    // no one when another program lets a combination go. None: a refusal
    // stands until the registrations are made again.
    virtual std::optional<double> refusedRegistrationRetryInterval() const { return std::nullopt; }
};

}  // namespace corvane
