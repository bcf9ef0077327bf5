#include "vecbox.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

namespace {

constexpr int32_t kHalf = 524288;

// A raster of rows x width samples inside a larger buffer so that strides and
// untouched bytes outside the raster are visible.
struct Canvas
{
    int32_t rows, width, stride;
    std::vector<uint8_t> bytes;
    Canvas(int32_t r, int32_t w, int32_t s, uint8_t fill)
        : rows(r)
        , width(w)
        , stride(s)
        , bytes(r * s, fill)
    {
    }
    uint8_t *data() { return bytes.data(); }
    uint8_t &at(int32_t r, int32_t c) { return bytes[r * stride + c]; }
};

TEST(RasterTest, FillAndLogicKeepOutsideBytes)
{
    struct Case
    {
        void (*fn)(void *, int32_t, int32_t, int32_t, int32_t);
        uint8_t expected;
    };
    // Start 0xA5, value 0x10F: only the low byte 0x0F counts.
    const Case cases[] = { { cfbyrset, 0x0F }, { cfbyrandv, 0x05 }, { cfbyrorv, 0xAF }, { cfbyrxorv, 0xAA } };
    for (const Case &c : cases) {
        Canvas cv(3, 5, 8, 0xA5);
        c.fn(cv.data(), 3, 5, 8, 0x10F);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 8; ++col)
                EXPECT_EQ(cv.at(r, col), col < 5 ? c.expected : 0xA5) << r << "," << col;
        // Zero rows or width touch nothing.
        Canvas untouched(2, 4, 4, 0x33);
        c.fn(untouched.data(), 0, 4, 4, 0);
        c.fn(untouched.data(), 2, 0, 4, 0);
        c.fn(untouched.data(), -1, 4, 4, 0);
        for (uint8_t b : untouched.bytes)
            EXPECT_EQ(b, 0x33);
    }
}

TEST(RasterTest, MoveRowsOverlapSafe)
{
    std::vector<uint8_t> buf(30);
    for (int i = 0; i < 30; ++i)
        buf[i] = static_cast<uint8_t>(i);
    const auto before = buf;
    // Two rows of 6 bytes, row stride 10, each shifted right by 2 inside its own row.
    cfbyrmove(buf.data(), 10, buf.data() + 2, 10, 6, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(buf[r * 10 + 2 + c], before[r * 10 + c]);
    EXPECT_EQ(buf[20], before[20]);
    EXPECT_EQ(buf[0], before[0]);

    // Different strides: pack a 3 x 2 window of a 4-wide raster densely.
    std::vector<uint8_t> dense(6, 0);
    cfbyrmove(before.data() + 1, 4, dense.data(), 2, 2, 3);
    EXPECT_EQ(dense, (std::vector<uint8_t> { 1, 2, 5, 6, 9, 10 }));
}

TEST(RasterTest, HistogramAdds)
{
    Canvas cv(2, 3, 5, 0xFF);
    cfbyrset(cv.data(), 2, 3, 5, 0);
    std::array<int32_t, 256> counters;
    counters.fill(7);
    cfbyrhist(cv.data(), 2, 3, 5, counters.data());
    EXPECT_EQ(counters[0], 13);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(counters[i], 7);
    cfbyrhist(cv.data(), 0, 3, 5, counters.data());
    EXPECT_EQ(counters[0], 13);
}

TEST(RasterTest, EnlargeFourByFour)
{
    // 9 rows x 10 columns: two block rows and two block columns; the ninth row
    // and the last two columns stay as they were.
    Canvas cv(9, 10, 12, 0xEE);
    const uint8_t src[] = { 1, 2, 3, 4, 0x99 };
    cfbyrbf44(cv.data(), 9, 10, 12, src);
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 12; ++c) {
            uint8_t expected = 0xEE;
            if (r < 8 && c < 8)
                expected = src[(r / 4) * 2 + c / 4];
            EXPECT_EQ(cv.at(r, c), expected) << r << "," << c;
        }
    }
    Canvas small(3, 8, 8, 0xEE);
    cfbyrbf44(small.data(), 3, 8, 8, src);
    for (uint8_t b : small.bytes)
        EXPECT_EQ(b, 0xEE);
}

