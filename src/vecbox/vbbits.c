/* Byte vectors (modulo-256 arithmetic with strides), bit counts and lists,
 * dense packing of 1- to 6-bit values, and bit fields in 32-bit word streams. */
#include "vbinternal.h"
#include "vecbox.h"

#include <string.h>

/* Adds one to counters[b] for each byte b, so counters needs 256 entries; existing counts are
   added to, not cleared. */
void cfbvhist(const void *start, int32_t count, int32_t *counters)
{
    const uint8_t *p = (const uint8_t *)start;
    for (int32_t i = 0; i < count; ++i)
        ++counters[p[i]];
}

/* Turns each byte after the first into its difference from its predecessor, modulo 256: 10, 12, 5
   becomes 10, 2, 249. cfbvcum undoes it. */
void cfbvdiff(void *start, int32_t count)
{
    uint8_t *p = (uint8_t *)start;
    /* Backwards, so each predecessor is still the original value. */
    for (int32_t i = count - 1; i >= 1; --i)
        p[i] = (uint8_t)(p[i] - p[i - 1]);
}

/* Running sum modulo 256, in place: 10, 2, 249 becomes 10, 12, 5. */
void cfbvcum(void *start, int32_t count)
{
    uint8_t *p = (uint8_t *)start;
    for (int32_t i = 1; i < count; ++i)
        p[i] = (uint8_t)(p[i] + p[i - 1]);
}

/* Needs src, dst, count, srcStride and dstStride in scope; the vv forms declare unit strides so
   they can share it. Casting the result to a byte makes sums and differences wrap modulo 256. */
#define STRIDED_LOOP(expr)                                                                                             \
    const uint8_t *s = (const uint8_t *)src;                                                                           \
    uint8_t *d = (uint8_t *)dst;                                                                                       \
    for (int32_t i = 0; i < count; ++i) {                                                                              \
        const uint8_t sv = s[vbOffset(i, srcStride)];                                                                  \
        uint8_t *dp = d + vbOffset(i, dstStride);                                                                      \
        *dp = (uint8_t)(expr);                                                                                         \
    }

void cfbvmovaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count)
{
    STRIDED_LOOP(sv)
}

void cfbvaddaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count)
{
    STRIDED_LOOP(*dp + sv)
}

void cfbvsubaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count)
{
    STRIDED_LOOP(*dp - sv)
}

/* Reverse subtraction: each destination byte becomes the source byte minus its old value. */
void cfbvrsubaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count)
{
    STRIDED_LOOP(sv - *dp)
}

void cfbvxorvv(const void *src, void *dst, int32_t count)
{
    const int32_t srcStride = 1, dstStride = 1;
    STRIDED_LOOP(*dp ^ sv)
}

void cfbvaddvv(const void *src, void *dst, int32_t count)
{
    const int32_t srcStride = 1, dstStride = 1;
    STRIDED_LOOP(*dp + sv)
}

void cfbvsubvv(const void *src, void *dst, int32_t count)
{
    const int32_t srcStride = 1, dstStride = 1;
    STRIDED_LOOP(*dp - sv)
}

#undef STRIDED_LOOP

/* Counts set bits one byte at a time through the vbBitCount table. */
int32_t cfbvnbits(const void *start, int32_t count)
{
    const uint8_t *p = (const uint8_t *)start;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        n += vbBitCount[p[i]];
    return n;
}

int32_t ulnbits(uint32_t value)
{
    return vbBitCount[value & 0xFF] + vbBitCount[(value >> 8) & 0xFF] + vbBitCount[(value >> 16) & 0xFF]
        + vbBitCount[value >> 24];
}

/* Lists the position 8*byte+bit of each set bit, low bits first: bytes 0x05, 0x80 give 0, 2, 15
   and return 3. out needs room for as many entries as cfbvnbits reports for the same bytes. */
int32_t bitlist(const void *start, int32_t count, int32_t *out)
{
    const uint8_t *p = (const uint8_t *)start;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t b = p[i];
        /* The loop ends once no set bits remain in the byte, not after a fixed eight steps. */
        for (int bit = 0; b; ++bit, b >>= 1)
            if (b & 1)
                out[n++] = 8 * i + bit;
    }
    return n;
}

/* ---- packing --------------------------------------------------------------- */

/* A group is the smallest run of values that fills whole bytes: 8 values for
 * odd widths, 4 for 2 and 6, 2 for 4. Groups go through a 64-bit register so
 * that no width needs a per-bit loop; the tail is the same layout cut short. */
static void packBits(const uint8_t *v, uint8_t *out, int32_t count, int k)
{
    if (count < 1)
        return;
    /* Widths 1, 3 and 5 take 8 values in 1, 3 and 5 bytes; 2 and 6 take 4 values in 1 and 3 bytes;
       4 takes 2 values in 1 byte. A group is at most 48 bits, so it fits the register. */
    const int perGroup = (k & 1) ? 8 : (k == 4 ? 2 : 4);
    const int bytesPerGroup = perGroup * k / 8;
    /* Bits above the width are dropped from each value. */
    const uint64_t mask = (1u << k) - 1;
    int32_t i = 0;
    for (; count - i >= perGroup; i += perGroup) {
        uint64_t acc = 0;
        for (int j = 0; j < perGroup; ++j)
            acc |= (v[i + j] & mask) << (k * j);
        for (int b = 0; b < bytesPerGroup; ++b)
            *out++ = (uint8_t)(acc >> (8 * b));
    }
    /* For k = 3 and count = 10, one group writes 3 bytes and the two values left fill 6 bits, one
       more byte: 4 in all, count*k/8 rounded up. */
    const int rest = count - i;
    if (rest > 0) {
        uint64_t acc = 0;
        for (int j = 0; j < rest; ++j)
            acc |= (v[i + j] & mask) << (k * j);
        const int bytes = (rest * k + 7) / 8;
        for (int b = 0; b < bytes; ++b)
            *out++ = (uint8_t)(acc >> (8 * b));
    }
}

