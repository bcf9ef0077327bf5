#include "CSVAggr.h"
#include "CSVenum.h"
#include "CSVsorts.h"
#include "CrossTabDecimal.h"
#include "CrossTabSum.h"
#include "CrossTabText.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using omb::dbNull;
using omb::vbFormat;

namespace {

QVariant dec(const char *digits)
{
    return QVariant::fromValue(CrossTabDecimal(QString::fromLatin1(digits)));
}

QVariantList obs(std::initializer_list<QVariant> values)
{
    return QVariantList(values);
}

} // namespace

// ------------------------------------------------------------------ CSVenum

class CSVenumTest : public ::testing::Test
{
protected:
    CSVenum dict;
};

TEST_F(CSVenumTest, EmptyDictionary)
{
    EXPECT_EQ(dict.NumVals(), 0);
    EXPECT_FALSE(dict.Sort().has_value());
    EXPECT_FALSE(dict.HasNull);
    EXPECT_TRUE(omb::isDbNull(dict.Decode(1))) << "the Null entry is there from the start";
}

TEST_F(CSVenumTest, OnlyNulls)
{
    EXPECT_EQ(dict.Encode(dbNull()), 1);
    EXPECT_EQ(dict.Encode(QVariant()), 1) << "an Empty is the Null entry";
    EXPECT_TRUE(dict.HasNull);
    EXPECT_EQ(dict.NumVals(), 1);
    const auto r = dict.Sort();
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->values.size(), 1);
    EXPECT_TRUE(omb::isDbNull(r->values.at(0)));
    EXPECT_EQ(r->index, std::vector<std::int32_t>({ 1 }));
    EXPECT_EQ(r->rank.at(1), 1);
}

// Which pairs of values are one entry and which are two.
TEST_F(CSVenumTest, ValuesAreToldApartByTheirExactTypedValue)
{
    struct Case
    {
        const char *what;
        QVariant a, b;
        bool same;
    };
    const QDateTime t0(QDate(2024, 5, 6), QTime(10, 20, 30, 0));
    const Case cases[] = {
        { "case of a text", QString("abc"), QString("ABC"), false },
        { "an empty text is not NULL", QString(""), dbNull(), false },
        { "a 16-bit -1 is not a 32-bit 65535", QVariant::fromValue<short>(-1), QVariant(65535), false },
        { "widths of one integer", QVariant::fromValue<short>(7), QVariant(qlonglong(7)), true },
        { "a large unsigned integer", QVariant(qulonglong(18446744073709551615ull)), QVariant(qlonglong(-1)), false },
        { "timestamps apart by 1 ms", t0, t0.addMSecs(1), false },
        { "equal timestamps", t0, QDateTime(t0.date(), t0.time()), true },
        { "0.5 and 1.5", 0.5, 1.5, false },
        { "0.0 and -0.0", 0.0, -0.0, false },
        { "integer 5 and double 5", 5, 5.0, false },
        { "a single widens to a double", QVariant(1.5f), QVariant(1.5), true },
        { "decimals of one value", dec("1.50"), dec("01.5"), true },
        { "decimals of two values", dec("1.5"), dec("1.05"), false },
        { "a decimal is not its text", dec("1.5"), QString("1.5"), false },
        { "a date is not a timestamp at midnight", QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
            false },
        { "booleans", true, false, false },
        { "equal texts", QString("x y"), QString("x y"), true },
    };
    for (const Case &c : cases) {
        CSVenum d;
        const auto ca = d.Encode(c.a), cb = d.Encode(c.b);
        EXPECT_EQ(ca == cb, c.same) << c.what;
        EXPECT_EQ(d.NumVals(), c.same ? 1 : 2) << c.what;
    }
}

