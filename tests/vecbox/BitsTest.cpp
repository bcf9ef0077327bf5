/*
 * Tests the byte-vector and bit-field routines with hand-worked inputs: wrapping differences and
 * running sums, strided and dense modulo-256 arithmetic, histograms, set-bit counts and lists,
 * packing at 1 to 6 bits per value, and bit fields that span 32-bit words. Random data comes from
 * fixed seeds, so every run repeats. Output buffers carry 0xEE or 0x22 sentinels past the written
 * area, and calls with a zero or negative count must leave those buffers unchanged.
 */
#include "vecbox.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(BitsTest, DiffAndRunningSumAreInverse)
{
    // Differences wrap modulo 256: 8 − 13 = −5 becomes 251, and the running sum 13 + 251 = 264
    // wraps back to 8.
    Bytes v { 10, 13, 13, 8 };
    cfbvdiff(v.data(), 4);
    EXPECT_EQ(v, (Bytes { 10, 3, 0, 251 }));
    cfbvcum(v.data(), 4);
    EXPECT_EQ(v, (Bytes { 10, 13, 13, 8 }));
    // A single byte has no predecessor, so a count of 1 changes nothing, and counts of 0 and −3
    // must not touch the bytes either.
    cfbvdiff(v.data(), 1);
    cfbvcum(v.data(), 1);
    cfbvdiff(v.data(), 0);
    cfbvcum(v.data(), -3);
    EXPECT_EQ(v, (Bytes { 10, 13, 13, 8 }));

    std::mt19937 rng(7);
    Bytes r(1000);
    for (auto &b : r)
        b = static_cast<uint8_t>(rng());
    Bytes copy = r;
    cfbvdiff(copy.data(), 1000);
    cfbvcum(copy.data(), 1000);
    EXPECT_EQ(copy, r);
}

TEST(BitsTest, StridedArithmeticWraps)
{
    // The arguments are source, source stride, destination, destination stride and count, and the
    // result lands in the destination: sub gives dst − src (7 − 5 = 2) and rsub gives src − dst.
    // For add, 200 + 100 = 300 wraps to 44.
    struct Case
    {
        void (*fn)(const void *, int32_t, void *, int32_t, int32_t);
        uint8_t src, dst, expected;
    };
    const Case cases[] = {
        { cfbvmovaa, 5, 7, 5 },
        { cfbvaddaa, 200, 100, 44 },
        { cfbvsubaa, 5, 7, 2 },
        { cfbvsubaa, 7, 5, 254 },
        { cfbvrsubaa, 5, 7, 254 },
        { cfbvrsubaa, 7, 5, 2 },
    };
    for (const Case &c : cases) {
        // Source every third byte backwards, destination every second byte.
        Bytes src(9, 0x11), dst(6, 0x22);
        for (int i = 0; i < 3; ++i) {
            src[8 - 3 * i] = c.src;
            dst[2 * i] = c.dst;
        }
        // Starting at the last source byte with stride −3 reads indices 8, 5 and 2, and stride 2
        // writes destination indices 0, 2 and 4, so the odd bytes must keep 0x22.
        c.fn(src.data() + 8, -3, dst.data(), 2, 3);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dst[i], i % 2 ? 0x22 : c.expected) << i;
        Bytes untouched = dst;
        c.fn(src.data(), 1, dst.data(), 1, 0);
        c.fn(src.data(), 1, dst.data(), 1, -2);
        EXPECT_EQ(dst, untouched);
    }
}

TEST(BitsTest, DenseArithmetic)
{
    const Bytes src { 0x0F, 200, 5 };
    Bytes x { 0xFF, 0, 0 }, a { 1, 100, 3 }, s { 1, 100, 3 };
    cfbvxorvv(src.data(), x.data(), 3);
    // Each call combines src into its own destination, for example 0x0F + 1 = 16, 200 + 100 wraps
    // to 44, and 1 − 0x0F = −14 wraps to 242.
    cfbvaddvv(src.data(), a.data(), 3);
    cfbvsubvv(src.data(), s.data(), 3);
    EXPECT_EQ(x, (Bytes { 0xF0, 200, 5 }));
    EXPECT_EQ(a, (Bytes { 16, 44, 8 }));
    EXPECT_EQ(s, (Bytes { 242, 156, 254 }));
}

TEST(BitsTest, HistogramAddsToCounters)
{
    const Bytes v { 3, 3, 255, 0 };
    std::array<int32_t, 256> h {};
    h[3] = 10;
    // Counts are added to what the array already holds: h[3] starts at 10 and ends at 12.
    cfbvhist(v.data(), 4, h.data());
    cfbvhist(v.data(), 0, h.data());
    EXPECT_EQ(h[3], 12);
    EXPECT_EQ(h[255], 1);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 0);
}

