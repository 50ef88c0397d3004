// Reads arbitrary JSON (after one byte that picks the record) as one of the
// automation records. A record must be refused with a DecodingError or read;
// a record that was read must write (or refuse to with an EncodingError)
// and, written, read back as itself.

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/workspace/AutomaticDecision.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticReplayModel.hpp"
#include "CorvaneCore/workspace/AutomaticTraceReplayResult.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceTrace.hpp"
#include "Support/FuzzCheck.hpp"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace corvane;

namespace {

// Turns one input into at most one round trip: the entry point parses everything after the first
// byte as JSON, and that byte selects the record type for which this template is instantiated. The
// template reads the record, writes it, passes the result through text and reads it again. Only
// the two refusals caught here end a run quietly; another exception type leaves the entry point
// uncaught and stops the fuzzer. No state is kept between inputs.
template <class Record>
void roundTripAutomationRecord(const nlohmann::json& json) {
    // Optional so that the record outlives the try block without Record needing a default
    // constructor.
    std::optional<Record> record;
    try {
        record = Record::fromJSON(JSONValueReader(json));
    } catch (const DecodingError&) {
        return;
    }
    nlohmann::json written;
    try {
        written = record->toJSON();
    } catch (const EncodingError&) {
        return;
    }
    // Outside both try blocks on purpose: a DecodingError here means a record wrote something it
    // cannot read, so it must escape.
    const Record again = Record::fromJSON(JSONValueReader(nlohmann::json::parse(written.dump())));
    // A type without == still has to survive the second read; only the comparison is dropped.
    if constexpr (std::equality_comparable<Record>) CORVANE_FUZZ_CHECK(again == *record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The selector byte must exist before data[0] and data + 1 are used.
    if (size == 0) return 0;
    // With exceptions off, malformed text gives a discarded value; a one-byte input leaves an
    // empty range and ends the same way.
    const nlohmann::json json = nlohmann::json::parse(data + 1, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    // A first byte of 13 gives 13 % 11 = 2, an AutomaticEffectRecord. The modulus must match the
    // number of cases, and changing it gives saved inputs a different record.
    switch (data[0] % 11) {
        case 0: roundTripAutomationRecord<AutomaticMutation>(json); break;
        case 1: roundTripAutomationRecord<AutomaticUpdateProposal>(json); break;
        case 2: roundTripAutomationRecord<AutomaticEffectRecord>(json); break;
        case 3: roundTripAutomationRecord<AutomaticDecision>(json); break;
        case 4: roundTripAutomationRecord<WorkspaceEvent>(json); break;
        case 5: roundTripAutomationRecord<WorkspaceObservation>(json); break;
        case 6: roundTripAutomationRecord<WindowPlacement>(json); break;
        case 7: roundTripAutomationRecord<AutomaticProposalAssemblyContext>(json); break;
        case 8: roundTripAutomationRecord<AutomaticReplayModel>(json); break;
        case 9: roundTripAutomationRecord<AutomaticTraceReplayResult>(json); break;
        case 10: roundTripAutomationRecord<WorkspaceTrace>(json); break;
    }
    return 0;
}
