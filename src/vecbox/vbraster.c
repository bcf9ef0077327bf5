/* Byte rasters: fills, logic, moves, sums, 4x4 enlarging, bilinear resampling
 * in 20-bit fixed point, and 2:1, 3:2 and 4:3 shrinking. */
#include "vbinternal.h"
#include "vecbox.h"

#include <string.h>

/* One whole step in the 20-bit fixed point the interpolators use. */
#define FRACTION_UNIT 1048576u
/* Half a unit, added before the shift so that lerp rounds to nearest instead of truncating. */
#define FRACTION_HALF 524288u

enum RasterOp { OP_SET, OP_AND, OP_OR, OP_XOR };

/* Row r begins vbOffset(r, rowStride) bytes past start; only the first width bytes of each row are
   touched. */
static void rasterApply(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value, enum RasterOp op)
{
    if (rows < 1 || width < 1)
        return;
    /* Only the low 8 bits of value take part, as for every byte-value argument. */
    const uint8_t v = (uint8_t)value;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t *p = (uint8_t *)start + vbOffset(r, rowStride);
        switch (op) {
        case OP_SET:
            memset(p, v, (size_t)width);
            break;
        case OP_AND:
            for (int32_t c = 0; c < width; ++c)
                p[c] &= v;
            break;
        case OP_OR:
            for (int32_t c = 0; c < width; ++c)
                p[c] |= v;
            break;
        case OP_XOR:
            for (int32_t c = 0; c < width; ++c)
                p[c] ^= v;
            break;
        }
    }
}

void cfbyrset(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value)
{
    rasterApply(start, rows, width, rowStride, value, OP_SET);
}

void cfbyrandv(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value)
{
    rasterApply(start, rows, width, rowStride, value, OP_AND);
}

void cfbyrorv(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value)
{
    rasterApply(start, rows, width, rowStride, value, OP_OR);
}

void cfbyrxorv(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value)
{
    rasterApply(start, rows, width, rowStride, value, OP_XOR);
}

/* Each row goes through memmove, so a source and destination row that overlap are copied
   correctly; the argument order puts width before rows. */
void cfbyrmove(const void *src, int32_t srcRowStride, void *dst, int32_t dstRowStride, int32_t width, int32_t rows)
{
    if (rows < 1 || width < 1)
        return;
    for (int32_t r = 0; r < rows; ++r)
        memmove((uint8_t *)dst + vbOffset(r, dstRowStride), (const uint8_t *)src + vbOffset(r, srcRowStride),
            (size_t)width);
}

/* Counters are added to and never cleared, so calls can accumulate; it needs 256 entries, one per
   byte value. */
void cfbyrhist(const void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t *counters)
{
    if (rows < 1 || width < 1)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t *p = (const uint8_t *)start + vbOffset(r, rowStride);
        for (int32_t c = 0; c < width; ++c)
            ++counters[p[c]];
    }
}

/* Rows and columns size the destination; the source is read as a dense run of (rows / 4) *
   (columns / 4) bytes in row order. For rows 10 and columns 9, four source bytes fill the top-left
   8 x 8 and the last two rows and last column stay as they were. */
void cfbyrbf44(void *dst, int32_t rows, int32_t columns, int32_t rowStride, const void *src)
{
    const int32_t blockRows = rows / 4, blockColumns = columns / 4;
    if (blockRows < 1 || blockColumns < 1)
        return;
    const uint8_t *s = (const uint8_t *)src;
    for (int32_t br = 0; br < blockRows; ++br) {
        for (int32_t bc = 0; bc < blockColumns; ++bc) {
            const uint8_t v = *s++;
            for (int32_t i = 0; i < 4; ++i)
                memset((uint8_t *)dst + vbOffset(4 * br + i, rowStride) + 4 * (ptrdiff_t)bc, v, 4);
        }
    }
}