TEST(RasterTest, ByteSums)
{
    const uint8_t v[] = { 255, 1, 255, 2, 255, 3 };
    EXPECT_EQ(cfbasum(v, 3, 2), 765);
    EXPECT_EQ(cfbasum(v + 1, 3, 2), 6);
    EXPECT_EQ(cfbasum(v + 5, 3, -2), 6);
    EXPECT_EQ(cfbasum(v, 0, 1), 0);
    EXPECT_EQ(cfbasum(v, -4, 1), 0);
    // Two rows of two samples at stride 2, rows 1 byte apart.
    EXPECT_EQ(cfbasum2(v, 2, 2, 2, 1), 255 + 255 + 1 + 2);
    EXPECT_EQ(cfbasum2(v, 2, 2, 0, 1), 0);
    EXPECT_EQ(cfbasum2(v, 0, 2, 2, 1), 0);
}

TEST(RasterTest, LongSumIsExact)
{
    const int32_t big[] = { INT32_MAX, 0, INT32_MAX, 0, INT32_MAX };
    EXPECT_EQ(cflasum(big, 3, 2), 3.0 * INT32_MAX);
    const int32_t mixed[] = { INT32_MIN, INT32_MIN, 5 };
    EXPECT_EQ(cflasum(mixed, 3, 1), 2.0 * INT32_MIN + 5);
    EXPECT_EQ(cflasum(mixed + 2, 3, -1), 2.0 * INT32_MIN + 5);
    EXPECT_EQ(cflasum(mixed, 0, 1), 0.0);
}

// 3 x 4 raster with a padded row stride; background 200.
struct Sampler
{
    std::array<uint8_t, 3 * 6> data {};
    vecbox_raster raster {};
    Sampler()
    {
        const uint8_t rows[3][4] = { { 10, 11, 20, 30 }, { 40, 50, 60, 70 }, { 0, 2, 80, 90 } };
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                data[r * 6 + c] = rows[r][c];
        raster = { data.data(), 3, 4, 6, 1, 200 };
    }
};

