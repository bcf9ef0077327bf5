#pragma once
/*
 * vecbox: stateless primitives with a plain C interface.
 *
 * Conventions shared by every export:
 *  - counts, offsets, strides and integer values are signed 32-bit;
 *  - addresses are pointer-sized and are never validated: the caller passes
 *    storage that holds every byte the routine reads or writes;
 *  - multi-byte values in memory are little-endian and need no alignment;
 *  - a byte-value argument uses only its low 8 bits;
 *  - a count below 1 is the only input handled specially; nothing reports errors.
 * No export holds state or allocates; all are reentrant.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define VECBOX_API __declspec(dllexport)
#else
#define VECBOX_API __attribute__((visibility("default")))
#endif

/* ---- Scalar and byte-memory operations ---------------------------------- */

/* Copies count bytes, overlap-safe; returns count unchanged (also when <= 0). */
VECBOX_API int32_t cfmove(const void *src, void *dst, int32_t count);
/* Returns the address itself as an integer. */
VECBOX_API uintptr_t cfrptr(const void *addr);
VECBOX_API int32_t cfputb(void *addr, int32_t value); /* returns value & 0xFF */
VECBOX_API int32_t cfputw(void *addr, int32_t value); /* returns value & 0xFFFF */
VECBOX_API int32_t cfputd(void *addr, int32_t value); /* returns value */
VECBOX_API double cfputf(void *addr, double value); /* returns the stored double */
VECBOX_API int32_t cfgetb(const void *addr); /* zero-extended */
VECBOX_API int32_t cfgetw(const void *addr); /* zero-extended */
VECBOX_API int32_t cfgetd(const void *addr);
VECBOX_API double cfgetf(const void *addr);
/* Writes count copies of the low byte of value; returns count, 0 when count < 1. */
VECBOX_API int32_t cfmsetb(void *addr, int32_t value, int32_t count);
/* Offset of the first byte equal to (cflocc) / different from (cfloccn) the low
 * byte of value; count when none; count itself when count < 1. */
VECBOX_API int32_t cflocc(int32_t value, const void *addr, int32_t count);
VECBOX_API int32_t cfloccn(int32_t value, const void *addr, int32_t count);
/* 0 when equal or count < 1, else -1 / 1 by the first differing unsigned byte. */
VECBOX_API int32_t cfcmpm(const void *a, const void *b, int32_t count);
/* a[i] - b[i] at the first difference i (stored at *offset); 0 and count when none. */
VECBOX_API int32_t cfcmpmo(const void *a, const void *b, int32_t count, int32_t *offset);
/* buf[i] = table[buf[i]]; returns count, 0 when count < 1. */
VECBOX_API int32_t cfxlatb(void *buf, int32_t count, const void *table);
/* Repeats the first patlen bytes of buf repeat times; returns patlen * repeat. */
VECBOX_API int32_t cfmtessel(void *buf, int32_t patlen, int32_t repeat);
/* Each byte as two letters 'A'+low nibble, 'A'+high nibble; no terminator. */
VECBOX_API void cfapencode(const void *src, void *dst, int32_t count);
/* Inverse of cfapencode for letters / 2 bytes; an odd last letter is ignored. */
VECBOX_API void cfapdecode(const void *src, void *dst, int32_t letters);
/* Sorts 8-byte records by the signed 32-bit key in bytes 4..7. */
VECBOX_API void cfsortfta(void *records, int32_t count);
VECBOX_API void cfsortftd(void *records, int32_t count);

/* ---- Byte rasters and resampling -------------------------------------- */

/* Sample (r, c) of a raster lies at start + r * row stride + c * column stride;
 * routines that take only a row stride use a column stride of 1. */

/* A raster read by the interpolators; positions outside it read as background.
 * Fractions are unsigned 20-bit fixed point (unit 1 << 20). */
typedef struct vecbox_raster
{
    const void *data;
    int32_t rows;
    int32_t columns;
    int32_t rowStride;
    int32_t columnStride;
    int32_t background;
} vecbox_raster;

VECBOX_API void cfbyrset(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value);
VECBOX_API void cfbyrandv(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value);
VECBOX_API void cfbyrorv(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value);
VECBOX_API void cfbyrxorv(void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t value);
VECBOX_API void cfbyrmove(
    const void *src, int32_t srcRowStride, void *dst, int32_t dstRowStride, int32_t width, int32_t rows);