static void unpackBits(const uint8_t *in, uint8_t *v, int32_t count, int k)
{
    if (count < 1)
        return;
    /* Reads groups in the layout packBits writes, so unpacking returns each value's low k bits. */
    const int perGroup = (k & 1) ? 8 : (k == 4 ? 2 : 4);
    const int bytesPerGroup = perGroup * k / 8;
    const uint64_t mask = (1u << k) - 1;
    int32_t i = 0;
    for (; count - i >= perGroup; i += perGroup) {
        uint64_t acc = 0;
        for (int b = 0; b < bytesPerGroup; ++b)
            acc |= (uint64_t)*in++ << (8 * b);
        for (int j = 0; j < perGroup; ++j)
            v[i + j] = (uint8_t)((acc >> (k * j)) & mask);
    }
    const int rest = count - i;
    if (rest > 0) {
        /* Only the bytes the remaining values occupy are read. */
        uint64_t acc = 0;
        const int bytes = (rest * k + 7) / 8;
        for (int b = 0; b < bytes; ++b)
            acc |= (uint64_t)*in++ << (8 * b);
        for (int j = 0; j < rest; ++j)
            v[i + j] = (uint8_t)((acc >> (k * j)) & mask);
    }
}

/* Each wrapper's packed buffer holds count*k/8 bytes rounded up, k being the number in its name. */
void cfbvpack1(const void *values, void *packed, int32_t count)
{
    packBits(values, packed, count, 1);
}
void cfbvpack2(const void *values, void *packed, int32_t count)
{
    packBits(values, packed, count, 2);
}
void cfbvpack3(const void *values, void *packed, int32_t count)
{
    packBits(values, packed, count, 3);
}
void cfbvpack4(const void *values, void *packed, int32_t count)
{
    packBits(values, packed, count, 4);
}
void cfbvpack5(const void *values, void *packed, int32_t count)
{
    packBits(values, packed, count, 5);
}
void cfbvpack6(const void *values, void *packed, int32_t count)
{
    packBits(values, packed, count, 6);
}
/* Unpacking writes one byte per value, each below 2 to the power of k. */
void cfbvunpack1(const void *packed, void *values, int32_t count)
{
    unpackBits(packed, values, count, 1);
}
void cfbvunpack2(const void *packed, void *values, int32_t count)
{
    unpackBits(packed, values, count, 2);
}
void cfbvunpack3(const void *packed, void *values, int32_t count)
{
    unpackBits(packed, values, count, 3);
}
void cfbvunpack4(const void *packed, void *values, int32_t count)
{
    unpackBits(packed, values, count, 4);
}
void cfbvunpack5(const void *packed, void *values, int32_t count)
{
    unpackBits(packed, values, count, 5);
}
void cfbvunpack6(const void *packed, void *values, int32_t count)
{
    unpackBits(packed, values, count, 6);
}

/* ---- word bit fields ------------------------------------------------------- */

uint32_t cfdvgetbits(const uint32_t *words, int32_t bitOffset, int32_t width)
{
    /* A width below 1 reads nothing and returns 0; widths above 32 are read as 32. */
    if (width < 1)
        return 0;
    const uint32_t n = width > 32 ? 32u : (uint32_t)width;
    const uint32_t j = (uint32_t)bitOffset;
    /* Bit offset 40 gives word 1, bit 8; bits are numbered from the low end of each word. */
    const size_t w = j >> 5;
    const uint32_t s = j & 31;
    uint32_t lo;
    memcpy(&lo, words + w, 4);
    /* The field lies within one word, so the second word is not read. */
    if (s + n <= 32)
        return (lo >> s) & vbLowMask[n];
    uint32_t hi;
    memcpy(&hi, words + w + 1, 4);
    /* Offset 28, width 8: the top 4 bits of word 0 give the field's low 4 bits, and the low 4 bits
       of word 1, shifted up by 4, give the rest. */
    return (lo >> s) | ((hi & vbLowMask[s + n - 32]) << (32 - s));
}

void cfdvputbits(uint32_t *words, int32_t bitOffset, int32_t width, uint32_t value)
{
    if (width < 1)
        return;
    const uint32_t n = width > 32 ? 32u : (uint32_t)width;
    const uint32_t j = (uint32_t)bitOffset;
    const size_t w = j >> 5;
    const uint32_t s = j & 31;
    uint32_t lo;
    memcpy(&lo, words + w, 4);
    /* Only the field's bits in the word change; bits of value above the width are dropped. */
    if (s + n <= 32) {
        const uint32_t mask = vbLowMask[n] << s;
        lo = (lo & ~mask) | ((value << s) & mask);
        memcpy(words + w, &lo, 4);
        return;
    }
    /* s > 0 here, since n <= 32. */
    const uint32_t loMask = vbLowMask[32 - s] << s;
    /* value << s fills bits s to 31 of the first word with the field's low 32 - s bits. */
    lo = (lo & ~loMask) | (value << s);
    memcpy(words + w, &lo, 4);
    const uint32_t hiBits = s + n - 32;
    uint32_t hi;
    memcpy(&hi, words + w + 1, 4);
    /* The remaining s + n - 32 bits of value go into the low end of the next word, whose other
       bits are kept. */
    hi = (hi & ~vbLowMask[hiBits]) | ((value >> (32 - s)) & vbLowMask[hiBits]);
    memcpy(words + w + 1, &hi, 4);
}