/* A count below 1 skips the loop and returns 0. */
int32_t cfbasum(const void *start, int32_t count, int32_t stride)
{
    uint32_t sum = 0; /* 32-bit sum that wraps like the word it is returned in */
    const uint8_t *p = (const uint8_t *)start;
    for (int32_t i = 0; i < count; ++i)
        sum += p[vbOffset(i, stride)];
    return (int32_t)sum;
}

/* Rows below 1 also give 0, since the loop does not run; each row's wrapped sum is added in
   unsigned arithmetic, so the total wraps too. */
int32_t cfbasum2(const void *start, int32_t count, int32_t stride, int32_t rows, int32_t rowStride)
{
    if (count < 1)
        return 0;
    uint32_t sum = 0;
    for (int32_t r = 0; r < rows; ++r)
        sum += (uint32_t)cfbasum((const uint8_t *)start + vbOffset(r, rowStride), count, stride);
    return (int32_t)sum;
}

double cflasum(const int32_t *start, int32_t count, int32_t stride)
{
    /* At most 2^31 terms of at most 2^31 each: an int64 sum is exact. */
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += start[vbOffset(i, stride)];
    /* The conversion is the single rounding step; sums above 2^53 lose their low bits here. */
    return (double)sum;
}

/* ---- bilinear sampling ----------------------------------------------------- */

static uint32_t lerp(uint32_t p, uint32_t q, uint32_t f)
{
    /* With samples at most 255 and f at most the unit, each product stays below 2^28, so the sum
       fits in 32 bits. For p = 10, q = 20 and f = half: (5242880 + 10485760 + 524288) >> 20 = 15. */
    return (p * (FRACTION_UNIT - f) + q * f + FRACTION_HALF) >> 20;
}

/* Any position outside the raster reads as the background, unmasked, which is how neighbours past
   the last row or column take part. */
static uint32_t sampleAt(const vecbox_raster *r, int32_t y, int32_t x)
{
    if (y < 0 || y >= r->rows || x < 0 || x >= r->columns)
        return (uint32_t)r->background;
    return ((const uint8_t *)r->data)[vbOffset(y, r->rowStride) + vbOffset(x, r->columnStride)];
}

/* Each lerp rounds, so the order of the two axes can change the result by one; interior cells go
   down each column first, then across. */
int32_t grpintrp(const vecbox_raster *raster, int32_t y, int32_t yFraction, int32_t x, int32_t xFraction)
{
    const int32_t rows = raster->rows, columns = raster->columns;
    /* y = -1 and x = -1 are accepted as the cells between the background and row 0 or column 0; x
       = -1 needs no branch of its own because sampleAt supplies the background for column -1. */
    if (y < -1 || y >= rows || x < -1 || x >= columns)
        return raster->background;
    const uint32_t fy = (uint32_t)yFraction, fx = (uint32_t)xFraction;
    const uint32_t b = (uint32_t)raster->background;
    if (y == -1 || y == rows - 1) {
        /* Edge rows interpolate across first, then towards the background row. */
        if (y == -1) {
            /* Row -1 is pure background, so fy moves from the background towards row 0: fy = 0
               gives the background, the full unit gives row 0. */
            const uint32_t lower = lerp(sampleAt(raster, 0, x), sampleAt(raster, 0, x + 1), fx);
            return (int32_t)lerp(b, lower, fy);
        }
        /* The last row's lower neighbour is background, so fy moves from this row towards it. */
        const uint32_t upper = lerp(sampleAt(raster, y, x), sampleAt(raster, y, x + 1), fx);
        return (int32_t)lerp(upper, b, fy);
    }
    const uint32_t left = lerp(sampleAt(raster, y, x), sampleAt(raster, y + 1, x), fy);
    const uint32_t right = lerp(sampleAt(raster, y, x + 1), sampleAt(raster, y + 1, x + 1), fy);
    return (int32_t)lerp(left, right, fx);
}

