#pragma once

// Decoding of unpadded base64url text (the URL-safe alphabet with "-" and
// "_"), the form keys and signatures of the update manifest take.

#include "CorvanePlatform/Bytes.hpp"

#include <optional>
#include <string_view>

namespace corvane {

class Base64URL {
public:
    // Nothing for any character outside the alphabet (padding included) and
    // for a length that no encoding produces.
    static std::optional<Bytes> decode(std::string_view text);
};

}  // namespace corvane
