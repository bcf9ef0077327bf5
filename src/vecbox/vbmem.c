/* Scalar and byte-memory operations: the ODBC layer's only way into its raw
 * buffers, so each is a direct access or one C library block operation. */
#include "vecbox.h"

#include <stdlib.h>
#include <string.h>

int32_t cfmove(const void *src, void *dst, int32_t count)
{
    /* Overlapping buffers are allowed. count is returned unchanged, even when it is zero or
       negative. */
    if (count > 0)
        memmove(dst, src, (size_t)count);
    return count;
}

uintptr_t cfrptr(const void *addr)
{
    return (uintptr_t)addr;
}

int32_t cfputb(void *addr, int32_t value)
{
    *(uint8_t *)addr = (uint8_t)value;
    /* The return value is the byte actually stored. Example: 0x1FF stores and returns 0xFF. */
    return value & 0xFF;
}

int32_t cfputw(void *addr, int32_t value)
{
    uint16_t v = (uint16_t)value;
    /* memcpy allows an unaligned address and writes the value in host byte order. */
    memcpy(addr, &v, sizeof v);
    return value & 0xFFFF;
}

int32_t cfputd(void *addr, int32_t value)
{
    memcpy(addr, &value, sizeof value);
    return value;
}

double cfputf(void *addr, double value)
{
    memcpy(addr, &value, sizeof value);
    return value;
}

int32_t cfgetb(const void *addr)
{
    return *(const uint8_t *)addr;
}

int32_t cfgetw(const void *addr)
{
    uint16_t v;
    memcpy(&v, addr, sizeof v);
    /* The result is zero-extended to 0..65535. */
    return v;
}

int32_t cfgetd(const void *addr)
{
    int32_t v;
    memcpy(&v, addr, sizeof v);
    return v;
}

double cfgetf(const void *addr)
{
    double v;
    memcpy(&v, addr, sizeof v);
    return v;
}

int32_t cfmsetb(void *addr, int32_t value, int32_t count)
{
    if (count < 1)
        return 0;
    /* Only the low byte of value is used. */
    memset(addr, value & 0xFF, (size_t)count);
    return count;
}

int32_t cflocc(int32_t value, const void *addr, int32_t count)
{
    if (count < 1)
        return count;
    const void *hit = memchr(addr, value & 0xFF, (size_t)count);
    /* The result is the index of the first match, or count when the byte does not occur. */
    return hit ? (int32_t)((const uint8_t *)hit - (const uint8_t *)addr) : count;
}

int32_t cfloccn(int32_t value, const void *addr, int32_t count)
{
    if (count < 1)
        return count;
    const uint8_t *p = (const uint8_t *)addr;
    const uint8_t b = (uint8_t)value;
    /* This returns the index of the first byte that differs from value, or count when every byte
       matches. */
    for (int32_t i = 0; i < count; ++i)
        if (p[i] != b)
            return i;
    return count;
}

int32_t cfcmpm(const void *a, const void *b, int32_t count)
{
    if (count < 1)
        return 0;
    const uint8_t *pa = (const uint8_t *)a;
    const uint8_t *pb = (const uint8_t *)b;
    for (int32_t i = 0; i < count; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

int32_t cfcmpmo(const void *a, const void *b, int32_t count, int32_t *offset)
{
    const uint8_t *pa = (const uint8_t *)a;
    const uint8_t *pb = (const uint8_t *)b;
    for (int32_t i = 0; i < count; ++i) {
        if (pa[i] != pb[i]) {
            *offset = i;
            /* The return value is the difference of the first unequal bytes, and *offset gets
               their index. Equal buffers, or a count below 1, set *offset to count and return 0. */
            return (int32_t)pa[i] - (int32_t)pb[i];
        }
    }
    *offset = count;
    return 0;
}

int32_t cfxlatb(void *buf, int32_t count, const void *table)
{
    if (count < 1)
        return 0;
    uint8_t *p = (uint8_t *)buf;
    const uint8_t *t = (const uint8_t *)table;
    for (int32_t i = 0; i < count; ++i)
        p[i] = t[p[i]];
    return count;
}

int32_t cfmtessel(void *buf, int32_t patlen, int32_t repeat)
{
    if (patlen < 1 || repeat < 1)
        return 0;
    /* The product wraps like the 32-bit original; a wrapped total below the
     * pattern length simply copies nothing. */
    const int32_t total = (int32_t)((uint32_t)patlen * (uint32_t)repeat);
    uint8_t *p = (uint8_t *)buf;
    int32_t filled = patlen;
    while (filled < total) {
        /* n never exceeds filled, so source and destination never overlap. Example: patlen 3,
           repeat 5 fills 3, then 6, then 12, then 15. */
        int32_t n = total - filled < filled ? total - filled : filled;
        memcpy(p + filled, p, (size_t)n);
        filled += n;
    }
    return total;
}

void cfapencode(const void *src, void *dst, int32_t count)
{
    const uint8_t *s = (const uint8_t *)src;
    uint8_t *d = (uint8_t *)dst;
    for (int32_t i = 0; i < count; ++i) {
        /* Each byte becomes two letters from 'A' to 'P', low nibble first. Example: 0x3C becomes
           "MD". dst needs 2 * count bytes. */
        d[2 * i] = (uint8_t)(65 + (s[i] & 0x0F));
        d[2 * i + 1] = (uint8_t)(65 + (s[i] >> 4));
    }
}

void cfapdecode(const void *src, void *dst, int32_t letters)
{
    const uint8_t *s = (const uint8_t *)src;
    uint8_t *d = (uint8_t *)dst;
    /* An odd trailing letter is ignored. The mask maps any input letter onto a nibble, and "MD"
       decodes back to 0x3C. */
    const int32_t n = letters / 2;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t lo = (uint8_t)((s[2 * i] - 65) & 0x0F);
        const uint8_t hi = (uint8_t)((s[2 * i + 1] - 65) & 0x0F);
        d[i] = (uint8_t)(lo | (hi << 4));
    }
}

static int32_t recordKey(const void *rec)
{
    int32_t k;
    /* Records are 8 bytes long, and the sort key is the int32 at byte offset 4. memcpy is used so
       the key can be read at any alignment. */
    memcpy(&k, (const uint8_t *)rec + 4, sizeof k);
    return k;
}

static int compareAscending(const void *a, const void *b)
{
    const int32_t ka = recordKey(a), kb = recordKey(b);
    /* Comparing rather than subtracting keeps extreme keys from overflowing. */
    return (ka > kb) - (ka < kb);
}

static int compareDescending(const void *a, const void *b)
{
    return compareAscending(b, a);
}

void cfsortfta(void *records, int32_t count)
{
    /* qsort is not stable, so records with equal keys may end up in any order. */
    if (count >= 2)
        qsort(records, (size_t)count, 8, compareAscending);
}

void cfsortftd(void *records, int32_t count)
{
    if (count >= 2)
        qsort(records, (size_t)count, 8, compareDescending);
}
