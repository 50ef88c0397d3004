// Opens the user-defaults file on arbitrary contents. A file it accepts must
// hold exactly what the format reads from it, and that must survive being
// written in the format and read again; a file it refuses must be kept
// aside byte for byte.

#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"
#include "Support/ScratchFolder.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    environment.emptyFolder();
    const auto path = environment.writeFile("defaults.json", {data, size});

    const JsonFileUserDefaults defaults(path, environment.logger("defaults"));
    if (const auto problem = defaults.loadProblem()) {
        CORVANE_FUZZ_CHECK(problem->kind == UserDefaultsFileProblem::Kind::corrupt);
        CORVANE_FUZZ_CHECK(problem->keptAsideAt.has_value());
        CORVANE_FUZZ_CHECK(testing::readFile(*problem->keptAsideAt) == std::string(reinterpret_cast<const char*>(data), size));
        return 0;
    }

    const DefaultsDictionary values = decodeUserDefaults(nlohmann::json::parse(data, data + size));
    for (const auto& [key, value] : values) CORVANE_FUZZ_CHECK(defaults.value(key) == value);
    const auto rewritten = nlohmann::json::parse(encodeUserDefaults(values).dump());
    CORVANE_FUZZ_CHECK(decodeUserDefaults(rewritten) == values);
    return 0;
}
