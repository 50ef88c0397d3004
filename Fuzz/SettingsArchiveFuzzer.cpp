// Checks an arbitrary settings archive as an import would, before anything
// is replaced. The input either fails with one of the check's own errors or
// passes; an archive that passes is written again and that file passes the
// same check with the same content.

#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"
#include "Support/FuzzCheck.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace corvane;

namespace {

std::optional<CorvaneSettingsArchive> checkedFuzzedArchive(const Bytes& bytes) {
    try {
        return SettingsArchiveController::decodeAndValidate(bytes);
    } catch (const SettingsArchiveError&) {
    } catch (const DecodingError&) {
    } catch (const nlohmann::json::exception&) {
    } catch (const LayoutStoreError&) {
    } catch (const WindowRuleError&) {
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto archive = checkedFuzzedArchive(Bytes(data, data + size));
    if (!archive) return 0;
    CORVANE_FUZZ_CHECK(archive->schemaVersion >= 1 && archive->schemaVersion <= CorvaneSettingsArchive::kCurrentSchemaVersion);
    Bytes written;
    try {
        written = archive->encode();
    } catch (const SettingsArchiveError& error) {
        // Pretty-printing can outgrow the limit the input kept.
        CORVANE_FUZZ_CHECK(error.code() == SettingsArchiveError::Code::tooLarge);
        return 0;
    }
    const auto reread = checkedFuzzedArchive(written);
    CORVANE_FUZZ_CHECK(reread.has_value());
    CORVANE_FUZZ_CHECK(*reread == *archive);
    return 0;
}
