/*
 * Converts dates between seconds since 1970 and their file text.
 */
#include "CorvaneCore/restore/RestartRestoreJSON.hpp"

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"

namespace corvane::restart_restore_json {

std::string dateText(const Date& date) { return formatInternetDateTimeWholeSeconds(date.secondsSince1970()); }

Date decodeDate(const JSONValueReader& reader) {
    const std::string text = reader.string();
    const auto seconds = parseInternetDateTimeWholeSeconds(text);
    // Fails instead of substituting a date, because the resume window in decideLaunch is measured
    // from a decoded startedAt.
    if (!seconds) reader.fail(DecodingError::Kind::dataCorrupted, "Expected date string to be ISO8601-formatted.");
    return Date::fromSecondsSince1970(*seconds);
}

}  // namespace corvane::restart_restore_json