VECBOX_API void cfbyrhist(const void *start, int32_t rows, int32_t width, int32_t rowStride, int32_t *counters);
/* Each dense source byte becomes a 4 x 4 block of the destination. */
VECBOX_API void cfbyrbf44(void *dst, int32_t rows, int32_t columns, int32_t rowStride, const void *src);
VECBOX_API int32_t cfbasum(const void *start, int32_t count, int32_t stride);
VECBOX_API int32_t cfbasum2(const void *start, int32_t count, int32_t stride, int32_t rows, int32_t rowStride);
/* Exact sum of 32-bit integers, rounded once to a double. */
VECBOX_API double cflasum(const int32_t *start, int32_t count, int32_t stride);
VECBOX_API int32_t grpintrp(const vecbox_raster *raster, int32_t y, int32_t yFraction, int32_t x, int32_t xFraction);
VECBOX_API void grlintrp(const vecbox_raster *raster, int32_t count, void *out, int32_t outStride, int32_t y,
    int32_t yFraction, int32_t yStep, int32_t yFractionStep, int32_t x, int32_t xFraction, int32_t xStep,
    int32_t xFractionStep);
VECBOX_API void cfgrintrp(const void *src, int32_t srcRows, int32_t srcRowStride, int32_t srcColumns,
    int32_t srcColumnStride, double y0, double yStepPerColumn, double xStepPerColumn, double x0, double yStepPerRow,
    double xStepPerRow, void *out, int32_t outColumns, int32_t outColumnStride, int32_t outRows, int32_t outRowStride,
    int32_t background);
/* Shrink 2:1, 3:2 and 4:3 in both directions. */
VECBOX_API void cfpkbyr21(int32_t width, int32_t height, const void *src, int32_t srcColumnStride, int32_t srcRowStride,
    void *dst, int32_t dstColumnStride, int32_t dstRowStride);
VECBOX_API void cfpkbyr32(int32_t width, int32_t height, const void *src, int32_t srcColumnStride, int32_t srcRowStride,
    void *dst, int32_t dstColumnStride, int32_t dstRowStride);
VECBOX_API void cfpkbyr43(int32_t width, int32_t height, const void *src, int32_t srcColumnStride, int32_t srcRowStride,
    void *dst, int32_t dstColumnStride, int32_t dstRowStride);

/* ---- Byte vectors and bit packing --------------------------------------- */

/* Byte arithmetic wraps modulo 256; element i of a strided vector is start + i * stride. */
VECBOX_API void cfbvhist(const void *start, int32_t count, int32_t *counters);
VECBOX_API void cfbvdiff(void *start, int32_t count);
VECBOX_API void cfbvcum(void *start, int32_t count);
VECBOX_API void cfbvmovaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count);
VECBOX_API void cfbvaddaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count);
VECBOX_API void cfbvsubaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count);
VECBOX_API void cfbvrsubaa(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count);
VECBOX_API void cfbvxorvv(const void *src, void *dst, int32_t count);
VECBOX_API void cfbvaddvv(const void *src, void *dst, int32_t count);
VECBOX_API void cfbvsubvv(const void *src, void *dst, int32_t count);
VECBOX_API int32_t cfbvnbits(const void *start, int32_t count);
VECBOX_API int32_t ulnbits(uint32_t value);
/* Writes the bit number (8 * byte + bit) of every set bit; returns how many. */
VECBOX_API int32_t bitlist(const void *start, int32_t count, int32_t *out);
/* Dense little-endian bit stream of k-bit values, k = 1..6. */
VECBOX_API void cfbvpack1(const void *values, void *packed, int32_t count);
VECBOX_API void cfbvpack2(const void *values, void *packed, int32_t count);
VECBOX_API void cfbvpack3(const void *values, void *packed, int32_t count);
VECBOX_API void cfbvpack4(const void *values, void *packed, int32_t count);
VECBOX_API void cfbvpack5(const void *values, void *packed, int32_t count);
VECBOX_API void cfbvpack6(const void *values, void *packed, int32_t count);
VECBOX_API void cfbvunpack1(const void *packed, void *values, int32_t count);
VECBOX_API void cfbvunpack2(const void *packed, void *values, int32_t count);
VECBOX_API void cfbvunpack3(const void *packed, void *values, int32_t count);
VECBOX_API void cfbvunpack4(const void *packed, void *values, int32_t count);
VECBOX_API void cfbvunpack5(const void *packed, void *values, int32_t count);
VECBOX_API void cfbvunpack6(const void *packed, void *values, int32_t count);
/* Bit fields of up to 32 bits in a stream of 32-bit words, least significant bit first. */
VECBOX_API uint32_t cfdvgetbits(const uint32_t *words, int32_t bitOffset, int32_t width);
VECBOX_API void cfdvputbits(uint32_t *words, int32_t bitOffset, int32_t width, uint32_t value);

/* ---- Arithmetic, GF(2) polynomials, double vectors and matrices --------- */

/* Element i lies at data + i * stride (stride in elements). */
typedef struct vecbox_vector
{
    double *data;
    int32_t stride;
    int32_t count;
} vecbox_vector;

/* Element (i, j) lies at data + i * stride1 + j * stride2 (in elements); the
 * first three fields line up with vecbox_vector, giving the column (i, 0). */
typedef struct vecbox_matrix
{
    double *data;
    int32_t stride1;
    int32_t count1;
    int32_t stride2;
    int32_t count2;
} vecbox_matrix;

