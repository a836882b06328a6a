// Encodes and decodes a message with every kernel that runs here, through
// output spans no larger than a call needs to make progress, each followed
// by guard bytes that must stay as they were; uses one coder for several
// messages with reset(), checks that a moved-from coder refuses to work,
// and codes a message at once by the one-shot calls.
// Prints one line per kernel and exits with status 0 when all went well.
#include <cstring>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vel/codec.hpp"

namespace {

constexpr std::size_t guardSize = 64;
constexpr char guardByte = '\x5A';

// Runs a coder over input through spans of `room` bytes followed by guard
// bytes; appends what it produces to result. Returns false on a fault.
template <typename Coder>
bool run(Coder& coder, std::string_view input, std::size_t room, std::string& result) {
    std::vector<char> buffer(room + guardSize);
    const auto guardsIntact = [&] {
        for (std::size_t i = room; i < buffer.size(); ++i) {
            if (buffer[i] != guardByte) {
                return false;
            }
        }
        return true;
    };
    for (bool finishing = false;;) {
        std::memset(buffer.data(), 0, room);
        std::memset(buffer.data() + room, guardByte, guardSize);
        const std::span<char> out(buffer.data(), room);
        const vel::Progress step = finishing ? coder.finish(out) : coder.feed(input, out);
        if (!guardsIntact()) {
            std::cerr << "vel-example: a call wrote past the span it was given\n";
            return false;
        }
        if (step.needsRoom) {
            std::cerr << "vel-example: " << room << " bytes of room were not enough\n";
            return false;
        }
        result.append(buffer.data(), step.produced);
        input.remove_prefix(step.taken);
        if (step.done) {
            if (finishing) {
                return true;
            }
            finishing = true;
        }
    }
}

}  // namespace

int main() {
    const std::string_view messages[] = {"  This is a test \u00a0", "Attack at dawn, 05:30!", "", "ab"};
    bool good = true;
    for (const std::string_view kernel : vel::builtKernels()) {
        if (!vel::kernelRuns(kernel)) {
            std::cout << std::left << std::setw(8) << kernel << " does not run here\n";
            continue;
        }
        const vel::EncoderSettings encoding{.shift = 2, .groupSize = 4, .lineSize = 3, .kernel = kernel};
        vel::Encoder encoder(encoding);
        vel::Decoder decoder({.shift = 2, .kernel = kernel});
        std::string decodedAll;
        for (const std::string_view message : messages) {
            std::string code;
            std::string text;
            good = good && run(encoder, message, vel::encodedSizeBound(8, encoding), code) &&
                   run(decoder, code, vel::decodedSizeBound(8), text);
            encoder.reset();
            decoder.reset();
            decodedAll += text + '|';
        }
        // A coder moved from refuses every call, and works again once
        // another is assigned to it.
        // NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move): on purpose
        vel::Encoder moved = std::move(encoder);
        char room[256];
        bool refused = false;
        try {
            static_cast<void>(encoder.feed(std::string_view("abc"), room));
        } catch (const std::logic_error&) {
            refused = true;
        }
        good = good && refused && encoder.kernel().empty();
        encoder = std::move(moved);
        // NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
        std::string again;
        good = good && run(encoder, "ab", sizeof room, again) && again == "0304";

        good = good && decodedAll == "THIS IS A TEST|ATTACK AT DAWN 0530||AB|";
        // The same at once, by the one-shot calls.
        good = good &&
               vel::decode(vel::encode(messages[1], encoding), {.shift = 2, .kernel = kernel}) == "ATTACK AT DAWN 0530";
        std::cout << std::left << std::setw(8) << kernel << ' ' << decodedAll << '\n';
    }
    std::cout << (good ? "vel-example: all kernels agree\n" : "vel-example: FAILED\n");
    return good ? 0 : 1;
}
