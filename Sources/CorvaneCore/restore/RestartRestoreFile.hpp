#pragma once

// The JSON form of the journal and pending files: compact, keys sorted,
// dates as whole-second UTC internet date-time text, UUIDs upper case, a
// frame as [[x, y], [width, height]], optional members left out when absent.
// Reading is strict: a missing required key or a value of the wrong kind
// makes the whole file unreadable, and no bytes make it throw.

#include <optional>

#include "CorvaneCore/restore/RestartRestoreContent.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane::restart_restore_file {

// Throw for a record JSON cannot hold (a frame that is not finite).
Bytes encode(const RestartRestoreEnvelope& envelope);
Bytes encode(const RestartRestorePending& pending);

std::optional<RestartRestoreEnvelope> decodeEnvelope(const Bytes& bytes);
std::optional<RestartRestorePending> decodePending(const Bytes& bytes);

}  // namespace corvane::restart_restore_file
