#pragma once

#include "CorvanePlatform/Bytes.hpp"

#include <string>

namespace corvane {

// Lower-case hexadecimal SHA-256 digest (64 characters).
std::string sha256Hex(const Bytes& bytes);

}  // namespace corvane
