/* Byte stream coding: move-to-front, the zero-run byte code, Huffman codes over
 * a 32-bit word bit stream, and table-driven CRC-16 and CRC-32. */
#include "vbinternal.h"
#include "vecbox.h"

#include <string.h>

/* ---- move-to-front --------------------------------------------------------- */

void cfbvmtfenc(void *start, int32_t count)
{
    /* list holds the byte values in recency order and position is its inverse (position[list[q]]
       == q), so the encoder finds a byte's rank without searching the list. */
    uint8_t list[256], position[256];
    for (int i = 0; i < 256; ++i)
        list[i] = position[i] = (uint8_t)i;
    uint8_t *p = (uint8_t *)start;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = p[i];
        const uint8_t at = position[b];
        /* Each byte is replaced by its current rank, so a repeated byte becomes 0. Example, from
           fresh tables: "aab" (97, 97, 98) encodes to 97, 0, 98, because moving 'a' to the front
           shifts only the entries below 97. */
        p[i] = at;
        /* Entries 0..at-1 move up one slot and their positions are updated, which frees slot 0 for
           b. */
        for (int q = at; q > 0; --q) {
            list[q] = list[q - 1];
            position[list[q]] = (uint8_t)q;
        }
        list[0] = b;
        position[b] = 0;
    }
}

void cfbvmtfdec(void *start, int32_t count)
{
    uint8_t list[256];
    for (int i = 0; i < 256; ++i)
        list[i] = (uint8_t)i;
    uint8_t *p = (uint8_t *)start;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t at = p[i];
        /* The decoder keeps only list. It shifts it exactly as the encoder did, so a buffer is
           restored only when it is decoded whole, from fresh tables, in the same order it was
           encoded. */
        const uint8_t b = list[at];
        p[i] = b;
        memmove(list + 1, list, at);
        list[0] = b;
    }
}

/* ---- zero-run byte code ---------------------------------------------------- */

#define LITERAL_RUN 0xF0u
/* Codes below 0xF0 are literal bytes. 0xF0..0xF7 is a header for the next 1 to 8 literal bytes.
   0xF8..0xFF is a run of 2 << (c - 0xF8) zeros, that is 2 to 256 zeros. */
#define ZERO_RUN 0xF8u

/* One pass that both sizes and (when out is not null) writes the code, so the
 * two can never disagree. */
static int32_t zeroRunEncode(const uint8_t *src, uint8_t *out, int32_t count)
{
    if (count < 1)
        return 0;
    int32_t pos = 0;
    int32_t zeros = 0;
    int32_t header = -1; /* position of the open literal run's header, -1 when none */
    int32_t literals = 0;
/* pos advances even when nothing is stored, so the sizing pass and the writing pass count
   identically. */
#define EMIT(b)                                                                                                        \
    do {                                                                                                               \
        if (out)                                                                                                       \
            out[pos] = (uint8_t)(b);                                                                                   \
        ++pos;                                                                                                         \
    } while (0)
/* The header slot is reserved when a run opens and is filled only here, once the number of
   literals is known. */
#define CLOSE_RUN()                                                                                                    \
    do {                                                                                                               \
        if (out)                                                                                                       \
            out[header] = (uint8_t)(LITERAL_RUN + literals - 1);                                                       \
        header = -1;                                                                                                   \
        literals = 0;                                                                                                  \
    } while (0)
/* Example: 300 zeros emit one 0xFF for 256 zeros. The remaining 44 (bits 5, 3 and 2) emit 0xFC,
   0xFA and 0xF9, for 32, 8 and 4 zeros. */
#define FLUSH_ZEROS()                                                                                                  \
    do {                                                                                                               \
        for (int32_t k = zeros / 256; k > 0; --k)                                                                      \
            EMIT(0xFF);                                                                                                \
        for (int bit = 7; bit >= 1; --bit)                                                                             \
            if (zeros & (1 << bit))                                                                                    \
                EMIT(ZERO_RUN + (uint32_t)(bit - 1));                                                                  \
        if (zeros & 1)                                                                                                 \
            EMIT(0x00);                                                                                                \
        zeros = 0;                                                                                                     \
    } while (0)

    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = src[i];
        /* A header can express at most 8 literals, so a full run is closed before the next byte is
           handled. */
        if (header >= 0 && literals == 8)
            CLOSE_RUN();
        /* A lone zero that is not followed by another zero is not a run; it falls through and is
           emitted as the literal code 0x00. Two or more zeros are counted and flushed later. */
        if (b == 0 && (zeros > 0 || (i + 1 < count && src[i + 1] == 0))) {
            if (header >= 0)
                CLOSE_RUN();
            ++zeros;
            continue;
        }
        if (zeros > 0)
            FLUSH_ZEROS();
        /* While a header is open, every byte joins the run, including bytes below 0xF0. */
        if (header >= 0) {
            EMIT(b);
            ++literals;
        } else if (b >= LITERAL_RUN) {
            header = pos++;
            EMIT(b);
            literals = 1;
        } else {
            EMIT(b);
        }
    }
    /* Zeros or an open run at the end of the input are written out here. */
    if (zeros > 0)
        FLUSH_ZEROS();
    else if (header >= 0)
        CLOSE_RUN();
