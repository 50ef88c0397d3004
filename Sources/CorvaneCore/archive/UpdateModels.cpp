/*
 * Parses version texts strictly and supplies the update check's error texts and build-time
 * configuration. Both version parsers split at the dots and pass each piece to one decimal reader,
 * so a single bad piece makes the whole version fail. Parsing reports failure as an empty optional
 * and leaves the choice of error to the caller.
 */
#include "CorvaneCore/archive/UpdateModels.hpp"

#include "CorvaneCore/shell/TextPieces.hpp"

#include <charconv>

namespace corvane {

namespace {

std::optional<std::int64_t> updateModelsDecimal(std::string_view piece) {
    if (piece.empty()) {
        return std::nullopt;
    }
    // from_chars alone would accept a leading minus, so "-1" has to be refused here.
    for (const char character : piece) {
        if (character < '0' || character > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Digits alone can still overflow: 9223372036854775808 is one past the largest value and gives
    // nothing.
    if (error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Exactly three numbers are needed: "1.2" and "1.2.3-beta" both give nothing.
std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    const auto pieces = textPieces(text, '.');
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    const auto major = updateModelsDecimal(pieces[0]);
    const auto minor = updateModelsDecimal(pieces[1]);
    const auto patch = updateModelsDecimal(pieces[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return SemanticVersion{*major, *minor, *patch};
}

std::optional<MacOSVersion> MacOSVersion::parse(std::string_view text) {
    const auto pieces = textPieces(text, '.');
    if (pieces.size() != 2 && pieces.size() != 3) {
        return std::nullopt;
    }
    std::vector<std::int64_t> numbers;
    for (const auto piece : pieces) {
        const auto number = updateModelsDecimal(piece);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    // "14.2" becomes 14.2.0 and so compares equal to "14.2.0".
    return MacOSVersion{numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0};
}

const char* UpdateError::what() const noexcept {
    switch (code_) {
        case Code::invalidConfiguration:
            return "The update configuration is invalid.";
        // These three share one text, so telling them apart takes code().
        case Code::invalidResponse:
        case Code::invalidSignature:
        case Code::invalidPayload:
            return "The update service returned data that could not be verified.";
        case Code::network:
            return "Updates could not be checked. Check your internet connection and try again.";
    }
    return "The update configuration is invalid.";
}

// Each macro sets its own field independently; one left undefined leaves that field empty, while
// product and channel keep their defaults.
UpdateConfiguration UpdateConfiguration::production() {
    UpdateConfiguration configuration;
#ifdef CORVANE_UPDATE_MANIFEST_URL
    configuration.manifestURL = CORVANE_UPDATE_MANIFEST_URL;
#endif
#ifdef CORVANE_UPDATE_KEY_ID
    configuration.keyID = CORVANE_UPDATE_KEY_ID;
#endif
#ifdef CORVANE_UPDATE_PUBLIC_KEY
    configuration.publicKeyBase64URL = CORVANE_UPDATE_PUBLIC_KEY;
#endif
#ifdef CORVANE_UPDATE_DOWNLOAD_HOST
    configuration.trustedDownloadHost = CORVANE_UPDATE_DOWNLOAD_HOST;
#endif
    return configuration;
}

}  // namespace corvane