TEST(BitsTest, BitCountsAndLists)
{
    const Bytes v { 0x05, 0x00, 0x80 };
    std::array<int32_t, 8> list;
    list.fill(-1);
    // Bit positions are byte index × 8 plus the bit number from the low end, so 0x80 in byte 2 is
    // 23. The return value is the number of entries written, and list[3] keeps −1.
    EXPECT_EQ(bitlist(v.data(), 3, list.data()), 3);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], 23);
    EXPECT_EQ(list[3], -1);
    EXPECT_EQ(bitlist(v.data(), 0, list.data()), 0);

    EXPECT_EQ(cfbvnbits(v.data(), 3), 3);
    const Bytes ff(100, 0xFF);
    EXPECT_EQ(cfbvnbits(ff.data(), 100), 800);
    EXPECT_EQ(cfbvnbits(ff.data(), -1), 0);

    struct Case
    {
        uint32_t value;
        int32_t bits;
    };
    // ulnbits counts the set bits of a 32-bit word, so 0x00F0F000 has two full nibbles, which is 8
    // bits.
    for (Case c : { Case { 0xFFFFFFFFu, 32 }, Case { 0, 0 }, Case { 0x80000001u, 2 }, Case { 0x00F0F000u, 8 } })
        EXPECT_EQ(ulnbits(c.value), c.bits) << std::hex << c.value;
    EXPECT_EQ(ulnbits(static_cast<uint32_t>(-1)), 32);
}

using Pack = void (*)(const void *, void *, int32_t);
// Both tables are indexed by bit width minus one.
const Pack packs[] = { cfbvpack1, cfbvpack2, cfbvpack3, cfbvpack4, cfbvpack5, cfbvpack6 };
const Pack unpacks[] = { cfbvunpack1, cfbvunpack2, cfbvunpack3, cfbvunpack4, cfbvunpack5, cfbvunpack6 };

TEST(BitsTest, PackKnownLayouts)
{
    // Values are packed from the low bit up, so the first byte is 1 | 2 << 3 | (3 & 3) << 6 =
    // 0xD1. Eight 3-bit values fill exactly 3 bytes, and the fourth byte keeps 0xEE.
    const Bytes three { 1, 2, 3, 4, 5, 6, 7, 0 };
    Bytes out(4, 0xEE);
    cfbvpack3(three.data(), out.data(), 8);
    EXPECT_EQ(out, (Bytes { 0xD1, 0x58, 0x1F, 0xEE }));
    Bytes back(9, 0xEE);
    cfbvunpack3(out.data(), back.data(), 8);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 8), three);
    EXPECT_EQ(back[8], 0xEE);

    // Four 5-bit values take 20 bits: 3 bytes, the last holding the high four
    // bits of the fourth value and zeros above. High value bits are dropped.
    const Bytes five { 0xFF, 0x00, 0x00, 0x1A };
    Bytes p5(4, 0xEE);
    cfbvpack5(five.data(), p5.data(), 4);
    EXPECT_EQ(p5, (Bytes { 0x1F, 0x00, 0x1A >> 1, 0xEE }));

    const Bytes two { 3, 0, 1, 2, 3 };
    Bytes p2(3, 0xEE);
    cfbvpack2(two.data(), p2.data(), 5);
    // 3 | 0 << 2 | 1 << 4 | 2 << 6 = 0x93, and the fifth value goes alone into the low bits of the
    // next byte.
    EXPECT_EQ(p2, (Bytes { 0x93, 0x03, 0xEE }));

    const Bytes one { 1, 0, 1, 1, 0, 0, 0, 1, 1 };
    Bytes p1(3, 0xEE);
    cfbvpack1(one.data(), p1.data(), 9);
    EXPECT_EQ(p1, (Bytes { 0x8D, 0x01, 0xEE }));

    const Bytes four { 0x1, 0xF, 0x7 };
    Bytes p4(3, 0xEE);
    cfbvpack4(four.data(), p4.data(), 3);
    EXPECT_EQ(p4, (Bytes { 0xF1, 0x07, 0xEE }));

    // 6 bits: x0 | x1 low two << 6; x1 high four | x2 low four << 4; x2 high two | x3 << 2
    const Bytes six { 0x3F, 0x2A, 0x15, 0x01 };
    Bytes p6(4, 0xEE);
    cfbvpack6(six.data(), p6.data(), 4);
    EXPECT_EQ(p6, (Bytes { 0xBF, 0x5A, 0x05, 0xEE }));
}