#undef FLUSH_ZEROS
#undef CLOSE_RUN
#undef EMIT
    return pos;
}

int32_t bvencrleff(const void *src, void *dst, int32_t count)
{
    return zeroRunEncode((const uint8_t *)src, (uint8_t *)dst, count);
}

int32_t bvrleffenclen(const void *src, int32_t count)
{
    return zeroRunEncode((const uint8_t *)src, NULL, count);
}

/* A literal-run header that promises more bytes than the code holds copies
 * only what is there: reading past the code would be an overrun. */
static int32_t zeroRunDecode(const uint8_t *code, uint8_t *out, int32_t codeCount)
{
    int64_t produced = 0; /* 0xFF codes expand 256-fold: a 32-bit count could wrap */
    int32_t i = 0;
    while (i < codeCount) {
        const uint8_t c = code[i++];
        if (c < LITERAL_RUN) {
            if (out)
                out[produced] = c;
            ++produced;
        } else if (c >= ZERO_RUN) {
            /* n is 2, 4, ..., 256 for codes 0xF8..0xFF. */
            const int32_t n = 2 << (c - ZERO_RUN);
            if (out)
                memset(out + produced, 0, (size_t)n);
            produced += n;
        } else {
            /* A header 0xF0..0xF7 announces 1 to 8 literal bytes, which are copied as they stand. */
            int32_t n = (int32_t)(c - LITERAL_RUN) + 1;
            if (n > codeCount - i)
                n = codeCount - i;
            if (out)
                memcpy(out + produced, code + i, (size_t)n);
            produced += n;
            i += n;
        }
    }
    /* The true length saturates at INT32_MAX for the caller. */
    return produced > INT32_MAX ? INT32_MAX : (int32_t)produced;
}

int32_t bvdecrleff(const void *code, void *dst, int32_t codeCount)
{
    return zeroRunDecode((const uint8_t *)code, (uint8_t *)dst, codeCount);
}

int32_t bvrleffdeclen(const void *code, int32_t codeCount)
{
    return zeroRunDecode((const uint8_t *)code, NULL, codeCount);
}

/* ---- Huffman --------------------------------------------------------------- */

static uint32_t loadWord(const uint32_t *w, size_t i)
{
    uint32_t v;
    memcpy(&v, w + i, 4);
    return v;
}

static void storeWord(uint32_t *w, size_t i, uint32_t v)
{
    memcpy(w + i, &v, 4);
}

int32_t hfencbv(
    const void *src, int32_t count, uint32_t *words, int32_t bitOffset, const uint32_t *codes, const uint8_t *lengths)
{
    if (count < 1)
        return 0;
    const uint8_t *s = (const uint8_t *)src;
    /* The bit offset is split into a word index and a bit position. Codes fill each word from its
       least significant bit upward. */
    size_t w = (uint32_t)bitOffset >> 5;
    uint32_t pos = (uint32_t)bitOffset & 31;
    /* Bits below pos belong to earlier data and are kept. The bits above are cleared so that the
       OR below lands on zeros. */
    if (pos > 0)
        storeWord(words, w, loadWord(words, w) & vbLowMask[pos]);
    uint32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = s[i];
        /* The code is ORed in exactly as given, so any bits of codes[b] above its length would
           spill into the codes that follow. */
        const uint32_t c = codes[b];
        /* Lengths are 1 to 31; a longer one is cut so that no shift exceeds the word. */
        const uint32_t n = lengths[b] > 31 ? 31u : lengths[b];
        total += n;
        /* A code that starts a word overwrites that word, so words beyond the first never need
           clearing beforehand. */
        if (pos == 0) {
            storeWord(words, w, c);
            pos = n;
        } else {
            storeWord(words, w, loadWord(words, w) | (c << pos));
            const uint32_t old = pos;
            pos += n;
            /* Example: at pos 30 with n 5, the low 2 bits of the code fill bits 30 and 31. w then
               advances, pos becomes 3, and the next word starts as c >> 2. */
            if (pos >= 32) {
                ++w;
                pos -= 32;
                if (pos > 0)
                    storeWord(words, w, c >> (32 - old));
            }
        }
    }
    /* This is the number of bits written, excluding bitOffset. hfbvtlen gives the same count
       without writing anything. */
    return (int32_t)total;
}

