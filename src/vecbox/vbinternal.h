#pragma once
/* Constant tables and small helpers shared by the library's families. */
#include <stddef.h>
#include <stdint.h>

#define VB_HIDDEN __attribute__((visibility("hidden")))

/* Number of set bits of each byte value. */
VB_HIDDEN extern const uint8_t vbBitCount[256];
/* 2^m - 1 for m = 0..32. */
VB_HIDDEN extern const uint32_t vbLowMask[33];
/* 0..11 twice: (a + b) mod 12 for codes 0..11 is vbMod12[a + b]. */
VB_HIDDEN extern const uint8_t vbMod12[24];

/* Byte offset of element i of a strided sequence; wide so that large strides
 * cannot overflow on 64-bit addresses. */
static inline ptrdiff_t vbOffset(int32_t i, int32_t stride)
{
    return (ptrdiff_t)i * (ptrdiff_t)stride;
}

/* floor() without the maths library: the library links only the C runtime. */
static inline double vbFloor(double x)
{
    if (!(x > -4503599627370496.0 && x < 4503599627370496.0))
        return x; /* already whole, infinite or NaN */
    double t = (double)(int64_t)x;
    return t > x ? t - 1.0 : t;
}

/* Converts a whole double to int32, saturating; NaN gives INT32_MIN so that a
 * nonsense position reads as background rather than being undefined. */
static inline int32_t vbToInt32(double x)
{
    if (x != x || x <= -2147483648.0)
        return INT32_MIN;
    if (x >= 2147483647.0)
        return INT32_MAX;
    return (int32_t)x;
}
