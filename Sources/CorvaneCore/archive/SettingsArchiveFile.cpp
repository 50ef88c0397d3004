/*
 * Turns a chosen path into a decoded archive in two stages, each with its own translation of
 * failures. readBytes() replaces file errors with sentences about what lies at the path, and
 * readSettingsArchiveFile() does the same for parse and decoding errors. Errors that validation
 * raises as SettingsArchiveError pass through unchanged. The helpers return whole sentences or
 * phrases that fit after the quoted file name, so a new case must keep that grammar.
 */
#include "CorvaneCore/archive/SettingsArchiveFile.hpp"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>

#include <nlohmann/json.hpp>

#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

namespace {

std::string quotedName(const std::filesystem::path& path) { return "\u201C" + path.filename().string() + "\u201D"; }

// What kind of thing other than a regular file lies at the path.
std::string nonRegularKind(const std::filesystem::path& path) {
    // lstat describes a link itself rather than its target. The call comes after the read has
    // failed, so the path may have changed or vanished since; the general phrase covers that.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "not a regular file";
    if (S_ISDIR(status.st_mode)) return "a folder, not a settings file";
    if (S_ISFIFO(status.st_mode)) return "a pipe, not a regular file";
    if (S_ISSOCK(status.st_mode)) return "a socket, not a regular file";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device, not a regular file";
    return "not a regular file";
}

std::string systemFailureText(const std::system_error& error, const std::filesystem::path& path, const std::string& thisComputer) {
    const std::string name = quotedName(path);
    // Compares the bare number with errno values and does not look at the error's category.
    switch (error.code().value()) {
        case ELOOP: return name + " is a symbolic link. Corvane imports only a regular file: choose the file the link points to.";
        case ENOENT: return name + " no longer exists. Choose a settings file stored on " + thisComputer + ".";
        case EACCES:
        case EPERM: return "Corvane is not allowed to read " + name + ". Check the file's permissions, or choose another settings file.";
        case EISDIR: return name + " is a folder, not a settings file. Choose a regular settings file stored on " + thisComputer + ".";
        default: return name + " could not be read. Choose a regular settings file stored on " + thisComputer + ".";
    }
}

Bytes readBytes(const std::filesystem::path& path, const std::string& thisComputer) {
    try {
        return SettingsArchiveWork::read(path);
    } catch (const SettingsArchiveError& error) {
        // Only the unsupported-file error gains from a closer look at the path; others, such as
        // one for size, keep their own text.
        if (error.code() != SettingsArchiveError::Code::unsupportedFile) throw;
        throw SettingsArchiveError::unreadableFile(quotedName(path) + " is " + nonRegularKind(path) + ". Choose a regular settings file stored on " +
                                                   thisComputer + ".");
    } catch (const std::system_error& error) {
        throw SettingsArchiveError::unreadableFile(systemFailureText(error, path, thisComputer));
    }
}

// The line of the byte at a parser position (counted from 1, as the parser does).
std::size_t lineOfByte(const Bytes& bytes, std::size_t position) {
    const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(position > 0 ? position - 1 : 0, bytes.size()));
    return 1 + static_cast<std::size_t>(std::count(bytes.begin(), end, static_cast<std::uint8_t>('\n')));
}

std::string parseFailureText(const nlohmann::json::parse_error& error, const Bytes& bytes, const std::filesystem::path& path) {
    const std::string name = quotedName(path);
    // The parser stops one past the end when the text ends in the middle of a value.
    if (error.byte > bytes.size()) {
        return name + " ends before its settings are complete, at line " + std::to_string(lineOfByte(bytes, bytes.size() + 1)) +
               "; it may have been cut short. Choose a complete settings file.";
    }
    // Positions count from 1, so 0 points at no byte; it is taken as the sign of nesting beyond
    // the limit and gets no line number.
    if (error.byte == 0) return name + " nests its contents deeper than any settings file does, so Corvane does not read it.";
    return name + " is not a settings file: it stops being valid JSON at line " + std::to_string(lineOfByte(bytes, error.byte)) + ".";
}

}  // namespace

CorvaneSettingsArchive readSettingsArchiveFile(const std::filesystem::path& path, const std::string& thisComputer) {
    // Kept outside the try block, because the parse handler needs the bytes to work out the line.
    const Bytes bytes = readBytes(path, thisComputer);
    // Tested before decoding, so an empty file gets its own sentence instead of a parse failure.
    if (bytes.empty()) throw SettingsArchiveError::unreadableFile(quotedName(path) + " is empty, so it holds no settings to import.");
    try {
        return SettingsArchiveController::decodeAndValidate(bytes);
    } catch (const nlohmann::json::parse_error& error) {
        // parse_error derives from json::exception, so its handler must stay first or the position
        // would be lost to the general sentence.
        throw SettingsArchiveError::unreadableFile(parseFailureText(error, bytes, path));
    } catch (const nlohmann::json::exception&) {
        throw SettingsArchiveError::unreadableFile(quotedName(path) + " is JSON, but not a Corvane settings file.");
    } catch (const DecodingError&) {
        throw SettingsArchiveError::unreadableFile(quotedName(path) + " is JSON, but not a Corvane settings file.");
    }
}

}  // namespace corvane
