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
#  define VECBOX_API __declspec(dllexport)
#else
#  define VECBOX_API __attribute__((visibility("default")))
#endif

/* ---- Scalar and byte-memory operations ---------------------------------- */

/* Copies count bytes, overlap-safe; returns count unchanged (also when <= 0). */
VECBOX_API int32_t cfmove(const void *src, void *dst, int32_t count);
/* Returns the address itself as an integer. */
VECBOX_API uintptr_t cfrptr(const void *addr);
VECBOX_API int32_t cfputb(void *addr, int32_t value);   /* returns value & 0xFF */
VECBOX_API int32_t cfputw(void *addr, int32_t value);   /* returns value & 0xFFFF */
VECBOX_API int32_t cfputd(void *addr, int32_t value);   /* returns value */
VECBOX_API double cfputf(void *addr, double value);     /* returns the stored double */
VECBOX_API int32_t cfgetb(const void *addr);            /* zero-extended */
VECBOX_API int32_t cfgetw(const void *addr);            /* zero-extended */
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

#ifdef __cplusplus
}
#endif
