// The public contract of the codec (vel/codec.hpp) as a user of the header
// meets it: its example, starting over, text input, the call that needs
// room, and the coder in every state. The differential test drives every kernel
// through the same contract at random (feeding.hpp).
#include "vel/codec.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace example {
#include "header_example.inc"
}  // namespace example

namespace {

TEST(Codec, HeaderExampleRunsAsShown) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(example::main(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "2210 1121 0211 2102 0302 2207 2122\n1007 1414 17\n");
}

// Feeds all of text with room enough and finishes; the output.
template <class Coder>
std::string code(Coder& coder, std::string_view text) {
    std::array<char, 4096> room{};
    const vel::Progress fed = coder.feed(text, room);
    const vel::Progress finished = coder.finish(std::span(room).subspan(fed.produced));
    EXPECT_TRUE(fed.done && finished.done);
    return std::string(room.data(), fed.produced + finished.produced);
}

TEST(Codec, StartingOverCodesAsAFreshCoder) {
    const vel::EncoderSettings settings{.shift = 0, .groupSize = 3};
    vel::Encoder encoder(settings);
    // After finish, and after reset() in the middle of a line (held spaces,
    // a cut character, a layout half done), the next line comes out as from
    // a fresh encoder.
    EXPECT_EQ(code(encoder, "ab"), "010 2");
    EXPECT_EQ(code(encoder, "  cd"), "030 4");
    std::array<char, 4096> room{};
    for (const std::string_view start : {"ab", "abcd  ", "a\xE2\x80", "\xEF\xBB", " "}) {
        static_cast<void>(encoder.feed(start, room));
        encoder.reset();
        EXPECT_EQ(code(encoder, "  cd"), "030 4") << ::testing::PrintToString(std::string(start));
    }
    vel::Decoder decoder({.shift = 1});
    for (const std::string_view start : {"0", "02\xC2", "\xEF\xBB", ""}) {
        static_cast<void>(decoder.feed(start, room));
        decoder.reset();
        EXPECT_EQ(code(decoder, std::string("\xEF\xBB\xBF") + "0203"), "AB")
            << ::testing::PrintToString(std::string(start));
    }
    EXPECT_EQ(code(decoder, "020"), "A");
    EXPECT_EQ(code(decoder, "3"), "");  // the odd byte before finish is gone
}

TEST(Codec, TextAndBytesAlike) {
    const std::string text = "Zw\xC4\xB1!a 9";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::array<char, 4096> fromText{};
    std::array<char, 4096> fromBytes{};
    vel::Encoder encoder({.shift = 5});
    const vel::Progress a = encoder.feed(text, fromText);
    encoder.reset();
    const vel::Progress b = encoder.feed(std::span(bytes, text.size()), fromBytes);
    EXPECT_EQ(a.taken, b.taken);
    EXPECT_EQ(std::string_view(fromText.data(), a.produced), std::string_view(fromBytes.data(), b.produced));
}

// With less room than a call needs for any progress (less than the slack
// and the layout of one code) it says so, and takes and produces nothing;
// with the least room promised it never does.
TEST(Codec, NeedsRoomOnlyWithoutRoomEnough) {
    const vel::EncoderSettings settings{.groupSize = 2, .lineSize = 3};
    const std::size_t least = vel::encodedSizeBound(8, settings);
    std::array<char, 4096> room{};
    vel::Encoder encoder(settings);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, vel::encoderSlack}) {
        const vel::Progress step = encoder.feed("abc", std::span(room).first(size));
        EXPECT_TRUE(step.needsRoom && step.taken == 0 && step.produced == 0 && !step.done) << size;
    }
    const vel::Progress fed = encoder.feed("abc", std::span(room).first(least));
    EXPECT_TRUE(!fed.needsRoom && fed.done);
    EXPECT_EQ(std::string_view(room.data(), fed.produced), "01 02 03");
    // finish: spaces held back before a cut character must come out.
    static_cast<void>(encoder.feed("   \xE2\x80", std::span(room).first(least)));
    const vel::Progress blocked = encoder.finish(std::span(room).first(1));
    EXPECT_TRUE(blocked.needsRoom && !blocked.done && blocked.produced == 0);
    const vel::Progress finished = encoder.finish(std::span(room).first(least));
    EXPECT_TRUE(!finished.needsRoom && finished.done);
    EXPECT_EQ(std::string_view(room.data(), finished.produced), " \n00 00 00");

    vel::Decoder decoder({});
    const vel::Progress none = decoder.feed("0102", std::span(room).first(vel::decoderSlack - 1));
    EXPECT_TRUE(none.needsRoom && none.taken == 0 && none.produced == 0);
    const vel::Progress some = decoder.feed("0102", std::span(room).first(vel::decodedSizeBound(8)));
    EXPECT_TRUE(!some.needsRoom && some.done);
    EXPECT_EQ(std::string_view(room.data(), some.produced), "AB");
    // An input that ends in the middle of a character: finish pairs its bytes.
    static_cast<void>(decoder.feed("0\xE2\x80", std::span(room).first(vel::decodedSizeBound(8))));
    EXPECT_TRUE(decoder.finish(std::span(room).first(0)).needsRoom);
    EXPECT_TRUE(decoder.finish(std::span(room).first(vel::decodedSizeBound(8))).done);
    // Nothing to do needs no room.
    EXPECT_FALSE(decoder.feed("", std::span(room).first(0)).needsRoom);
    EXPECT_TRUE(decoder.finish(std::span(room).first(0)).done);
}

