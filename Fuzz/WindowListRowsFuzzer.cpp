// Decodes an arbitrary window-server window-list answer (absent, or a value
// built from the input) into window rows, and measures each row's bounds as
// the visibility tests do. Rows keep the list's order and are numbered by
// their place in it.

#include "CorvaneCore/system/DebugWindows.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/PlistBytes.hpp"

#include <cstddef>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::PlistByteReader reader({data, size});
    std::optional<PlistValue> answer;
    if (reader.byte() % 8 != 0) answer = reader.value();

    const auto rows = DebugWindows::decodeSnapshots(answer);
    const PlistList* list = answer ? answer->listValue() : nullptr;
    CORVANE_FUZZ_CHECK(rows.size() <= (list ? list->size() : 0));
    const Rect display(0, 0, 1440, 900);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        CORVANE_FUZZ_CHECK(rows[index].order >= 0 && static_cast<std::size_t>(rows[index].order) < list->size());
        if (index > 0) CORVANE_FUZZ_CHECK(rows[index].order > rows[index - 1].order);
        const Rect bounds = rows[index].bounds.rect();
        (void)DebugWindows::isMeaningfullyVisible(bounds, display, 0.5);
        (void)DebugWindows::framesAgree(bounds, display, DebugWindows::kCurrentDesktopFrameTolerance);
    }
    return 0;
}
