#pragma once

// User defaults kept in memory. A test can make synchronize() fail, as a
// full disk or a read-only preferences folder would.

#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class SimUserDefaults final : public UserDefaults {
public:
    SimUserDefaults() = default;
    explicit SimUserDefaults(DefaultsDictionary initialValues);

    std::optional<DefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, DefaultsValue value) override;
    void removeValue(std::string_view key) override;
    bool synchronize() override;

    void setSynchronizeFails(bool fails);
    DefaultsDictionary allValues() const;
    int synchronizeCount() const;

private:
    struct State {
        DefaultsDictionary values;
        bool synchronizeFails = false;
        int synchronizeCount = 0;
    };
    StateLocked<State> state_{State{}, "sim.user-defaults"};
};

}  // namespace corvane