TEST(BitsTest, PackRoundTripEveryWidthAndCount)
{
    std::mt19937 rng(11);
    for (int k = 1; k <= 6; ++k) {
        for (int count = 1; count <= 17; ++count) {
            Bytes values(count);
            for (auto &v : values)
                v = static_cast<uint8_t>(rng());
            // This is the number of bytes rounded up. For example, k = 5 and count = 3 give 15
            // bits, which is 2 bytes with 7 bits used in the last one.
            const int packedBytes = (k * count + 7) / 8;
            Bytes packed(packedBytes + 2, 0xEE);
            packs[k - 1](values.data(), packed.data(), count);
            EXPECT_EQ(packed[packedBytes], 0xEE) << "k=" << k << " count=" << count;
            // Unused high bits of the last byte are zero.
            const int usedBits = (k * count) % 8;
            if (usedBits) {
                EXPECT_EQ(packed[packedBytes - 1] >> usedBits, 0) << "k=" << k << " count=" << count;
            }
            // Unpack from an exactly sized copy so that a read past the stream shows up under ASan.
            Bytes exact(packed.begin(), packed.begin() + packedBytes);
            Bytes back(count + 1, 0xEE);
            unpacks[k - 1](exact.data(), back.data(), count);
            // Unpacking returns only the low k bits of each original value.
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(back[i], values[i] & ((1 << k) - 1)) << "k=" << k << " count=" << count << " i=" << i;
            EXPECT_EQ(back[count], 0xEE);
        }
        Bytes none(2, 0xEE);
        packs[k - 1](none.data(), none.data(), 0);
        unpacks[k - 1](none.data(), none.data(), -1);
        EXPECT_EQ(none, (Bytes { 0xEE, 0xEE }));
    }
}

TEST(BitsTest, WordBitFields)
{
    std::array<uint32_t, 3> w { 0xA0000000u, 11, 0 };
    // Bit i lives in word i / 32 at bit i % 32. Offset 28 with width 8 takes 0xA from the top of
    // word 0 and 0xB (11) from the bottom of word 1, giving 0xBA.
    EXPECT_EQ(cfdvgetbits(w.data(), 28, 8), 0xBAu);
    EXPECT_EQ(cfdvgetbits(w.data(), 28, 4), 0xAu);
    EXPECT_EQ(cfdvgetbits(w.data(), 32, 40), 11u);
    EXPECT_EQ(cfdvgetbits(w.data(), 0, 0), 0u);
    EXPECT_EQ(cfdvgetbits(w.data(), 0, -3), 0u);
    // Bits 4 to 35 give 0xA0000000 >> 4 = 0x0A000000 plus the low nibble 0xB of word 1 shifted to
    // bit 28.
    EXPECT_EQ(cfdvgetbits(w.data(), 4, 32), 0xBA000000u);

    std::array<uint32_t, 3> z { 0, 0, 0 };
    cfdvputbits(z.data(), 30, 4, 15);
    EXPECT_EQ(z[0], 0xC0000000u);
    EXPECT_EQ(z[1], 0x3u);
    EXPECT_EQ(z[2], 0u);

    // Other bits keep their values; high value bits beyond the width are ignored.
    std::array<uint32_t, 2> f { 0xFFFFFFFFu, 0xFFFFFFFFu };
    cfdvputbits(f.data(), 30, 4, 0xFFFFFFF0u);
    EXPECT_EQ(f[0], 0x3FFFFFFFu);
    EXPECT_EQ(f[1], 0xFFFFFFFCu);
    cfdvputbits(f.data(), 0, 0, 0);
    cfdvputbits(f.data(), 0, -1, 0);
    EXPECT_EQ(f[0], 0x3FFFFFFFu);
    // A width of 99 at offset 32 stores the full 32-bit value in the second word.
    cfdvputbits(f.data(), 32, 99, 0x12345678u);
    EXPECT_EQ(f[1], 0x12345678u);
    cfdvputbits(f.data(), 5, 32, 0xDEADBEEFu);
    EXPECT_EQ(cfdvgetbits(f.data(), 5, 32), 0xDEADBEEFu);
    EXPECT_EQ(f[0] & 0x1F, 0x1Fu);

    // Exhaustive-ish round trip over offsets and widths against a bit-by-bit view.
    std::mt19937 rng(3);
    // Offset is below 64 and width at most 32, so each field ends by bit 95, inside the four words
    // that are checked bit by bit.
    for (int trial = 0; trial < 2000; ++trial) {
        std::array<uint32_t, 4> words;
        for (auto &x : words)
            x = rng();
        const auto before = words;
        const int offset = static_cast<int>(rng() % 64);
        const int width = 1 + static_cast<int>(rng() % 32);
        const uint32_t value = rng();
        cfdvputbits(words.data(), offset, width, value);
        for (int bit = 0; bit < 128; ++bit) {
            const bool inField = bit >= offset && bit < offset + width;
            const uint32_t expected = inField ? (value >> (bit - offset)) & 1 : (before[bit / 32] >> (bit % 32)) & 1;
            ASSERT_EQ((words[bit / 32] >> (bit % 32)) & 1, expected) << offset << "/" << width << " bit " << bit;
        }
        // 1u << 32 would be undefined, so width 32 takes the all-ones mask directly.
        const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        ASSERT_EQ(cfdvgetbits(words.data(), offset, width), value & mask);
    }
}

} // namespace
