/* Rounding, decimal scaling, shifts by signed counts, GF(2) polynomial
 * arithmetic, and loops over strided double vectors and matrices. */
#include "vbinternal.h"
#include "vecbox.h"

#include <string.h>

double dfround(double x)
{
    /* Both zero and NaN return +0.0, so -0.0 also comes back as +0.0. */
    if (x == 0.0 || x != x)
        return 0.0;
    /* Work on x / 2 so that the parity of the neighbours is visible in the
     * fraction: r <= 1/4 rounds to 2F, r < 3/4 to 2F + 1, else 2F + 2. */
    const double h = x / 2.0;
    const double f = vbFloor(h);
    const double r = h - f;
    /* Worked examples: 2.5 gives h 1.25 and r 0.25, so 2. 3.5 gives r 0.75, so 4. -0.5 gives f -1
       and r 0.75, so 0. When |h| is at least 2^52, vbFloor returns h unchanged, r is 0, and x
       comes back as it was. */
    if (r <= 0.25)
        return 2.0 * f;
    if (r < 0.75)
        return 2.0 * f + 1.0;
    return 2.0 * f + 2.0;
}

double dfscalep10(double x, int32_t n)
{
    if (x == 0.0 || x != x)
        return 0.0;
    if (n == 0)
        return x;
    /* From -511 down to -1, the largest factor p reached is 10^256, which is still finite. */
    if (n < -511)
        return 0.0;
    const int divide = n < 0;
    uint32_t e = divide ? (uint32_t)(-n) : (uint32_t)n;
    double p = 10.0;
    /* This is square-and-multiply. Example, n = 5: x is scaled by 10, p becomes 100 and then 10^4,
       and the final step scales by 10^4. A negative n divides by the same factors. */
    while (e > 1) {
        if (e & 1)
            x = divide ? x / p : x * p;
        e >>= 1;
        p *= p;
    }
    return divide ? x / p : x * p;
}

int32_t slshr(int32_t x, int32_t n)
{
    if (n == 0)
        return x;
    /* A count of 32 or more fills the result with the sign. Left shifts go through unsigned so
       that bits can leave the top without signed overflow. */
    if (n > 0)
        return n >= 32 ? (x < 0 ? -1 : 0) : (x >> n);
    /* Because this check comes first, -n is never computed for INT32_MIN. */
    if (n <= -32)
        return 0;
    return (int32_t)((uint32_t)x << -n);
}

int32_t slshl(int32_t x, int32_t n)
{
    if (n == 0)
        return x;
    /* A negative count here means a right shift by -n, and -n is only formed after the -32 check. */
    if (n > 0)
        return n >= 32 ? 0 : (int32_t)((uint32_t)x << n);
    if (n <= -32)
        return x < 0 ? -1 : 0;
    return slshr(x, -n);
}

uint32_t ulshr(uint32_t x, int32_t n)
{
    /* Shifts are logical in both directions. Any count of magnitude 32 or more yields 0. */
    if (n >= 32 || n <= -32)
        return 0;
    return n >= 0 ? x >> n : x << -n;
}

uint32_t ulshl(uint32_t x, int32_t n)
{
    if (n >= 32 || n <= -32)
        return 0;
    return n >= 0 ? x << n : x >> -n;
}

/* ---- GF(2) ----------------------------------------------------------------- */

static int32_t clampDegree(int32_t m)
{
    /* Clamping m to 1..32 keeps 1u << (m - 1) and vbLowMask[m] within range. */
    return m < 1 ? 1 : (m > 32 ? 32 : m);
}

/* Multiplies a reduced polynomial by x modulo x^m + terms. */
static uint32_t timesX(uint32_t v, int32_t m, uint32_t terms)
{
    /* terms is the modulus without its x^m term. Example with m = 3 and terms 0b011 (x^3 + x + 1):
       x^2 (0b100) times x reduces to 0b011. */
    const uint32_t top = 1u << (m - 1);
    if (!(v & top))
        return v << 1;
    return ((v << 1) & vbLowMask[m] & ~1u) ^ terms;
}

uint32_t g2plyprd(uint32_t a, uint32_t b, int32_t degree, uint32_t terms)
{
    if (a == 0 || b == 0)
        return 0;
    const int32_t m = clampDegree(degree);
    uint32_t r = 0;
    for (;;) {
        /* Shift and add: each set bit i of a adds b times x^i, because b is multiplied by x once
           per bit consumed. */
        if (a & 1)
            r ^= b;
        a >>= 1;
        if (a == 0)
            return r;
        b = timesX(b, m, terms);
    }
}

uint32_t g2plysqr(uint32_t a, int32_t degree, uint32_t terms)
{
    if (a == 0)
        return 0;
    const int32_t m = clampDegree(degree);
    /* Squaring over GF(2) spreads the bits: bit i goes to x^(2i). */
    uint32_t r = 0, c = 1;
    for (;;) {
        if (a & 1)
            r ^= c;
        a >>= 1;
        if (a == 0)
            return r;
        /* c stays x^(2i) mod the modulus for the current bit i of a. */
        c = timesX(timesX(c, m, terms), m, terms);
    }
}

uint32_t g2plypwr(uint32_t a, uint32_t exponent, int32_t degree, uint32_t terms)
{
    /* Exponent 0 returns 1 even when a is 0. */
    if (exponent == 0)
        return 1;
    if (a == 0)
        return 0;
    uint32_t r = 1;
    for (;;) {
        /* Square and multiply. Example, exponent 5 (binary 101): r takes a, then a^4, giving a^5. */
        if (exponent & 1)
            r = g2plyprd(r, a, degree, terms);
        exponent >>= 1;
        if (exponent == 0)
            return r;
        a = g2plysqr(a, degree, terms);
    }
}