/* Output byte i lies vbOffset(i, outStride) bytes past out. One subtraction handles the carry only
   while the fraction and its step each stay below FRACTION_UNIT: 0xC0000 + 0x80000 = 0x140000
   becomes 0x40000 with one added to the whole part. */
void grlintrp(const vecbox_raster *raster, int32_t count, void *out, int32_t outStride, int32_t y, int32_t yFraction,
    int32_t yStep, int32_t yFractionStep, int32_t x, int32_t xFraction, int32_t xStep, int32_t xFractionStep)
{
    uint8_t *o = (uint8_t *)out;
    /* Positions advance in wrapping 32-bit arithmetic, as the word-sized
     * original does; signed overflow would be undefined. */
    uint32_t uy = (uint32_t)y, ux = (uint32_t)x;
    uint32_t fy = (uint32_t)yFraction, fx = (uint32_t)xFraction;
    for (int32_t i = 0; i < count; ++i) {
        /* The result is truncated to its low byte, so only a background in 0..255 comes out
           unchanged. */
        o[vbOffset(i, outStride)] = (uint8_t)grpintrp(raster, (int32_t)uy, (int32_t)fy, (int32_t)ux, (int32_t)fx);
        fy += (uint32_t)yFractionStep;
        if (fy >= FRACTION_UNIT) {
            fy -= FRACTION_UNIT;
            ++uy;
        }
        /* The whole step is added after the carry, so a step of 1 plus half a unit moves 1.5 rows
           per sample. */
        uy += (uint32_t)yStep;
        fx += (uint32_t)xFractionStep;
        if (fx >= FRACTION_UNIT) {
            fx -= FRACTION_UNIT;
            ++ux;
        }
        ux += (uint32_t)xStep;
    }
}

/* Splits a step into a whole part and a 20-bit fraction, rounded to the
 * nearest fraction unit. */
static void fixedStep(double step, int32_t *whole, int32_t *fraction)
{
    /* Adding 2^-21, half a fraction unit, before flooring makes the truncation below round to
       nearest: a step of 0.9999999 becomes whole 1, fraction 0. */
    const double t = step + 1.0 / 2097152.0;
    const double w = vbFloor(t);
    *whole = vbToInt32(w);
    double f = (t - w) * 1048576.0;
    /* The negated test also catches NaN, which compares false with everything. */
    if (!(f >= 0.0))
        f = 0.0;
    *fraction = f >= 1048575.0 ? 1048575 : (int32_t)f;
}

/* Whole part and truncated 20-bit fraction of a position. */
static void fixedPosition(double p, int32_t *whole, int32_t *fraction)
{
    /* No rounding here: -0.25 gives whole -1 and fraction 786432 (0.75 units). */
    const double w = vbFloor(p);
    *whole = vbToInt32(w);
    double f = (p - w) * 1048576.0;
    if (!(f >= 0.0))
        f = 0.0;
    *fraction = f >= 1048575.0 ? 1048575 : (int32_t)f;
}

/* Output row r starts at source position (y0 + r * yStepPerRow, x0 + r * xStepPerRow) and each
   column moves it by the per-column steps; the argument order is y0, the two per-column steps,
   then x0. */
