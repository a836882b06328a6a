#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "format.hpp"
#include "kernel.hpp"
#include "pieces.hpp"
#include "vel/codec.hpp"
#include "whitespace.hpp"

namespace vel {
namespace {

constexpr std::size_t passLimit = 16384;

static_assert(kernels::decodeOverrun <= decoderSlack);

// Pairs of digits whose numbers differ by kernels::digitPairCycle decode
// alike, whatever the shift (it enters only modulo the alphabet size; the
// extremes are tried as well).
constexpr bool digitPairsRepeat() {
    constexpr std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max()};
    const auto repeatsFor = [](std::int64_t shift) {
        for (std::int64_t number = kernels::digitPairCycle; number <= kernels::pairIndex(9, 9); ++number) {
            if (format::applyReverseShift(number, shift) !=
                format::applyReverseShift(number - kernels::digitPairCycle, shift)) {
                return false;
            }
        }
        return true;
    };
    for (std::int64_t shift = 1 - format::alphabetSize; shift < format::alphabetSize; ++shift) {
        if (!repeatsFor(shift)) {
            return false;
        }
    }
    return repeatsFor(extremes[0]) && repeatsFor(extremes[1]);
}
static_assert(digitPairsRepeat());

// What the public header promises of the readings with different shifts
// (rotatedCode) holds for every number that a pair can have, signs
// included, and every shift (modulo the alphabet size; the extremes too).
constexpr bool readingsRotate() {
    constexpr std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max()};
    const auto rotatesFor = [](std::int64_t shift) {
        for (std::int64_t number = -9; number <= 99; ++number) {
            const auto unshifted = static_cast<std::size_t>(format::applyReverseShift(number, 0));
            if (format::applyReverseShift(number, shift) != static_cast<std::int64_t>(rotatedCode(unshifted, shift))) {
                return false;
            }
        }
        return true;
    };
    for (std::int64_t shift = -2 * format::alphabetSize; shift <= 2 * format::alphabetSize; ++shift) {
        if (!rotatesFor(shift)) {
            return false;
        }
    }
    return rotatesFor(extremes[0]) && rotatesFor(extremes[1]);
}
static_assert(readingsRotate());

}  // namespace

struct Decoder::State {
    const kernels::Kernel* kernel = nullptr;

    // The value of each ASCII byte and the symbol of each pair of values,
    // for the kernels and for the pairs that they leave.
    kernels::PairTables tables;

    // The kernel's part (null for the plain kernel), made from tables; told
    // once when the input so far (scanned) has become long.
    std::unique_ptr<kernels::DecoderPart> part;
    std::uint64_t scanned = 0;

    bool atStart = true;       // nothing of the input seen yet
    pieces::CutCharacter cut;  // a character cut by the end of the last piece
    bool hasOddByte = false;
    unsigned char oddByte = 0;  // a byte waiting for the second of its pair

    char* out = nullptr;
    char* outEnd = nullptr;

    // One pass of input and the odd byte before it; the kernel may store
    // past the bytes kept. Left uninitialised, so that short input touches
    // only the pages it uses.
    std::array<unsigned char, 1 + passLimit + kernels::keepOverrun> scratch;

    const unsigned char* keepBytes(const unsigned char* p, const unsigned char* end, bool final,
                                   unsigned char*& kept) const noexcept;
    pieces::PassEnd pass(const unsigned char* p, const unsigned char* end, bool final) noexcept;

    // The state of a decoder that has seen nothing yet; the tables stay.
    void start() noexcept {
        atStart = true;
        cut = {};
        hasOddByte = false;
        oddByte = 0;
    }
};

// Copies the bytes from p to end that are not white space to kept. Stops
// early, without consuming it, at a character that end cuts short unless
// the input ends there (final).
const unsigned char* Decoder::State::keepBytes(const unsigned char* p, const unsigned char* end, bool final,
                                               unsigned char*& kept) const noexcept {
    unsigned char* k = kept;
    const auto one = [&](unsigned char byte) {
        *k = byte;
        k += whitespace::isAsciiWhiteSpace(byte) ? 0 : 1;
    };
    const unsigned char* kernelFrom = p;  // where the kernel takes over again
    while (p < end) {
        if (part != nullptr && p >= kernelFrom) {
            // Whole blocks of ASCII; the portable code takes the next block
            // when it holds other bytes.
            p = part->keepAscii(p, end, k);
            kernelFrom = static_cast<std::size_t>(end - p) > 64 ? p + 64 : end;
            continue;
        }
        if (pieces::eightAscii(p, end, one)) {
            continue;
        }
        if (*p < 0x80) {
            one(*p++);
            continue;
        }
        int white = whitespace::whiteSpaceLength(p, static_cast<std::size_t>(end - p));
        if (white == whitespace::needMoreInput) {
            if (!final) {
                break;
            }
            white = 0;
        }
        if (white > 0) {
            p += white;
        } else {
            *k++ = *p++;
        }
    }
    kept = k;
    return p;
}

