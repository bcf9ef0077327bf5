// The readers of the DSPFD outfile rows: the member list's rows and the member
// statistics of tables and indexes, with the values as drivers deliver them.
#include "DspfdRows.h"
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// The error number a call raises, or nothing when it returns.
template <typename F> std::optional<long> raised(F &&f)
{
    try {
        // Only OmbError is caught; any other exception escapes and fails the test.
        f();
    } catch (const OmbError &e) {
        return e.number();
    }
    return std::nullopt;
}

constexpr long kOverflow = 6;
constexpr long kTypeMismatch = 13;
constexpr long kInvalidNull = 94;

struct CountCase
{
    const char *what;
    QVariant value;
    // -1 is not reached when a count succeeds, because got starts at -1 and a passing case must
    // overwrite it with this value.
    qint32 expected; // when error is 0
    long error;
};

// Rounding is half to even: "12.5" gives 12 and "13.5" gives 14, while ".7" rounds up to 1.
// "2147483647.5" rounds to 2147483648, one past the qint32 limit, so it overflows, and "-0.6"
// rounds to -1, a negative count, so it overflows too. NaN is a type mismatch rather than an
// overflow.
TEST(DspfdRows, CountsAsDriversDeliverThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const CountCase cases[] = {
        { "decimal digits", QStringLiteral("42"), 42, 0 },
        { "zero", QStringLiteral("0"), 0, 0 },
        { "blanks around", QStringLiteral("  17 "), 17, 0 },
        { "plus sign", QStringLiteral("+5"), 5, 0 },
        { "minus zero", QStringLiteral("-0"), 0, 0 },
        { "largest count", QStringLiteral("2147483647"), 2147483647, 0 },
        { "a scale of zeros", QStringLiteral("1200.000"), 1200, 0 },
        { "half to even, down", QStringLiteral("12.5"), 12, 0 },
        { "half to even, up", QStringLiteral("13.5"), 14, 0 },
        { "above a half", QStringLiteral("12.5000001"), 13, 0 },
        { "below a half", QStringLiteral("12.49999"), 12, 0 },
        { "fraction only", QStringLiteral(".7"), 1, 0 },
        { "bytes", QByteArray("55"), 55, 0 },
        { "integer", QVariant(7), 7, 0 },
        { "64-bit integer", QVariant(qlonglong(2147483647)), 2147483647, 0 },
        { "unsigned", QVariant(quint32(9)), 9, 0 },
        { "double, half to even", QVariant(2.5), 2, 0 },
        { "double above a half", QVariant(3.5), 4, 0 },
        // The host's ten-digit counts go past 32 bits: never a wrapped number.
        { "one past the largest", QStringLiteral("2147483648"), 0, kOverflow },
        { "the host's largest", QStringLiteral("9999999999"), 0, kOverflow },
        { "many digits", QStringLiteral("99999999999999999999999999999999"), 0, kOverflow },
        { "rounds past the largest", QStringLiteral("2147483647.5"), 0, kOverflow },
        { "negative", QStringLiteral("-1"), 0, kOverflow },
        { "negative, rounds away", QStringLiteral("-0.6"), 0, kOverflow },
        { "64-bit past the largest", QVariant(qlonglong(3000000000LL)), 0, kOverflow },
        { "negative integer", QVariant(-3), 0, kOverflow },
        { "unsigned past the largest", QVariant(std::numeric_limits<quint64>::max()), 0, kOverflow },
        { "huge double", QVariant(1e300), 0, kOverflow },
        { "infinite double", QVariant(inf), 0, kOverflow },
        { "negative double", QVariant(-0.75), 0, kOverflow },
        { "not-a-number double", QVariant(nan), 0, kTypeMismatch },
        { "empty text", QStringLiteral(""), 0, kTypeMismatch },
        { "blanks", QStringLiteral("   "), 0, kTypeMismatch },
        { "a word", QStringLiteral("abc"), 0, kTypeMismatch },
        { "exponent", QStringLiteral("1e3"), 0, kTypeMismatch },
        { "a point only", QStringLiteral("."), 0, kTypeMismatch },
        { "sign only", QStringLiteral("-"), 0, kTypeMismatch },
        { "trailing letter", QStringLiteral("12a"), 0, kTypeMismatch },
        { "inner blank", QStringLiteral("1 2"), 0, kTypeMismatch },
        { "two points", QStringLiteral("1.2.3"), 0, kTypeMismatch },
        { "null", omb::dbNull(), 0, kInvalidNull },
        { "empty value", QVariant(), 0, kInvalidNull },
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.what);
        qint32 got = -1;
        // Every case reads the same column name; only the value changes the outcome.
        const std::optional<long> error = raised([&] { got = DspfdRows::count(c.value, QStringLiteral("MBNRCD")); });
        if (c.error == 0) {
            EXPECT_FALSE(error.has_value()) << "raised " << error.value_or(0);
            EXPECT_EQ(got, c.expected);
        } else {
            // Compares the optional with the expected number, so a call that returned instead of
            // raising fails here.
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(DspfdRows, ErrorsNameTheColumn)
{
    try {
        // Ten digits go past 32 bits, so the error is raised and its text must name both the
        // column and the value.
        DspfdRows::count(QStringLiteral("9999999999"), QStringLiteral("NUM_ENTRIES"));
        FAIL() << "no error";
    } catch (const OmbError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("NUM_ENTRIES"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QLatin1String("9999999999"))) << e.description().toStdString();
    }
    // A long value is shortened in the text, not repeated whole.
    try {
        // A 5000-character value must not be copied whole into the message, which stays under 200
        // characters.
        DspfdRows::count(QString(5000, QLatin1Char('x')), QStringLiteral("KV_FIELD1"));
        FAIL() << "no error";
    } catch (const OmbError &e) {
        EXPECT_LT(e.description().size(), 200);
    }
}

TEST(DspfdRows, MemberRows)
{
    // Columns in order: name, last change, text. Only the text is trimmed; the change stamp is
    // kept as given.
    const Mlist m = DspfdRows::member(
        { QStringLiteral("ORDERS"), QStringLiteral("03/07/2024 09:15:00"), QStringLiteral("  Open orders  ") });
    EXPECT_EQ(m.Name, QStringLiteral("ORDERS"));
    EXPECT_EQ(m.LastChange, QStringLiteral("03/07/2024 09:15:00"));
    EXPECT_EQ(m.Description, QStringLiteral("Open orders"));

    // An empty text is a member without description, not a failure.
    EXPECT_EQ(
        DspfdRows::member({ QStringLiteral("M"), QStringLiteral("x"), QStringLiteral("") }).Description, QString());

    struct Bad
    {
        const char *what;
        QVariantList columns;
        long error;
    };
    const QVariant ok = QStringLiteral("A");
    // Nulls in any of the three columns are rejected; a row that is too short fails as a missing
    // item, not as a null.
    const Bad bad[] = {
        { "null name", { omb::dbNull(), ok, ok }, kInvalidNull },
        { "null change", { ok, omb::dbNull(), ok }, kInvalidNull },
        { "null text", { ok, ok, omb::dbNull() }, kInvalidNull },
        { "two columns", { ok, ok }, AdoErrorCode::adErrItemNotFound },
        { "no columns", {}, AdoErrorCode::adErrItemNotFound },
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(raised([&] { DspfdRows::member(b.columns); }), b.error);
    }
}

// Baseline statistics row; each test edits a copy of it. KV_FIELD1 to KV_FIELD4 hold 50, 400, 990
// and 990.
DspfdRows::Row statsRow()
{
    return {
        { QStringLiteral("NUM_ENTRIES"), QStringLiteral("1000") },
        { QStringLiteral("DELETED_ENTRIES"), QStringLiteral("10") },
        { QStringLiteral("SELECT_OMIT"), QStringLiteral("Y") },
        { QStringLiteral("JOIN_LOGICAL"), QStringLiteral("N") },
        { QStringLiteral("EVI_UNIQUE_KEYS"), QStringLiteral("0") },
        { QStringLiteral("EVI_OVERFLOW_KV"), QStringLiteral("3") },
        { QStringLiteral("KV_FIELD1"), QStringLiteral("50") },
        { QStringLiteral("KV_FIELD2"), QStringLiteral("400") },
        { QStringLiteral("KV_FIELD3"), QStringLiteral("990") },
        { QStringLiteral("KV_FIELD4"), QStringLiteral("990") },
    };
}

TEST(DspfdRows, TableStatistics)
{
    // A table reads only NUM_ENTRIES and DELETED_ENTRIES; the flags and key counts stay at their
    // defaults.
    const DspfdRows::MemberStats s = DspfdRows::tableStats(statsRow());
    EXPECT_EQ(s.totalEntries, 1000);
    EXPECT_EQ(s.deletedEntries, 10);
    // A table keeps no other figure.
    EXPECT_FALSE(s.selectOmit);
    EXPECT_EQ(s.keyValues, (std::array<qint32, 4> {}));

    struct Bad
    {
        const char *what;
        const char *column;
        QVariant value; // invalid: the column is left out
        long error;
    };
    // Unlike an index, a table treats a null count as an error rather than 0.
    const Bad bad[] = {
        { "null records", "NUM_ENTRIES", omb::dbNull(), kInvalidNull },
        { "null deleted", "DELETED_ENTRIES", omb::dbNull(), kInvalidNull },
        { "no deleted column", "DELETED_ENTRIES", QVariant(), AdoErrorCode::adErrItemNotFound },
        { "records past 32 bits", "NUM_ENTRIES", QStringLiteral("4294967296"), kOverflow },
        { "deleted not a number", "DELETED_ENTRIES", QStringLiteral("*N"), kTypeMismatch },
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        DspfdRows::Row row = statsRow();
        // An invalid value stands for removing the column, to test a missing item as well as a bad
        // value.
        if (b.value.isValid())
            row.insert(QLatin1String(b.column), b.value);
        else
            row.remove(QLatin1String(b.column));
        EXPECT_EQ(raised([&] { DspfdRows::tableStats(row); }), b.error);
    }
}

TEST(DspfdRows, IndexStatistics)
{
    // With 2 key columns, only KV_FIELD1 and KV_FIELD2 are read; the other slots stay 0.
    const DspfdRows::MemberStats s = DspfdRows::indexStats(statsRow(), 2);
    EXPECT_EQ(s.totalEntries, 1000);
    EXPECT_EQ(s.deletedEntries, 10);
    EXPECT_TRUE(s.selectOmit);
    EXPECT_FALSE(s.joinLogical);
    EXPECT_EQ(s.eviUniqueKeys, 0);
    EXPECT_EQ(s.eviOverflowKeyValues, 3);
    // Only as many distinct-value counts as the index has key columns.
    EXPECT_EQ(s.keyValues, (std::array<qint32, 4> { 50, 400, 0, 0 }));
    // 9 key columns still fill only the four slots, and 0 or a negative count fills none.
    EXPECT_EQ(DspfdRows::indexStats(statsRow(), 9).keyValues, (std::array<qint32, 4> { 50, 400, 990, 990 }));
    EXPECT_EQ(DspfdRows::indexStats(statsRow(), 0).keyValues, (std::array<qint32, 4> {}));
    EXPECT_EQ(DspfdRows::indexStats(statsRow(), -1).keyValues, (std::array<qint32, 4> {}));

    // A flag in a padded character column; a null flag is not set.
    DspfdRows::Row row = statsRow();
    // " Y " counts as set, so the flag is compared after trimming the padding.
    row.insert(QStringLiteral("JOIN_LOGICAL"), QStringLiteral(" Y "));
    row.insert(QStringLiteral("SELECT_OMIT"), omb::dbNull());
    EXPECT_TRUE(DspfdRows::indexStats(row, 1).joinLogical);
    EXPECT_FALSE(DspfdRows::indexStats(row, 1).selectOmit);

    // Null counts of an index read as 0.
    row = statsRow();
    // For an index a null NUM_ENTRIES or key count becomes 0 instead of raising, in contrast to
    // tableStats.
    row.insert(QStringLiteral("NUM_ENTRIES"), omb::dbNull());
    row.insert(QStringLiteral("KV_FIELD1"), omb::dbNull());
    const DspfdRows::MemberStats nulls = DspfdRows::indexStats(row, 1);
    EXPECT_EQ(nulls.totalEntries, 0);
    EXPECT_EQ(nulls.keyValues[0], 0);

    // Key columns the index has must be in the row; those it has not may be missing.
    row = statsRow();
    // Removing KV_FIELD3 is fine for a two-column index but raises adErrItemNotFound once the
    // index has three key columns.
    row.remove(QStringLiteral("KV_FIELD3"));
    EXPECT_EQ(raised([&] { DspfdRows::indexStats(row, 2); }), std::nullopt);
    EXPECT_EQ(raised([&] { DspfdRows::indexStats(row, 3); }), AdoErrorCode::adErrItemNotFound);

    row = statsRow();
    // A used key column past 32 bits overflows like any other count.
    row.insert(QStringLiteral("KV_FIELD2"), QStringLiteral("5000000000"));
    EXPECT_EQ(raised([&] { DspfdRows::indexStats(row, 2); }), kOverflow);
}

} // namespace