int32_t hfbvtlen(const void *src, int32_t count, const uint8_t *lengths)
{
    const uint8_t *s = (const uint8_t *)src;
    uint32_t total = 0;
    for (int32_t i = 0; i < count; ++i)
        total += lengths[s[i]] > 31 ? 31u : lengths[s[i]];
    return (int32_t)total;
}

int32_t hfdecbv(
    const uint32_t *words, int32_t bitOffset, int32_t count, void *dst, const int32_t *next, const uint8_t *flags)
{
    if (count < 1)
        return 0;
    uint8_t *d = (uint8_t *)dst;
    size_t w = (uint32_t)bitOffset >> 5;
    uint32_t pos = (uint32_t)bitOffset & 31;
    uint32_t word = loadWord(words, w);
    uint32_t read = 0;
    for (int32_t i = 0; i < count; ++i) {
        /* Each symbol walks the tree from root node 0, taking one bit per step. */
        uint32_t node = 0;
        for (;;) {
            /* The next word is loaded only when another bit is actually needed, so a stream that
               ends on a word boundary is never read past. */
            if (pos == 32) {
                word = loadWord(words, ++w);
                pos = 0;
            }
            const uint32_t bit = (word >> pos++) & 1;
            ++read;
            /* Each node has two entries, 2 * node + bit. A nonzero flag means next holds a child
               node index; a zero flag means next holds the decoded byte. */
            const size_t entry = 2 * (size_t)node + bit;
            if (flags[entry]) {
                node = (uint32_t)next[entry];
                continue;
            }
            d[i] = (uint8_t)next[entry];
            break;
        }
    }
    /* This is the number of bits consumed. Adding it to bitOffset gives the position of whatever
       follows. */
    return (int32_t)read;
}

/* ---- CRC ------------------------------------------------------------------- */

uint32_t crc32(const void *start, int32_t count, const uint32_t *table)
{
    const uint8_t *p = (const uint8_t *)start;
    /* The register starts at 0 and gets no final XOR. Bits are processed most significant first,
       using the table built by inicrct32. */
    uint32_t crc = 0;
    for (int32_t i = 0; i < count; ++i)
        crc = (crc << 8) ^ table[(crc >> 24) ^ p[i]];
    return crc;
}

uint32_t crc16(const void *start, int32_t count, const uint32_t *table)
{
    const uint8_t *p = (const uint8_t *)start;
    uint32_t crc = 0;
    for (int32_t i = 0; i < count; ++i)
        crc = table[((crc >> 8) & 0xFF) ^ p[i]] ^ ((crc & 0xFF) << 8);
    return crc;
}

/* Entry i is i * x^width modulo the polynomial; by linearity it is the XOR of
 * x^(width + k) mod P over the set bits k of i. */
static void crcTable(uint32_t polynomial, uint32_t *table, uint32_t topBit, uint32_t mask)
{
    memset(table, 0, 256 * sizeof *table);
    /* For k = 0, r is x^width mod P, which is the polynomial with its implicit top term dropped.
       So table[1] equals polynomial & mask, and, for example, table[3] = table[1] ^ table[2]. */
    uint32_t r = polynomial & mask;
    for (int k = 0; k < 8; ++k) {
        if (k > 0)
            r = (((r << 1) & mask) ^ ((r & topBit) ? polynomial : 0)) & mask;
        for (int i = 0; i < 256; ++i)
            if (i & (1 << k))
                table[i] ^= r;
    }
}

void inicrct32(uint32_t polynomial, uint32_t *table)
{
    crcTable(polynomial, table, 0x80000000u, 0xFFFFFFFFu);
}

void inicrct16(uint32_t polynomial, uint32_t *table)
{
    crcTable(polynomial, table, 0x8000u, 0xFFFFu);
}
