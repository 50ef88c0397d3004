// Decodes an arbitrary managed display Spaces answer (a list built from the
// input) with an arbitrary active display and Space, as the Space probe
// does. Every Desktop listed is a Desktop, numbered from 1 upwards in the
// answer's order (a Desktop without an id keeps its number but is left out).

#include "CorvaneCore/system/ManagedDisplaySpaceDecoder.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/PlistBytes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::PlistByteReader reader({data, size});
    const std::uint8_t presence = reader.byte();
    std::optional<std::string> activeDisplay;
    if ((presence & 1) != 0) activeDisplay = reader.text();
    std::optional<std::uint64_t> activeSpace;
    if ((presence & 2) != 0) activeSpace = reader.word(8);
    const PlistList displays = reader.list();

    const auto all = ManagedDisplaySpaceDecoder::allDesktopSpaceInfos(displays);
    for (std::size_t index = 0; index < all.size(); ++index) {
        CORVANE_FUZZ_CHECK(all[index].kind.isDesktop());
        CORVANE_FUZZ_CHECK(all[index].desktopIndex > (index == 0 ? 0 : all[index - 1].desktopIndex));
    }
    (void)ManagedDisplaySpaceDecoder::currentSpaceInfos(displays);
    (void)ManagedDisplaySpaceDecoder::currentSpaceInfos(displays, activeDisplay, activeSpace);
    if (const auto active = ManagedDisplaySpaceDecoder::activeSpaceInfo(displays, activeDisplay, activeSpace)) {
        (void)active->key();
        (void)active->desktopManagementKey();
    }
    return 0;
}
