// The native half of bench/web_speed.mjs: encodes the file named on the
// command line as one line with the portable kernel, decodes the result, and
// prints the best time of each over a few rounds as one line:
//   native encode SECONDS decode SECONDS bytes INPUT_SIZE digest OUTPUT_SIZE
// The script runs the WebAssembly module on the same file and compares.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "vel/codec.hpp"

namespace {

template <class Coder>
std::size_t code(Coder& coder, const std::string& in, std::vector<char>& out) {
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(in.data()), in.size());
    const auto step = coder.feed(bytes, out);
    const auto end = coder.finish(std::span(out).subspan(step.produced));
    return step.produced + end.produced;
}

template <class Make>
double bestSeconds(int rounds, const Make& once) {
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        once();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        static_cast<void>(std::fputs("usage: vel_web_speed FILE GROUP_SIZE ROUNDS\n", stderr));
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const vel::EncoderSettings encoding{.shift = 7, .groupSize = std::stoll(argv[2]), .kernel = "portable"};
    const int rounds = std::stoi(argv[3]);

    std::vector<char> encoded(vel::encodedSizeBound(input.size(), encoding));
    std::size_t encodedSize = 0;
    const double encodeSeconds = bestSeconds(rounds, [&] {
        vel::Encoder encoder(encoding);
        encodedSize = code(encoder, input, encoded);
    });
    const std::string code_text(encoded.data(), encodedSize);
    std::vector<char> decoded(vel::decodedSizeBound(code_text.size()));
    std::size_t decodedSize = 0;
    const double decodeSeconds = bestSeconds(rounds, [&] {
        vel::Decoder decoder({.shift = 7, .kernel = "portable"});
        decodedSize = code(decoder, code_text, decoded);
    });
    std::printf("native encode %.6f decode %.6f bytes %zu encoded %zu decoded %zu\n", encodeSeconds, decodeSeconds,
                input.size(), encodedSize, decodedSize);
    return 0;
}
