// A short, deterministic run of the fuzz entry points over mutated tables and
// random texts, so that every build exercises them (under the sanitizer preset too);
// the libFuzzer programs explore far more when built with Clang.

#include "TestGrammars.h"
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, std::mt19937 &rng)
{
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = rng() % bytes.size();
        switch (rng() % 5) {
        case 0:
            bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            bytes[at] = static_cast<uint8_t>(rng());
            break;
        case 2:
            bytes.resize(at);
            break;
        case 3:
            bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
            break;
        default:
            // Small integers are where indexes and counts live.
            bytes[at] = static_cast<uint8_t>(rng() % 20);
            break;
        }
    }
    return bytes;
}

} // namespace

TEST(ParserFuzzSmoke, MutatedTables)
{
    std::mt19937 rng(20240611);
    const std::vector<std::vector<uint8_t>> seeds { arith::table(), arith::table({ false, true }), list::table() };
    for (const auto &seed : seeds)
        fuzzTableBytes(seed.data(), seed.size());
    for (int i = 0; i < 3000; ++i) {
        const auto bytes = mutate(seeds[static_cast<size_t>(i) % seeds.size()], rng);
        fuzzTableBytes(bytes.data(), bytes.size());
    }
    SUCCEED();
}

TEST(ParserFuzzSmoke, RandomTexts)
{
    std::mt19937 rng(42);
    const std::string alphabet[] = { "a", "b", "Z", "1", "+", "*", "(", ")", "/", "-", "--", "/*", "*/", "\n", "\r",
        "\r\n", " ", "\t", "?", "\xC3\xA4", "\xF0\x9F\x98\x80", "\xFF" };
    for (int i = 0; i < 4000; ++i) {
        std::string text(1, static_cast<char>(rng() % 2));
        const size_t pieces = rng() % 60;
        for (size_t k = 0; k < pieces; ++k)
            text += alphabet[rng() % std::size(alphabet)];
        fuzzText(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    }
    SUCCEED();
}