TEST_F(CSVenumTest, EncodeKeepsTheFirstFormAndFindChangesNothing)
{
    EXPECT_EQ(dict.Encode(QString("abc")), 2);
    EXPECT_EQ(dict.Encode(QString("ABC")), 3);
    EXPECT_EQ(dict.Encode(QString("abc")), 2);
    EXPECT_EQ(dict.Decode(2).toString(), "abc");
    EXPECT_EQ(dict.Find(QString("zzz")), 0);
    EXPECT_EQ(dict.Find(dbNull()), 1) << "the Null entry can be found";
    EXPECT_FALSE(dict.HasNull) << "Find does not count as having met a NULL";
    EXPECT_FALSE(dict.Decode(0).isValid());
    EXPECT_FALSE(dict.Decode(4).isValid());
    EXPECT_EQ(dict.NumVals(), 2);
    dict.Clear();
    EXPECT_EQ(dict.NumVals(), 0);
    EXPECT_EQ(dict.Find(QString("abc")), 0);
}

TEST_F(CSVenumTest, SortPutsNullFirstAndRanksEveryCode)
{
    // codes: 2 "b", 3 "a", 1 NULL, 4 "B", 5 ""
    dict.Encode(QString("b"));
    dict.Encode(QString("a"));
    dict.Encode(dbNull());
    dict.Encode(QString("B"));
    dict.Encode(QString(""));
    const auto r = dict.Sort();
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->values.size(), 5);
    EXPECT_TRUE(omb::isDbNull(r->values.at(0)));
    const QStringList rest = { r->values.at(1).toString(), r->values.at(2).toString(), r->values.at(3).toString(),
        r->values.at(4).toString() };
    EXPECT_EQ(rest, QStringList({ "", "B", "a", "b" })) << "texts by code unit: B before a";
    // rank of each code
    EXPECT_EQ(r->rank.at(1), 1);
    EXPECT_EQ(r->rank.at(2), 5);
    EXPECT_EQ(r->rank.at(3), 4);
    EXPECT_EQ(r->rank.at(4), 3);
    EXPECT_EQ(r->rank.at(5), 2);
    EXPECT_EQ(r->index, std::vector<std::int32_t>({ 1, 5, 4, 3, 2 }));
}

TEST_F(CSVenumTest, SortWithoutNullLeavesTheNullEntryOut)
{
    dict.Encode(3);
    dict.Encode(1);
    dict.Encode(2);
    const auto r = dict.Sort();
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->values.size(), 3);
    EXPECT_EQ(r->values.at(0).toInt(), 1);
    EXPECT_EQ(r->values.at(2).toInt(), 3);
    EXPECT_EQ(r->index, std::vector<std::int32_t>({ 2, 3, 1 })) << "positions among the entries after the Null one";
    EXPECT_EQ(r->rank.at(2), 3);
    EXPECT_EQ(r->rank.at(3), 1);
    EXPECT_EQ(r->rank.at(4), 2);
}

TEST_F(CSVenumTest, EqualValuesOfDifferentTypesKeepTheOrderOfTheirCodes)
{
    dict.Encode(5.0);
    dict.Encode(dec("5"));
    dict.Encode(5);
    dict.Encode(1);
    const auto r = dict.Sort();
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->values.size(), 4);
    EXPECT_EQ(r->values.at(0).toInt(), 1);
    EXPECT_EQ(r->values.at(1).typeId(), QMetaType::Double);
    EXPECT_EQ(r->values.at(2).typeId(), qMetaTypeId<CrossTabDecimal>());
    EXPECT_EQ(r->values.at(3).typeId(), QMetaType::Int);
}

// ------------------------------------------------------------------ CSVsorts