TEST(RasterTest, PointSampleCases)
{
    Sampler s;
    struct Case
    {
        int32_t y, fy, x, fx, expected;
        const char *what;
    };
    const Case cases[] = {
        { 3, 0, 0, 0, 200, "row equal to the row count" },
        { 0, 0, -2, 0, 200, "column -2" },
        { -2, 0, 0, 0, 200, "row -2" },
        { 0, 0, 4, 0, 200, "column equal to the column count" },
        { 1, 0, 2, 0, 60, "whole position returns the sample" },
        { 0, 0, 0, 0, 10, "corner sample" },
        { -1, 0, 0, 0, 200, "row -1 without fraction is background" },
        { 0, 0, 0, kHalf, 11, "halves round up: 10 and 11 give 11" },
        { 0, kHalf, 0, 0, 25, "vertical half of 10 and 40" },
        { -1, kHalf, 0, 0, 105, "half way between background and row 0" },
        { 0, 0, -1, kHalf, 105, "column -1 takes background on the left" },
        { 0, 0, 3, kHalf, 115, "last column takes background on the right" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(grpintrp(&s.raster, c.y, c.fy, c.x, c.fx), c.expected) << c.what;
}

TEST(RasterTest, EdgeRowsInterpolateAcrossFirst)
{
    // Samples 0 and 2 next to a background of 3, both fractions one half:
    // across then down gives 2, down then across gives 3.
    const uint8_t last[2 * 2] = { 9, 9, 0, 2 };
    const vecbox_raster edge { last, 2, 2, 2, 1, 3 };
    EXPECT_EQ(grpintrp(&edge, 1, kHalf, 0, kHalf), 2);

    // The same neighbourhood in an interior row goes down first.
    const uint8_t inner[3 * 2] = { 9, 9, 0, 2, 3, 3 };
    const vecbox_raster interior { inner, 3, 2, 2, 1, 3 };
    EXPECT_EQ(grpintrp(&interior, 1, kHalf, 0, kHalf), 3);

    // Above the first row: background on top, row 0 across.
    const uint8_t first[2 * 2] = { 0, 2, 9, 9 };
    const vecbox_raster top { first, 2, 2, 2, 1, 3 };
    // across: (0, 2) -> 1; down from background 3 to 1 at a half -> 2
    EXPECT_EQ(grpintrp(&top, -1, kHalf, 0, kHalf), 2);
}

TEST(RasterTest, LineSamplingCarriesFractions)
{
    const uint8_t row[4] = { 0, 16, 32, 48 };
    const vecbox_raster r { row, 1, 4, 4, 1, 0 };
    std::array<uint8_t, 6> out;
    out.fill(0xEE);
    // x fraction 15/16, fraction step 2/16: the second sample is at 1 + 1/16.
    grlintrp(&r, 2, out.data(), 2, 0, 0, 0, 0, 0, 15 * 65536, 0, 2 * 65536);
    EXPECT_EQ(out[0], 15);
    EXPECT_EQ(out[1], 0xEE);
    EXPECT_EQ(out[2], 17);
    EXPECT_EQ(out[2], grpintrp(&r, 0, 0, 1, 65536));
    EXPECT_EQ(out[4], 0xEE);

    // Negative output stride walks backwards.
    out.fill(0);
    grlintrp(&r, 3, out.data() + 2, -1, 0, 0, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[1], 16);
    EXPECT_EQ(out[0], 32);
}

struct Source
{
    static constexpr int rows = 4, cols = 5, stride = 7;
    std::array<uint8_t, rows * stride> data {};
    Source()
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                data[r * stride + c] = static_cast<uint8_t>(10 * r + c + 1);
    }
    uint8_t at(int r, int c) const { return data[r * stride + c]; }
};

TEST(RasterTest, AffineResampleCopiesAndMirrors)
{
    Source s;
    std::array<uint8_t, 4 * 6> out;

    out.fill(0xEE);
    cfgrintrp(s.data.data(), s.rows, s.stride, s.cols, 1, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, out.data(), 5, 1, 4, 6, 255);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(out[r * 6 + c], s.at(r, c)) << r << "," << c;
        EXPECT_EQ(out[r * 6 + 5], 0xEE);
    }

    // x0 on the last column, one column back per output column: rows mirrored.
    out.fill(0xEE);
    cfgrintrp(s.data.data(), s.rows, s.stride, s.cols, 1, 0.0, 0.0, -1.0, 4.0, 1.0, 0.0, out.data(), 5, 1, 4, 6, 255);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(out[r * 6 + c], s.at(r, 4 - c)) << r << "," << c;

    // Walking the columns downwards instead (a transpose, with the y mirror):
    // y0 on the last row and y step -1 per output column.
    out.fill(0xEE);
    cfgrintrp(s.data.data(), s.rows, s.stride, s.cols, 1, 3.0, -1.0, 0.0, 0.0, 0.0, 1.0, out.data(), 4, 1, 5, 4, 255);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out[r * 4 + c], s.at(3 - c, r)) << r << "," << c;

    // Half steps interpolate; positions beyond the source read background.
    const uint8_t line[2] = { 0, 100 };
    std::array<uint8_t, 5> half {};
    cfgrintrp(line, 1, 2, 2, 1, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, half.data(), 5, 1, 1, 5, 0);
    EXPECT_EQ(half, (std::array<uint8_t, 5> { 0, 50, 100, 50, 0 }));

    // Nothing is written without output rows or columns.
    out.fill(0xEE);
    cfgrintrp(s.data.data(), s.rows, s.stride, s.cols, 1, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, out.data(), 0, 1, 4, 6, 0);
    cfgrintrp(s.data.data(), s.rows, s.stride, s.cols, 1, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, out.data(), 5, 1, 0, 6, 0);
    for (uint8_t b : out)
        EXPECT_EQ(b, 0xEE);
}

