/*
 * Tests the coding routines: move-to-front, a byte coder built from zero runs and literal runs
 * together with its length-only helpers, Huffman encoding into 32-bit words at any bit offset and
 * decoding through HuffmanTables, and table-driven CRC-32 and CRC-16. Hand-chosen inputs are
 * checked code byte by code byte, and inputs from fixed seeds are round-tripped. Outputs get a
 * trailing sentinel and decoders read exactly sized copies, so overruns show either as a changed
 * sentinel or under a sanitizer.
 */
#include "HuffmanTables.h"
#include "vecbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(CodingTest, MoveToFront)
{
    // The list starts as 0..255. Encoding 1 gives index 1 and moves 1 to the front, the next 1 is
    // then at index 0, and 0 has moved to index 1.
    Bytes v { 1, 1, 0 };
    cfbvmtfenc(v.data(), 3);
    EXPECT_EQ(v, (Bytes { 1, 0, 1 }));
    cfbvmtfdec(v.data(), 3);
    EXPECT_EQ(v, (Bytes { 1, 1, 0 }));

    Bytes seq { 255, 255, 0, 255, 3 };
    cfbvmtfenc(seq.data(), 5);
    // 255 is first coded as 255 and then as 0. The 0 has slid to index 1, 255 is back at 1 after 0
    // moved ahead, and 3 sits behind 255, 0, 1 and 2 at index 4.
    EXPECT_EQ(seq, (Bytes { 255, 0, 1, 1, 4 }));

    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        Bytes data(1 + rng() % 3000);
        for (auto &b : data)
            b = static_cast<uint8_t>(round % 2 ? rng() % 7 : rng());
        Bytes work = data;
        cfbvmtfenc(work.data(), static_cast<int32_t>(work.size()));
        cfbvmtfdec(work.data(), static_cast<int32_t>(work.size()));
        ASSERT_EQ(work, data);
    }
    Bytes untouched { 9, 8 };
    cfbvmtfenc(untouched.data(), 0);
    cfbvmtfdec(untouched.data(), -1);
    EXPECT_EQ(untouched, (Bytes { 9, 8 }));
}

Bytes zeroRunEncode(const Bytes &in)
{
    const int32_t n = static_cast<int32_t>(in.size());
    // The buffer allows n + ceil(n / 8) code bytes plus one sentinel byte. The encoder may fill
    // the allowance but must not write the sentinel, and the length-only function must agree with
    // it.
    Bytes out(in.size() + (in.size() + 7) / 8 + 1, 0xEE);
    const int32_t len = bvencrleff(in.data(), out.data(), n);
    EXPECT_EQ(out[out.size() - 1], 0xEE) << "wrote beyond the documented bound";
    EXPECT_EQ(bvrleffenclen(in.data(), n), len);
    out.resize(len);
    return out;
}

