/*
 * Checks the twelve-level helpers: element-wise add and subtract modulo 12 over strided byte
 * vectors, the block decoders ic12dsq22 (2x2) and ic12dsq44 (4x4), and the coder ic12csq22, which
 * replaces each 2x2 block of a raster with four residuals and writes one mean per block. Decoding
 * expects each block's top-left destination byte to hold the mean already, and reads residuals in
 * raster order.
 */
#include "vecbox.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(TwelveLevelTest, ModuloTwelveArithmetic)
{
    Bytes d { 7, 0xEE, 3, 0xEE, 11 }, s { 9, 5, 11 };
    // Adds s[0] into d[0]: 7 + 9 = 16, which is 4 modulo 12.
    ic12addba(s.data(), 1, d.data(), 2, 1);
    EXPECT_EQ(d[0], 4);
    // Subtracts s[1] from d[2], where stride 2 skips the 0xEE filler: 3 − 5 + 12 = 10.
    ic12subba(s.data() + 1, 1, d.data() + 2, 2, 1);
    EXPECT_EQ(d[2], 10);
    // Every pair of codes, against plain arithmetic.
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 12; ++b) {
            uint8_t x = static_cast<uint8_t>(a), y = static_cast<uint8_t>(b);
            ic12addba(&y, 1, &x, 1, 1);
            EXPECT_EQ(x, (a + b) % 12);
            x = static_cast<uint8_t>(a);
            ic12subba(&y, 1, &x, 1, 1);
            EXPECT_EQ(x, (a - b + 12) % 12);
        }
    }
    // Negative strides and counts below 1.
    Bytes src { 1, 2, 3 }, dst { 10, 10, 10 };
    // Source stride −1 walks 3, 2, 1 backwards, so dst becomes 13, 12, 11, which are 1, 0, 11
    // modulo 12.
    ic12addba(src.data() + 2, -1, dst.data(), 1, 3);
    EXPECT_EQ(dst, (Bytes { 1, 0, 11 }));
    // Counts of 0 and −1 must leave dst as it was.
    ic12subba(src.data(), 1, dst.data(), 1, 0);
    ic12addba(src.data(), 1, dst.data(), 1, -1);
    EXPECT_EQ(dst, (Bytes { 1, 0, 11 }));
}

// Decodes one block with top-left M and residuals, returning A, B, C, D.
std::array<int, 4> decodeBlock(uint8_t m, std::array<uint8_t, 4> residuals)
{
    Bytes dst { m, 0xEE, 0xEE, 0xEE };
    // With stride 2 the four bytes form one 2x2 block; residual 0 added to M gives A and residual
    // 1 added to M gives B, e.g. 5 + 10 ≡ 3 and 5 + 11 ≡ 4.
    ic12dsq22(residuals.data(), dst.data(), 2, 2, 2);
    return { dst[0], dst[1], dst[2], dst[3] };
}

TEST(TwelveLevelTest, PredictorClamps)
{
    // With a zero bottom-left residual the decoded C is the predictor itself.
    EXPECT_EQ(decodeBlock(0, { 11, 11, 0, 0 })[2], 0); // P(11, 11, 0): -11 clamps to 0
    EXPECT_EQ(decodeBlock(11, { 1, 1, 0, 0 })[2], 11); // P(0, 0, 11): 22 clamps to 11
    EXPECT_EQ(decodeBlock(5, { 10, 11, 0, 0 })[2], 7); // P(3, 4, 5) = 10 - 3
    EXPECT_EQ(decodeBlock(5, { 10, 11, 0, 0 }), (std::array<int, 4> { 3, 4, 7, 7 }));
}

TEST(TwelveLevelTest, BlockExampleWithIdentityMapping)
{
    std::array<uint8_t, 256> identity;
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<uint8_t>(i);
    Bytes raster { 4, 6, 8, 10 };
    uint8_t mean = 0xEE;
    // The identity map keeps samples as codes; the expected mean 7 is (4 + 6 + 8 + 10) / 4, and A
    // and B code as 4 − 7 ≡ 9 and 6 − 7 ≡ 11.
    ic12csq22(raster.data(), 2, 2, 2, &mean, identity.data());
    EXPECT_EQ(mean, 7);
    EXPECT_EQ(raster, (Bytes { 9, 11, 11, 1 }));
    EXPECT_EQ(decodeBlock(7, { 9, 11, 11, 1 }), (std::array<int, 4> { 4, 6, 8, 10 }));
}