// Runs a shrink routine into a destination padded with 0xEE and returns the
// destination rows as vectors of the expected output width.
using Shrink = void (*)(int32_t, int32_t, const void *, int32_t, int32_t, void *, int32_t, int32_t);
std::vector<std::vector<int>> shrinkOf(Shrink fn, const std::vector<std::vector<int>> &src, int outW, int outH)
{
    const int h = static_cast<int>(src.size()), w = static_cast<int>(src[0].size());
    // Column-major source and destination exercise both strides.
    std::vector<uint8_t> in(w * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            in[c * h + r] = static_cast<uint8_t>(src[r][c]);
    const int dstRows = outH + 1, dstCols = outW + 1;
    std::vector<uint8_t> out(dstRows * dstCols, 0xEE);
    fn(w, h, in.data(), h, 1, out.data(), dstRows, 1);
    std::vector<std::vector<int>> result(outH, std::vector<int>(outW));
    for (int r = 0; r < dstRows; ++r) {
        for (int c = 0; c < dstCols; ++c) {
            const uint8_t v = out[c * dstRows + r];
            if (r < outH && c < outW)
                result[r][c] = v;
            else
                EXPECT_EQ(v, 0xEE) << "written outside the output at " << r << "," << c;
        }
    }
    return result;
}

TEST(RasterTest, ShrinkTwoToOne)
{
    EXPECT_EQ(shrinkOf(cfpkbyr21, { { 1, 2 }, { 3, 4 } }, 1, 1), (std::vector<std::vector<int>> { { 3 } }));
    // 3 x 3: block (1+2+4+5+2)/4 = 3; last column (3+6+1)/2 = 5; last row (7+8+1)/2 = 8; corner copied.
    EXPECT_EQ(shrinkOf(cfpkbyr21, { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } }, 2, 2),
        (std::vector<std::vector<int>> { { 3, 5 }, { 8, 9 } }));
    // Rounding: (0+0+0+2+2)/4 = 1, (0+0+0+1+2)/4 = 0
    EXPECT_EQ(
        shrinkOf(cfpkbyr21, { { 0, 0, 0, 0 }, { 0, 2, 0, 1 } }, 2, 1), (std::vector<std::vector<int>> { { 1, 0 } }));
}

TEST(RasterTest, ShrinkThreeToTwoBlock)
{
    // Corner 4, edge neighbours 2, centre 1, over 9 with 4 added.
    const std::vector<std::vector<int>> b { { 10, 20, 30 }, { 40, 50, 60 }, { 70, 80, 90 } };
    const auto out = shrinkOf(cfpkbyr32, b, 2, 2);
    EXPECT_EQ(out[0][0], (4 * 10 + 2 * 20 + 2 * 40 + 50 + 4) / 9);
    EXPECT_EQ(out[0][1], (4 * 30 + 2 * 20 + 2 * 60 + 50 + 4) / 9);
    EXPECT_EQ(out[1][0], (4 * 70 + 2 * 40 + 2 * 80 + 50 + 4) / 9);
    EXPECT_EQ(out[1][1], (4 * 90 + 2 * 60 + 2 * 80 + 50 + 4) / 9);
    // Leftover column pair and row: 4 x 4 gives 3 x 3.
    const std::vector<std::vector<int>> r { { 0, 0, 0, 9 }, { 0, 0, 0, 3 }, { 0, 0, 0, 0 }, { 6, 0, 3, 7 } };
    const auto o = shrinkOf(cfpkbyr32, r, 3, 3);
    EXPECT_EQ(o[0][2], (2 * 9 + 3 + 1) / 3); // (2a + b + 1) / 3
    EXPECT_EQ(o[1][2], (3 + 2 * 0 + 1) / 3); // (b + 2c + 1) / 3
    EXPECT_EQ(o[2][0], (2 * 6 + 0 + 1) / 3);
    EXPECT_EQ(o[2][1], (0 + 2 * 3 + 1) / 3);
    EXPECT_EQ(o[2][2], 7);
}

