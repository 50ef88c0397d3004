// Reads an arbitrary exported trace and replays it, as the replay of a
// user's trace export does: the trace must be refused with a DecodingError
// or replayed, and the replay results must be written (or refused with an
// EncodingError) and read back as themselves.

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/workspace/WorkspaceTrace.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceReplay.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/automatic/FakeAutomaticProposalAssembler.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    WorkspaceTrace trace;
    try {
        trace = WorkspaceTrace::fromJSON(JSONValueReader(json));
    } catch (const DecodingError&) {
        return 0;
    }

    const FakeAutomaticProposalAssembler assembler;
    const auto results = WorkspaceTraceReplay(assembler).replayTrace(trace);
    Bytes written;
    try {
        written = WorkspaceTraceReplay::data(results);
    } catch (const EncodingError&) {
        return 0;
    }
    const auto document = nlohmann::json::parse(written);
    CORVANE_FUZZ_CHECK(document.size() == results.size());
    for (std::size_t index = 0; index < results.size(); ++index) {
        CORVANE_FUZZ_CHECK(AutomaticTraceReplayResult::fromJSON(JSONValueReader(document[index])) == results[index]);
    }
    return 0;
}