class CSVsortsTest : public ::testing::Test
{
protected:
    // Sorts values with the index sort and checks order and stability against std::stable_sort.
    void checkSort(const QList<QVariant> &input)
    {
        CSVsorts::Values values = input;
        CSVsorts::Index index(std::size_t(values.size()));
        for (int i = 0; i < values.size(); ++i)
            index[std::size_t(i)] = i;
        CSVsorts::SortIndexed(values, index, 0, int(values.size()));
        std::vector<int> expected(std::size_t(input.size()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
            [&](int a, int b) { return CSVsorts::compareValues(input.at(a), input.at(b)) < 0; });
        for (int i = 0; i < input.size(); ++i) {
            EXPECT_EQ(index[std::size_t(i)], expected[std::size_t(i)]) << "size " << input.size() << " pos " << i;
            EXPECT_EQ(CSVsorts::compareValues(values.at(i), input.at(expected[std::size_t(i)])), 0);
            EXPECT_EQ(values.at(i).typeId(), input.at(expected[std::size_t(i)]).typeId());
        }
    }
};

TEST_F(CSVsortsTest, RunsOfSixByExchangeAndLargerByMergeAreStable)
{
    std::mt19937 random(7);
    for (int n : { 0, 1, 2, 6, 7, 8, 13, 100, 1025 }) {
        QList<QVariant> values;
        for (int i = 0; i < n; ++i) {
            const int v = int(random() % 10);
            // Equal numbers of two types make stability visible.
            values << (i % 2 ? QVariant(v) : QVariant(double(v)));
        }
        checkSort(values);
    }
}

TEST_F(CSVsortsTest, OrderAcrossTypes)
{
    struct Case
    {
        const char *what;
        QVariant smaller, larger;
    };
    const Case cases[] = {
        { "integer below double", 2, 2.5 },
        { "negative below unsigned", qlonglong(-1), qulonglong(1) },
        { "huge unsigned above long", qlonglong(9223372036854775807LL), qulonglong(18446744073709551615ULL) },
        { "decimals by value", dec("9.5"), dec("10") },
        { "negative decimals", dec("-10"), dec("-9.99") },
        { "decimal fractions", dec("0.125"), dec("0.13") },
        { "decimal against double", dec("1.25"), 1.5 },
        { "texts by code unit", QString("B"), QString("a") },
        { "dates in time order", QDate(2023, 12, 31), QDateTime(QDate(2024, 1, 1), QTime(0, 0)) },
        { "sub-second timestamps", QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 1)),
            QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 2)) },
        { "numbers before texts", 100, QString("1") },
        { "negative zero against zero are equal in order", -1.0, -0.0 },
    };
    for (const Case &c : cases) {
        EXPECT_LT(CSVsorts::compareValues(c.smaller, c.larger), 0) << c.what;
        EXPECT_GT(CSVsorts::compareValues(c.larger, c.smaller), 0) << c.what;
    }
    EXPECT_EQ(CSVsorts::compareValues(0.0, -0.0), 0);
}

TEST_F(CSVsortsTest, ApplyIndexPermutationMovesEachValueOnce)
{
    CSVsorts::Values values = { "x", "c", "a", "d", "b" };
    const CSVsorts::Index index = { 0, 2, 4, 1, 3 };
    CSVsorts::ApplyIndexPermutation(values, index, 1, 4);
    EXPECT_EQ(values, CSVsorts::Values({ "x", "a", "b", "c", "d" }));
}

// ------------------------------------------------------------------ CSVAggr

class CSVAggrTest : public ::testing::Test
{
protected:
    CSVAggr aggr;
};

TEST_F(CSVAggrTest, SameCombinationIsOneRow)
{
    aggr.Setup(2, 1);
    aggr.AddObsV(obs({ QString("a"), 1, 10 }));
    aggr.AddObsV(obs({ QString("a"), 1, 5 }));
    EXPECT_EQ(aggr.RowCount(), 1);
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 0), 2.0);
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 1), 15.0);
}

TEST_F(CSVAggrTest, NullAggregateCountsAsZeroAndAsARow)
{
    aggr.Setup(2, 2);
    aggr.AddObsV(obs({ 1, 1, dbNull(), 3 }));
    aggr.AddObsV(obs({ 1, 1, 4, dbNull() }));
    aggr.AddObsV(obs({ 1, 1, dec("0.5"), QString("not a number") }));
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 0), 3.0);
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 1), 4.5);
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 2), 3.0);
}

