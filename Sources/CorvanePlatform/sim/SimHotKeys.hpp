#pragma once

// Simulated hot keys. Tests press combinations (a press of a registered one
// reaches the press handler on the main queue) and let other applications
// hold combinations, which this process then cannot register.
//
// Knobs: the status of installing the press handler, and how soon a refused
// registration is to be asked again (never by default).

#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace corvane {

struct SimHotKey {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    HotKeyID id;
    friend bool operator==(const SimHotKey&, const SimHotKey&) = default;
};

class SimHotKeys final : public HotKeyService {
public:
    explicit SimHotKeys(Runtime& runtime);

    std::int32_t installPressHandler(HotKeyPressHandler handler) override;
    void removePressHandler() override;
    std::expected<HotKeyRegistration, std::int32_t> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
    std::int32_t unregisterHotKey(HotKeyRegistration registration) override;

    // A press of the combination; true when one of this process's hot keys
    // took it (it then reaches no other application).
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);
    // Another application takes or gives back a combination.
    void holdInOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers);
    void releaseInOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers);
    void setHandlerInstallationStatus(std::int32_t status);
    std::optional<double> refusedRegistrationRetryInterval() const override { return retryInterval_; }
    void setRefusedRegistrationRetryInterval(std::optional<double> interval) { retryInterval_ = interval; }

    // This process's registrations, in the order made.
    std::vector<SimHotKey> registrations() const;
    bool hasPressHandler() const;

private:
    using Combination = std::pair<std::uint32_t, std::uint32_t>;
    struct State {
        std::uint64_t nextRegistration = 1;
        std::map<std::uint64_t, SimHotKey> registrations;
        std::set<Combination> heldElsewhere;
        std::shared_ptr<const HotKeyPressHandler> handler;
        std::int32_t handlerInstallationStatus = hot_key_status::kSuccess;
    };
    using SharedState = std::shared_ptr<StateLocked<State>>;

    std::shared_ptr<DispatchQueue> mainQueue_;
    SharedState state_;
    std::optional<double> retryInterval_;
};

}  // namespace corvane