// Decoding with any shift gives the reading with shift 0, rotated.
TEST(Codec, ReadingsWithOtherShiftsRotate) {
    const std::string text = "00 01 36 -5 +7 12 99 37 74 -0";
    vel::Decoder unshifted({});
    const std::string reading = code(unshifted, text);
    ASSERT_EQ(reading.size(), 10U);
    for (const std::int64_t shift : {std::int64_t{1}, std::int64_t{-40}, std::int64_t{36}, INT64_MIN, INT64_MAX}) {
        std::string rotated;
        for (const char symbol : reading) {
            rotated += vel::alphabet[vel::rotatedCode(vel::alphabet.find(symbol), shift)];
        }
        vel::Decoder decoder({.shift = shift});
        EXPECT_EQ(code(decoder, text), rotated) << shift;
    }
}

TEST(Codec, OneShotCallsGiveWhatTheProgramsGive) {
    const vel::EncoderSettings groups{.shift = 2, .groupSize = 4};
    EXPECT_EQ(vel::encode("This is a test", groups), "2210 1121 0211 2102 0302 2207 2122");
    // The first line alone, as velpack reads it; white space trimmed.
    EXPECT_EQ(vel::encode("  Hello \r\nworld", groups), "1007 1414 17");
    EXPECT_EQ(vel::encode(""), "");
    EXPECT_EQ(vel::decode("2210 1121 0211 2102\n0302 2207 2122\n", {.shift = 2}), "THIS IS A TEST");
    EXPECT_EQ(vel::decode("1"), "");
    const std::string longText(300000, 'a');
    EXPECT_EQ(vel::decode(vel::encode(longText, {.shift = 5, .groupSize = 3}), {.shift = 5}), std::string(300000, 'A'));
    EXPECT_THROW(static_cast<void>(vel::encode("a", {.kernel = "no such kernel"})), std::invalid_argument);
}