void cfgrintrp(const void *src, int32_t srcRows, int32_t srcRowStride, int32_t srcColumns, int32_t srcColumnStride,
    double y0, double yStepPerColumn, double xStepPerColumn, double x0, double yStepPerRow, double xStepPerRow,
    void *out, int32_t outColumns, int32_t outColumnStride, int32_t outRows, int32_t outRowStride, int32_t background)
{
    if (outColumns < 1 || outRows < 1)
        return;
    const uint8_t *start = (const uint8_t *)src;
    /* Mirroring keeps the per-column steps non-negative, which the fixed-point
     * walk needs (its fractions only ever grow). */
    if (yStepPerColumn < 0.0) {
        /* After this, row k of the view is source row srcRows - 1 - k; with 10 rows, y0 = 2
           becomes 7. */
        start += vbOffset(srcRows - 1, srcRowStride);
        srcRowStride = -srcRowStride;
        y0 = (double)(srcRows - 1) - y0;
        yStepPerColumn = -yStepPerColumn;
        yStepPerRow = -yStepPerRow;
    }
    if (xStepPerColumn < 0.0) {
        start += vbOffset(srcColumns - 1, srcColumnStride);
        srcColumnStride = -srcColumnStride;
        x0 = (double)(srcColumns - 1) - x0;
        xStepPerColumn = -xStepPerColumn;
        xStepPerRow = -xStepPerRow;
    }
    int32_t yStep, yFractionStep, xStep, xFractionStep;
    fixedStep(yStepPerColumn, &yStep, &yFractionStep);
    fixedStep(xStepPerColumn, &xStep, &xFractionStep);

    /* The interpolators read the mirrored view, so background handling at the edges follows the
       mirrored rows and columns. */
    const vecbox_raster raster = { start, srcRows, srcColumns, srcRowStride, srcColumnStride, background };
    double py = y0, px = x0;
    for (int32_t r = 0; r < outRows; ++r) {
        int32_t y, fy, x, fx;
        fixedPosition(py, &y, &fy);
        fixedPosition(px, &x, &fx);
        grlintrp(&raster, outColumns, (uint8_t *)out + vbOffset(r, outRowStride), outColumnStride, y, fy, yStep,
            yFractionStep, x, fx, xStep, xFractionStep);
        /* Row starts advance in double and are converted afresh each row, so fixed-point rounding
           of the per-row steps does not build up down the output. */
        py += yStepPerRow;
        px += xStepPerRow;
    }
}

/* ---- shrinking ------------------------------------------------------------- */

/* Each ratio is a separable filter: n source samples give m outputs with the
 * 1-D weights below. The 2-D weights of a block are their products, and every
 * output rounds by half its weight sum before the truncating division, which
 * is exactly the block table of each ratio. */
typedef struct ShrinkFilter
{
    /* n source samples in a block along each axis give m outputs. */
    int n, m;
    /* weight[o][i] is the weight of source sample i in output o; unused entries are zero. */
    int weight[3][4];
    /* sum[o] is the total of weight[o], the divisor for one axis. */
    int sum[3];
} ShrinkFilter;

static const ShrinkFilter filter21 = { 2, 1, { { 1, 1 } }, { 2 } };
/* A 3 x 3 block gives four outputs; the top-left one weighs the corner 4, its edge neighbours 2
   and the centre 1, over a total of 9. */
static const ShrinkFilter filter32 = { 3, 2, { { 2, 1, 0 }, { 0, 1, 2 } }, { 3, 3 } };
/* The middle output of four samples averages the middle two, so its divisor is 2 instead of 4. */
static const ShrinkFilter filter43 = { 4, 3, { { 3, 1, 0, 0 }, { 0, 1, 1, 0 }, { 0, 0, 1, 3 } }, { 4, 2, 4 } };

/* Width counts columns and height rows; scs and srs are the source column and row strides, dcs and
   drs the destination's. The output has (height / n) * m + height % n rows and the same rule gives
   its columns. */
