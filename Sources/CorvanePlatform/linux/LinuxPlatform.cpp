#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/linux/LinuxUserStorage.hpp"
#include "CorvanePlatform/linux/OperatingSystemDescription.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"

namespace corvane {

PlatformServices makeLinuxPlatform(Runtime& runtime, SimulatedPlatformOptions options) {
    const auto environment = options.environment;
    options.userStorage = makeLinuxUserStorage(runtime, [&environment](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    });
    // The desktop and this program's bundle are simulated, and so is its
    // login item; only the live desktop writes the user's autostart entry.
    auto services = makeSimulatedPlatform(runtime, std::move(options));
    if (auto preferences = std::dynamic_pointer_cast<SimSystemPreferences>(services.systemPreferences)) {
        preferences->setOperatingSystemDescription(linuxOperatingSystemDescription());
    }
    return services;
}

}  // namespace corvane
