// Micro-benchmarks of the hot paths: the streaming encoder in each layout,
// the plain formatOutput, and the streaming decoder, each with the fastest
// code of this processor (portable:0) and with the portable code alone
// (portable:1). Each reports the input bytes it handles per second. The
// output buffer is reused, so page faults are not part of these figures (the
// whole-process script measures those).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cli/io.hpp"
#include "velpack/encoder.hpp"
#include "velunpack/decoder.hpp"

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

cipher::Paths paths(std::int64_t portable) {
    return portable != 0 ? cipher::Paths::portable : cipher::Paths::fastest;
}

std::span<const unsigned char> bytes(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

void encode(benchmark::State& state) {
    const std::string input = plainText(inputSize);
    const auto encoder = std::make_unique<velpack::Encoder>();
    cli::OutputBuffer out;
    while (state.KeepRunning()) {
        velpack::startEncoder(*encoder, 7, state.range(0), state.range(1), paths(state.range(2)));
        out.resize(0);
        if (!velpack::feedEncoder(*encoder, bytes(input), out)) {
            state.SkipWithError("out of memory");
            break;
        }
        velpack::finishEncoder(*encoder, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(encode)
    ->ArgNames({"g", "l", "portable"})
    ->ArgsProduct({{0}, {0, 60}, {0, 1}})
    ->ArgsProduct({{5}, {10}, {0, 1}})
    ->ArgsProduct({{1, 4, 64, 1000}, {0, 3}, {0, 1}});

void formatOutputPlain(benchmark::State& state) {
    const std::size_t codes = inputSize / 8;
    std::vector<std::int64_t> encoded(codes);
    std::mt19937_64 random(1);
    for (auto& code : encoded) {
        code = static_cast<std::int64_t>(random() % 37);
    }
    while (state.KeepRunning()) {
        const std::string laidOut = velpack::formatOutput(encoded, state.range(0), state.range(1));
        benchmark::DoNotOptimize(laidOut.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * codes));
}
BENCHMARK(formatOutputPlain)->ArgNames({"g", "l"})->Args({0, 0})->Args({5, 10})->Args({1, 0});

void decode(benchmark::State& state) {
    const std::string text = plainText(inputSize);
    // The code text that velpack -s 7 -g 5 -l 10 makes of the text.
    const auto encoder = std::make_unique<velpack::Encoder>();
    velpack::startEncoder(*encoder, 7, 5, 10);
    cli::OutputBuffer code;
    if (!velpack::feedEncoder(*encoder, bytes(text), code)) {
        state.SkipWithError("out of memory");
        return;
    }
    velpack::finishEncoder(*encoder, code);
    const std::span<const unsigned char> input(reinterpret_cast<const unsigned char*>(code.data()), code.size());

    const auto decoder = std::make_unique<velunpack::Decoder>();
    cli::OutputBuffer out;
    while (state.KeepRunning()) {
        velunpack::startDecoder(*decoder, 7, paths(state.range(0)));
        out.resize(0);
        if (!velunpack::feedDecoder(*decoder, input, out) || !velunpack::finishDecoder(*decoder, out)) {
            state.SkipWithError("out of memory");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(decode)->ArgName("portable")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