TEST_F(CSVAggrTest, AddObsVAAddsNumbersAsTheyAreAndRefusesANullWhole)
{
    aggr.Setup(2, 2);
    aggr.AddObsVA(obs({ 1, 1, 2, dec("0.25") }));
    aggr.AddObsVA(obs({ 1, 1, 3.5, QString("4") }));
    EXPECT_EQ(aggr.RowCount(), 1);
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 0), 2.0);
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 1), 5.5);
    EXPECT_DOUBLE_EQ(aggr.RowValue(1, 2), 4.25);
    // Without the Null rule a Null or a text is no number: the observation is refused, nothing counted.
    for (const QVariant &bad : { dbNull(), QVariant(QString("n/a")), QVariant() }) {
        EXPECT_THROW(aggr.AddObsVA(obs({ 2, 2, 1, bad })), std::invalid_argument);
        EXPECT_EQ(aggr.RowCount(), 1);
        EXPECT_DOUBLE_EQ(aggr.RowValue(1, 0), 2.0);
    }
    // The same Null through AddObsV counts as 0.
    aggr.AddObsV(obs({ 2, 2, 1, dbNull() }));
    EXPECT_EQ(aggr.RowCount(), 2);
    EXPECT_THROW(aggr.AddObsVA(obs({ 1, 1 })), std::invalid_argument);
    aggr.Total();
    EXPECT_THROW(aggr.AddObsVA(obs({ 1, 1, 1, 1 })), std::logic_error);
}

TEST_F(CSVAggrTest, RowTablesGrowInStepsKeepingEveryRow)
{
    aggr.Setup(2, 1);
    EXPECT_EQ(aggr.RowCapacity(), 1024);
    for (int i = 1; i <= 1025; ++i)
        aggr.AddObsV(obs({ i, i % 3, i }));
    EXPECT_EQ(aggr.RowCount(), 1025);
    EXPECT_EQ(aggr.RowCapacity(), 2048);
    for (int row : { 1, 512, 1024, 1025 }) {
        EXPECT_EQ(aggr.RowKey(row, 1), row + 1) << "code of the row's X value";
        EXPECT_DOUBLE_EQ(aggr.RowValue(row, 1), row);
    }
}

TEST_F(CSVAggrTest, MoreThan32766DistinctValuesPerDimension)
{
    aggr.Setup(2, 1);
    const int n = 40000;
    for (int i = n; i >= 1; --i)
        aggr.AddObsV(obs({ i, 0, 1 }));
    aggr.Total();
    EXPECT_EQ(aggr.NumVals(1), n);
    const CrossTabCube c = aggr.Qry2(1, 2);
    EXPECT_DOUBLE_EQ(c.at(1, n, 1), 1.0);
    EXPECT_DOUBLE_EQ(c.at(1, 0, 0), double(n));
    EXPECT_EQ(aggr.Keylist(1).at(n - 1).toInt(), n);
}

TEST_F(CSVAggrTest, TotalRanksTheValuesAndASecondTotalChangesNothing)
{
    aggr.Setup(2, 1);
    aggr.AddObsV(obs({ QString("b"), 2, 1 }));
    aggr.AddObsV(obs({ QString("a"), 1, 2 }));
    aggr.AddObsV(obs({ QString("b"), 1, 4 }));
    EXPECT_EQ(aggr.NumVals(1), 0) << "before Total";
    EXPECT_TRUE(aggr.Keylist(1).isEmpty());
    aggr.Total();
    EXPECT_EQ(aggr.Keylist(1), QVariantList({ "a", "b" }));
    EXPECT_EQ(aggr.Keylist(2), QVariantList({ 1, 2 }));
    EXPECT_EQ(aggr.RowKey(1, 1), 2);
    EXPECT_EQ(aggr.RowKey(1, 2), 2);
    aggr.Total();
    EXPECT_EQ(aggr.RowKey(1, 1), 2);
    EXPECT_EQ(aggr.RowKey(2, 1), 1);
    const CrossTabCube c = aggr.Qry2(1, 2);
    EXPECT_DOUBLE_EQ(c.at(0, 0, 0), 3.0);
    EXPECT_DOUBLE_EQ(c.at(1, 0, 0), 7.0);
    EXPECT_DOUBLE_EQ(c.at(1, 2, 0), 5.0) << "all rows of b";
    EXPECT_DOUBLE_EQ(c.at(1, 0, 1), 6.0) << "all rows of 1";
    EXPECT_DOUBLE_EQ(c.at(1, 1, 2), 0.0) << "a with 2 never occurred";
    EXPECT_THROW(aggr.AddObsV(obs({ QString("c"), 3, 1 })), std::logic_error);
}

