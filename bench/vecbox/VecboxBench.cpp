// Block operations must stay within 1.2x of the C library they wrap (they are
// called for every value the ODBC layer binds or reads); the coders and CRC are
// reported in MB/s. Every figure is the median (min-max) of 15 rounds, the
// library and the block operation in turn within each round. Exit status 1
// when a block operation's median ratio misses its target.
#include "vecbox.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr size_t kSize = 1 << 20;
constexpr int kRounds = 15;

// Seconds per call over one batch of calls, enough to take a few ms.
double timeOnce(const std::function<void()> &body, int reps)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        body();
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    return d.count() / reps;
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return { v.front(), v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2, v.back() };
}

double loadAverage()
{
    double load = -1;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

double mbps(double seconds, size_t bytes)
{
    return bytes / seconds / 1e6;
}

// Through volatile pointers so the baselines stay real library calls.
void *(*volatile libMemmove)(void *, const void *, size_t) = std::memmove;
void *(*volatile libMemset)(void *, int, size_t) = std::memset;
const void *(*volatile libMemchr)(const void *, int, size_t)
    = [](const void *p, int c, size_t n) -> const void * { return std::memchr(p, c, n); };

volatile uintptr_t sink;

} // namespace

int main()
{
    std::vector<uint8_t> a(kSize + 64), b(kSize + 64);
    std::mt19937 rng(1);
    for (auto &x : a)
        x = static_cast<uint8_t>(1 + rng() % 255); // no zero: locate scans the whole buffer
    const int32_t n = static_cast<int32_t>(kSize);
    bool ok = true;

    struct Pair
    {
        const char *name;
        std::function<void()> ours, lib;
    };
    const Pair pairs[] = {
        { "cfmove vs memmove", [&] { cfmove(a.data(), b.data(), n); }, [&] { libMemmove(b.data(), a.data(), kSize); } },
        { "cfmove overlapping vs memmove", [&] { cfmove(a.data(), a.data() + 7, n); },
            [&] { libMemmove(a.data() + 7, a.data(), kSize); } },
        { "cfmsetb vs memset", [&] { cfmsetb(b.data(), 0x5A, n); }, [&] { libMemset(b.data(), 0x5A, kSize); } },
        { "cflocc vs memchr", [&] { sink = static_cast<uintptr_t>(cflocc(0, a.data(), n)); },
            [&] { sink = reinterpret_cast<uintptr_t>(libMemchr(a.data(), 0, kSize)); } },
    };
    std::printf("%d rounds, median (min-max), load %.2f\n", kRounds, loadAverage());
    std::printf("%-32s %12s %12s %20s\n", "1 MiB block operation", "vecbox MB/s", "libc MB/s", "ratio");
    for (const Pair &p : pairs) {
        // The library and ours in turn, the ratio taken within each round.
        std::vector<double> ours, lib, ratios;
        for (int r = 0; r < kRounds; ++r) {
            lib.push_back(timeOnce(p.lib, 20));
            ours.push_back(timeOnce(p.ours, 20));
            ratios.push_back(ours.back() / lib.back());
        }
        const Spread ratio = spread(ratios);
        const bool met = ratio.median <= 1.2;
        ok = ok && met;
        std::printf("%-32s %12.0f %12.0f %8.2f (%.2f-%.2f) %s\n", p.name, mbps(spread(ours).median, kSize),
            mbps(spread(lib).median, kSize), ratio.median, ratio.min, ratio.max, met ? "ok" : "MISSED (target 1.2x)");
    }

    std::array<uint32_t, 256> table;
    inicrct32(0x04C11DB7u, table.data());
    std::array<uint32_t, 256> t16;
    inicrct16(0x1021u, t16.data());

    // Text-like data with zero runs for the coders.
    std::vector<uint8_t> text(kSize);
    for (size_t i = 0; i < kSize; ++i)
        text[i] = (rng() % 4 == 0) ? 0 : static_cast<uint8_t>('a' + rng() % 26);
    std::vector<uint8_t> code(kSize + kSize / 8 + 8), back(kSize), work(kSize);
    const int32_t codeLen = bvencrleff(text.data(), code.data(), n);

    std::array<uint32_t, 256> codes {};
    std::array<uint8_t, 256> lengths {};
    for (int s = 0; s < 256; ++s) {
        lengths[s] = 8;
        codes[s] = static_cast<uint32_t>(s);
    }
    // A flat byte code (byte s is its own 8-bit code, read from bit 0): the
    // decoding tree is a full binary tree of 255 internal nodes numbered
    // breadth first, so the children of node k are 2k + 1 and 2k + 2.
    std::vector<int32_t> next(512);
    std::vector<uint8_t> flags(512);
    for (int node = 0; node < 255; ++node) {
        for (int bit = 0; bit < 2; ++bit) {
            const int child = 2 * node + 1 + bit;
            if (child < 255) {
                next[2 * node + bit] = child;
                flags[2 * node + bit] = 1;
            } else {
                // Walking up collects the deepest bit first, so the root's bit
                // (the first one read) lands in bit 0 of the byte.
                int path = 0;
                for (int c = child; c > 0; c = (c - 1) / 2)
                    path = (path << 1) | ((c - 1) & 1);
                next[2 * node + bit] = path;
                flags[2 * node + bit] = 0;
            }
        }
    }
    std::vector<uint32_t> words(kSize / 4 + 2);

    struct Coder
    {
        const char *name;
        std::function<void()> body;
    };
    const Coder coders[] = {
        { "crc32", [&] { sink = crc32(text.data(), n, table.data()); } },
        { "crc16", [&] { sink = crc16(text.data(), n, t16.data()); } },
        { "move-to-front encode",
            [&] {
                std::memcpy(work.data(), text.data(), kSize);
                cfbvmtfenc(work.data(), n);
            } },
        { "move-to-front decode", [&] { cfbvmtfdec(work.data(), n); } },
        { "zero-run encode", [&] { sink = static_cast<uintptr_t>(bvencrleff(text.data(), code.data(), n)); } },
        { "zero-run decode", [&] { sink = static_cast<uintptr_t>(bvdecrleff(code.data(), back.data(), codeLen)); } },
        { "huffman encode (8-bit codes)",
            [&] {
                sink = static_cast<uintptr_t>(hfencbv(text.data(), n, words.data(), 0, codes.data(), lengths.data()));
            } },
        { "huffman decode (8-bit codes)",
            [&] {
                sink = static_cast<uintptr_t>(hfdecbv(words.data(), 0, n, back.data(), next.data(), flags.data()));
            } },
    };
    std::printf("\n%-32s %12s\n", "1 MiB stream", "MB/s, median (min-max)");
    std::vector<std::vector<double>> rates(std::size(coders));
    for (int r = 0; r < kRounds; ++r)
        for (std::size_t i = 0; i < std::size(coders); ++i)
            rates[i].push_back(mbps(timeOnce(coders[i].body, 3), kSize));
    for (std::size_t i = 0; i < std::size(coders); ++i) {
        const Spread rate = spread(rates[i]);
        std::printf("%-32s %12.0f (%.0f-%.0f)\n", coders[i].name, rate.median, rate.min, rate.max);
    }

    hfencbv(text.data(), n, words.data(), 0, codes.data(), lengths.data());
    hfdecbv(words.data(), 0, n, back.data(), next.data(), flags.data());
    if (back != text) {
        std::printf("huffman round trip in the benchmark failed\n");
        return 2;
    }
    return ok ? 0 : 1;
}
