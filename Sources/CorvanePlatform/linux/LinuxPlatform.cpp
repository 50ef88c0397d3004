#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/linux/LinuxUserStorage.hpp"

namespace corvane {

PlatformServices makeLinuxPlatform(Runtime& runtime, SimulatedPlatformOptions options) {
    const auto environment = options.environment;
    options.userStorage = makeLinuxUserStorage(runtime, [&environment](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    });
    return makeSimulatedPlatform(runtime, std::move(options));
}

}  // namespace corvane