TEST(CodingTest, ZeroRunKnownCodes)
{
    struct Case
    {
        Bytes in, code;
        const char *what;
    };
    // As these cases show, bytes up to 0xEF are plain literals, 0xF0 to 0xF7 announce a literal
    // run of 1 to 8 bytes, and 0xF8 to 0xFF stand for 2, 4 and so on up to 256 zeros. So 300 zeros
    // become 256 + 32 + 8 + 4, and five zeros become 4 zeros plus a literal 0x00.
    const Case cases[] = {
        { Bytes(5, 0), { 0xF9, 0x00 }, "five zeros: 4 then a literal zero" },
        { Bytes(300, 0), { 0xFF, 0xFC, 0xFA, 0xF9 }, "300 = 256 + 32 + 8 + 4" },
        { Bytes(256, 0), { 0xFF }, "exactly 256" },
        { Bytes(2, 0), { 0xF8 }, "a pair" },
        { { 0x41, 0x00, 0x42 }, { 0x41, 0x00, 0x42 }, "a lone zero stays a literal" },
        { { 0x00 }, { 0x00 }, "a single zero" },
        { { 0xF5, 0x01, 0x02 }, { 0xF2, 0xF5, 0x01, 0x02 }, "a high byte opens a literal run" },
        { { 0xF5, 1, 1, 1, 1, 1, 1, 1, 1 }, { 0xF7, 0xF5, 1, 1, 1, 1, 1, 1, 1, 0x01 }, "a run holds at most 8" },
        { { 0xF5, 0x00, 0x00, 0x07 }, { 0xF0, 0xF5, 0xF8, 0x07 }, "a zero run closes the literal run" },
        { { 0xF5, 0x00, 0x07 }, { 0xF2, 0xF5, 0x00, 0x07 }, "a lone zero and what follows join the literal run" },
        { { 0xEF, 0xF0, 0xFF }, { 0xEF, 0xF1, 0xF0, 0xFF }, "0xEF is the last plain literal" },
        { { 0x00, 0x00, 0x00, 0xF0 }, { 0xF8, 0x00, 0xF0, 0xF0 }, "zeros flushed before a literal run" },
    };
    for (const Case &c : cases) {
        const Bytes code = zeroRunEncode(c.in);
        EXPECT_EQ(code, c.code) << c.what;
        // The decoder must write exactly in.size() bytes, leaving the extra sentinel byte in
        // place.
        Bytes back(c.in.size() + 1, 0xEE);
        EXPECT_EQ(bvrleffdeclen(code.data(), static_cast<int32_t>(code.size())), static_cast<int32_t>(c.in.size()));
        EXPECT_EQ(
            bvdecrleff(code.data(), back.data(), static_cast<int32_t>(code.size())), static_cast<int32_t>(c.in.size()));
        EXPECT_EQ(Bytes(back.begin(), back.end() - 1), c.in) << c.what;
        EXPECT_EQ(back.back(), 0xEE);
    }
    // All four entry points return 0 for zero or negative lengths.
    uint8_t dummy = 0;
    EXPECT_EQ(bvencrleff(&dummy, &dummy, 0), 0);
    EXPECT_EQ(bvrleffenclen(&dummy, -1), 0);
    EXPECT_EQ(bvdecrleff(&dummy, &dummy, 0), 0);
    EXPECT_EQ(bvrleffdeclen(&dummy, -5), 0);
}

TEST(CodingTest, ZeroRunRoundTripsAndBound)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        Bytes in(rng() % 2000);
        // Mix zero runs of many lengths, high bytes and ordinary bytes.
        for (size_t i = 0; i < in.size();) {
            // Kind 0 makes zero runs of up to 600 bytes, kind 1 makes bytes from 0xF0 to 0xFF that
            // need literal-run headers, and kind 2 makes arbitrary bytes.
            const int kind = rng() % 3;
            size_t len = 1 + rng() % (kind == 0 ? 600 : 12);
            for (; len > 0 && i < in.size(); --len, ++i)
                in[i] = kind == 0 ? 0 : static_cast<uint8_t>(kind == 1 ? 0xF0 + rng() % 16 : rng());
        }
        const Bytes code = zeroRunEncode(in);
        ASSERT_LE(code.size(), in.size() + (in.size() + 7) / 8);
        const int32_t n = static_cast<int32_t>(code.size());
        ASSERT_EQ(bvrleffdeclen(code.data(), n), static_cast<int32_t>(in.size()));
        Bytes back(in.size());
        ASSERT_EQ(bvdecrleff(code.data(), back.data(), n), static_cast<int32_t>(in.size()));
        ASSERT_EQ(back, in);
    }
    // Worst case: high bytes only, a header per eight.
    const Bytes high(64, 0xFA);
    EXPECT_EQ(zeroRunEncode(high).size(), 72u);
}

TEST(CodingTest, ZeroRunDecoderStopsAtTheEndOfTruncatedCode)
{
    // A literal-run header promising four bytes where only one follows.
    const Bytes code { 0x41, 0xF3, 0x42 };
    // 0x41 is decoded, then 0xF3 promises four literal bytes but only 0x42 follows. Both the
    // length function and the decoder stop at the end of the code and report 2.
    EXPECT_EQ(bvrleffdeclen(code.data(), 3), 2);
    Bytes out(3, 0xEE);
    EXPECT_EQ(bvdecrleff(code.data(), out.data(), 3), 2);
    EXPECT_EQ(out, (Bytes { 0x41, 0x42, 0xEE }));
}

std::array<uint8_t, 256> mixedLengths()
{
    // Lengths run from 1 to 31 bits, so the round trip uses codes that cross word boundaries at
    // most offsets.
    std::array<uint8_t, 256> l {};
    l[0] = 1;
    l[1] = 2;
    for (int s = 2; s < 254; ++s)
        l[s] = 10;
    l[254] = 20;
    l[255] = 31;
    return l;
}

