/*
 * Writes process, window and server identities as JSON objects and reads them back by the same
 * keys, so a key must change in its writer and its reader together. A window identity nests its
 * process object; a server address stays flat, with no launch date.
 */
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

nlohmann::json ProcessInstanceIdentity::toJSON() const { return {{"pid", pid}, {"launchDate", jsonDate(launchDate)}}; }

ProcessInstanceIdentity ProcessInstanceIdentity::fromJSON(const JSONValueReader& reader) {
    return {reader.field("pid").int32(), reader.field("launchDate").date()};
}

nlohmann::json NativeWindowIdentity::toJSON() const { return {{"process", process.toJSON()}, {"windowID", windowID}}; }

NativeWindowIdentity NativeWindowIdentity::fromJSON(const JSONValueReader& reader) {
    return {ProcessInstanceIdentity::fromJSON(reader.field("process")), reader.field("windowID").int64()};
}

nlohmann::json WindowServerAddress::toJSON() const { return {{"pid", pid}, {"windowID", windowID}}; }

WindowServerAddress WindowServerAddress::fromJSON(const JSONValueReader& reader) {
    return {reader.field("pid").int32(), reader.field("windowID").int64()};
}

}  // namespace corvane
