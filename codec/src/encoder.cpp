#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "format.hpp"
#include "kernel.hpp"
#include "layout.hpp"
#include "pieces.hpp"
#include "vel/codec.hpp"
#include "whitespace.hpp"

namespace vel {
namespace {

// Input bytes handled per pass through the scratch digits.
constexpr std::size_t passLimit = 16384;

// Held-back spaces are released through the layout this many at a time.
constexpr std::size_t spaceRun = 1024;

// Bytes that share a place in the kernels' folded look-up have the same code:
// a letter and its lower case, and nothing else that has a code.
constexpr bool foldingKeepsCodesApart() {
    std::array<std::int64_t, 0x80> codes{};
    for (unsigned byte = 0x20; byte < 0x80; ++byte) {
        codes[byte] = format::codeOfByte(byte);
    }
    for (unsigned a = 0x20; a < 0x80; ++a) {
        for (unsigned b = 0x20; b < 0x80; ++b) {
            if (kernels::foldedPlace(a) == kernels::foldedPlace(b) && codes[a] != codes[b]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(foldingKeepsCodesApart());
static_assert(format::codeOfByte(' ') == format::spaceCode && format::codeOfByte('i') == format::dotlessICode);

// The code of every byte, worked out when compiling: a coder is made in a
// few hundred nanoseconds, not the microseconds of a search of the alphabet
// per byte.
constexpr std::array<std::int64_t, 256> codesOfEveryByte() {
    std::array<std::int64_t, 256> codes{};
    for (unsigned byte = 0; byte < codes.size(); ++byte) {
        codes[byte] = format::codeOfByte(byte);
    }
    return codes;
}
constexpr auto codeOfEveryByte = codesOfEveryByte();

static_assert(layout::overrun <= kernels::encodeOverrun, "the scratch digits have room for the layout's reads");
static_assert(kernels::encodeOverrun <= encoderSlack);

}  // namespace

struct Encoder::State {
    explicit State(const EncoderSettings& settings) : layout(settings.groupSize, settings.lineSize) {}

    const kernels::Kernel* kernel = nullptr;
    EncoderSettings settings;

    // Per byte: the code text of its shifted code, and how many digits it
    // contributes (2 for a letter, digit or space, else 0).
    std::array<std::array<char, 2>, 256> codeText{};
    std::array<std::uint8_t, 256> digitCount{};
    std::array<char, 2> dotlessIText{};  // U+0131, upper case I
    std::array<char, 2> longSText{};     // U+017F, upper case S
    kernels::FoldedDigits folded;

    layout::Layout layout;
    // Layout by pattern, when the kernel has it and the layout repeats
    // often enough: phase is the place of the next byte.
    kernels::LayoutPlaces pattern;
    std::uint32_t phase = 0;

    // The kernel's part (null for the plain kernel), made from folded and
    // pattern; told once when the input so far (scanned) has become long.
    std::unique_ptr<kernels::EncoderPart> part;
    std::uint64_t scanned = 0;

    bool atLineStart = true;       // nothing of the line seen yet
    bool leading = true;           // still trimming the start of the line
    pieces::CutCharacter cut;      // a character cut by the end of the last piece
    std::uint64_t emitted = 0;     // digits handed out
    std::uint64_t heldSpaces = 0;  // spaces after the last character that is not white space

    // The output of the current call.
    char* out = nullptr;
    char* outEnd = nullptr;

    // Digits of a pass before the layout. Left uninitialised: a short line
    // touches a page or two of it, not all nine.
    std::array<char, format::digitsPerCode * passLimit + kernels::encodeOverrun> scratch;
    std::array<char, format::digitsPerCode * spaceRun + layout::overrun> spaceDigits{};

    // Room for the layout of digits more digits, and the slack.
    [[nodiscard]] bool fits(std::uint64_t digits) const noexcept {
        const std::uint64_t laidOut =
            layoutLength(detail::saturating::add(emitted, digits), settings.groupSize, settings.lineSize) -
            layoutLength(emitted, settings.groupSize, settings.lineSize);
        return detail::saturating::add(laidOut, encoderSlack) <= static_cast<std::uint64_t>(outEnd - out);
    }

    void startLine() noexcept;
    const unsigned char* encodeBytes(const unsigned char* p, const unsigned char* end, char*& o) noexcept;
    void emit(const char* digits, std::size_t count) noexcept;
    bool release() noexcept;
    pieces::PassEnd pass(const unsigned char* p, const unsigned char* end) noexcept;
};

namespace {

// Whether [begin, end), a run of whole characters, holds a character that is
// not white space; if so, spaces is set to the number of spaces after the
// last one. A white-space sequence never ends inside another character, so
// matching the sequences from the end finds the same characters as the scan
// from the start.
bool findLastNonWhite(const unsigned char* begin, const unsigned char* end, std::uint64_t& spaces) noexcept {
    std::uint64_t count = 0;
    while (end > begin) {
        const unsigned char last = end[-1];
        if (last < 0x80) {
            if (!whitespace::isAsciiWhiteSpace(last)) {
                break;
            }
            count += last == ' ' ? 1 : 0;
            --end;
        } else if (end - begin >= 2 && whitespace::whiteSpaceLength(end - 2, 2) == 2) {
            end -= 2;
        } else if (end - begin >= 3 && whitespace::whiteSpaceLength(end - 3, 3) == 3) {
            end -= 3;
        } else {
            break;
        }
    }
    spaces = count;
    return end > begin;
}

}  // namespace

// The state of an encoder that has seen nothing yet; the tables stay.
void Encoder::State::startLine() noexcept {
    layout.restart();
    phase = 0;
    atLineStart = true;
    leading = true;
    cut = {};
    emitted = 0;
    heldSpaces = 0;
}

// Encodes the bytes from p to end into digits at o. Stops early, without
// consuming it, at a character that end cuts short. Returns where it
// stopped.
const unsigned char* Encoder::State::encodeBytes(const unsigned char* p, const unsigned char* end, char*& o) noexcept {
    char* d = o;
    const auto one = [&](unsigned char byte) {
        std::memcpy(d, codeText[byte].data(), 2);
        d += digitCount[byte];
    };
    while (p < end) {
        const unsigned char* limit = end;
        if (part != nullptr) {
            // Whole blocks of ASCII; the portable code takes the next block
            // when it holds other bytes.
            p = part->encodeAscii(p, end, d);
            limit = static_cast<std::size_t>(end - p) > 64 ? p + 64 : end;
        }
        while (p < limit) {
            if (pieces::eightAscii(p, end, one)) {
                continue;
            }
            const unsigned char byte = *p;
            if (byte < 0x80) {
                one(byte);
                ++p;
                continue;
            }
            const auto available = static_cast<std::size_t>(end - p);
            if (byte == 0xC4 || byte == 0xC5) {
                if (available < 2) {
                    o = d;
                    return p;
                }
                const std::array<char, 2>* text = nullptr;
                if (byte == 0xC4 && p[1] == 0xB1) {
                    text = &dotlessIText;
                } else if (byte == 0xC5 && p[1] == 0xBF) {
                    text = &longSText;
                }
                if (text != nullptr) {
                    std::memcpy(d, text->data(), 2);
                    d += 2;
                    p += 2;
                } else {
                    ++p;
                }
                continue;
            }
            const int white = whitespace::whiteSpaceLength(p, available);
            if (white == whitespace::needMoreInput) {
                o = d;
                return p;
            }
            p += white > 0 ? white : 1;  // white space, or any other character or a byte that starts none
        }
    }
    o = d;
    return p;
}

// Hands out count digits, laid out, at out (which has room for them).
void Encoder::State::emit(const char* digits, std::size_t count) noexcept {
    emitted += count;
    if (layout.none()) {
        std::memmove(out, digits, count);
        out += count;
        return;
    }
    if (pattern.period == 0) {
        out = layout.layOut(digits, count, out);
        return;
    }
    const std::size_t used = part->layOut(phase, digits, count, out);
    digits += used;
    count -= used;
    while (count > 0) {
        const char next = pattern.places[phase];
        if (next == 0) {
            *out++ = *digits++;
            --count;
        } else {
            *out++ = next;
        }
        phase = phase + 1 == pattern.period ? 0 : phase + 1;
    }
}

// Hands out the held-back spaces as far as they fit; true when all are out.
bool Encoder::State::release() noexcept {
    while (heldSpaces > 0) {
        std::uint64_t run = std::min<std::uint64_t>(heldSpaces, spaceRun);
        while (run > 0 && !fits(format::digitsPerCode * run)) {
            run /= 2;
        }
        if (run == 0) {
            return false;
        }
        emit(spaceDigits.data(), static_cast<std::size_t>(format::digitsPerCode * run));
        heldSpaces -= run;
    }
    return true;
}

// Encodes at most passLimit bytes and hands out their digits, except for the
// spaces at the end, which are held back.
pieces::PassEnd Encoder::State::pass(const unsigned char* p, const unsigned char* end) noexcept {
    if (atLineStart && p < end) {
        // A byte-order mark as the very first character counts as absent:
        // the trimming goes on past it.
        const std::size_t seen = format::byteOrderMarkPrefix(p, end);
        if (seen > 0 && seen < format::byteOrderMark.size()) {
            return {p, false};  // only more input can tell
        }
        p += seen;
        atLineStart = false;
    }
    if (heldSpaces > 0) {
        // Held spaces go out only before a character that is not white
        // space; white space before it needs no room.
        while (p < end) {
            const int white = whitespace::whiteSpaceLength(p, static_cast<std::size_t>(end - p));
            if (white == whitespace::needMoreInput) {
                return {p, false};
            }
            if (white == 0) {
                break;
            }
            heldSpaces += *p == ' ' ? 1 : 0;
            p += white;
        }
        if (p == end) {
            return {p, false};
        }
        if (!release()) {
            return {p, true};
        }
    }
    // As much as there is room for: then the pass counts as blocked.
    auto size = static_cast<std::size_t>(end - p);
    bool shrunk = false;
    while (size > 0 && !fits(format::digitsPerCode * size)) {
        size /= 2;
        shrunk = true;
    }
    if (size == 0) {
        return {p, shrunk};
    }
    end = p + size;
    // The white space at the start of the line.
    while (leading && p < end) {
        const int white = whitespace::whiteSpaceLength(p, static_cast<std::size_t>(end - p));
        if (white == whitespace::needMoreInput) {
            return {p, shrunk};
        }
        if (white == 0) {
            leading = false;
            break;
        }
        p += white;
    }
    if (scanned < kernels::longInputFrom && part != nullptr) {
        scanned += static_cast<std::size_t>(end - p);
        if (scanned >= kernels::longInputFrom) {
            part->inputIsLong();
        }
    }
    const bool direct = layout.none();
    if (!direct && pattern.period != 0) {
        // The kernel encodes and lays out in one pass as far as the last
        // ASCII byte that is not white space, so that the spaces it lays out
        // are followed by a character; the rest goes the long way.
        const unsigned char* last = end;
        const unsigned char* const lookBack = static_cast<std::size_t>(end - p) > spaceRun ? end - spaceRun : p;
        while (last > lookBack && (last[-1] >= 0x80 || whitespace::isAsciiWhiteSpace(last[-1]))) {
            --last;
        }
        if (last > lookBack) {
            std::uint64_t laid = 0;
            p = part->encodeLaidOut(p, last, phase, out, laid);
            emitted += laid;
        }
    }
    char* const start = direct ? out : scratch.data();
    char* o = start;
    const unsigned char* stop = encodeBytes(p, end, o);
    auto produced = static_cast<std::size_t>(o - start);
    // The spaces after the last character that is not white space are held
    // back; when there is none, all of the pass is white space.
    std::uint64_t spaces = 0;
    if (findLastNonWhite(p, stop, spaces)) {
        heldSpaces = spaces;
    } else {
        heldSpaces += spaces;
    }
    produced -= static_cast<std::size_t>(format::digitsPerCode * spaces);
    if (direct) {
        emitted += produced;
        out += produced;
    } else {
        emit(start, produced);
    }
    return {stop, shrunk};
}

Encoder::Encoder(const EncoderSettings& settings) : state_(std::make_unique<State>(settings)) {
    State& s = *state_;
    s.kernel = &kernels::forCoder(settings.kernel);
    s.settings = settings;
    s.settings.kernel = s.kernel->name;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::int64_t code = codeOfEveryByte[byte];
        if (code != format::failureMarker) {
            s.codeText[byte] = format::codeText(format::applyShift(code, settings.shift));
            s.digitCount[byte] = format::digitsPerCode;
        }
    }
    s.dotlessIText = format::codeText(format::applyShift(format::dotlessICode, settings.shift));
    s.longSText = format::codeText(format::applyShift(format::longSCode, settings.shift));
    s.folded.first.fill('\x80');
    for (unsigned byte = 0x20; byte < 0x80; ++byte) {
        if (s.digitCount[byte] > 0) {
            const unsigned place = kernels::foldedPlace(byte);
            s.folded.first[place] = s.codeText[byte][0];
            s.folded.second[place] = s.codeText[byte][1];
        }
    }
    const auto space = format::codeText(format::applyShift(format::spaceCode, settings.shift));
    // The space's two digits, then the filled part copied after itself.
    std::memcpy(s.spaceDigits.data(), space.data(), space.size());
    for (std::size_t filled = space.size(); filled < s.spaceDigits.size(); filled *= 2) {
        std::memcpy(s.spaceDigits.data() + filled, s.spaceDigits.data(),
                    std::min(filled, s.spaceDigits.size() - filled));
    }
    if (s.kernel->makeEncoder != nullptr) {
        s.layout.makePattern(s.pattern);
        s.part = s.kernel->makeEncoder(s.folded, s.pattern);
    }
}

Encoder::~Encoder() = default;
Encoder::Encoder(Encoder&& other) noexcept = default;
Encoder& Encoder::operator=(Encoder&& other) noexcept = default;

Progress Encoder::feed(std::span<const unsigned char> in, std::span<char> out) {
    if (state_ == nullptr) {
        throw std::logic_error("vel::Encoder::feed: the encoder was moved from");
    }
    State& s = *state_;
    s.out = out.data();
    s.outEnd = out.data() + out.size();
    const std::size_t taken = pieces::feedPieces(
        s.cut, in, passLimit, [&](const unsigned char* p, const unsigned char* end) { return s.pass(p, end); });
    const auto produced = static_cast<std::size_t>(s.out - out.data());
    const bool done = taken == in.size();
    return {taken, produced, done, !done && taken == 0 && produced == 0};
}

Progress Encoder::finish(std::span<char> out) {
    if (state_ == nullptr) {
        throw std::logic_error("vel::Encoder::finish: the encoder was moved from");
    }
    State& s = *state_;
    s.out = out.data();
    s.outEnd = out.data() + out.size();
    bool done = true;
    if (s.cut.size > 0 && !s.leading) {
        // Nothing can complete the cut character now, so its bytes are
        // characters that are not white space and make no digits: the
        // spaces before them stay.
        done = s.release();
    }
    const auto produced = static_cast<std::size_t>(s.out - out.data());
    if (done) {
        s.startLine();
    }
    return {0, produced, done, !done && produced == 0};
}

void Encoder::reset() {
    if (state_ == nullptr) {
        throw std::logic_error("vel::Encoder::reset: the encoder was moved from");
    }
    state_->startLine();
}

std::string_view Encoder::kernel() const noexcept {
    return state_ != nullptr ? state_->kernel->name : std::string_view{};
}

}  // namespace vel
