/*
 * Checks vecbox's byte-level memory routines: block moves, address-of, unaligned little-endian
 * loads and stores of 2-byte, 4-byte and double values, filling, byte search, unsigned comparison,
 * table translation, pattern repetition, a letter coding of bytes, and record sorting. Data is
 * placed inside larger buffers preset to a marker, so writes beyond the counted range show up.
 * Null pointers with zero or negative counts show that such counts touch no memory. Return values
 * are pinned as well, including the cases where a non-positive count comes back unchanged and the
 * cases where it comes back as 0.
 */
#include "vecbox.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Counts up from start, wrapping past 255.
std::vector<uint8_t> iota(size_t n, uint8_t start = 0)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(start + i);
    return v;
}

TEST(MemoryTest, MoveWithNonPositiveCountTouchesNothing)
{
    for (int32_t count : { 0, -5, std::numeric_limits<int32_t>::min() }) {
        auto buf = iota(8);
        const auto before = buf;
        // Null addresses prove that no byte is read or written.
        EXPECT_EQ(cfmove(nullptr, nullptr, count), count);
        EXPECT_EQ(cfmove(buf.data(), buf.data() + 4, count), count);
        EXPECT_EQ(buf, before);
    }
}

TEST(MemoryTest, MoveOverlappingBothDirections)
{
    struct Case
    {
        int from, to;
    };
    // Covers forward and backward overlaps of 3 and 1 bytes and an identical source and
    // destination. Each result must match a copy taken from the untouched snapshot.
    for (Case c : { Case { 0, 3 }, Case { 3, 0 }, Case { 0, 1 }, Case { 1, 0 }, Case { 2, 2 } }) {
        auto buf = iota(16, 100);
        const auto before = buf;
        EXPECT_EQ(cfmove(buf.data() + c.from, buf.data() + c.to, 10), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(buf[c.to + i], before[c.from + i]) << c.from << "->" << c.to << " @" << i;
        // Bytes outside the destination keep their values.
        for (int i = 0; i < 16; ++i)
            if (i < c.to || i >= c.to + 10) {
                EXPECT_EQ(buf[i], before[i]);
            }
    }
}

TEST(MemoryTest, AddressOfVariable)
{
    int32_t x = 0;
    EXPECT_EQ(cfrptr(&x), reinterpret_cast<uintptr_t>(&x));
    // Stores through the returned address reach the variable.
    cfputd(reinterpret_cast<void *>(cfrptr(&x)), 1234567);
    EXPECT_EQ(x, 1234567);
}

TEST(MemoryTest, WordStoreKeepsLowHalfLittleEndian)
{
    struct Case
    {
        int32_t value;
        uint8_t lo, hi;
        int32_t result;
    };
    // 70000 is 0x11170, so the stored half is 0x1170 = 4464. The result is that half without sign
    // extension, so -1 gives 65535. Narrowing both sides to int16_t then makes them agree.
    for (Case c : { Case { 70000, 0x70, 0x11, 4464 }, Case { -1, 0xFF, 0xFF, 65535 },
             Case { 0x12345678, 0x78, 0x56, 0x5678 }, Case { 0, 0, 0, 0 } }) {
        std::array<uint8_t, 4> buf { 0xEE, 0xEE, 0xEE, 0xEE };
        EXPECT_EQ(cfputw(buf.data() + 1, c.value), c.result);
        EXPECT_EQ(buf[0], 0xEE);
        EXPECT_EQ(buf[1], c.lo);
        EXPECT_EQ(buf[2], c.hi);
        EXPECT_EQ(buf[3], 0xEE);
        EXPECT_EQ(cfgetw(buf.data() + 1), c.result);
        // A caller that keeps the result as a 16-bit integer sees the signed value.
        EXPECT_EQ(static_cast<int16_t>(cfgetw(buf.data() + 1)), static_cast<int16_t>(c.value));
    }
}

TEST(MemoryTest, ByteAndDwordAccessUnaligned)
{
    std::array<uint8_t, 9> buf {};
    // Only the low byte is stored and returned: 0x1FE gives 0xFE.
    EXPECT_EQ(cfputb(buf.data() + 2, 0x1FE), 0xFE);
    EXPECT_EQ(buf[2], 0xFE);
    EXPECT_EQ(cfgetb(buf.data() + 2), 0xFE);
    // -2 is stored as FE FF FF FF at offsets 3 to 6, which is unaligned, and read back as -2.
    EXPECT_EQ(cfputd(buf.data() + 3, -2), -2);
    EXPECT_EQ(buf[3], 0xFE);
    EXPECT_EQ(buf[6], 0xFF);
    EXPECT_EQ(cfgetd(buf.data() + 3), -2);
    EXPECT_EQ(cfputd(buf.data() + 5, 0x01020304), 0x01020304);
    EXPECT_EQ(buf[5], 0x04);
    EXPECT_EQ(buf[8], 0x01);
}

TEST(MemoryTest, DoubleRoundTripBitForBit)
{
    const double values[] = { 0.0, -0.0, 1.5, -1e308, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(), std::nan("") };
    for (double v : values) {
        std::array<uint8_t, 11> buf {};
        // The returned value must also be bit-identical to the input. Every comparison is by
        // bytes, so NaN and -0.0 are checked exactly.
        const double stored = cfputf(buf.data() + 3, v);
        const double back = cfgetf(buf.data() + 3);
        EXPECT_EQ(std::memcmp(&stored, &v, 8), 0);
        EXPECT_EQ(std::memcmp(&back, &v, 8), 0);
        EXPECT_EQ(std::memcmp(buf.data() + 3, &v, 8), 0);
    }
}

TEST(MemoryTest, FillWritesExactlyCount)
{
    for (int32_t count : { 1, 3, 4, 5, 513 }) {
        // Four guard bytes on each side of the filled range must keep 0x11.
        std::vector<uint8_t> buf(count + 8, 0x11);
        EXPECT_EQ(cfmsetb(buf.data() + 4, 0x3AB, count), count);
        for (int i = 0; i < count + 8; ++i)
            EXPECT_EQ(buf[i], (i >= 4 && i < 4 + count) ? 0xAB : 0x11) << count << " @" << i;
    }
    // Unlike cfmove, a zero or negative count returns 0 rather than the count.
    EXPECT_EQ(cfmsetb(nullptr, 7, 0), 0);
    EXPECT_EQ(cfmsetb(nullptr, 7, -9), 0);
}

TEST(MemoryTest, LocateByte)
{
    // cflocc returns the index of the first byte equal to the low byte of its first argument, or
    // the count when none is found. cfloccn returns the first index that differs.
    std::vector<uint8_t> text(255, 0x41);
    text[1] = 0x42;
    text[2] = 0x00;
    EXPECT_EQ(cflocc(0, text.data(), 255), 2);
    text[2] = 0x43;
    EXPECT_EQ(cflocc(0, text.data(), 255), 255);
    EXPECT_EQ(cflocc(0, nullptr, 0), 0);
    // A non-positive count is returned as is, and no memory is read.
    EXPECT_EQ(cflocc(0, nullptr, -3), -3);
    EXPECT_EQ(cflocc(321, text.data(), 255), 0); // 321 & 255 == 65
    EXPECT_EQ(cflocc(0x43, text.data(), 2), 2); // beyond the count is not seen

    EXPECT_EQ(cfloccn(0x41, text.data(), 255), 1);
    EXPECT_EQ(cfloccn(0x41, text.data(), 1), 1);
    EXPECT_EQ(cfloccn(0x41, nullptr, 0), 0);
    EXPECT_EQ(cfloccn(0x41, nullptr, -4), -4);
    // The low byte of 0x142 matches text[1], so no byte differs and the count 1 comes back.
    EXPECT_EQ(cfloccn(0x142, text.data() + 1, 1), 1);
}

TEST(MemoryTest, CompareUnsigned)
{
    const uint8_t a[] = { 1, 2, 0x80, 4 };
    const uint8_t b[] = { 1, 2, 0x7F, 9 };
    // Bytes compare unsigned, so 0x80 ranks above 0x7F. The result is the sign, 1 or -1.
    EXPECT_EQ(cfcmpm(a, b, 4), 1);
    EXPECT_EQ(cfcmpm(b, a, 4), -1);
    EXPECT_EQ(cfcmpm(a, b, 2), 0);
    EXPECT_EQ(cfcmpm(a, b, 0), 0);
    EXPECT_EQ(cfcmpm(nullptr, nullptr, -1), 0);

    // cfcmpmo returns the difference of the first unequal bytes and stores their offset. 0x00
    // minus 0xFF gives -255.
    int32_t off = -99;
    EXPECT_EQ(cfcmpmo(a + 2, b + 2, 1, &off), 1);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(cfcmpmo(a, b, 4, &off), 1);
    EXPECT_EQ(off, 2);
    const uint8_t z[] = { 0x00 }, f[] = { 0xFF };
    EXPECT_EQ(cfcmpmo(z, f, 1, &off), -255);
    EXPECT_EQ(cfcmpmo(f, z, 1, &off), 255);
    const uint8_t six[] = { 9, 8, 7, 6, 5, 4 };
    // On full equality the stored offset is the count, 6 here. A negative count is stored as
    // given.
    EXPECT_EQ(cfcmpmo(six, six, 6, &off), 0);
    EXPECT_EQ(off, 6);
    EXPECT_EQ(cfcmpmo(nullptr, nullptr, -2, &off), 0);
    EXPECT_EQ(off, -2);
}

TEST(MemoryTest, TranslateThroughTable)
{
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    std::array<uint8_t, 5> buf { 0, 1, 128, 255, 77 };
    // Each of the first count bytes is replaced by table[byte], and the count is returned. buf[4]
    // stays 77, and a negative count returns 0 with no change.
    EXPECT_EQ(cfxlatb(buf.data(), 4, table.data()), 4);
    EXPECT_EQ(buf, (std::array<uint8_t, 5> { 255, 254, 127, 0, 77 }));
    EXPECT_EQ(cfxlatb(buf.data(), 0, table.data()), 0);
    EXPECT_EQ(cfxlatb(buf.data(), -1, table.data()), 0);
    EXPECT_EQ(buf[0], 255);
}

TEST(MemoryTest, Tessellate)
{
    std::vector<uint8_t> buf(12, 0);
    buf[0] = 0x61;
    buf[1] = 0x62;
    // The first len bytes are repeated times copies, filling len * times bytes from the start. The
    // routine returns that product: 2 * 5 = 10.
    EXPECT_EQ(cfmtessel(buf.data(), 2, 5), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(buf[i], i % 2 ? 0x62 : 0x61);
    EXPECT_EQ(buf[10], 0);
    EXPECT_EQ(buf[11], 0);

    std::vector<uint8_t> one { 1, 2, 3, 99 };
    EXPECT_EQ(cfmtessel(one.data(), 3, 1), 3);
    EXPECT_EQ(one[3], 99);
    EXPECT_EQ(cfmtessel(one.data(), 3, 0), 0);
    // A zero or negative length or repeat count returns 0.
    EXPECT_EQ(cfmtessel(one.data(), 0, 3), 0);
    EXPECT_EQ(cfmtessel(one.data(), -1, 3), 0);

    // A pattern of 3 repeated 7 times exercises the partial last copy.
    std::vector<uint8_t> odd(22, 0xEE);
    odd[0] = 7, odd[1] = 8, odd[2] = 9;
    EXPECT_EQ(cfmtessel(odd.data(), 3, 7), 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(odd[i], 7 + i % 3);
    EXPECT_EQ(odd[21], 0xEE);
}

TEST(MemoryTest, LetterCoding)
{
    const uint8_t src[] = { 0x5A, 0x00, 0xFF };
    uint8_t letters[7];
    std::memset(letters, '#', sizeof letters);
    // Each byte becomes two letters from A to P, low nibble first: 0x5A gives K then F. Exactly 2
    // * count letters are written, so the seventh byte keeps '#'.
    cfapencode(src, letters, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(letters), 7), "KFAAPP#");

    uint8_t out[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    // The count is in letters, and each pair yields one byte. Two letters write only out[0].
    cfapdecode(letters, out, 2);
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(out[1], 0xEE);
    cfapdecode(letters, out, 5); // odd last letter ignored
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2], 0xEE);
    // Letters outside A..P are taken modulo 16.
    const uint8_t odd[] = { 'Q', 'a' };
    cfapdecode(odd, out, 2);
    EXPECT_EQ(out[0], ((('a' - 65) & 15) << 4) | ((('Q' - 65) & 15)));

    std::array<uint8_t, 256> all, back;
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> e(512);
    // All 256 byte values must encode to letters A to P and decode back unchanged.
    cfapencode(all.data(), e.data(), 256);
    for (uint8_t c : e)
        EXPECT_TRUE(c >= 'A' && c <= 'P');
    cfapdecode(e.data(), back.data(), 512);
    EXPECT_EQ(back, all);
}

TEST(MemoryTest, SortRecordsByKey)
{
    struct Rec
    {
        int32_t payload, key;
    };
    // Records are 8 bytes with the int32 key in the second half. cfsortfta orders them by
    // ascending key and cfsortftd by descending key, moving the payload with its key.
    static_assert(sizeof(Rec) == 8);
    std::vector<Rec> r { { 1, 30 }, { 2, -4 }, { 3, 7 } };
    cfsortfta(r.data(), 3);
    EXPECT_EQ(r[0].key, -4);
    EXPECT_EQ(r[0].payload, 2);
    EXPECT_EQ(r[1].key, 7);
    EXPECT_EQ(r[1].payload, 3);
    EXPECT_EQ(r[2].key, 30);
    EXPECT_EQ(r[2].payload, 1);
    cfsortftd(r.data(), 3);
    EXPECT_EQ(r[0].key, 30);
    EXPECT_EQ(r[1].key, 7);
    EXPECT_EQ(r[2].key, -4);
    EXPECT_EQ(r[2].payload, 2);

    std::vector<Rec> s { { 5, 3 }, { 6, 1 } };
    // Counts of 1, 0 and -1 leave the records in place.
    cfsortfta(s.data(), 1);
    cfsortfta(s.data(), 0);
    cfsortftd(s.data(), -1);
    EXPECT_EQ(s[0].payload, 5);
    EXPECT_EQ(s[1].payload, 6);

    // Extremes of the signed key compare without overflow.
    std::vector<Rec> x { { 0, std::numeric_limits<int32_t>::max() }, { 1, std::numeric_limits<int32_t>::min() },
        { 2, 0 } };
    cfsortfta(x.data(), 3);
    // Keys INT32_MIN, 0 and INT32_MAX must come out in that order.
    EXPECT_EQ(x[0].payload, 1);
    EXPECT_EQ(x[1].payload, 2);
    EXPECT_EQ(x[2].payload, 0);
}

} // namespace
