#include "CorvaneCore/shell/Uuid.hpp"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace corvane {
namespace {

constexpr std::size_t kTextLength = 36;

bool isHyphenPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

// Random bytes for the next identifiers, drawn from the system source a batch
// at a time: a draw costs about as much for sixty-four identifiers as for
// one, and a capture of a desktop gives every window it lists a new one.
// One batch per thread, so no lock; a forked child throws its copy away, so
// it never repeats its parent's identifiers.
constexpr std::size_t kRandomUuidBatchSize = 64;

struct RandomUuidBatch {
    std::array<std::uint8_t, kRandomUuidBatchSize * sizeof(Uuid::Bytes)> bytes{};
    std::size_t used = kRandomUuidBatchSize;
};

thread_local RandomUuidBatch randomUuidBatch;

void discardRandomUuidBatch() { randomUuidBatch.used = kRandomUuidBatchSize; }

// Straight from the kernel: the crypto library's generator would draw from
// the same source, but only after starting its provider machinery, which
// then stays resident for the rest of the run.
bool fillFromSystemSource(std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t drawn = ::getrandom(data, size, 0);
        if (drawn < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += drawn;
        size -= static_cast<std::size_t>(drawn);
    }
    return true;
}

std::optional<std::uint8_t> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

}  // namespace

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != kTextLength) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-') return std::nullopt;
            continue;
        }
        auto value = hexDigitValue(text[index]);
        if (!value) return std::nullopt;
        auto& byte = bytes[nibble / 2];
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? *value << 4 : byte | *value);
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::uuidString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t index = 0; index < bytes_.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) text.push_back('-');
        text.push_back(kDigits[bytes_[index] >> 4]);
        text.push_back(kDigits[bytes_[index] & 0x0F]);
    }
    return text;
}

Uuid makeVersion4Uuid(Uuid::Bytes randomBytes) {
    randomBytes[6] = static_cast<std::uint8_t>((randomBytes[6] & 0x0F) | 0x40);
    randomBytes[8] = static_cast<std::uint8_t>((randomBytes[8] & 0x3F) | 0x80);
    return Uuid(randomBytes);
}

Uuid RandomUuidGenerator::makeUuid() {
    static const int forkHandlerRegistration = ::pthread_atfork(nullptr, nullptr, discardRandomUuidBatch);
    static_cast<void>(forkHandlerRegistration);
    RandomUuidBatch& batch = randomUuidBatch;
    Uuid::Bytes bytes{};
    if (batch.used == kRandomUuidBatchSize) {
        if (!fillFromSystemSource(batch.bytes.data(), batch.bytes.size())) {
            // The system source is never expected to fail; if it does, identifiers
            // must still be unpredictable enough not to collide.
            std::random_device device;
            for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
            return makeVersion4Uuid(bytes);
        }
        batch.used = 0;
    }
    std::memcpy(bytes.data(), batch.bytes.data() + batch.used * bytes.size(), bytes.size());
    batch.used += 1;
    return makeVersion4Uuid(bytes);
}

struct SeededUuidGenerator::Engine {
    std::mt19937_64 engine;
};

SeededUuidGenerator::SeededUuidGenerator(std::uint64_t seed) : engine_(std::make_unique<Engine>(Engine{std::mt19937_64(seed)})) {}

SeededUuidGenerator::SeededUuidGenerator(const SeededUuidGenerator& other) : engine_(std::make_unique<Engine>(*other.engine_)) {}

SeededUuidGenerator& SeededUuidGenerator::operator=(const SeededUuidGenerator& other) {
    if (this != &other) *engine_ = *other.engine_;
    return *this;
}

SeededUuidGenerator::~SeededUuidGenerator() = default;

Uuid SeededUuidGenerator::makeUuid() {
    Uuid::Bytes bytes{};
    for (std::size_t offset = 0; offset < bytes.size(); offset += 8) {
        const std::uint64_t word = engine_->engine();
        std::memcpy(bytes.data() + offset, &word, 8);
    }
    return makeVersion4Uuid(bytes);
}

}  // namespace corvane

std::size_t std::hash<corvane::Uuid>::operator()(const corvane::Uuid& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
