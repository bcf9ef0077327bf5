/*
 * Checks vecbox's numeric routines against exact results: rounding, power-of-ten scaling, shifts
 * by signed counts, polynomial products and powers modulo a given polynomial, and strided vector
 * and matrix arithmetic. Cases cover empty and negative counts, overflow to infinity, and counts
 * of INT32_MIN. Vectors are descriptors built by vec over std::vector storage, and matrices are
 * vecbox_matrix literals over the same kind of storage. sameBits is used wherever == would blur
 * -0.0 with +0.0 or fail on NaN.
 */
#include "vecbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Compares the object bytes, so -0.0 differs from +0.0 and a NaN matches only a NaN with identical
// bits.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(MathTest, RoundHalfToEven)
{
    struct Case
    {
        double x, expected;
    };
    // Halves go to the even neighbour: 2.5 gives 2, -2.5 gives -2 and 1.5 gives 2. The large
    // entries are already integers and must come back unchanged.
    const Case cases[] = {
        { 0.5, 0 },
        { 1.5, 2 },
        { 2.5, 2 },
        { -0.5, 0 },
        { -1.5, -2 },
        { 2.4, 2 },
        { 2.6, 3 },
        { 3.7, 4 },
        { -2.5, -2 },
        { -3.5, -4 },
        { 0.25, 0 },
        { -0.75, -1 },
        { 1e300, 1e300 },
        { 4503599627370497.0, 4503599627370497.0 },
        { -7.0, -7.0 },
    };
    // An expected zero is accepted with either sign here. The sign of zero is pinned only by the
    // loop that follows.
    for (const Case &c : cases)
        EXPECT_TRUE(sameBits(dfround(c.x), c.expected) || (c.expected == 0 && dfround(c.x) == 0))
            << c.x << " -> " << dfround(c.x);
    // Zeros of either sign and NaN give +0.
    for (double z : { 0.0, -0.0, std::nan("") })
        EXPECT_TRUE(sameBits(dfround(z), 0.0)) << z;
    EXPECT_EQ(dfround(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(MathTest, ScaleByPowersOfTen)
{
    EXPECT_EQ(dfscalep10(1.5, 2), 150.0);
    EXPECT_EQ(dfscalep10(1.0, -1), 0.1);
    EXPECT_EQ(dfscalep10(3.0, 5), 300000.0);
    EXPECT_EQ(dfscalep10(7.0, 0), 7.0);
    EXPECT_EQ(dfscalep10(-2.5, 3), -2500.0);
    EXPECT_EQ(dfscalep10(12345.0, -3), 12345.0 / 1000.0);
    // 1e300 times 10^-512 would be 1e-212, a normal double, yet the expected result is +0. An
    // exponent of -512 or below gives zero whatever the value.
    EXPECT_TRUE(sameBits(dfscalep10(1e300, -512), 0.0));
    EXPECT_TRUE(sameBits(dfscalep10(1.0, std::numeric_limits<int32_t>::min()), 0.0));
    EXPECT_TRUE(sameBits(dfscalep10(-0.0, 5), 0.0));
    EXPECT_TRUE(sameBits(dfscalep10(std::nan(""), 5), 0.0));
    // Overflow keeps the sign of x: 2 times 10^400 gives +infinity and -2 gives -infinity.
    EXPECT_EQ(dfscalep10(2.0, 400), std::numeric_limits<double>::infinity());
    EXPECT_EQ(dfscalep10(-2.0, 400), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(dfscalep10(1.0, std::numeric_limits<int32_t>::max()), std::numeric_limits<double>::infinity());
    EXPECT_GT(dfscalep10(1e300, -511), 0.0); // -511 is still scaled, not cut to zero
    EXPECT_NEAR(dfscalep10(1e300, -511) / 1e-211, 1.0, 1e-12); // nine roundings by repeated division
}

TEST(MathTest, ShiftsBySignedCounts)
{
    struct Case
    {
        int32_t (*fn)(int32_t, int32_t);
        int32_t x, n, expected;
    };
    // Counts of 32 or more fill with the sign, giving -1 or 0. A negative count shifts the other
    // way, so 8 shifted right by -2 is 32. INT32_MIN cannot be negated in int32_t, yet -16 shifted
    // left by it must act as a full right shift (-1), and shifted right by it as a full left shift
    // (0).
    const Case cases[] = {
        { slshr, -8, 1, -4 },
        { slshr, -8, 40, -1 },
        { slshr, 8, 40, 0 },
        { slshr, 8, -2, 32 },
        { slshr, 1, -32, 0 },
        { slshr, 5, 0, 5 },
        { slshr, -1, 31, -1 },
        { slshr, INT32_MIN, 31, -1 },
        { slshl, 1, 4, 16 },
        { slshl, -16, -2, -4 },
        { slshl, 1, 32, 0 },
        { slshl, 1, 31, INT32_MIN },
        { slshl, -16, -40, -1 },
        { slshl, 16, -40, 0 },
        { slshl, -16, INT32_MIN, -1 },
        { slshr, -16, INT32_MIN, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.fn(c.x, c.n), c.expected) << c.x << " by " << c.n;

    // Unsigned shifts fill with zeros, and any count of 32 or more in either direction gives 0.
    EXPECT_EQ(ulshr(0xFFFFFFFFu, 28), 15u);
    EXPECT_EQ(ulshl(1u, 32), 0u);
    EXPECT_EQ(ulshl(1u, 31), 0x80000000u);
    EXPECT_EQ(ulshl(0x80000000u, -31), 1u);
    EXPECT_EQ(ulshr(1u, -4), 16u);
    EXPECT_EQ(ulshr(0xFFFFFFFFu, -32), 0u);
    EXPECT_EQ(ulshr(0xFFFFFFFFu, 32), 0u);
    EXPECT_EQ(ulshr(7u, 0), 7u);
    EXPECT_EQ(ulshl(7u, std::numeric_limits<int32_t>::min()), 0u);
}

// The modulus is passed as its terms below x^degree; the top term comes from the degree argument.
// So 0x100 times 1 reduces to 0x1B in GaloisFieldIdentities.
constexpr uint32_t kAes = 0x1B;

TEST(MathTest, GaloisFieldPublishedProducts)
{
    EXPECT_EQ(g2plyprd(0x57, 0x83, 8, kAes), 0xC1u);
    EXPECT_EQ(g2plyprd(0x57, 0x13, 8, kAes), 0xFEu);
    EXPECT_EQ(g2plyprd(0x57, 0x02, 8, kAes), 0xAEu);
    EXPECT_EQ(g2plyprd(0x57, 0x10, 8, kAes), 0x07u);
    EXPECT_EQ(g2plyprd(0, 0x83, 8, kAes), 0u);
    EXPECT_EQ(g2plyprd(0x57, 0, 8, kAes), 0u);
    // The field has 255 nonzero elements, so a^255 is 1 for every nonzero a. 0^0 is defined as 1,
    // while 0^5 is 0.
    EXPECT_EQ(g2plypwr(3, 255, 8, kAes), 1u);
    EXPECT_EQ(g2plypwr(0, 0, 8, kAes), 1u);
    EXPECT_EQ(g2plypwr(0, 5, 8, kAes), 0u);
    EXPECT_EQ(g2plypwr(0x57, 1, 8, kAes), 0x57u);
    // 0x53 and 0xCA are inverses in the AES field.
    EXPECT_EQ(g2plypwr(0x53, 254, 8, kAes), 0xCAu);
}

TEST(MathTest, GaloisFieldIdentities)
{
    for (uint32_t a = 1; a < 256; ++a) {
        EXPECT_EQ(g2plypwr(a, 0, 8, kAes), 1u);
        EXPECT_EQ(g2plypwr(a, 255, 8, kAes), 1u) << a;
        EXPECT_EQ(g2plysqr(a, 8, kAes), g2plyprd(a, a, 8, kAes)) << a;
        // Since a^255 = 1, a^254 is the inverse of a, and their product must be 1. The next two
        // checks are commutativity, and distributivity over XOR. They use b and c from simple maps
        // of a, reduced to 0..255, so either may be 0.
        EXPECT_EQ(g2plyprd(a, g2plypwr(a, 254, 8, kAes), 8, kAes), 1u) << a;
        const uint32_t b = (a * 37 + 11) & 0xFF, c = (a * 91 + 5) & 0xFF;
        EXPECT_EQ(g2plyprd(a, b, 8, kAes), g2plyprd(b, a, 8, kAes));
        EXPECT_EQ(g2plyprd(a, b ^ c, 8, kAes), g2plyprd(a, b, 8, kAes) ^ g2plyprd(a, c, 8, kAes));
    }
    // The first operand may carry bits above the degree: x^8 reduces to the terms.
    EXPECT_EQ(g2plyprd(0x100, 1, 8, kAes), 0x1Bu);
    // Degree 32: x^31 * x is the modulus terms.
    EXPECT_EQ(g2plyprd(0x80000000u, 2, 32, 0x04C11DB7u), 0x04C11DB7u);
    // Squaring an operand with bit 31 set at degree 32 must agree with the general product.
    EXPECT_EQ(g2plysqr(0x80000000u, 32, 0x8Du), g2plyprd(0x80000000u, 0x80000000u, 32, 0x8Du));
    // Degree 1 over x + 1: the field of two elements.
    EXPECT_EQ(g2plyprd(1, 1, 1, 1), 1u);
    // With degree 1 and modulus terms 1, the only nonzero element is 1, so any power of it is 1.
    EXPECT_EQ(g2plypwr(1, 12345, 1, 1), 1u);
    // Degree 4, x^4 + x + 1: x is a generator of order 15.
    EXPECT_EQ(g2plypwr(2, 15, 4, 0x3), 1u);
    EXPECT_EQ(g2plypwr(2, 5, 4, 0x3), 0x6u); // x^5 = x^2 + x
}

// Builds a vector descriptor over a std::vector.
vecbox_vector vec(std::vector<double> &v, int32_t stride, int32_t count, int32_t first = 0)
{
    // first offsets the base so a negative stride can start at the last element. vec(b, -1, 3, 2)
    // reads b[2], b[1], b[0].
    return { v.data() + first, stride, count };
}

TEST(MathTest, VectorReductions)
{
    std::vector<double> a { 1, 99, 2, 99, 3 }, b { 4, 5, 6 };
    const auto va = vec(a, 2, 3), vb = vec(b, 1, 3);
    // va takes a[0], a[2] and a[4], that is 1, 2 and 3, skipping the 99s. 1*4 + 2*5 + 3*6 = 32,
    // the sum is 6, and the sum of squares 1 + 4 + 9 = 14.
    EXPECT_EQ(dvscprd(&va, &vb), 32.0);
    EXPECT_EQ(dvsum(&va), 6.0);
    EXPECT_EQ(dvssqr(&va), 14.0);
    const auto back = vec(b, -1, 3, 2);
    EXPECT_EQ(dvsum(&back), 15.0);
    // A zero or negative count reduces to 0. An empty first vector also gives a zero product, even
    // against a full second vector.
    const auto none = vec(a, 1, 0), negative = vec(a, 1, -2);
    EXPECT_EQ(dvsum(&none), 0.0);
    EXPECT_EQ(dvssqr(&negative), 0.0);
    EXPECT_EQ(dvscprd(&none, &vb), 0.0);
    // Element order is kept: 1e16 + 1 - 1e16 loses the 1 only when added in order.
    std::vector<double> order { 1e16, 1.0, -1e16 };
    const auto vo = vec(order, 1, 3);
    // 1e16 + 1 rounds back to 1e16 because the spacing there is 2, so the in-order sum is exactly
    // 0.
    EXPECT_EQ(dvsum(&vo), 0.0);
}

TEST(MathTest, VectorElementwise)
{
    std::vector<double> a { 1, 2, 3 }, b { 4, 5, 0 }, out(6, -1);
    // The output descriptor's count of 99 does not limit anything. Three results are written at
    // stride 2, and the odd slots keep -1.
    const auto va = vec(a, 1, 3), vb = vec(b, 1, 3), vo = vec(out, 2, 99);
    dvaddvv(&va, &vb, &vo);
    EXPECT_EQ(out, (std::vector<double> { 5, -1, 7, -1, 3, -1 }));
    dvsubvv(&va, &vb, &vo);
    EXPECT_EQ(out[2], -3.0);
    dvmpyvv(&va, &vb, &vo);
    EXPECT_EQ(out[4], 0.0);
    dvdivvv(&va, &vb, &vo);
    EXPECT_EQ(out[0], 0.25);
    // Division by zero follows IEEE arithmetic: 3 / 0 gives +infinity.
    EXPECT_EQ(out[4], std::numeric_limits<double>::infinity());
    dvadds(&va, &vo, 0.5);
    EXPECT_EQ(out, (std::vector<double> { 1.5, -1, 2.5, -1, 3.5, -1 }));
    dvmpys(&va, &vo, -2);
    EXPECT_EQ(out, (std::vector<double> { -2, -1, -4, -1, -6, -1 }));
    // y's count drives dvaddwv.
    const auto y = vec(b, 1, 2);
    std::vector<double> w(3, 0);
    const auto vw = vec(w, 1, 3);
    // Each w[i] is y[i] + 10 * va[i] for y's two elements: 4 + 10 = 14 and 5 + 20 = 25. w[2] stays
    // 0.
    dvaddwv(&y, 10.0, &va, &vw);
    EXPECT_EQ(w, (std::vector<double> { 14, 25, 0 }));

    std::vector<double> f(5, 0);
    // Starts at f[4] with stride -2, so f[4], f[2] and f[0] are filled.
    const auto backwards = vec(f, -2, 3, 4);
    dvfill(&backwards, 7.5);
    EXPECT_EQ(f, (std::vector<double> { 7.5, 0, 7.5, 0, 7.5 }));
}

TEST(MathTest, MoveAndSwapBitForBit)
{
    // A NaN with nonzero payload bits, together with -0.0, lets sameBits detect any move that is
    // not a plain bit copy.
    const double payloadNan = [] {
        uint64_t bits = 0x7FF8000000012345ull;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }();
    std::vector<double> a { payloadNan, -0.0, 1 }, b { 0, 0, 0 };
    const auto va = vec(a, 1, 3), vb = vec(b, 1, 3);
    dvmove(&va, &vb);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameBits(a[i], b[i]));
    std::vector<double> c { 1, 2 }, d { 3, 4 };
    // vd starts at d[1] and steps back, so c[i] swaps with d[1 - i].
    const auto vc = vec(c, 1, 2), vd = vec(d, -1, 2, 1);
    dvswap(&vc, &vd);
    EXPECT_EQ(c, (std::vector<double> { 4, 3 }));
    EXPECT_EQ(d, (std::vector<double> { 2, 1 }));
}

TEST(MathTest, AffineMapInPlace)
{
    std::vector<double> x { 1, 2, 3 }, y { 4, 5, 6 };
    const auto vx = vec(x, 1, 3), vy = vec(y, 1, 3);
    // Outputs are a*x + b*y and c*x + d*y for the four scalars in order. With (0, 1, 1, 0) written
    // back into x and y, this swaps them. That only works if each pair is read before either
    // output element is stored.
    dvaff2(&vx, &vy, 0, 1, 1, 0, &vx, &vy);
    EXPECT_EQ(x, (std::vector<double> { 4, 5, 6 }));
    EXPECT_EQ(y, (std::vector<double> { 1, 2, 3 }));
    std::vector<double> u(3), v(3);
    const auto vu = vec(u, 1, 3), vv = vec(v, 1, 3);
    // Worked element: u[0] = 2 * 4 + 3 * 1 = 11 and v[0] = -4 + 0.5 * 1 = -3.5.
    dvaff2(&vx, &vy, 2, 3, -1, 0.5, &vu, &vv);
    EXPECT_EQ(u, (std::vector<double> { 11, 16, 21 }));
    EXPECT_EQ(v, (std::vector<double> { -3.5, -4, -4.5 }));
}

TEST(MathTest, MatrixVectorProduct)
{
    // 2 x 3 stored row by row.
    std::vector<double> m { 1, 2, 3, 4, 5, 6 }, x { 1, 1, 1 }, out(2, 0);
    // The initializers give data, row stride, row count, column stride and column count, so
    // element (r, c) is m[3r + c].
    const vecbox_matrix mm { m.data(), 3, 2, 1, 3 };
    const auto vx = vec(x, 1, 3), vo = vec(out, 1, 2);
    dmmpyv(&mm, &vx, &vo);
    EXPECT_EQ(out, (std::vector<double> { 6, 15 }));
    // The same data read as its transpose (3 x 2, column by column).
    std::vector<double> y { 1, -1 }, t(3, 0);
    // Row stride 1 and column stride 3 make element (r, c) m[r + 3c]. Multiplied by (1, -1), each
    // row gives m[r] - m[r + 3] = -3.
    const vecbox_matrix mt { m.data(), 1, 3, 3, 2 };
    const auto vy = vec(y, 1, 2), vt = vec(t, 1, 3);
    dmmpyv(&mt, &vy, &vt);
    EXPECT_EQ(t, (std::vector<double> { -3, -3, -3 }));
}

TEST(MathTest, MatrixProductFormsRowCountColumns)
{
    std::vector<double> a { 1, 2, 3, 4 }, b { 5, 6, 7, 8 }, c(4, 0);
    const vecbox_matrix ma { a.data(), 2, 2, 1, 2 }, mb { b.data(), 2, 2, 1, 2 }, mc { c.data(), 2, 2, 1, 2 };
    dmmpym(&ma, &mb, &mc);
    // The product of 1 2 / 3 4 and 5 6 / 7 8 is 19 22 / 43 50.
    EXPECT_EQ(c, (std::vector<double> { 19, 22, 43, 50 }));

    // A is 1 x 2 and B is 2 x 3: one product column only; C's other columns stay.
    std::vector<double> a1 { 1, 2 }, b1 { 1, 2, 3, 4, 5, 6 }, c1(3, -1);
    const vecbox_matrix ma1 { a1.data(), 2, 1, 1, 2 }, mb1 { b1.data(), 3, 2, 1, 3 }, mc1 { c1.data(), 3, 1, 1, 3 };
    dmmpym(&ma1, &mb1, &mc1);
    EXPECT_EQ(c1, (std::vector<double> { 1 * 1 + 2 * 4, -1, -1 }));
}

TEST(MathTest, MatrixMoveAndRankOneUpdate)
{
    // Row-major 2 x 3 source into a column-major destination.
    std::vector<double> s { 1, 2, 3, 4, 5, 6 }, d(8, 0);
    // The source shape of 2 by 3 decides how much is copied. The destination's counts of 99 are
    // not used, so d[6] and d[7] stay 0. Destination element (r, c) is d[r + 2c].
    const vecbox_matrix ms { s.data(), 3, 2, 1, 3 }, md { d.data(), 1, 99, 2, 99 };
    dmmove(&ms, &md);
    EXPECT_EQ(d, (std::vector<double> { 1, 4, 2, 5, 3, 6, 0, 0 }));

    std::vector<double> m { 1, 1, 1, 1, 1, 1 }, u { 1, 2 }, v { 3, 4, 5 };
    const vecbox_matrix mm { m.data(), 3, 2, 1, 3 };
    const auto vu = vec(u, 1, 2), vv = vec(v, 1, 3);
    // Each element becomes m[r][c] + 2 * u[r] * v[c]: 1 + 2*1*3 = 7 and 1 + 2*2*5 = 21.
    dmaddfvwt(&mm, 2.0, &vu, &vv);
    EXPECT_EQ(m, (std::vector<double> { 7, 9, 11, 13, 17, 21 }));
    const auto none = vec(v, 1, 0);
    // An empty v leaves the matrix unchanged.
    dmaddfvwt(&mm, 2.0, &vu, &none);
    EXPECT_EQ(m[0], 7.0);
}

} // namespace
