/*
 * Builds and stores one dump file. write cleans the label once, uses the result in both the file
 * name and the header line, creates the folder, writes the file and then prunes the folder. An
 * exception while creating or writing is logged and becomes an empty result, and no pruning
 * follows.
 */
#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvaneCore/shell/TraceDump.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace corvane {
namespace {

bool isLetterOrNumber(UChar32 codePoint) {
    // The mask has one bit for the character's general category, so one test covers all kinds of
    // letters and numbers: "é" and "7" pass, "_" and "/" do not.
    const std::int32_t categoryMask = U_GET_GC_MASK(codePoint);
    return (categoryMask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Rounds down rather than toward zero, so -0.5 gives -1, where the cast alone would give 0.
std::time_t wholeSeconds(double secondsSince1970) { return static_cast<std::time_t>(std::floor(secondsSince1970)); }

std::string formatted(const std::tm& time, const char* format) {
    char buffer[64];
    // strftime returns 0 when the text does not fit, which gives an empty string. The two formats
    // used here need 15 and 20 characters for a four-digit year.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return std::string(buffer, length);
}

// File names use local time while the header uses UTC: in a zone two hours ahead, a dump at 23:30
// UTC is named 013000 of the next day.
std::string localFileTimestamp(double secondsSince1970) {
    const std::time_t seconds = wholeSeconds(secondsSince1970);
    std::tm local{};
    localtime_r(&seconds, &local);
    return formatted(local, "%Y%m%d-%H%M%S");
}

std::string internetDateTime(double secondsSince1970) {
    const std::time_t seconds = wholeSeconds(secondsSince1970);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return formatted(utc, "%Y-%m-%dT%H:%M:%SZ");
}

}  // namespace

std::string TraceDump::cleanedLabel(std::string_view label) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(label.data(), static_cast<std::int32_t>(label.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));

    // A character is what a person sees as one: a letter with its accents
    // stays whole, and a separator made of several code points becomes one dash.
    icu::UnicodeString cleaned;
    auto appendCharacter = [&](std::int32_t start, std::int32_t end) {
        // The first code point decides for the whole character: "e" with a combining accent is
        // kept with it, and a carriage return plus line feed becomes one dash.
        if (isLetterOrNumber(text.char32At(start))) {
            cleaned.append(text, start, end - start);
        } else {
            cleaned.append(static_cast<UChar>(u'-'));
        }
    };
    if (U_SUCCESS(status) && characters) {
        characters->setText(text);
        std::int32_t start = characters->first();
        for (std::int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next()) {
            appendCharacter(start, end);
        }
    } else {
        // Without a break iterator the text is walked by code point, which never splits a
        // surrogate pair, but a separate combining accent then becomes a dash.
        for (std::int32_t start = 0; start < text.length(); start = text.moveIndex32(start, 1)) appendCharacter(start, text.moveIndex32(start, 1));
    }
    std::string result;
    cleaned.toUTF8String(result);
    return result;
}

std::string TraceDump::fileName(std::string_view cleanedLabel, double secondsSince1970) {
    return std::string(kFilePrefix) + localFileTimestamp(secondsSince1970) + "-" + std::string(cleanedLabel) + ".log";
}

std::string TraceDump::contents(std::string_view cleanedLabel, const std::vector<std::string>& lines, double secondsSince1970, double uptime) {
    char uptimeText[64];
    std::snprintf(uptimeText, sizeof uptimeText, "%.3f", uptime);
    std::string text = "# label=" + std::string(cleanedLabel) + " wallclock=" + internetDateTime(secondsSince1970) + " uptime=" + uptimeText +
                       " lines=" + std::to_string(lines.size()) + "\n";
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Newlines go between lines and one follows the last, so an empty list leaves a blank line
        // under the header.
        if (index > 0) text += "\n";
        text += lines[index];
    }
    text += "\n";
    return text;
}

std::optional<std::filesystem::path> TraceDump::write(std::string_view label, const std::vector<std::string>& lines, double now, double uptime,
                                                      const std::filesystem::path& directory) const {
    const std::string cleaned = cleanedLabel(label);
    const std::filesystem::path file = directory / fileName(cleaned, now);
    try {
        createPrivateFolder(directory);
        AtomicFileWriter::write(bytesOf(contents(cleaned, lines, now, uptime)), file);
    } catch (const std::exception& error) {
        log_->app().error(std::string("Trace dump failed: ") + error.what());
        return std::nullopt;
    }
    // Pruning after the write counts the new file too: a folder that held 30 dumps now has 31 and
    // loses one.
    prune(directory);
    return file;
}

void TraceDump::prune(const std::filesystem::path& directory) {
    std::error_code error;
    std::vector<std::string> names;
    // The error_code overloads report a failed listing without throwing, which matters because
    // write calls this outside its try block.
    for (std::filesystem::directory_iterator entries(directory, error), end; !error && entries != end; entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (name.starts_with(kFilePrefix)) names.push_back(std::move(name));
    }
    // A partial listing cannot tell which files are the oldest.
    if (error) return;
    if (names.size() <= kRetainedFileCount) return;
    // The time in the name has a fixed width, so alphabetical order is time order; dumps of the
    // same second are ordered by label.
    std::ranges::sort(names);
    const std::size_t excess = names.size() - kRetainedFileCount;
    // With 33 names the excess is 3, so indexes 0 to 2 go. A file that cannot be removed is
    // skipped and counted again next time.
    for (std::size_t index = 0; index < excess; ++index) {
        std::error_code ignored;
        std::filesystem::remove(directory / names[index], ignored);
    }
}

}  // namespace corvane
