// The page's WebAssembly side: the codec, the scorer of velcrack and the
// programs' own flag parsing behind a few C functions that the page's worker
// calls. Everything that decides a byte of the result happens here; the
// script only moves bytes in and out.
//
// One job at a time: velweb_begin(mode) starts it with the settings taken so
// far, velweb_input(n) gives room for the next piece of input, velweb_feed(n)
// codes it, velweb_finish() ends the input. Output gathers in one buffer that
// the script copies out and empties (velweb_output, velweb_output_size,
// velweb_take_output) whenever it likes. The output is the programs' bytes,
// final line feed included.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/integer.hpp"
#include "cli/options.hpp"
#include "crack/scorer.hpp"
#include "programs/options.hpp"
#include "vel/codec.hpp"
#include "whitespace.hpp"  // the codec's own rule of white space

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define VELWEB_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define VELWEB_EXPORT extern "C"
#endif

namespace {

enum class Mode : int { encode = 0, decode = 1, crack = 2 };

// A growing byte buffer that is never zeroed: the coders write into its
// spare room and say how much they produced.
class Bytes {
public:
    [[nodiscard]] char* data() noexcept { return data_.get(); }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] std::string_view view() const noexcept { return {data_.get(), size_}; }
    [[nodiscard]] std::span<char> spare() noexcept { return {data_.get() + size_, capacity_ - size_}; }
    void grow(std::size_t produced) noexcept { size_ += produced; }
    void clear() noexcept { size_ = 0; }

    // Makes room for at least more bytes after the content; false when
    // memory runs out.
    bool reserveMore(std::size_t more) {
        if (capacity_ - size_ >= more) {
            return true;
        }
        const std::size_t capacity = std::max(size_ + more, capacity_ + capacity_ / 2);
        std::unique_ptr<char[]> bigger(new (std::nothrow) char[capacity]);
        if (!bigger) {
            return false;
        }
        if (size_ != 0) {
            std::memcpy(bigger.get(), data_.get(), size_);
        }
        data_ = std::move(bigger);
        capacity_ = capacity;
        return true;
    }

    bool append(std::string_view text) {
        if (!reserveMore(text.size())) {
            return false;
        }
        if (!text.empty()) {
            std::memcpy(data_.get() + size_, text.data(), text.size());
        }
        size_ += text.size();
        return true;
    }

    void release() noexcept {
        data_.reset();
        size_ = capacity_ = 0;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The options of velpack; velunpack's -s is the same flag with the same
// parsing, so one set serves both.
programs::EncoderOptions options;

std::optional<vel::Encoder> encoder;
std::optional<vel::Decoder> decoder;
Mode mode = Mode::encode;
bool lineOpen = true;  // encode: a line has begun and is not ended yet (an empty input is one empty line)
Bytes input;
Bytes output;
Bytes readings;  // crack: the text under shift 0

vel::EncoderSettings encoderSettings() {
    return {options.shift, options.groupSize, options.lineSize};
}

template <class Bound>
std::size_t roomFor(const Bound& bound, std::size_t inputSize) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(bound(std::max<std::size_t>(inputSize, 8)), SIZE_MAX));
}

template <class Coder, class Bound>
bool feedAll(Coder& coder, std::span<const unsigned char> in, Bytes& out, const Bound& bound) {
    for (;;) {
        if (!out.reserveMore(roomFor(bound, in.size()))) {
            return false;
        }
        const vel::Progress step = coder.feed(in, out.spare());
        in = in.subspan(step.taken);
        out.grow(step.produced);
        if (step.done) {
            return true;
        }
    }
}

template <class Coder, class Bound>
bool finishAll(Coder& coder, Bytes& out, const Bound& bound) {
    for (;;) {
        if (!out.reserveMore(roomFor(bound, 0))) {
            return false;
        }
        const vel::Progress step = coder.finish(out.spare());
        out.grow(step.produced);
        if (step.done) {
            return true;
        }
    }
}

const auto encoderBound = [](std::uint64_t size) { return vel::encodedSizeBound(size, encoderSettings()); };
const auto decoderBound = [](std::uint64_t size) { return vel::decodedSizeBound(size); };