// Through the caller's coder: reset first, whatever it was fed, and the
// same result as a coder made for the call, a long one (many pieces of the
// one-shot call's own buffer) included.
TEST(Codec, OneShotCallsThroughACoder) {
    vel::Encoder encoder({.shift = 2, .groupSize = 4});
    vel::Decoder decoder({.shift = 2});
    std::array<char, 64> room{};
    static_cast<void>(encoder.feed("Left over", room));
    static_cast<void>(decoder.feed("221", room));
    EXPECT_EQ(vel::encode(encoder, "This is a test\nmore"), "2210 1121 0211 2102 0302 2207 2122");
    EXPECT_EQ(vel::encode(encoder, "  Hello \r\nworld"), "1007 1414 17");
    EXPECT_EQ(vel::decode(decoder, "2210 1121 0211 2102\n0302 2207 2122\n"), "THIS IS A TEST");
    const std::string longText(300000, 'a');
    const std::string longCode = vel::encode(encoder, longText);
    EXPECT_EQ(longCode, vel::encode(longText, {.shift = 2, .groupSize = 4}));
    EXPECT_EQ(vel::decode(decoder, longCode), std::string(300000, 'A'));
    vel::Encoder moved(std::move(encoder));
    EXPECT_THROW(static_cast<void>(vel::encode(encoder, "a")), std::logic_error);  // NOLINT(bugprone-use-after-move)
}

// The version that the library reports is the one its macros give, and the
// newest that NEWS.md describes (a heading "## MAJOR.MINOR.PATCH", after
// any "## Unreleased").
TEST(Codec, VersionIsTheNewestInTheNews) {
    EXPECT_EQ(vel::version(), std::to_string(VEL_VERSION_MAJOR) + "." + std::to_string(VEL_VERSION_MINOR) + "." +
                                  std::to_string(VEL_VERSION_PATCH));
    std::ifstream news(VEL_NEWS_PATH);
    ASSERT_TRUE(news) << VEL_NEWS_PATH;
    std::string line;
    while (std::getline(news, line) && !(line.starts_with("## ") && line.size() > 3 && std::isdigit(line[3]) != 0)) {
    }
    EXPECT_EQ(line.substr(3, line.find_first_of(" \t", 3) - 3), vel::version()) << line;
}

// The loop of the header's example, for either coder: feed until done,
// then finish until done. It must end on a coder in any state, with the
// result or an exception.
template <class Coder>
std::string headerLoop(Coder& coder, std::string_view input) {
    std::string result;
    std::array<char, 4096> room{};
    for (bool done = false; !done;) {
        const vel::Progress step = coder.feed(input, room);
        result.append(room.data(), step.produced);
        input.remove_prefix(step.taken);
        done = step.done;
    }
    for (bool done = false; !done;) {
        const vel::Progress step = coder.finish(room);
        result.append(room.data(), step.produced);
        done = step.done;
    }
    return result;
}

// The header's loop on a coder in every state it can be in: new, after a
// result, with input fed and started over, moved to, moved from (which
// refuses every call), and assigned to again.
template <class Coder, class Settings>
void expectLoopEndsInEveryState(const Settings& settings, std::string_view input, std::string_view output) {
    Coder coder(settings);
    EXPECT_EQ(headerLoop(coder, input), output) << "new";
    EXPECT_EQ(headerLoop(coder, input), output) << "after a result";
    std::array<char, 4096> room{};
    static_cast<void>(coder.feed(input.substr(0, 1), room));
    coder.reset();
    EXPECT_EQ(headerLoop(coder, input), output) << "started over";
    Coder other = std::move(coder);
    EXPECT_EQ(headerLoop(other, input), output) << "moved to";
    // What a moved-from coder does is part of the contract.
    // NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_THROW(static_cast<void>(headerLoop(coder, input)), std::logic_error) << "moved from";
    EXPECT_THROW(static_cast<void>(coder.finish(room)), std::logic_error);
    EXPECT_THROW(coder.reset(), std::logic_error);
    EXPECT_TRUE(coder.kernel().empty());
    coder = std::move(other);
    EXPECT_EQ(headerLoop(coder, input), output) << "assigned to";
    EXPECT_FALSE(coder.kernel().empty());
    // NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
}

TEST(Codec, HeaderLoopEndsInEveryState) {
    expectLoopEndsInEveryState<vel::Encoder>(vel::EncoderSettings{.shift = 1}, "ab", "0203");
    expectLoopEndsInEveryState<vel::Decoder>(vel::DecoderSettings{.shift = 1}, "0203", "AB");
}

}  // namespace
