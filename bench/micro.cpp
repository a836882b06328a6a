// Micro-benchmarks of the codec: the encoder in each layout and the decoder,
// each with the fastest kernel of this processor (portable:0) and with the
// portable code alone (portable:1). Each reports the input bytes it handles
// per second. The output buffer is reused, so page faults are not part of
// these figures (the whole-process script measures those).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vel/codec.hpp"

namespace {

constexpr std::size_t inputSize = std::size_t{1} << 20;

// Random ASCII letters, digits, spaces and some punctuation, as in the
// whole-process benchmark.
std::string plainText(std::size_t size) {
    const std::string pool = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789          .,;:!?'-()";
    std::mt19937_64 random(42);
    std::string text(size, ' ');
    for (char& c : text) {
        c = pool[random() % pool.size()];
    }
    return text;
}

std::string_view kernel(std::int64_t portable) {
    return portable != 0 ? "portable" : "";
}

std::span<const unsigned char> bytes(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The whole result of input, in out (which has room for it); the size, or 0
// when the coder refused input.
template <class Coder>
std::size_t run(Coder& coder, std::string_view input, std::vector<char>& out) {
    const vel::Progress fed = coder.feed(bytes(input), out);
    const vel::Progress finished = coder.finish(std::span(out).subspan(fed.produced));
    return fed.done && finished.done ? fed.produced + finished.produced : 0;
}

void encodeWith(benchmark::State& state, std::string_view kernelName) {
    const std::string input = plainText(inputSize);
    const vel::EncoderSettings settings{7, state.range(0), state.range(1), kernelName};
    std::vector<char> out(vel::encodedSizeBound(input.size(), settings));
    while (state.KeepRunning()) {
        vel::Encoder encoder(settings);
        if (run(encoder, input, out) == 0) {
            state.SkipWithError("input refused");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void encode(benchmark::State& state) {
    encodeWith(state, kernel(state.range(2)));
}
BENCHMARK(encode)
    ->ArgNames({"g", "l", "portable"})
    ->ArgsProduct({{0}, {0, 60}, {0, 1}})
    ->ArgsProduct({{5}, {10}, {0, 1}})
    ->ArgsProduct({{1, 4, 64, 1000}, {0, 3}, {0, 1}});

void decodeWith(benchmark::State& state, std::string_view kernelName) {
    // The code text that velpack -s 7 -g 5 -l 10 makes of the text.
    const std::string text = plainText(inputSize);
    const vel::EncoderSettings layout{7, 5, 10};
    std::vector<char> code(vel::encodedSizeBound(text.size(), layout));
    vel::Encoder encoder(layout);
    code.resize(run(encoder, text, code));

    std::vector<char> out(vel::decodedSizeBound(code.size()));
    const vel::DecoderSettings settings{7, kernelName};
    while (state.KeepRunning()) {
        vel::Decoder decoder(settings);
        if (run(decoder, {code.data(), code.size()}, out) == 0) {
            state.SkipWithError("input refused");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * code.size()));
}

void decode(benchmark::State& state) {
    decodeWith(state, kernel(state.range(0)));
}
BENCHMARK(decode)->ArgName("portable")->Arg(0)->Arg(1);

// Making and destroying a coder of each kernel of this build that runs
// here, with nothing fed: what a caller pays per coder, and what a one-shot
// call on a short message costs beyond its coding.
template <class Coder, class Settings>
void makeCoders(benchmark::State& state, std::string_view kernelName) {
    Settings settings{};
    settings.shift = 7;
    settings.kernel = kernelName;
    for (auto _ : state) {
        Coder coder(settings);
        benchmark::DoNotOptimize(&coder);
    }
}

// One benchmark per kernel and coder, named after both; and each kernel
// that runs here encoding in the layout of the whole-process benchmark
// (-g 5 -l 10) and decoding its code text, so that the kernels are compared
// in one run (vel_benchmarks --benchmark_filter=Kernel/).
const bool makersRegistered = [] {
    for (const std::string_view name : vel::builtKernels()) {
        if (!vel::kernelRuns(name)) {
            continue;
        }
        const std::string suffix(name);
        if (name != "plain") {
            benchmark::RegisterBenchmark(("encodeKernel/" + suffix).c_str(), encodeWith, name)->Args({5, 10});
            benchmark::RegisterBenchmark(("decodeKernel/" + suffix).c_str(), decodeWith, name);
        }
        benchmark::RegisterBenchmark(("makeEncoder/" + suffix).c_str(), makeCoders<vel::Encoder, vel::EncoderSettings>,
                                     name);
        benchmark::RegisterBenchmark(("makeDecoder/" + suffix).c_str(), makeCoders<vel::Decoder, vel::DecoderSettings>,
                                     name);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