// Encode: every line is coded as velpack codes its first line, and ends
// with a line feed as velpack's output does; the next line is coded by the
// same encoder, started over, after an empty line, so that Decode can tell
// the messages apart (a message's code text holds no empty line, even over
// several lines). A line feed at the very end of the input ends the last
// line and begins no empty one.
bool encodeLines(std::span<const unsigned char> in) {
    while (!in.empty()) {
        if (!lineOpen) {
            if (!output.append("\n")) {
                return false;
            }
            lineOpen = true;
        }
        const auto* lineFeed = static_cast<const unsigned char*>(std::memchr(in.data(), '\n', in.size()));
        const std::size_t lineSize = lineFeed == nullptr ? in.size() : static_cast<std::size_t>(lineFeed - in.data());
        if (!feedAll(*encoder, in.first(lineSize), output, encoderBound)) {
            return false;
        }
        if (lineFeed == nullptr) {
            return true;
        }
        if (!finishAll(*encoder, output, encoderBound) || !output.append("\n")) {
            return false;
        }
        encoder->reset();
        lineOpen = false;
        in = in.subspan(lineSize + 1);
    }
    return true;
}

// Decode: the code text is read in blocks, each as velunpack reads its
// input, and each block's reading is one line of the output. A block is
// its first line (which may be empty: an empty message) and the lines
// after it up to an empty line, which ends it; a line of nothing but
// spaces, tabs and carriage returns is empty. Encode's output of several
// lines decodes to the lines again; code text without an empty line is one
// block, read as velunpack reads it.
bool blockOpen = false;      // decode: a block has begun and is not ended yet
bool blockSeen = false;      // decode: a block has begun since the job began
bool lineBlank = true;       // decode: the line so far holds nothing but spaces, tabs and carriage returns
std::size_t blockLines = 0;  // decode: the lines of the block ended so far

// Decode: the pairs the decoder skipped, counted as the pairs it took (the
// bytes that are not white space, two at a time, a byte left over at the
// end of a block ignored) less the symbols it gave; the first few skipped
// are found by decoding each pair on its own, within the first pairs of
// the job. Only a job's first countLimit bytes are counted (the count
// goes through them byte by byte, at a fifth of the decoder's speed); past
// them the count is unknown.
constexpr std::uint64_t countLimit = std::uint64_t{1} << 20;
struct Skipped {
    double count = 0;
    std::uint64_t scanned = 0;  // bytes of the job counted so far
    bool counting = true;
    std::uint64_t taken = 0;               // bytes not white space in the block so far
    std::uint64_t given = 0;               // symbols given for the block so far
    std::uint64_t probed = 0;              // pairs decoded on their own so far
    std::array<unsigned char, 3> carry{};  // the start of a character cut off by the end of a piece
    std::size_t carried = 0;
    char first = 0;        // the first byte of a pair begun
    std::string examples;  // the first few skipped pairs, two bytes each
};
Skipped skipped;
constexpr std::size_t skippedExamples = 5;
constexpr std::uint64_t probeLimit = 1024;

void takeByte(unsigned char byte) {
    if (skipped.taken++ % 2 == 0) {
        skipped.first = static_cast<char>(byte);
        return;
    }
    if (skipped.examples.size() < 2 * skippedExamples && skipped.probed++ < probeLimit) {
        const std::array<unsigned char, 2> pair = {static_cast<unsigned char>(skipped.first), byte};
        try {
            static vel::Decoder probe(vel::DecoderSettings{});
            static Bytes symbols;
            probe.reset();
            symbols.clear();
            if (!feedAll(probe, pair, symbols, decoderBound) || !finishAll(probe, symbols, decoderBound)) {
                skipped.probed = probeLimit;  // no examples without memory
            } else if (symbols.size() == 0) {
                skipped.examples.append(reinterpret_cast<const char*>(pair.data()), pair.size());
            }
        } catch (const std::exception&) {
            skipped.probed = probeLimit;
        }
    }
}

