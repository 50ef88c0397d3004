#pragma once

// Dates in the restart-restore files (the journal, the pending record and
// the run report): whole-second UTC internet date-time text.

#include <string>

#include "CorvaneCore/model/Date.hpp"

namespace corvane {
class JSONValueReader;
}

namespace corvane::restart_restore_json {

std::string dateText(const Date& date);
// Fails the reader's document for any other text.
Date decodeDate(const JSONValueReader& reader);

}  // namespace corvane::restart_restore_json
