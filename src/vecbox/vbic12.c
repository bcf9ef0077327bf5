/* Twelve-level codes: modulo-12 vector arithmetic and the 2x2 block code of
 * residuals against the block mean and a clamped predictor. */
#include "vbinternal.h"
#include "vecbox.h"

/* (a + b) mod 12 through the table for codes 0..11. Bytes outside that domain
 * fall back to plain arithmetic rather than reading past the table. */
static uint8_t add12(uint32_t a, uint32_t b)
{
    const uint32_t i = a + b;
    return i < 24 ? vbMod12[i] : (uint8_t)(i % 12);
}

static uint8_t sub12(uint32_t a, uint32_t b)
{
    const uint32_t i = a + 12 - b; /* a - b + 12 lies in 1..23 for codes */
    if (a < 12 && b < 12)
        return vbMod12[i];
    return (uint8_t)((((int32_t)a - (int32_t)b) % 12 + 12) % 12);
}

static uint8_t predict(uint32_t a, uint32_t b, uint32_t m)
{
    const int32_t p = 2 * (int32_t)m - (int32_t)((a + b) >> 1);
    return (uint8_t)(p < 0 ? 0 : (p > 11 ? 11 : p));
}

void ic12addba(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count)
{
    const uint8_t *s = (const uint8_t *)src;
    uint8_t *d = (uint8_t *)dst;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t *dp = d + vbOffset(i, dstStride);
        *dp = add12(*dp, s[vbOffset(i, srcStride)]);
    }
}

void ic12subba(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count)
{
    const uint8_t *s = (const uint8_t *)src;
    uint8_t *d = (uint8_t *)dst;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t *dp = d + vbOffset(i, dstStride);
        *dp = sub12(*dp, s[vbOffset(i, srcStride)]);
    }
}

void ic12csq22(void *start, int32_t rows, int32_t columns, int32_t rowStride, void *means, const uint8_t *mapping)
{
    if (rows < 2 || columns < 2)
        return;
    uint8_t *mean = (uint8_t *)means;
    for (int32_t br = 0; br < rows / 2; ++br) {
        uint8_t *top = (uint8_t *)start + vbOffset(2 * br, rowStride);
        uint8_t *bottom = top + rowStride;
        for (int32_t bc = 0; bc < columns / 2; ++bc) {
            uint8_t *t = top + 2 * (ptrdiff_t)bc;
            uint8_t *u = bottom + 2 * (ptrdiff_t)bc;
            const uint32_t m = ((uint32_t)t[0] + t[1] + u[0] + u[1] + 2) >> 2;
            *mean++ = (uint8_t)m;
            const uint8_t M = mapping[m], A = mapping[t[0]], B = mapping[t[1]];
            const uint8_t C = mapping[u[0]], D = mapping[u[1]];
            t[0] = sub12(A, M);
            t[1] = sub12(B, M);
            /* The predictor sees the mapped top codes, which the decoder has
             * rebuilt by the time it needs them. */
            const uint8_t Q = predict(A, B, M);
            u[0] = sub12(C, Q);
            u[1] = sub12(D, Q);
        }
    }
}

/* Decodes blocks of 2 * cell rows and columns, each code filling a cell x cell square. */
static void decodeBlocks(const uint8_t *res, uint8_t *dst, int32_t rows, int32_t columns, int32_t rowStride, int cell)
{
    const int32_t size = 2 * cell;
    const int32_t blockRows = rows / size, blockColumns = columns / size;
    for (int32_t br = 0; br < blockRows; ++br) {
        const uint8_t *topPairs = res + 4 * (ptrdiff_t)blockColumns * br;
        const uint8_t *bottomPairs = topPairs + 2 * (ptrdiff_t)blockColumns;
        uint8_t *corner = dst + vbOffset(br * size, rowStride);
        for (int32_t bc = 0; bc < blockColumns; ++bc) {
            uint8_t *b = corner + (ptrdiff_t)bc * size;
            const uint8_t M = b[0];
            const uint8_t A = add12(topPairs[2 * bc], M);
            const uint8_t B = add12(topPairs[2 * bc + 1], M);
            const uint8_t Q = predict(A, B, M);
            const uint8_t C = add12(bottomPairs[2 * bc], Q);
            const uint8_t D = add12(bottomPairs[2 * bc + 1], Q);
            for (int r = 0; r < cell; ++r) {
                uint8_t *upper = b + vbOffset(r, rowStride);
                uint8_t *lower = b + vbOffset(r + cell, rowStride);
                for (int c = 0; c < cell; ++c) {
                    upper[c] = A;
                    upper[cell + c] = B;
                    lower[c] = C;
                    lower[cell + c] = D;
                }
            }
        }
    }
}

void ic12dsq22(const void *residuals, void *dst, int32_t rows, int32_t columns, int32_t rowStride)
{
    if (rows < 2 || columns < 2)
        return;
    decodeBlocks((const uint8_t *)residuals, (uint8_t *)dst, rows, columns, rowStride, 1);
}

void ic12dsq44(const void *residuals, void *dst, int32_t rows, int32_t columns, int32_t rowStride)
{
    if (rows < 4 || columns < 4)
        return;
    decodeBlocks((const uint8_t *)residuals, (uint8_t *)dst, rows, columns, rowStride, 2);
}