TEST_F(CSVAggrTest, AllNullDimensionHasOneValueAtRankOne)
{
    aggr.Setup(2, 1);
    aggr.AddObsV(obs({ dbNull(), 1, 1 }));
    aggr.AddObsV(obs({ dbNull(), 2, 1 }));
    aggr.Total();
    EXPECT_EQ(aggr.NumVals(1), 1);
    EXPECT_EQ(aggr.RowKey(1, 1), 1);
    EXPECT_EQ(aggr.RowKey(2, 1), 1);
    EXPECT_TRUE(omb::isDbNull(aggr.Keylist(1).at(0)));
}

TEST_F(CSVAggrTest, QueriesBeforeTotalOrOnMissingDimensionsAreRefused)
{
    aggr.Setup(2, 1);
    aggr.AddObsV(obs({ 1, 1, 1 }));
    EXPECT_THROW(aggr.Qry2(1, 2), std::invalid_argument);
    aggr.Total();
    EXPECT_THROW(aggr.Qry2(1, 3), std::invalid_argument);
    EXPECT_THROW(aggr.Qry1(0), std::invalid_argument);
    EXPECT_THROW(aggr.Setup(4, 1), std::invalid_argument);
    EXPECT_THROW(aggr.AddObsV(obs({ 1 })), std::logic_error) << "the failed Setup left the aggregator totaled";
}