static void shrink(const ShrinkFilter *f, int32_t width, int32_t height, const void *src, int32_t scs, int32_t srs,
    void *dst, int32_t dcs, int32_t drs)
{
    if (width < 1 || height < 1)
        return;
    const uint8_t *s = (const uint8_t *)src;
    uint8_t *d = (uint8_t *)dst;
    const int n = f->n, m = f->m;
    /* For 4:3 and width 10: two blocks and two leftover columns, giving 2 * 3 + 2 = 8 output
       columns. */
    const int32_t blockRows = height / n, blockColumns = width / n;
    const int32_t restRows = height % n, restColumns = width % n;
#define SRC(r, c) ((uint32_t)s[vbOffset((r), srs) + vbOffset((c), scs)])
#define DST(r, c) d[vbOffset((r), drs) + vbOffset((c), dcs)]

    for (int32_t br = 0; br < blockRows; ++br) {
        const int32_t r0 = br * n;
        for (int32_t bc = 0; bc < blockColumns; ++bc) {
            const int32_t c0 = bc * n;
            for (int oy = 0; oy < m; ++oy) {
                for (int ox = 0; ox < m; ++ox) {
                    uint32_t acc = 0;
                    for (int i = 0; i < n; ++i) {
                        /* A zero row weight skips that source row; zero column weights are still
                           multiplied but add nothing. */
                        if (!f->weight[oy][i])
                            continue;
                        for (int j = 0; j < n; ++j)
                            acc += (uint32_t)(f->weight[oy][i] * f->weight[ox][j]) * SRC(r0 + i, c0 + j);
                    }
                    const uint32_t total = (uint32_t)(f->sum[oy] * f->sum[ox]);
                    /* Adding half the total rounds halves up: 2:1 over bytes 1, 2, 2, 2 gives (7 +
                       2) / 4 = 2. */
                    DST(br * m + oy, bc * m + ox) = (uint8_t)((acc + total / 2) / total);
                }
            }
        }
        /* Columns left over at the right: reduced vertically only. */
        for (int k = 0; k < restColumns; ++k) {
            /* Each leftover column maps to one output column after the m columns of every block. */
            const int32_t c = blockColumns * n + k;
            for (int oy = 0; oy < m; ++oy) {
                uint32_t acc = 0;
                for (int i = 0; i < n; ++i)
                    acc += (uint32_t)f->weight[oy][i] * SRC(r0 + i, c);
                const uint32_t total = (uint32_t)f->sum[oy];
                DST(br * m + oy, blockColumns * m + k) = (uint8_t)((acc + total / 2) / total);
            }
        }
    }
    /* Rows left over at the bottom: reduced horizontally only. */
    for (int k = 0; k < restRows; ++k) {
        /* Each leftover row maps to one output row after the m rows of every block. */
        const int32_t r = blockRows * n + k;
        for (int32_t bc = 0; bc < blockColumns; ++bc) {
            for (int ox = 0; ox < m; ++ox) {
                uint32_t acc = 0;
                for (int j = 0; j < n; ++j)
                    acc += (uint32_t)f->weight[ox][j] * SRC(r, bc * n + j);
                const uint32_t total = (uint32_t)f->sum[ox];
                DST(blockRows * m + k, bc * m + ox) = (uint8_t)((acc + total / 2) / total);
            }
        }
        /* The leftover corner is neither reduced nor blended: its bytes are copied as they are. */
        for (int j = 0; j < restColumns; ++j)
            DST(blockRows * m + k, blockColumns * m + j) = (uint8_t)SRC(r, blockColumns * n + j);
    }
#undef SRC
#undef DST
}

/* The strides come column first, then row, unlike the raster routines above. */
void cfpkbyr21(int32_t width, int32_t height, const void *src, int32_t srcColumnStride, int32_t srcRowStride, void *dst,
    int32_t dstColumnStride, int32_t dstRowStride)
{
    shrink(&filter21, width, height, src, srcColumnStride, srcRowStride, dst, dstColumnStride, dstRowStride);
}

void cfpkbyr32(int32_t width, int32_t height, const void *src, int32_t srcColumnStride, int32_t srcRowStride, void *dst,
    int32_t dstColumnStride, int32_t dstRowStride)
{
    shrink(&filter32, width, height, src, srcColumnStride, srcRowStride, dst, dstColumnStride, dstRowStride);
}

void cfpkbyr43(int32_t width, int32_t height, const void *src, int32_t srcColumnStride, int32_t srcRowStride, void *dst,
    int32_t dstColumnStride, int32_t dstRowStride)
{
    shrink(&filter43, width, height, src, srcColumnStride, srcRowStride, dst, dstColumnStride, dstRowStride);
}
