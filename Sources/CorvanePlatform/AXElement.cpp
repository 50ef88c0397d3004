#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

namespace {

std::uint64_t mix(std::uint64_t value) {
    // splitmix64 finaliser: spreads neighbouring object numbers apart.
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

}  // namespace

std::uint64_t AXElement::hashValue() const {
    const auto pidBits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(creatorPID_));
    return mix(mix(static_cast<std::uint64_t>(kind_)) ^ mix(pidBits << 1) ^ objectID_);
}

std::string AXElement::debugDescription() const {
    switch (kind_) {
        case AXElementKind::systemWide: return "AXElement(system-wide)";
        case AXElementKind::application: return "AXElement(application pid=" + std::to_string(creatorPID_) + ")";
        case AXElementKind::uiObject:
            return "AXElement(object " + std::to_string(objectID_) + " pid=" + std::to_string(creatorPID_) + ")";
    }
    return "AXElement(?)";
}

}  // namespace corvane