// Decodes the bytes from p to end and hands out the symbols of their pairs.
pieces::PassEnd Decoder::State::pass(const unsigned char* p, const unsigned char* end, bool final) noexcept {
    if (atStart && p < end) {
        // A byte-order mark as the very first bytes of the input is ignored.
        const std::size_t seen = format::byteOrderMarkPrefix(p, end);
        if (seen > 0 && seen < format::byteOrderMark.size() && !final) {
            return {p, false};  // only more input can tell
        }
        p += seen == format::byteOrderMark.size() ? seen : 0;
        atStart = false;
    }
    // As much as there is room for: then the pass counts as blocked.
    const auto room = static_cast<std::uint64_t>(outEnd - out);
    const std::uint64_t odd = hasOddByte ? 1 : 0;
    auto size = static_cast<std::size_t>(end - p);
    bool shrunk = false;
    while (size > 0 && decodedSizeBound(size + odd) > room) {
        size /= 2;
        shrunk = true;
    }
    if (shrunk && size == 0) {
        return {p, true};
    }
    end = p + size;
    unsigned char* const first = scratch.data();
    unsigned char* kept = first;
    if (hasOddByte) {
        *kept++ = oddByte;
    }
    if (scanned < kernels::longInputFrom && part != nullptr) {
        scanned += size;
        if (scanned >= kernels::longInputFrom) {
            part->inputIsLong();
        }
    }
    char* o = out;
    if (part != nullptr) {
        std::size_t held = static_cast<std::size_t>(kept - first);
        p = part->keepDecoded(p, end, first, held, o);
        kept = first + held;
    }
    const unsigned char* stop = keepBytes(p, end, final, kept);
    const auto count = static_cast<std::size_t>(kept - first);
    std::size_t i = 0;
    if (part != nullptr) {
        i = part->decodePairs(first, count, o);
    }
    // A pair has a symbol only where its second byte is a digit.
    const auto valueOf = [&](unsigned char byte) { return byte < 0x80 ? tables.valueOfByte[byte] : kernels::noValue; };
    for (; i + 1 < count; i += 2) {
        const unsigned a = valueOf(first[i]);
        const unsigned b = valueOf(first[i + 1]);
        const char symbol = a != kernels::noValue && b <= 9 ? tables.symbolOfValue[kernels::pairIndex(a, b)] : '\0';
        *o = symbol;
        o += symbol != 0 ? 1 : 0;
    }
    hasOddByte = i < count;
    oddByte = hasOddByte ? first[i] : 0;
    out = o;
    return {stop, shrunk};
}

// Default-initialised (new State, not new State()), so that the scratch is
// not cleared; every other member has an initialiser of its own. The C++
// libraries that the codec is built with do not all have
// make_unique_for_overwrite.
Decoder::Decoder(const DecoderSettings& settings) : state_(new State) {
    State& s = *state_;
    s.kernel = &kernels::forCoder(settings.kernel);
    s.tables.valueOfByte.fill(kernels::noValue);
    const auto accept = [&](unsigned char a, unsigned char b, std::int64_t number) {
        const auto text = format::codeText(format::applyReverseShift(number, settings.shift));
        const auto symbol = static_cast<char>(format::decodePair({text.data(), text.size()}));
        s.tables.symbolOfValue[kernels::pairIndex(s.tables.valueOfByte[a], s.tables.valueOfByte[b])] = symbol;
    };
    s.tables.valueOfByte['+'] = kernels::plusValue;
    s.tables.valueOfByte['-'] = kernels::minusValue;
    for (int digit = 0; digit <= 9; ++digit) {
        s.tables.valueOfByte['0' + digit] = static_cast<unsigned char>(digit);
    }
    for (int digit = 0; digit <= 9; ++digit) {
        const auto d = static_cast<unsigned char>('0' + digit);
        accept('+', d, digit);
        accept('-', d, -digit);
        for (int low = 0; low <= 9; ++low) {
            accept(d, static_cast<unsigned char>('0' + low), 10 * digit + low);
        }
    }
    if (s.kernel->makeDecoder != nullptr) {
        s.part = s.kernel->makeDecoder(s.tables);
    }
}

Decoder::~Decoder() = default;
Decoder::Decoder(Decoder&& other) noexcept = default;
Decoder& Decoder::operator=(Decoder&& other) noexcept = default;

Progress Decoder::feed(std::span<const unsigned char> in, std::span<char> out) {
    if (state_ == nullptr) {
        throw std::logic_error("vel::Decoder::feed: the decoder was moved from");
    }
    State& s = *state_;
    s.out = out.data();
    s.outEnd = out.data() + out.size();
    const std::size_t taken = pieces::feedPieces(
        s.cut, in, passLimit, [&](const unsigned char* p, const unsigned char* end) { return s.pass(p, end, false); });
    const auto produced = static_cast<std::size_t>(s.out - out.data());
    const bool done = taken == in.size();
    return {taken, produced, done, !done && taken == 0 && produced == 0};
}

Progress Decoder::finish(std::span<char> out) {
    if (state_ == nullptr) {
        throw std::logic_error("vel::Decoder::finish: the decoder was moved from");
    }
    State& s = *state_;
    s.out = out.data();
    s.outEnd = out.data() + out.size();
    // The bytes of a cut character pair like any other byte; a single byte
    // left over is ignored.
    const pieces::CutCharacter cut = s.cut;
    const bool done = !s.pass(cut.bytes.data(), cut.bytes.data() + cut.size, true).blocked;
    const auto produced = static_cast<std::size_t>(s.out - out.data());
    if (done) {
        s.start();
    }
    return {0, produced, done, !done && produced == 0};
}

void Decoder::reset() {
    if (state_ == nullptr) {
        throw std::logic_error("vel::Decoder::reset: the decoder was moved from");
    }
    state_->start();
}

std::string_view Decoder::kernel() const noexcept {
    return state_ != nullptr ? state_->kernel->name : std::string_view{};
}

}  // namespace vel
