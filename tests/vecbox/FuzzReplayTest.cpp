// Runs the decoder fuzz targets over fixed seeds and a deterministic spread of
// random inputs, so that every build exercises them (the sanitizer build most).
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Target = int (*)(const uint8_t *, size_t);

// Drives one decoder target. A target fails only by crashing or by a sanitizer report, since its
// return value is ignored.
void replay(Target target, unsigned seed)
{
    const std::vector<std::vector<uint8_t>> seeds = {
        {},
        { 0 },
        { 0xFF },
        { 0xF7 },
        { 0xF0, 0x41 },
        { 0, 0, 0 },
        { 1, 2, 3 },
        { 2, 37, 0xFF, 0xFF, 0xFF, 0xFF },
        std::vector<uint8_t>(300, 0),
        std::vector<uint8_t>(300, 0xFF),
        std::vector<uint8_t>(64, 0xF3),
    };
    // The empty seed may pass a null data pointer with size 0.
    for (const auto &s : seeds)
        target(s.data(), s.size());
    // mt19937 has a standard-defined sequence, so each seed gives the same inputs on every build.
    std::mt19937 rng(seed);
    for (int i = 0; i < 1500; ++i) {
        std::vector<uint8_t> in(rng() % 600);
        // Styles cycle through arbitrary bytes, bytes 0xF0 to 0xFF, values 0 to 11, and zeros with
        // roughly one byte in five random.
        const int style = i % 4;
        for (auto &b : in)
            b = static_cast<uint8_t>(style == 0 ? rng()
                    : style == 1                ? 0xF0 + rng() % 16
                    : style == 2                ? rng() % 12
                                                : (rng() % 5 ? 0 : rng()));
        target(in.data(), in.size());
    }
}

// Each target gets its own seed, so the generated inputs differ between targets.
TEST(FuzzReplayTest, ZeroRunDecoder)
{
    replay(vecboxFuzzZeroRun, 1);
}
TEST(FuzzReplayTest, HuffmanDecoder)
{
    replay(vecboxFuzzHuffman, 2);
}
TEST(FuzzReplayTest, TwelveLevelDecoders)
{
    replay(vecboxFuzzTwelveLevel, 3);
}

} // namespace