// Counts the bytes of a line (or of a piece of one) that are not white
// space; end: the line ends here, so a character cut off is not white.
void countTaken(std::span<const unsigned char> bytes, bool end) {
    std::array<unsigned char, 3> window{};
    for (std::size_t at = 0;;) {
        // ASCII, the most of any code text, byte by byte without a window.
        if (skipped.carried == 0) {
            if (skipped.examples.size() < 2 * skippedExamples && skipped.probed < probeLimit) {
                for (; at < bytes.size() && bytes[at] < 0x80; ++at) {
                    if (!vel::whitespace::isAsciiWhiteSpace(bytes[at])) {
                        takeByte(bytes[at]);
                    }
                }
            } else {
                // Whole runs at a time, without a test per byte for the end
                // of the run, so that the compiler can count with vectors.
                const auto rest = bytes.subspan(at);
                unsigned char high = 0;
                for (const unsigned char byte : rest) {
                    high |= byte;
                }
                if (high < 0x80) {
                    std::uint64_t white = 0;
                    for (const unsigned char byte : rest) {
                        white += vel::whitespace::isAsciiWhiteSpace(byte) ? 1 : 0;
                    }
                    skipped.taken += rest.size() - white;
                    at = bytes.size();
                } else {
                    std::uint64_t taken = 0;
                    for (; at < bytes.size() && bytes[at] < 0x80; ++at) {
                        taken += vel::whitespace::isAsciiWhiteSpace(bytes[at]) ? 0 : 1;
                    }
                    skipped.taken += taken;
                }
            }
        }
        if (at == bytes.size() && (!end || skipped.carried == 0)) {
            return;
        }
        std::size_t available = skipped.carried;
        std::copy_n(skipped.carry.begin(), skipped.carried, window.begin());
        const std::size_t more = std::min(bytes.size() - at, window.size() - available);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), more,
                    window.begin() + static_cast<std::ptrdiff_t>(available));
        available += more;
        const int white = vel::whitespace::whiteSpaceLength(window.data(), available);
        if (white == vel::whitespace::needMoreInput && !end) {
            // Only the end of the bytes leaves the window short.
            std::copy_n(window.begin(), available, skipped.carry.begin());
            skipped.carried = available;
            return;
        }
        const std::size_t step = white > 0 ? static_cast<std::size_t>(white) : 1;
        if (white <= 0) {
            takeByte(window[0]);
        }
        // The step is taken from the carry first, then from the bytes.
        const std::size_t fromCarry = std::min(step, skipped.carried);
        std::copy(skipped.carry.begin() + static_cast<std::ptrdiff_t>(fromCarry),
                  skipped.carry.begin() + static_cast<std::ptrdiff_t>(skipped.carried), skipped.carry.begin());
        skipped.carried -= fromCarry;
        at += step - fromCarry;
    }
}

// Feeds the decoder and notes the symbols it gave.
bool decodeFeed(std::span<const unsigned char> bytes) {
    const std::size_t before = output.size();
    const bool fed = feedAll(*decoder, bytes, output, decoderBound);
    skipped.given += output.size() - before;
    return fed;
}

bool blank(std::span<const unsigned char> bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](unsigned char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; });
}

bool endBlock() {
    if (skipped.counting) {
        countTaken({}, true);
    }
    const std::size_t before = output.size();
    if (!finishAll(*decoder, output, decoderBound)) {
        return false;
    }
    skipped.given += output.size() - before;
    const std::uint64_t pairs = skipped.taken / 2;
    skipped.count += static_cast<double>(pairs > skipped.given ? pairs - skipped.given : 0);
    skipped.taken = skipped.given = 0;
    if (!output.append("\n")) {
        return false;
    }
    decoder->reset();
    blockOpen = false;
    blockLines = 0;
    return true;
}