// Three dimensions with NULLs, mixed case and typed values: every assignment
// of dimensions to axes gives the same sums as a direct count over the rows.
TEST_F(CSVAggrTest, EveryAxisAssignmentMatchesADirectCount)
{
    struct Row
    {
        QVariant x, y, z;
        QVariant a;
    };
    const QList<Row> rows = {
        { QString("North"), 2023, dec("1.0"), 10 },
        { QString("north"), 2023, dec("1"), 20 },
        { dbNull(), 2024, dec("2"), 5 },
        { QString(""), 2024, dbNull(), 7 },
        { QString("South"), 2023, dec("2.00"), dbNull() },
        { QString("North"), 2024, dec("1"), 1.5 },
        { QString("South"), 2024, dbNull(), -4 },
        { QString("North"), 2023, dec("1"), 100 },
    };
    aggr.Setup(3, 1);
    for (const Row &r : rows)
        aggr.AddObsV(obs({ r.x, r.y, r.z, r.a }));
    aggr.Total();
    EXPECT_EQ(aggr.NumVals(1), 5) << "NULL, \"\", North, South, north";
    EXPECT_EQ(aggr.NumVals(2), 2);
    EXPECT_EQ(aggr.NumVals(3), 3) << "NULL, 1, 2";

    // The rank of each row's value in each dimension, found through the key lists.
    auto rankOf = [&](int k, const QVariant &v) {
        const QVariantList &keys = aggr.Keylist(k);
        for (int i = 0; i < keys.size(); ++i)
            if (CSVenum::GenKey(keys.at(i)) == CSVenum::GenKey(v))
                return i + 1;
        return -1;
    };
    auto valueOf = [](const Row &r, int k) { return k == 1 ? r.x : k == 2 ? r.y : r.z; };

    const int perms[6][3] = { { 1, 2, 3 }, { 1, 3, 2 }, { 2, 1, 3 }, { 2, 3, 1 }, { 3, 1, 2 }, { 3, 2, 1 } };
    for (const auto &p : perms) {
        const CrossTabCube q3 = aggr.Qry3(p[0], p[1], p[2]);
        for (int z = 0; z <= aggr.NumVals(p[2]); ++z) {
            const CrossTabCube layer = aggr.Layer(p[0], p[1], p[2], z);
            for (int x = 0; x <= aggr.NumVals(p[0]); ++x)
                for (int y = 0; y <= aggr.NumVals(p[1]); ++y) {
                    double count = 0, sum = 0;
                    for (const Row &r : rows) {
                        if ((x == 0 || rankOf(p[0], valueOf(r, p[0])) == x)
                            && (y == 0 || rankOf(p[1], valueOf(r, p[1])) == y)
                            && (z == 0 || rankOf(p[2], valueOf(r, p[2])) == z)) {
                            count += 1;
                            sum += omb::isDbNull(r.a) ? 0.0 : r.a.toDouble();
                        }
                    }
                    const std::string where = "axes " + std::to_string(p[0]) + std::to_string(p[1])
                        + std::to_string(p[2]) + " at " + std::to_string(x) + "," + std::to_string(y) + ","
                        + std::to_string(z);
                    EXPECT_DOUBLE_EQ(q3.at(0, x, y, z), count) << where;
                    EXPECT_DOUBLE_EQ(q3.at(1, x, y, z), sum) << where;
                    EXPECT_DOUBLE_EQ(layer.at(0, x, y), count) << where;
                    EXPECT_DOUBLE_EQ(layer.at(1, x, y), sum) << where;
                }
        }
    }
    // Two dimensions are the Z totals of three; one is the margin of two.
    const CrossTabCube q2 = aggr.Qry2(2, 1);
    const CrossTabCube q2t = aggr.Qry2(1, 2);
    const CrossTabCube q1 = aggr.Qry1(2);
    for (int x = 0; x <= aggr.NumVals(2); ++x) {
        for (int y = 0; y <= aggr.NumVals(1); ++y)
            EXPECT_DOUBLE_EQ(q2.at(1, x, y), q2t.at(1, y, x)) << "Qry2 (2, 1) is the transpose of Qry2 (1, 2)";
        EXPECT_DOUBLE_EQ(q1.at(1, x), q2.at(1, x, 0));
    }
}

// ------------------------------------------------------------------ texts

// The sheet's number texts are written without the general formatter, for
// speed: they must read exactly as it writes the same formats.
TEST(CrossTabTextTest, SheetNumbersReadAsTheGeneralFormatterWritesThem)
{
    std::vector<double> values
        = { 0, -0.0, 0.4, 0.5, -0.5, 0.49999999, 0.005, 0.004999, 0.015, 1.005, 2.675, 9.995, 99.995, 999.5, 999.49,
              -999.5, 1234.5, 12345.675, 999999.5, 1e11, 999999999999.4, -999999999999.4, 999999999999.6, 1e12, -1e12,
              123456789012345.0, 1e300, -1e-300, 5e-324, 0.1 + 0.2, 1.0 / 3.0, std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    std::uint64_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = double(seed >> 11) / double(1ULL << 53);
        const int scale = int(seed % 15);
        values.push_back((unit - 0.3) * std::pow(10.0, scale));
        values.push_back(std::round(unit * std::pow(10.0, scale)) / 200.0); // exact halves and quarters
    }
    for (const double v : values) {
        ASSERT_EQ(CrossTabText::raw(v), vbFormat(v, "###,###,###,##0")) << v;
        ASSERT_EQ(CrossTabText::rawTotal(v), vbFormat(v, "###,###,###,###")) << v;
        ASSERT_EQ(CrossTabText::percent(v), vbFormat(v, "###.00")) << v;
    }
}