TEST(CodingTest, HuffmanWordLayout)
{
    std::array<uint32_t, 256> codes {};
    std::array<uint8_t, 256> lengths {};
    codes[1] = 0xABCDE, lengths[1] = 20;
    codes[2] = 0x12345, lengths[2] = 20;
    const uint8_t src[] = { 1, 2 };
    std::array<uint32_t, 3> words { 0xFFFFFFFFu, 0xFFFFFFFFu, 0x5555AAAAu };
    // Codes are laid out from the low bit up. 0xABCDE fills bits 0 to 19, and 0x12345 fills bits
    // 20 to 39, so word 0 is 0x345ABCDE and word 1 is 0x12. The old ones above bit 39 in word 1
    // are cleared, and word 2 is untouched.
    EXPECT_EQ(hfencbv(src, 2, words.data(), 0, codes.data(), lengths.data()), 40);
    EXPECT_EQ(words[0], 0x345ABCDEu);
    EXPECT_EQ(words[1], 0x12u);
    EXPECT_EQ(words[2], 0x5555AAAAu);
    EXPECT_EQ(hfbvtlen(src, 2, lengths.data()), 40);

    // From bit 37: bits 0-4 of the second word survive, the rest of it is cleared.
    codes[3] = 0x5, lengths[3] = 3;
    const uint8_t one[] = { 3 };
    std::array<uint32_t, 3> w2 { 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
    // Bit 37 is bit 5 of word 1, so the 3-bit code 0x5 goes there. The low five bits keep their
    // ones, and everything above the code is cleared.
    EXPECT_EQ(hfencbv(one, 1, w2.data(), 37, codes.data(), lengths.data()), 3);
    EXPECT_EQ(w2[0], 0xFFFFFFFFu);
    EXPECT_EQ(w2[1], 0x1Fu | (0x5u << 5));
    EXPECT_EQ(w2[2], 0xFFFFFFFFu);

    // A code that ends exactly on a word boundary leaves the next word alone.
    codes[4] = 0x7FFFFFFF, lengths[4] = 31;
    codes[5] = 1, lengths[5] = 1;
    const uint8_t fill[] = { 4, 5 };
    std::array<uint32_t, 2> w3 { 0, 0xCAFEBABEu };
    // 31 + 1 bits fill word 0 exactly, 0x7FFFFFFF | 1 << 31, so nothing is written to word 1.
    EXPECT_EQ(hfencbv(fill, 2, w3.data(), 0, codes.data(), lengths.data()), 32);
    EXPECT_EQ(w3[0], 0xFFFFFFFFu);
    EXPECT_EQ(w3[1], 0xCAFEBABEu);

    std::array<uint32_t, 1> w4 { 0x12345678u };
    EXPECT_EQ(hfencbv(src, 0, w4.data(), 4, codes.data(), lengths.data()), 0);
    EXPECT_EQ(w4[0], 0x12345678u);
    EXPECT_EQ(hfbvtlen(src, -1, lengths.data()), 0);
}

TEST(CodingTest, HuffmanRoundTripAtOffsets)
{
    const HuffmanTables h(mixedLengths());
    std::mt19937 rng(23);
    // The offsets include word boundaries (31, 32, 63) and offsets past the first word (37, 100).
    for (int32_t offset : { 0, 1, 5, 31, 32, 37, 63, 100 }) {
        Bytes src(500);
        for (auto &b : src) {
            const int pick = rng() % 10;
            b = static_cast<uint8_t>(pick < 4 ? 0 : pick < 6 ? 1 : pick == 9 ? 254 + rng() % 2 : 2 + rng() % 252);
        }
        const int32_t n = static_cast<int32_t>(src.size());
        const int32_t bits = hfbvtlen(src.data(), n, h.lengths.data());
        const size_t wordCount = (offset + bits + 31) / 32;
        std::vector<uint32_t> words(wordCount + 1, 0xA5A5A5A5u);
        // Setting the first word to all ones lets the check below confirm that bits under the
        // start offset are kept.
        words[offset / 32] = 0xFFFFFFFFu;
        EXPECT_EQ(hfencbv(src.data(), n, words.data(), offset, h.codes.data(), h.lengths.data()), bits);
        EXPECT_EQ(words[wordCount], 0xA5A5A5A5u) << "a word after the stream was touched";
        if (offset % 32) {
            EXPECT_EQ(words[offset / 32] & ((1u << (offset % 32)) - 1), (1u << (offset % 32)) - 1);
        }
        const uint32_t endBits = (offset + bits) % 32;
        if (endBits) {
            EXPECT_EQ(words[wordCount - 1] >> endBits, 0u) << "bits above the end are zero";
        }

        // Decode from an exactly sized copy so that reading past the stream is caught.
        std::vector<uint32_t> exact(words.begin(), words.begin() + wordCount);
        Bytes back(src.size() + 1, 0xEE);
        // The decoder is given the symbol count and returns the number of bits it consumed, which
        // must equal the encoded length.
        EXPECT_EQ(hfdecbv(exact.data(), offset, n, back.data(), h.next.data(), h.flags.data()), bits);
        EXPECT_EQ(Bytes(back.begin(), back.end() - 1), src) << "offset " << offset;
        EXPECT_EQ(back.back(), 0xEE);
    }
    uint32_t w = 0;
    uint8_t out = 0x77;
    // A count of zero must decode nothing and leave the output byte as it was.
    EXPECT_EQ(hfdecbv(&w, 0, 0, &out, h.next.data(), h.flags.data()), 0);
    EXPECT_EQ(out, 0x77);
}

const std::string kCheck = "123456789";

TEST(CodingTest, CrcCheckValues)
{
    std::array<uint32_t, 256> t32, t16;
    inicrct32(0x04C11DB7u, t32.data());
    inicrct16(0x1021u, t16.data());
    // The tables are not reflected, and the CRC starts from 0 with no final XOR, so 0x1021 yields
    // the well-known XMODEM check value 0x31C3. A zero or negative length gives 0.
    EXPECT_EQ(crc32(kCheck.data(), 9, t32.data()), 0x89A1897Fu);
    EXPECT_EQ(crc16(kCheck.data(), 9, t16.data()), 0x31C3u);
    EXPECT_EQ(crc32(kCheck.data(), 0, t32.data()), 0u);
    EXPECT_EQ(crc16(kCheck.data(), -1, t16.data()), 0u);

    // Published entries of the non-reflected tables.
    EXPECT_EQ(t32[0], 0u);
    EXPECT_EQ(t32[1], 0x04C11DB7u);
    EXPECT_EQ(t32[255], 0xB1F740B4u);
    EXPECT_EQ(t16[1], 0x1021u);
    EXPECT_EQ(t16[255], 0x1EF0u);
    // The 16-bit table is stored in 32-bit entries, but every entry must fit in 16 bits.
    for (uint32_t e : t16)
        EXPECT_LE(e, 0xFFFFu);
}

TEST(CodingTest, CrcTablesAreRemaindersAndResidueIsZero)
{
    // Entry i is i * x^32 modulo the polynomial, by long division bit by bit.
    for (uint32_t poly : { 0x04C11DB7u, 0x1EDC6F41u, 0x80000001u }) {
        std::array<uint32_t, 256> t;
        inicrct32(poly, t.data());
        for (uint32_t i = 0; i < 256; ++i) {
            // Shifting i into the top byte and doing eight shift-and-XOR steps gives the remainder
            // that the table entry must equal.
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ poly : r << 1;
            ASSERT_EQ(t[i], r) << std::hex << poly << " entry " << i;
        }
        // With no initial value or final XOR, appending the CRC (high byte first) leaves 0.
        std::mt19937 rng(poly);
        Bytes msg(1 + rng() % 100);
        for (auto &b : msg)
            b = static_cast<uint8_t>(rng());
        const uint32_t c = crc32(msg.data(), static_cast<int32_t>(msg.size()), t.data());
        // The CRC is appended with the high byte first (shifts 24, 16, 8, 0), matching the
        // non-reflected bit order.
        for (int s = 24; s >= 0; s -= 8)
            msg.push_back(static_cast<uint8_t>(c >> s));
        EXPECT_EQ(crc32(msg.data(), static_cast<int32_t>(msg.size()), t.data()), 0u);
    }
    std::array<uint32_t, 256> t16;
    inicrct16(0x8005u, t16.data());
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 8;
        for (int k = 0; k < 8; ++k)
            r = ((r & 0x8000u) ? (r << 1) ^ 0x8005u : r << 1) & 0xFFFFu;
        ASSERT_EQ(t16[i], r) << i;
    }
    // CRC-16/UMTS (0x8005, no initial value, no reflection) check value.
    EXPECT_EQ(crc16(kCheck.data(), 9, t16.data()), 0xFEE8u);
}

} // namespace