TEST(RasterTest, ShrinkFourToThreeFiveByFive)
{
    std::vector<std::vector<int>> src(5, std::vector<int>(5));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            src[r][c] = 10 * r + c;
    const auto o = shrinkOf(cfpkbyr43, src, 4, 4);
    auto s = [&](int r, int c) { return src[r][c]; };
    EXPECT_EQ(o[0][0], (9 * s(0, 0) + 3 * s(0, 1) + 3 * s(1, 0) + s(1, 1) + 8) / 16);
    EXPECT_EQ(o[0][2], (9 * s(0, 3) + 3 * s(0, 2) + 3 * s(1, 3) + s(1, 2) + 8) / 16);
    EXPECT_EQ(o[2][0], (9 * s(3, 0) + 3 * s(3, 1) + 3 * s(2, 0) + s(2, 1) + 8) / 16);
    EXPECT_EQ(o[2][2], (9 * s(3, 3) + 3 * s(3, 2) + 3 * s(2, 3) + s(2, 2) + 8) / 16);
    EXPECT_EQ(o[0][1], (3 * s(0, 1) + 3 * s(0, 2) + s(1, 1) + s(1, 2) + 4) / 8);
    EXPECT_EQ(o[1][0], (3 * s(1, 0) + 3 * s(2, 0) + s(1, 1) + s(2, 1) + 4) / 8);
    EXPECT_EQ(o[1][2], (3 * s(1, 3) + 3 * s(2, 3) + s(1, 2) + s(2, 2) + 4) / 8);
    EXPECT_EQ(o[2][1], (3 * s(3, 1) + 3 * s(3, 2) + s(2, 1) + s(2, 2) + 4) / 8);
    EXPECT_EQ(o[1][1], (s(1, 1) + s(1, 2) + s(2, 1) + s(2, 2) + 2) / 4);
    // Column 4 reduced vertically, row 4 horizontally, corner copied.
    EXPECT_EQ(o[0][3], (3 * s(0, 4) + s(1, 4) + 2) / 4);
    EXPECT_EQ(o[1][3], (s(1, 4) + s(2, 4) + 1) / 2);
    EXPECT_EQ(o[2][3], (s(2, 4) + 3 * s(3, 4) + 2) / 4);
    EXPECT_EQ(o[3][0], (3 * s(4, 0) + s(4, 1) + 2) / 4);
    EXPECT_EQ(o[3][1], (s(4, 1) + s(4, 2) + 1) / 2);
    EXPECT_EQ(o[3][2], (s(4, 2) + 3 * s(4, 3) + 2) / 4);
    EXPECT_EQ(o[3][3], s(4, 4));
}

TEST(RasterTest, ShrinkKeepsUniformRastersUniform)
{
    struct Case
    {
        Shrink fn;
        int w, h, outW, outH;
    };
    const Case cases[] = {
        { cfpkbyr21, 7, 5, 4, 3 },
        { cfpkbyr32, 8, 7, 6, 5 },
        { cfpkbyr32, 6, 3, 4, 2 },
        { cfpkbyr43, 7, 6, 6, 5 },
        { cfpkbyr43, 11, 9, 9, 7 },
        { cfpkbyr43, 3, 2, 3, 2 },
    };
    for (const Case &c : cases) {
        for (int v : { 0, 1, 137, 255 }) {
            const std::vector<std::vector<int>> src(c.h, std::vector<int>(c.w, v));
            const auto out = shrinkOf(c.fn, src, c.outW, c.outH);
            for (const auto &row : out)
                for (int x : row)
                    EXPECT_EQ(x, v) << c.w << "x" << c.h;
        }
    }
}

TEST(RasterTest, ShrinkWithoutSizeWritesNothing)
{
    uint8_t src[4] = { 1, 2, 3, 4 }, dst[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    for (Shrink fn : { cfpkbyr21, cfpkbyr32, cfpkbyr43 }) {
        fn(0, 2, src, 1, 2, dst, 1, 2);
        fn(2, 0, src, 1, 2, dst, 1, 2);
        fn(-1, 2, src, 1, 2, dst, 1, 2);
    }
    for (uint8_t b : dst)
        EXPECT_EQ(b, 0xEE);
}

} // namespace