/* ---- double vectors -------------------------------------------------------- */

#define AT(v, i) ((v)->data + vbOffset((i), (v)->stride))

void dvmove(const vecbox_vector *src, const vecbox_vector *dst)
{
    /* The element count is taken from src; dst is expected to hold at least as many elements. */
    for (int32_t i = 0; i < src->count; ++i)
        memcpy(AT(dst, i), AT(src, i), sizeof(double)); /* bit for bit, NaN payloads included */
}

void dvswap(const vecbox_vector *a, const vecbox_vector *b)
{
    for (int32_t i = 0; i < a->count; ++i) {
        double t;
        memcpy(&t, AT(a, i), sizeof t);
        memcpy(AT(a, i), AT(b, i), sizeof t);
        memcpy(AT(b, i), &t, sizeof t);
    }
}

void dvfill(const vecbox_vector *v, double value)
{
    for (int32_t i = 0; i < v->count; ++i)
        *AT(v, i) = value;
}

double dvscprd(const vecbox_vector *a, const vecbox_vector *b)
{
    double sum = 0.0;
    for (int32_t i = 0; i < a->count; ++i)
        sum += *AT(a, i) * *AT(b, i);
    return sum;
}

double dvsum(const vecbox_vector *v)
{
    double sum = 0.0;
    for (int32_t i = 0; i < v->count; ++i)
        sum += *AT(v, i);
    return sum;
}

double dvssqr(const vecbox_vector *v)
{
    double sum = 0.0;
    for (int32_t i = 0; i < v->count; ++i)
        sum += *AT(v, i) * *AT(v, i);
    return sum;
}

void dvadds(const vecbox_vector *src, const vecbox_vector *dst, double s)
{
    for (int32_t i = 0; i < src->count; ++i)
        *AT(dst, i) = *AT(src, i) + s;
}

void dvmpys(const vecbox_vector *src, const vecbox_vector *dst, double s)
{
    for (int32_t i = 0; i < src->count; ++i)
        *AT(dst, i) = *AT(src, i) * s;
}

void dvaddwv(const vecbox_vector *y, double a, const vecbox_vector *x, const vecbox_vector *out)
{
    /* Each element is out = a * x + y. The count is taken from y. */
    for (int32_t i = 0; i < y->count; ++i)
        *AT(out, i) = a * *AT(x, i) + *AT(y, i);
}

void dvaddvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out)
{
    for (int32_t i = 0; i < a->count; ++i)
        *AT(out, i) = *AT(a, i) + *AT(b, i);
}

void dvsubvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out)
{
    for (int32_t i = 0; i < a->count; ++i)
        *AT(out, i) = *AT(a, i) - *AT(b, i);
}

void dvmpyvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out)
{
    for (int32_t i = 0; i < a->count; ++i)
        *AT(out, i) = *AT(a, i) * *AT(b, i);
}

void dvdivvv(const vecbox_vector *a, const vecbox_vector *b, const vecbox_vector *out)
{
    for (int32_t i = 0; i < a->count; ++i)
        *AT(out, i) = *AT(a, i) / *AT(b, i);
}

void dvaff2(const vecbox_vector *x, const vecbox_vector *y, double c11, double c12, double c21, double c22,
    const vecbox_vector *u, const vecbox_vector *v)
{
    for (int32_t i = 0; i < x->count; ++i) {
        /* Both inputs are read before either output is written: u, v may be x, y. */
        const double xi = *AT(x, i), yi = *AT(y, i);
        *AT(u, i) = c11 * xi + c12 * yi;
        *AT(v, i) = c21 * xi + c22 * yi;
    }
}

#undef AT

/* ---- matrices -------------------------------------------------------------- */

static double *matrixAt(const vecbox_matrix *m, int32_t i, int32_t j)
{
    /* Element (i, j) lies i * stride1 + j * stride2 elements from data. */
    return m->data + vbOffset(i, m->stride1) + vbOffset(j, m->stride2);
}

void dmmove(const vecbox_matrix *src, const vecbox_matrix *dst)
{
    for (int32_t j = 0; j < src->count2; ++j)
        for (int32_t i = 0; i < src->count1; ++i)
            memcpy(matrixAt(dst, i, j), matrixAt(src, i, j), sizeof(double));
}

void dmmpyv(const vecbox_matrix *m, const vecbox_vector *x, const vecbox_vector *out)
{
    for (int32_t i = 0; i < m->count1; ++i) {
        const vecbox_vector row = { matrixAt(m, i, 0), m->stride2, m->count2 };
        /* Row i is viewed as a vector of count2 elements along stride2, so each output element is
           one dot product. */
        out->data[vbOffset(i, out->stride)] = dvscprd(&row, x);
    }
}

void dmmpym(const vecbox_matrix *a, const vecbox_matrix *b, const vecbox_matrix *c)
{
    for (int32_t k = 0; k < a->count1; ++k) {
        /* c is built one column at a time. Column k of b, read along stride1 for a->count2
           entries, is multiplied by a into column k of c. */
        const vecbox_vector column = { matrixAt(b, 0, k), b->stride1, a->count2 };
        const vecbox_vector out = { matrixAt(c, 0, k), c->stride1, a->count1 };
        dmmpyv(a, &column, &out);
    }
}

void dmaddfvwt(const vecbox_matrix *m, double a, const vecbox_vector *u, const vecbox_vector *v)
{
    for (int32_t k = 0; k < v->count; ++k) {
        /* This adds a * u * v^T to m. Example: with a = 2 and v[k] = 3, column k gains 6 * u. */
        const double s = a * v->data[vbOffset(k, v->stride)];
        for (int32_t j = 0; j < u->count; ++j)
            *matrixAt(m, j, k) += s * u->data[vbOffset(j, u->stride)];
    }
}