TEST(CrossTabTextTest, Patterns)
{
    struct Case
    {
        const char *what;
        QString got, expected;
    };
    const Case cases[] = {
        { "raw 0", CrossTabText::raw(0), "0" },
        { "raw rounded and grouped", CrossTabText::raw(1234567.6), "1,234,568" },
        { "raw negative", CrossTabText::raw(-5), "-5" },
        { "raw total 0 is empty", CrossTabText::rawTotal(0), "" },
        { "raw total", CrossTabText::rawTotal(1234), "1,234" },
        { "percent 0", CrossTabText::percent(0), ".00" },
        { "percent .5", CrossTabText::percent(0.5), ".50" },
        { "percent 50", CrossTabText::percent(50), "50.00" },
        { "percent ungrouped", CrossTabText::percent(1234.5), "1234.50" },
        { "sort key", CrossTabText::sortKey("1,234"), "1234" },
        { "sort key of a text", CrossTabText::sortKey("#NA#"), "#NA#" },
        { "seconds", CrossTabText::seconds(1234.5), "1,234.50" },
        { "seconds below one", CrossTabText::seconds(0.25), ".25" },
        { "fit to width", CrossTabText::FitToWidth("1,234", 13), "        1,234" },
        { "fit to width exact", CrossTabText::FitToWidth("1,234,567,890", 13), "1,234,567,890" },
        { "fit to width longer", CrossTabText::FitToWidth("12,345,678,901", 13), "12,345,678,901" },
        { "heading of NULL", CrossTabText::heading(dbNull()), "#NULL#" },
        { "heading trimmed", CrossTabText::heading(QString("  ab  ")), "ab" },
        { "value text as it is", CrossTabText::valueText(QString("  ab  ")), "  ab  " },
        { "value text of NULL", CrossTabText::valueText(dbNull()), "#NULL#" },
        { "heading of a decimal", CrossTabText::heading(dec("12.50")), "12.50" },
        // As the grid shows it (ISO 8601 under the C locale of the tests).
        { "heading of a sub-second timestamp", CrossTabText::heading(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6))),
            "2024-01-02T03:04:05.006" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(CrossTabTextTest, NumbersReadBackFromCells)
{
    struct Case
    {
        const char *text;
        std::optional<double> number;
        std::int32_t chart;
    };
    const Case cases[] = {
        { "1,234", 1234.0, 1234 },
        { " -5 ", -5.0, -5 },
        { ".50", 0.5, 1 },
        { "12.75", 12.75, 13 },
        { "12.5", 12.5, 13 },
        { "        1,234", 1234.0, 1234 },
        { "#NA#", std::nullopt, 0 },
        { "", std::nullopt, 0 },
        { "#NULL#", std::nullopt, 0 },
        { "North", std::nullopt, 0 },
        { "1.2.3", std::nullopt, 0 },
        { "99,999,999,999", 99999999999.0, 2147483647 },
        { "-99,999,999,999", -99999999999.0, -2147483647 - 1 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CrossTabText::number(c.text), c.number) << c.text;
        EXPECT_EQ(CrossTabText::chartValue(c.text), c.chart) << c.text;
    }
    EXPECT_DOUBLE_EQ(CrossTabText::chartReal("12.75"), 12.75);
    EXPECT_DOUBLE_EQ(CrossTabText::chartReal("#NA#"), 0.0);
}

TEST(CrossTabTextTest, Percentages)
{
    EXPECT_EQ(CrossTabText::PctOf(1, 4), 25.0);
    EXPECT_FALSE(CrossTabText::PctOf(1, 0).has_value());
    EXPECT_FALSE(CrossTabText::PctOf(dbNull(), 4).has_value());
    EXPECT_EQ(CrossTabText::PctChg(4, 5), 25.0);
    EXPECT_FALSE(CrossTabText::PctChg(0, 5).has_value());
    EXPECT_FALSE(CrossTabText::PctChg(4, dbNull()).has_value());
}

// Exact sums: every digit of whole numbers and decimals, past 128 bits too,
// rounded half away from zero only when the sheet shows them whole.
TEST(CrossTabSumTest, SumsEveryDigitAndShowsThemRoundedAndGrouped)
{
    const struct
    {
        std::vector<const char *> decimals;
        std::vector<std::int64_t> integers;
        const char *text;
        const char *grouped;
    } cases[] = {
        { {}, {}, "0", "0" },
        { { "1.25", "2.5" }, { 1 }, "4.75", "5" },
        { { "-2.5" }, {}, "-2.5", "-3" },
        { { "0.5" }, {}, "0.5", "1" },
        { { "-0.4" }, {}, "-0.4", "0" },
        { {}, { INT64_MAX, INT64_MIN }, "-1", "-1" },
        { {}, { INT64_MAX, INT64_MAX, INT64_MAX }, "27670116110564327421", "27,670,116,110,564,327,421" },
        // past 128 bits, and back below them
        { { "999999999999999999999999999999999999999999999999999.999999999999", "0.000000000001" }, {},
            "1000000000000000000000000000000000000000000000000000",
            "1,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000" },
        { { "-999999999999999999999999999999999999999999999999999999999999999" }, { 5 },
            "-999999999999999999999999999999999999999999999999999999999999994",
            "-999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,994" },
        { { "123456789012345678901234567890123456789", "-123456789012345678901234567890123456789" }, { 7 }, "7", "7" },
        { { "1.5", "NaN" }, {}, "NaN", "NaN" },
        { { "Infinity", "1" }, {}, "Infinity", "Infinity" },
        { { "Infinity", "-Infinity" }, {}, "NaN", "NaN" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        CrossTabSum sum;
        for (const char *d : c.decimals)
            EXPECT_TRUE(sum.addDecimal(QString::fromLatin1(d)));
        for (const std::int64_t i : c.integers)
            sum.add(i);
        EXPECT_EQ(sum.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(sum.grouped(), QString::fromLatin1(c.grouped));
        // A sum of sums is the same sum.
        CrossTabSum twice;
        twice.add(sum);
        EXPECT_EQ(twice.text(), sum.text());
    }
    CrossTabSum zero;
    EXPECT_EQ(zero.grouped(false), QString());
    EXPECT_FALSE(zero.addDecimal(u"12a"));
    EXPECT_FALSE(zero.addDecimal(u""));
    EXPECT_TRUE(zero.isZero());
}

// An aggregate of whole numbers or decimals (or NULL) keeps exact sums beside
// the doubles; one double among them leaves the doubles alone.
TEST(CrossTabSumTest, TheAggregatorSumsWholeNumbersAndDecimalsExactly)
{
    CSVAggr a;
    a.Setup(2, 2);
    const std::vector<std::vector<QVariant>> rows = {
        { QStringLiteral("x"), 1, qlonglong(INT64_MAX), QVariant::fromValue(CrossTabDecimal(QStringLiteral("0.1"))) },
        { QStringLiteral("x"), 1, qlonglong(INT64_MAX), 0.25 },
        { QStringLiteral("y"), 1, omb::dbNull(), omb::dbNull() },
        { QStringLiteral("y"), 2, qlonglong(-1), QVariant::fromValue(CrossTabDecimal(QStringLiteral("2"))) },
    };
    for (const auto &r : rows)
        a.AddObsV(r);
    a.Total();
    EXPECT_TRUE(a.Exact(1));
    EXPECT_FALSE(a.Exact(2));
    const std::vector<CrossTabSum> s = a.SumsExact(1, 1, 2);
    const int ny = a.NumVals(2) + 1;
    EXPECT_EQ(s[0].text(), "18446744073709551613"); // the grand total
    EXPECT_EQ(s[std::size_t(1 * ny)].text(), "18446744073709551614"); // x
    EXPECT_EQ(s[std::size_t(2 * ny + 2)].text(), "-1"); // y, 2
    EXPECT_THROW(a.SumsExact(2, 1, 2), std::invalid_argument);
}