// Goes through the lines of a piece of code text for the empty lines that
// end blocks, and feeds the decoder each stretch of the piece between them
// whole, line feeds and all, as velunpack reads its input (a feed a line
// would keep the decoder from its long runs).
bool decodeBlocks(std::span<const unsigned char> in) {
    std::size_t unfed = 0;  // where the bytes not yet fed to the decoder begin
    for (std::size_t at = 0; at < in.size();) {
        const auto* end = static_cast<const unsigned char*>(std::memchr(in.data() + at, '\n', in.size() - at));
        const std::size_t size = end == nullptr ? in.size() - at : static_cast<std::size_t>(end - (in.data() + at));
        const auto line = in.subspan(at, size);
        if (!line.empty()) {
            blockOpen = blockSeen = true;
            lineBlank = lineBlank && blank(line);
            skipped.scanned += line.size();
            skipped.counting = skipped.counting && skipped.scanned <= countLimit;
            if (skipped.counting) {
                countTaken(line, false);
            }
        }
        if (end == nullptr) {
            break;
        }
        if (skipped.counting) {
            countTaken({}, true);
        }
        blockOpen = blockSeen = true;
        if (blockLines != 0 && lineBlank) {
            // The empty line itself is white space: the block ends before it.
            if (!decodeFeed(in.subspan(unfed, at - unfed)) || !endBlock()) {
                return false;
            }
            unfed = at + size + 1;
        } else {
            ++blockLines;
        }
        lineBlank = true;
        at += size + 1;
    }
    return decodeFeed(in.subspan(unfed));
}

}  // namespace

// Takes the text of a field as the programs take their flag's value: field 0
// is -s, 1 is -g, 2 is -l. An empty text is the flag left out (its default).
// Returns what the programs make of it: 0 taken, 1 not a number they read,
// 2 a number above the flags' range, 3 one below it (a refused value leaves
// the field's last good value in place). The words for people are the
// page's.
VELWEB_EXPORT int velweb_option(int field, const char* text, std::size_t length) {
    static constexpr std::array<std::string_view, 3> flags = {"-s", "-g", "-l"};
    if (field < 0 || field >= static_cast<int>(flags.size())) {
        return 1;
    }
    programs::EncoderOptions values;
    const cli::OptionSet set = programs::registerEncoderOptions(values);
    const std::string value(text, length);
    const std::array<const char*, 2> arguments = {flags[static_cast<std::size_t>(field)].data(), value.c_str()};
    const cli::ParseResult parsed = length == 0 ? cli::ParseResult{} : cli::parseArguments(set, arguments);
    if (parsed.outcome != cli::ParseOutcome::proceed) {
        // The flag and its value were given as a pair, so what the parser
        // refused is the number itself.
        if (cli::parseInteger(value).error == cli::IntegerError::range) {
            return value.starts_with('-') ? 3 : 2;
        }
        return 1;
    }
    std::int64_t* targets[] = {&options.shift, &options.groupSize, &options.lineSize};
    const std::int64_t* sources[] = {&values.shift, &values.groupSize, &values.lineSize};
    *targets[field] = *sources[field];
    return 0;
}