TEST(TwelveLevelTest, OddEdgesAreNotCoded)
{
    std::array<uint8_t, 256> identity;
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<uint8_t>(i);
    // 3 rows x 5 columns, stride 6: one row of two blocks.
    Bytes r(18, 0);
    for (int i = 0; i < 18; ++i)
        r[i] = static_cast<uint8_t>(i % 12);
    const Bytes before = r;
    std::array<uint8_t, 3> means { 0xEE, 0xEE, 0xEE };
    // Only rows 0–1 and columns 0–3 form whole 2x2 blocks, so two means are written, and row 2,
    // column 4 and padding column 5 must stay as they were.
    ic12csq22(r.data(), 3, 5, 6, means.data(), identity.data());
    EXPECT_EQ(means[2], 0xEE);
    EXPECT_NE(means[0], 0xEE);
    EXPECT_NE(means[1], 0xEE);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            if (row == 2 || col >= 4) {
                EXPECT_EQ(r[row * 6 + col], before[row * 6 + col]) << row << "," << col;
            }

    Bytes small { 1, 2, 3 };
    // Each call has fewer rows or columns than one block, so none may change small.
    ic12csq22(small.data(), 1, 3, 3, means.data(), identity.data());
    ic12dsq22(small.data(), small.data(), 1, 3, 3);
    ic12dsq22(small.data(), small.data(), 3, 1, 1);
    ic12dsq44(small.data(), small.data(), 3, 3, 3);
    EXPECT_EQ(small, (Bytes { 1, 2, 3 }));
}

TEST(TwelveLevelTest, CodeThenDecodeGivesMappedCodes)
{
    // Raw samples 0..255 quantised to twelve levels.
    std::array<uint8_t, 256> map;
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(i * 12 / 256);
    std::mt19937 rng(9);
    const int rows = 6, cols = 8; // row stride = width: the rows are the residual stream
    Bytes raw(rows * cols);
    for (auto &b : raw)
        b = static_cast<uint8_t>(rng());
    Bytes coded = raw;
    // One mean per 2x2 block: 3 x 4 = 12.
    Bytes means(rows / 2 * cols / 2);
    ic12csq22(coded.data(), rows, cols, cols, means.data(), map.data());

    Bytes out(rows * cols, 0xEE);
    // Each block's mean goes through the map and is placed at the block's top-left byte, where the
    // decoder reads its starting value.
    for (int br = 0; br < rows / 2; ++br)
        for (int bc = 0; bc < cols / 2; ++bc)
            out[2 * br * cols + 2 * bc] = map[means[br * (cols / 2) + bc]];
    ic12dsq22(coded.data(), out.data(), rows, cols, cols);
    for (int i = 0; i < rows * cols; ++i)
        EXPECT_EQ(out[i], map[raw[i]]) << i;
}

TEST(TwelveLevelTest, DoubledResolutionFillsCells)
{
    // 9 x 10 destination, stride 10: 2 x 2 blocks of 4 x 4; row 8 and columns 8, 9 untouched.
    const int rows = 9, cols = 10;
    Bytes dst(rows * cols, 0xEE);
    // Each 4x4 block's mean sits at its top-left byte, at rows and columns 0 and 4.
    const uint8_t m[2][2] = { { 7, 0 }, { 5, 11 } };
    for (int br = 0; br < 2; ++br)
        for (int bc = 0; bc < 2; ++bc)
            dst[4 * br * cols + 4 * bc] = m[br][bc];
    // Stream: block row 0 top pairs, block row 0 bottom pairs, then block row 1.
    const Bytes stream { 9, 11, 11, 11, 11, 1, 0, 0, 10, 11, 1, 1, 0, 0, 0, 0 };
    // The four blocks reuse the 2x2 cases above: (0,0) is the identity-map example, (0,1) and
    // (1,1) the clamping cases with M 0 and 11, (1,0) the M 5 case; each decoded value fills a 2x2
    // cell.
    ic12dsq44(stream.data(), dst.data(), rows, cols, cols);
    const std::array<int, 4> expected[2][2]
        = { { { 4, 6, 8, 10 }, { 11, 11, 0, 0 } }, { { 3, 4, 7, 7 }, { 0, 0, 11, 11 } } };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int want = 0xEE;
            if (r < 8 && c < 8) {
                const auto &e = expected[r / 4][c / 4];
                // The bottom half of a block picks C or D, the right half B or D: r = 5, c = 6 is
                // block (1,1), index 1·2 + 1 = 3, so D = 11.
                want = e[(r % 4 >= 2) * 2 + (c % 4 >= 2)];
            }
            EXPECT_EQ(dst[r * cols + c], want) << r << "," << c;
        }
    }
}

} // namespace
