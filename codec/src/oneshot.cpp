// The one-shot calls of the header and the library's version.
#include "oneshot.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "vel/codec.hpp"

namespace vel {
namespace oneshot {
namespace {

// Room for the result of eight input bytes with any layout and the slack,
// with which every call of feed and finish makes progress.
constexpr std::size_t chunkRoom = 4096;
static_assert(encodedSizeBound(8, {.groupSize = 1, .lineSize = 1}) <= chunkRoom);
static_assert(decodedSizeBound(8) <= chunkRoom);

[[noreturn]] void refused() {
    throw std::logic_error("vel: a coder refused input given room enough");
}

// The whole result through a buffer of chunkRoom bytes, each piece given to
// take(bytes, size); returns the size of the result.
template <class Coder, class Take>
std::uint64_t throughChunks(Coder& coder, std::span<const unsigned char> input, const Take& take) {
    std::array<char, chunkRoom> chunk;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
    std::uint64_t size = 0;
    for (bool done = false; !done;) {
        const Progress step = coder.feed(input, chunk);
        if (step.needsRoom) {
            refused();
        }
        take(chunk.data(), step.produced);
        size += step.produced;
        input = input.subspan(step.taken);
        done = step.done;
    }
    for (bool done = false; !done;) {
        const Progress step = coder.finish(chunk);
        if (step.needsRoom) {
            refused();
        }
        take(chunk.data(), step.produced);
        size += step.produced;
        done = step.done;
    }
    return size;
}

template <class Coder>
std::uint64_t runCoder(Coder& coder, std::span<const unsigned char> input, std::span<char> out, std::uint64_t bound) {
    coder.reset();
    if (bound <= out.size()) {
        const Progress fed = coder.feed(input, out);
        const Progress finished = coder.finish(out.subspan(fed.produced));
        if (!fed.done || !finished.done) {
            refused();
        }
        return fed.produced + finished.produced;
    }
    const std::uint64_t size = throughChunks(coder, input, [](const char*, std::size_t) {});
    if (size > out.size()) {
        return size;
    }
    char* next = out.data();
    throughChunks(coder, input, [&](const char* bytes, std::size_t count) {
        if (count > 0) {
            std::memcpy(next, bytes, count);
            next += count;
        }
    });
    return size;
}

// An input this long makes a coder of its own: the cost of making one is
// nothing beside it, and the coder's larger tables, which a kernel may make
// for long inputs, are freed with it.
constexpr std::size_t ownCoderFrom = std::size_t{1} << 16;

// This thread's coder for settings: the one of the last call when it had
// the same settings, else a new one.
template <class Coder, class Settings>
Coder& cached(const Settings& settings) {
    struct Cache {
        std::optional<Coder> coder;
        Settings settings;
        std::string kernel;  // the text that settings.kernel views
    };
    thread_local Cache cache;
    const auto same = [&](const Settings& other) {
        if constexpr (std::is_same_v<Settings, EncoderSettings>) {
            return other.shift == settings.shift && other.groupSize == settings.groupSize &&
                   other.lineSize == settings.lineSize && other.kernel == settings.kernel;
        } else {
            return other.shift == settings.shift && other.kernel == settings.kernel;
        }
    };
    if (!cache.coder.has_value() || !same(cache.settings)) {
        cache.coder.reset();
        cache.kernel.assign(settings.kernel);
        cache.settings = settings;
        cache.settings.kernel = cache.kernel;
        cache.coder.emplace(settings);
    }
    return *cache.coder;
}

template <class Coder, class Settings>
std::uint64_t codeInto(std::string_view input, const Settings& settings, std::span<char> out, std::uint64_t bound) {
    if (input.size() >= ownCoderFrom) {
        Coder coder(settings);
        return runCoder(coder, detail::bytesOf(input), out, bound);
    }
    return runCoder(cached<Coder>(settings), detail::bytesOf(input), out, bound);
}

// The whole result as a string of its own, made as large as bound (at
// once, which the coder then fills), or, through a coder of the caller's,
// grown piece by piece.
std::string sized(std::uint64_t bound) {
    if (bound > std::numeric_limits<std::size_t>::max() / 2) {
        throw std::length_error("vel: the result is too large to be held in memory");
    }
    return std::string(static_cast<std::size_t>(bound), '\0');
}

template <class Coder>
std::string toString(Coder& coder, std::span<const unsigned char> input) {
    coder.reset();
    std::string result;
    throughChunks(coder, input, [&](const char* bytes, std::size_t count) { result.append(bytes, count); });
    return result;
}

}  // namespace

std::uint64_t run(Encoder& coder, std::span<const unsigned char> input, std::span<char> out, std::uint64_t bound) {
    return runCoder(coder, input, out, bound);
}

std::uint64_t run(Decoder& coder, std::span<const unsigned char> input, std::span<char> out, std::uint64_t bound) {
    return runCoder(coder, input, out, bound);
}

std::uint64_t encodeInto(std::string_view line, const EncoderSettings& settings, std::span<char> out) {
    return codeInto<Encoder>(line, settings, out, encodedSizeBound(line.size(), settings));
}

std::uint64_t decodeInto(std::string_view code, const DecoderSettings& settings, std::span<char> out) {
    return codeInto<Decoder>(code, settings, out, decodedSizeBound(code.size()));
}

}  // namespace oneshot

std::string_view version() noexcept {
    return VEL_VERSION_STRING;
}

std::string encode(std::string_view text, const EncoderSettings& settings) {
    const std::string_view line = oneshot::firstLine(text);
    std::string result = oneshot::sized(encodedSizeBound(line.size(), settings));
    result.resize(static_cast<std::size_t>(oneshot::encodeInto(line, settings, result)));
    return result;
}

std::string decode(std::string_view code, const DecoderSettings& settings) {
    std::string result = oneshot::sized(decodedSizeBound(code.size()));
    result.resize(static_cast<std::size_t>(oneshot::decodeInto(code, settings, result)));
    return result;
}

std::string encode(Encoder& coder, std::string_view text) {
    return oneshot::toString(coder, detail::bytesOf(oneshot::firstLine(text)));
}

std::string decode(Decoder& coder, std::string_view code) {
    return oneshot::toString(coder, detail::bytesOf(code));
}

}  // namespace vel
