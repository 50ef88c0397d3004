/*
 * Hashes a byte buffer by viewing it as characters, without copying it first.
 */
#include "CorvaneCore/shell/Sha256.hpp"

#include "CorvanePlatform/Digests.hpp"

namespace corvane {

std::string sha256Hex(const Bytes& bytes) {
    return sha256HexDigest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace corvane