// How many symbols velpack makes of text as a line, with no shift and no
// layout: the page asks it of "A", a character and "A" to learn whether the
// character is kept or dropped. Returns -1 when memory runs out.
VELWEB_EXPORT int velweb_symbols(const char* text, std::size_t length) {
    try {
        static vel::Encoder counter(vel::EncoderSettings{});
        counter.reset();
        Bytes code;
        const auto bound = [](std::uint64_t size) { return vel::encodedSizeBound(size, vel::EncoderSettings{}); };
        const std::span<const unsigned char> line(reinterpret_cast<const unsigned char*>(text), length);
        if (!feedAll(counter, line, code, bound) || !finishAll(counter, code, bound)) {
            return -1;
        }
        return static_cast<int>(code.size() / 2);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Starts a job: 0 encode (velpack, line by line), 1 decode (velunpack), 2
// crack (velcrack). Returns 0, or 1 when memory runs out.
VELWEB_EXPORT int velweb_begin(int jobMode) {
    mode = static_cast<Mode>(jobMode);
    output.clear();
    readings.clear();
    lineOpen = true;
    blockOpen = blockSeen = false;
    lineBlank = true;
    blockLines = 0;
    skipped = Skipped{};
    try {
        if (mode == Mode::encode) {
            encoder.emplace(encoderSettings());
        } else {
            decoder.emplace(vel::DecoderSettings{mode == Mode::decode ? options.shift : 0});
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

// Room in memory for the next piece of input, of size bytes (null when
// memory runs out).
VELWEB_EXPORT unsigned char* velweb_input(std::size_t size) {
    input.clear();
    if (!input.reserveMore(size)) {
        return nullptr;
    }
    return reinterpret_cast<unsigned char*>(input.data());
}

// Codes the size bytes put into the room of velweb_input. Returns 0, or 1
// when memory runs out.
VELWEB_EXPORT int velweb_feed(std::size_t size) {
    const std::span<const unsigned char> piece(reinterpret_cast<const unsigned char*>(input.data()), size);
    switch (mode) {
        case Mode::encode:
            return encodeLines(piece) ? 0 : 1;
        case Mode::decode:
            return decodeBlocks(piece) ? 0 : 1;
        case Mode::crack:
            return feedAll(*decoder, piece, readings, decoderBound) ? 0 : 1;
    }
    return 1;
}

// Ends the input. Returns 0, or 1 when memory runs out.
VELWEB_EXPORT int velweb_finish() {
    switch (mode) {
        case Mode::encode:
            if (!lineOpen) {
                return 0;
            }
            return finishAll(*encoder, output, encoderBound) && output.append("\n") ? 0 : 1;
        case Mode::decode:
            // Input that ends just after an empty line begins no block.
            return blockOpen || !blockSeen ? (endBlock() ? 0 : 1) : 0;
        case Mode::crack:
            return finishAll(*decoder, readings, decoderBound) ? 0 : 1;
    }
    return 1;
}

VELWEB_EXPORT const char* velweb_output() {
    return output.data();
}

VELWEB_EXPORT std::size_t velweb_output_size() {
    return output.size();
}

// Empties the output once the script has copied it.
VELWEB_EXPORT void velweb_take_output() {
    output.clear();
}

// Decode, after velweb_finish: how many pairs the decoder skipped (-1 when
// the input was too long to count), and the first few of them (two bytes each, velweb_skipped_examples_size bytes in
// all).
VELWEB_EXPORT double velweb_skipped() {
    return skipped.counting ? skipped.count : -1;
}

VELWEB_EXPORT const char* velweb_skipped_examples() {
    return skipped.examples.data();
}

VELWEB_EXPORT std::size_t velweb_skipped_examples_size() {
    return skipped.examples.size();
}

// The number of shifts there are (the alphabet's size): Crack ranks that
// many.
VELWEB_EXPORT int velweb_shift_count() {
    return static_cast<int>(vel::alphabet.size());
}

// Crack, after velweb_finish: writes the shifts, likeliest first, to
// shifts. Returns 0, or 1 when memory runs out.
VELWEB_EXPORT int velweb_rank(int* shifts) {
    try {
        const auto statistics = std::make_unique<crack::TextStatistics>();
        statistics->addSymbols(readings.view());
        const auto ranking = crack::rankShifts(*statistics);
        std::copy(ranking.begin(), ranking.end(), shifts);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

// The length of the text that every candidate reads.
VELWEB_EXPORT std::size_t velweb_reading_size() {
    return readings.size();
}

// Crack: appends to the output the symbols [from, from + count) of the
// reading with shift. With head, as velcrack prints its line: the shift and
// a tab first; without, as velunpack -s shift prints its output. The piece
// that reaches the end of the reading is followed by a line feed. Returns 0,
// or 1 when memory runs out.
VELWEB_EXPORT int velweb_candidate(int shift, int head, std::size_t from, std::size_t count) {
    const std::string_view text = readings.view().substr(std::min(from, readings.size()));
    const std::string_view piece = text.substr(0, count);
    if (from == 0 && head != 0) {
        std::string line = std::to_string(shift);
        line += '\t';
        if (!output.append(line)) {
            return 1;
        }
    }
    if (!output.reserveMore(piece.size() + 1)) {
        return 1;
    }
    crack::rotateSymbols(piece, shift, output.spare().data());
    output.grow(piece.size());
    if (piece.size() == text.size()) {
        output.append("\n");
    }
    return 0;
}

// Gives back the memory of the last job.
VELWEB_EXPORT void velweb_release() {
    encoder.reset();
    decoder.reset();
    input.release();
    output.release();
    readings.release();
}
