/*
 * Constant lookup tables: the count of set bits of each byte value, a mask of the low k bits for
 * every k from 0 to 32, and i mod 12 for i from 0 to 23.
 */
#include "vbinternal.h"

/* B2(n) covers two bits with base count n, and each wider macro repeats the narrower one with 0,
   1, 1 and 2 more set bits, so entry i is the number of set bits of i: entry 6 (binary 110) lands
   in B2(1), third place, giving 2. */
const uint8_t vbBitCount[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
    B6(0), B6(1), B6(1), B6(2)
#undef B6
#undef B4
#undef B2
};

/* Entry k has the low k bits set, k = 0 through 32, so entry 5 is 0x1F and entry 32 is all ones. */
const uint32_t vbLowMask[33] = {
    0x00000000u,
    0x00000001u,
    0x00000003u,
    0x00000007u,
    0x0000000Fu,
    0x0000001Fu,
    0x0000003Fu,
    0x0000007Fu,
    0x000000FFu,
    0x000001FFu,
    0x000003FFu,
    0x000007FFu,
    0x00000FFFu,
    0x00001FFFu,
    0x00003FFFu,
    0x00007FFFu,
    0x0000FFFFu,
    0x0001FFFFu,
    0x0003FFFFu,
    0x0007FFFFu,
    0x000FFFFFu,
    0x001FFFFFu,
    0x003FFFFFu,
    0x007FFFFFu,
    0x00FFFFFFu,
    0x01FFFFFFu,
    0x03FFFFFFu,
    0x07FFFFFFu,
    0x0FFFFFFFu,
    0x1FFFFFFFu,
    0x3FFFFFFFu,
    0x7FFFFFFFu,
    0xFFFFFFFFu,
};

/* Entry i is i mod 12 for i = 0..23, which covers any sum of two values below 12. */
const uint8_t vbMod12[24] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