VECBOX_API double dfround(double x); /* halves to even */
VECBOX_API double dfscalep10(double x, int32_t n); /* x * 10^n */
VECBOX_API int32_t slshl(int32_t x, int32_t n);
VECBOX_API int32_t slshr(int32_t x, int32_t n);
VECBOX_API uint32_t ulshl(uint32_t x, int32_t n);
VECBOX_API uint32_t ulshr(uint32_t x, int32_t n);
/* GF(2) polynomials modulo x^degree + terms, degree 1..32. */
VECBOX_API uint32_t g2plyprd(uint32_t a, uint32_t b, int32_t degree, uint32_t terms);
VECBOX_API uint32_t g2plysqr(uint32_t a, int32_t degree, uint32_t terms);
VECBOX_API uint32_t g2plypwr(uint32_t a, uint32_t exponent, int32_t degree, uint32_t terms);
/* Loops run over the count of the first descriptor. */
VECBOX_API void dvmove(const vecbox_vector *src, const vecbox_vector *dst);
VECBOX_API void dvswap(const vecbox_vector *a, const vecbox_vector *b);
VECBOX_API void dvfill(const vecbox_vector *v, double value);
VECBOX_API double dvscprd(const vecbox_vector *a, const vecbox_vector *b);
VECBOX_API double dvsum(const vecbox_vector *v);
VECBOX_API double dvssqr(const vecbox_vector *v);
VECBOX_API void dvadds(const vecbox_vector *src, const vecbox_vector *dst, double s);
VECBOX_API void dvmpys(const vecbox_vector *src, const vecbox_vector *dst, double s);
VECBOX_API void dvaddwv(const vecbox_vector *y, double a, const vecbox_vector *x, const vecbox_vector *out);
VECBOX_API void dvaddvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out);
VECBOX_API void dvsubvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out);
VECBOX_API void dvmpyvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out);
VECBOX_API void dvdivvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out);
VECBOX_API void dvaff2(const vecbox_vector *x, const vecbox_vector *y, double c11, double c12, double c21, double c22,
    const vecbox_vector *u, const vecbox_vector *v);
VECBOX_API void dmmove(const vecbox_matrix *src, const vecbox_matrix *dst);
VECBOX_API void dmmpyv(const vecbox_matrix *m, const vecbox_vector *x, const vecbox_vector *out);
/* Forms count1(A) columns of A * B: callers use it where B has as many columns as A rows. */
VECBOX_API void dmmpym(const vecbox_matrix *a, const vecbox_matrix *b, const vecbox_matrix *c);
VECBOX_API void dmaddfvwt(const vecbox_matrix *m, double a, const vecbox_vector *u, const vecbox_vector *v);

/* ---- Byte stream coding and checksums ----------------------------------- */

VECBOX_API void cfbvmtfenc(void *start, int32_t count);
VECBOX_API void cfbvmtfdec(void *start, int32_t count);
/* Zero-run byte code; the destination needs count + ceil(count / 8) bytes. */
VECBOX_API int32_t bvencrleff(const void *src, void *dst, int32_t count);
VECBOX_API int32_t bvrleffenclen(const void *src, int32_t count);
VECBOX_API int32_t bvdecrleff(const void *code, void *dst, int32_t codeCount);
VECBOX_API int32_t bvrleffdeclen(const void *code, int32_t codeCount);
/* Huffman codes over a 32-bit word bit stream. */
VECBOX_API int32_t hfencbv(
    const void *src, int32_t count, uint32_t *words, int32_t bitOffset, const uint32_t *codes, const uint8_t *lengths);
VECBOX_API int32_t hfbvtlen(const void *src, int32_t count, const uint8_t *lengths);
VECBOX_API int32_t hfdecbv(
    const uint32_t *words, int32_t bitOffset, int32_t count, void *dst, const int32_t *next, const uint8_t *flags);
/* Non-reflected table CRCs, initial value 0, no final XOR. */
VECBOX_API uint32_t crc32(const void *start, int32_t count, const uint32_t *table);
VECBOX_API uint32_t crc16(const void *start, int32_t count, const uint32_t *table);
VECBOX_API void inicrct32(uint32_t polynomial, uint32_t *table);
VECBOX_API void inicrct16(uint32_t polynomial, uint32_t *table);

/* ---- Twelve-level block predictive coding ------------------------------- */

VECBOX_API void ic12addba(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count);
VECBOX_API void ic12subba(const void *src, int32_t srcStride, void *dst, int32_t dstStride, int32_t count);
VECBOX_API void ic12csq22(
    void *start, int32_t rows, int32_t columns, int32_t rowStride, void *means, const uint8_t *mapping);
VECBOX_API void ic12dsq22(const void *residuals, void *dst, int32_t rows, int32_t columns, int32_t rowStride);
VECBOX_API void ic12dsq44(const void *residuals, void *dst, int32_t rows, int32_t columns, int32_t rowStride);

#ifdef __cplusplus
}
#endif
