/*
 * Drives the encoder and decoder through their feed and finish calls and throws as soon as a call
 * breaks its contract. Two drivers share the guarded buffers and the check of each Progress: run
 * uses fixed piece sizes and one buffer, while runTightly draws pieces and rooms at random and
 * reuses one coder for many inputs. The functions at the end build a coder with its matching size
 * bound and hand both to a driver. Input is offered until a call reports done, and finish is then
 * repeated until it does the same.
 */
#include "feeding.hpp"

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "vel/codec.hpp"

namespace reference {
namespace {

// Guard bytes before and after the room of every call.
constexpr std::size_t guardSize = 64;
constexpr char guardByte = '\xA5';

// A buffer of room with guard bytes on both sides.
class GuardedRoom {
public:
    // For a size of 10 this makes 138 bytes, with the room at offsets 64 to 73. A size of 0 is
    // allowed and leaves the two guards side by side.
    explicit GuardedRoom(std::size_t size) : bytes_(guardSize + size + guardSize, guardByte), size_(size) {}

    // The span points into bytes_, so it must not outlive this object.
    [[nodiscard]] std::span<char> room() { return std::span(bytes_).subspan(guardSize, size_); }

    // Throws when a guard byte has changed.
    void check() const {
        const auto intact = [](auto begin, auto end) {
            return std::all_of(begin, end, [](char c) { return c == guardByte; });
        };
        // before is the end of the front guard and the start of the room, and after is the start
        // of the rear guard.
        const auto before = bytes_.begin() + static_cast<std::ptrdiff_t>(guardSize);
        const auto after = before + static_cast<std::ptrdiff_t>(size_);
        if (!intact(bytes_.begin(), before) || !intact(after, bytes_.end())) {
            throw std::logic_error("a call wrote outside the room it was given");
        }
    }

private:
    std::vector<char> bytes_;
    std::size_t size_;
};

// The promises of one call's Progress.
void checkStep(const vel::Progress& step, std::size_t inputSize, std::size_t roomSize, std::size_t least) {
    // For finish the caller passes an input size of 0, so a finish that claims to have taken input
    // fails here.
    if (step.taken > inputSize || step.produced > roomSize) {
        throw std::logic_error("a call took or produced more than it was given room for");
    }
    // A call that is done may well have taken and produced nothing, as when finish has nothing
    // left to write, so done alone counts as doing something.
    const bool nothing = !step.done && step.taken == 0 && step.produced == 0;
    // The flag has to match in both directions. The loops below rely on it: a call that is neither
    // done nor short of room must have moved forward, so they cannot spin.
    if (step.needsRoom != nothing) {
        throw std::logic_error(step.needsRoom ? "needsRoom set by a call that did something"
                                              : "a call did nothing and did not say it needs room");
    }
    if (step.needsRoom && roomSize >= least) {
        throw std::logic_error("needsRoom set with room enough");
    }
}

// Feeds input in pieces to coder and collects its output. With room 0 every
// call gets the rest of one buffer of bound(input size), in which nothing
// may be refused; otherwise every call gets room bytes, and what it
// produced is passed on before the next.
template <class Coder, class Bound>
std::string run(Coder& coder, std::string_view input, const std::vector<std::size_t>& pieces, std::size_t room,
                const Bound& bound) {
    std::string result;
    // In the mode with room 0 this one buffer must hold the entire output, which puts the size
    // bound itself to the test.
    GuardedRoom buffer(room != 0 ? room : static_cast<std::size_t>(bound(input.size())));
    // The bound for 8 input bytes is taken as the room with which a call must get something done.
    const std::size_t least = static_cast<std::size_t>(bound(8));
    std::size_t used = 0;
    // With a room given, each call writes from the start of the buffer again. Without one, it
    // continues behind the bytes already produced.
    const auto callRoom = [&] { return buffer.room().subspan(room != 0 ? 0 : used); };
    const auto pass = [&](const vel::Progress& step, std::size_t inputSize, std::size_t roomSize) {
        buffer.check();
        checkStep(step, inputSize, roomSize, least);
        // The next call overwrites the buffer in this mode, so its bytes are copied out now. In
        // the other mode they stay in place until the end.
        if (room != 0) {
            result.append(buffer.room().data(), step.produced);
        } else {
            used += step.produced;
        }
    };
    std::size_t at = 0;
    std::size_t next = 0;
    while (at < input.size()) {
        std::size_t size = pieces.empty() ? input.size() : pieces[next++ % pieces.size()];
        // A piece size of 0 counts as 1, or the loop would not advance. Sizes {3, 0} cut 8 bytes
        // into 3, 1, 3 and 1.
        size = std::min(size == 0 ? 1 : size, input.size() - at);
        std::string_view piece = input.substr(at, size);
        for (;;) {
            const std::span<char> out = callRoom();
            const vel::Progress step = coder.feed(piece, out);
            pass(step, piece.size(), out.size());
            piece.remove_prefix(step.taken);
            if (step.done) {
                break;
            }
            // With the whole bound on offer, one call has to finish the piece. With a fixed room,
            // several calls are fine as long as none asks for more.
            if (room == 0 || step.needsRoom) {
                throw std::logic_error("input refused with room enough");
            }
        }
        at += size;
    }
    // Empty input skips the loop above and comes straight here, so finish is called even then.
    for (;;) {
        const std::span<char> out = callRoom();
        const vel::Progress step = coder.finish(out);
        pass(step, 0, out.size());
        if (step.done) {
            break;
        }
        if (room == 0 || step.needsRoom) {
            throw std::logic_error("finish stuck with room enough");
        }
    }
    if (room == 0) {
        result.assign(buffer.room().data(), used);
    }
    return result;
}

// Every call that codes on a moved-from coder throws std::logic_error, and
// its kernel is empty.
// NOLINTBEGIN(clang-analyzer-cplusplus.Move): the coder is moved from on purpose
template <class Coder>
void checkMovedFrom(Coder& coder) {
    std::array<char, 256> room{};
    // Only std::logic_error counts as a refusal, and any other exception passes through to the
    // caller.
    const auto throws = [](const auto& call) {
        try {
            call();
        } catch (const std::logic_error&) {
            return true;
        }
        return false;
    };
    if (!throws([&] { static_cast<void>(coder.feed(std::string_view("0101 hello"), room)); }) ||
        !throws([&] { static_cast<void>(coder.finish(room)); }) || !throws([&] { coder.reset(); }) ||
        !coder.kernel().empty()) {
        throw std::runtime_error("a moved-from coder did not refuse a call");
    }
}
// NOLINTEND(clang-analyzer-cplusplus.Move)

template <class Coder, class Bound>
std::vector<std::string> runTightly(Coder coder, const std::vector<std::string>& inputs, const Bound& bound,
                                    std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // The same threshold as in run, used both to draw rooms around it and to judge a refusal.
    const std::size_t least = static_cast<std::size_t>(bound(8));
    // A room for the next call: mostly tight, sometimes too little, sometimes ample.
    const auto drawRoom = [&] {
        // Of 16 kinds, two give less than least, six give least plus 0 to 3, six least plus up to
        // 299, and two least plus up to 19999.
        const std::size_t kind = pick(16);
        if (kind < 2) {
            return pick(least);
        }
        if (kind < 14) {
            return least + pick(kind < 8 ? 4 : 300);
        }
        return least + pick(20000);
    };
    const auto drawPiece = [&] {
        // Five pieces in eight are 1 to 8 bytes long, two are up to 200 and one is up to 40000, so
        // short and long runs of input both occur.
        const std::size_t kind = pick(8);
        return 1 + (kind < 5 ? pick(8) : kind < 7 ? pick(200) : pick(40000));
    };
    // Calls feed (or finish) until done, with fresh random room each time;
    // a call that needs room gets room enough next.
    const auto call = [&](auto&& step, std::string& result, std::size_t inputSize) {
        bool needed = false;
        std::size_t size = drawRoom();
        for (;;) {
            // A new buffer for each attempt puts the guards right at the edge of that call's room.
            // If least were 20 and the draw 5, a refusal would be followed by an attempt with 20.
            GuardedRoom buffer(needed ? std::max(size, least) : size);
            const std::span<char> out = buffer.room();
            const vel::Progress progress = step(out);
            buffer.check();
            checkStep(progress, inputSize, out.size(), least);
            result.append(out.data(), progress.produced);
            // Control goes back after any progress, not just when done, because the caller must
            // first drop the bytes taken before it offers the rest.
            if (progress.done || progress.taken > 0 || progress.produced > 0 || !progress.needsRoom) {
                return progress;
            }
            if (needed) {
                throw std::logic_error("no progress with room enough");
            }
            needed = true;
        }
    };
    const auto feedAll = [&](std::string_view input, std::string& result) {
        while (!input.empty()) {
            // substr stops at the end of the input, so a draw larger than the rest gives the rest.
            std::string_view piece = input.substr(0, drawPiece());
            input.remove_prefix(piece.size());
            for (;;) {
                const vel::Progress progress =
                    call([&](std::span<char> out) { return coder.feed(piece, out); }, result, piece.size());
                piece.remove_prefix(progress.taken);
                if (progress.done) {
                    break;
                }
            }
        }
    };
    std::vector<std::string> results;
    for (const std::string& input : inputs) {
        switch (pick(4)) {
            case 0: {
                // A start of this input, then starting over.
                std::string dropped;
                // The start may be anything from empty to the whole input. It is never finished,
                // so reset has to discard whatever the coder still holds, and its output is thrown
                // away.
                feedAll(std::string_view(input).substr(0, pick(input.size() + 1)), dropped);
                coder.reset();
                break;
            }
            case 1: {
                // The state travels out by move construction and back by move assignment, so the
                // moved-from object must also accept a new value.
                Coder moved = std::move(coder);
                checkMovedFrom(coder);  // NOLINT(bugprone-use-after-move): the contract of a moved-from coder
                coder = std::move(moved);
                break;
            }
            default:
                break;  // as the last finish left it
        }
        std::string result;
        feedAll(input, result);
        for (;;) {
            if (call([&](std::span<char> out) { return coder.finish(out); }, result, 0).done) {
                break;
            }
        }
        results.push_back(std::move(result));
    }
    return results;
}

// Without a line feed find gives npos, and substr then returns the whole input.
std::string_view firstLine(std::string_view input) {
    return input.substr(0, input.find('\n'));
}

}  // namespace

std::string encodeInPieces(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                           const std::vector<std::size_t>& pieces, std::string_view kernel, std::size_t room) {
    // The encoder and the size bound share these settings, since the bound depends on the layout
    // as well as on the input size.
    const vel::EncoderSettings settings{shift, groupSize, lineSize, kernel};
    vel::Encoder encoder(settings);
    return run(encoder, firstLine(input), pieces, room,
               [&](std::uint64_t size) { return vel::encodedSizeBound(size, settings); });
}

std::string decodeInPieces(std::string_view input, std::int64_t shift, const std::vector<std::size_t>& pieces,
                           std::string_view kernel, std::size_t room) {
    // Unlike the encoder, the decoder is given the whole input, line feeds included.
    vel::Decoder decoder(vel::DecoderSettings{shift, kernel});
    return run(decoder, input, pieces, room, [](std::uint64_t size) { return vel::decodedSizeBound(size); });
}

std::vector<std::string> encodeTightly(const std::vector<std::string>& inputs, std::int64_t shift,
                                       std::int64_t groupSize, std::int64_t lineSize, std::string_view kernel,
                                       std::uint64_t seed) {
    const vel::EncoderSettings settings{shift, groupSize, lineSize, kernel};
    std::vector<std::string> lines;
    lines.reserve(inputs.size());
    for (const std::string& input : inputs) {
        lines.emplace_back(firstLine(input));
    }
    return runTightly(
        vel::Encoder(settings), lines, [&](std::uint64_t size) { return vel::encodedSizeBound(size, settings); }, seed);
}

std::vector<std::string> decodeTightly(const std::vector<std::string>& inputs, std::int64_t shift,
                                       std::string_view kernel, std::uint64_t seed) {
    return runTightly(
        vel::Decoder(vel::DecoderSettings{shift, kernel}), inputs,
        [](std::uint64_t size) { return vel::decodedSizeBound(size); }, seed);
}

std::vector<std::string_view> kernels(bool runningHere) {
    std::vector<std::string_view> names;
    for (const std::string_view name : vel::builtKernels()) {
        // The two calls, with true and with false, split the built kernels between them, so tests
        // can use one part and expect a refusal for the other.
        if (vel::kernelRuns(name) == runningHere) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace reference
