// The result grid's texts written straight from the provider's bound buffers as
// UTF-8 against the same values read the general way, on both drivers.
#include "DataWindowClipboard.h"
#include "FlexGrid.h"
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "ResultCellText.h"
#include "ResultGridSink.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Reads every value of every row both ways and keeps what differs.
class BothWaysSink : public RowSink
{
public:
    void begin(const AdoFields &) override { ResultCellText::refreshLocale(); }
    void row(const ResultRow &row) override
    {
        Utf8Row direct;
        for (int i = 0; i < row.count(); ++i) {
            AdoFieldBytes b;
            if (row.bytes(i, b) && b.kind != AdoFieldBytes::Kind::None)
                ++inPlace;
            bool failedUtf8 = true, failedText = true;
            ResultCellText::readUtf8(row, i, direct, &failedUtf8);
            QString general;
            ResultCellText::readInto(row, i, general, &failedText);
            const std::size_t start = i == 0 ? 0 : direct.ends()[std::size_t(i - 1)];
            const QByteArray bytes(direct.data() + start, qsizetype(direct.ends()[std::size_t(i)] - start));
            if (bytes != general.toUtf8() || failedUtf8 != failedText)
                differences << QStringLiteral("row %1 field %2: %3 against %4")
                                   .arg(row.number())
                                   .arg(i)
                                   .arg(QString::fromUtf8(bytes), general);
            texts << general;
        }
        EXPECT_EQ(direct.ends().size(), std::size_t(row.count()));
    }
    bool allowsReadAhead() const override { return true; }

    QStringList differences;
    QStringList texts;
    int inPlace = 0; // values whose bound bytes were at hand
};

class NoProgress : public Progress
{
public:
    void step(qint64, qint64) override { }
    bool cancelled() const override { return false; }
};

// Reads sql through a server cursor, as the result window does, under each
// locale; returns the texts of the last.
QStringList readBothWays(const AdoConnectionPtr &con, const QString &sql, int minInPlace)
{
    const QLocale saved;
    QStringList last;
    for (const QLocale &locale : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
             QLocale(QLocale::English, QLocale::UnitedStates) }) {
        QLocale::setDefault(locale);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(3); // several blocks, read ahead
        rs->setFetchThread(true);
        rs->Open(sql, con);
        ResultCursor cursor(rs);
        BothWaysSink sink;
        NoProgress progress;
        EXPECT_EQ(cursor.readAll(sink, progress), ResultCursor::ReadResult::Complete);
        EXPECT_EQ(sink.differences, QStringList()) << locale.name().toStdString();
        EXPECT_GE(sink.inPlace, minInPlace) << locale.name().toStdString();
        last = sink.texts;
    }
    QLocale::setDefault(saved);
    return last;
}

// The rows of sql through the grid's sink into a grid, copied as the result
// window's Copy copies them (record numbers left out).
QString gridCopy(const AdoConnectionPtr &con, const QString &sql)
{
    auto rs = AdoRecordset::create();
    rs->Open(sql, con);
    omb::FlexGrid grid;
    grid.setCols(rs->Fields().Count() + 1);
    grid.setRows(1);
    grid.setFixedRows(1);
    ResultCursor cursor(rs);
    ResultGridSink sink(grid, ResultGridSink::Columns::ByPosition);
    NoProgress progress;
    EXPECT_EQ(cursor.readAll(sink, progress), ResultCursor::ReadResult::Complete);
    return DataWindowClipboard::copyText(grid, { 1, 1, grid.rows() - 1, grid.cols() - 1 });
}

// A fixed-width character column's trailing blanks are the padding of its
// width: the grid's cell, and so its copy, holds the value without them, read
// from the bound bytes and the general way alike. Leading blanks, and a
// variable-width column's trailing ones, are data.
struct PaddingCase
{
    const char *sql; // one row of columns c (CHAR) and v (VARCHAR)
    const char *copied; // the grid's copy of the row
};

// `more` is further select items, `moreCopied` the copy of their cells.
void checkPadding(const AdoConnectionPtr &con, std::initializer_list<PaddingCase> cases, const QString &more = {},
    const QString &moreCopied = {})
{
    for (const PaddingCase &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql) + more;
        const QString copied = QString::fromUtf8(c.copied) + moreCopied;
        EXPECT_EQ(gridCopy(con, sql), copied);
        EXPECT_EQ(readBothWays(con, sql, 0).join(u'\t'), copied);
    }
}

class CellTextSqliteTest : public SqliteOdbcTest
{
};

class CellTextHostTest : public HostOdbcTest
{
};

} // namespace

TEST_F(CellTextSqliteTest, TextsFromTheBoundBytesAreTheValuesTexts)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table v (i integer, b bigint, d double, r real, dt date, ts timestamp, "
                             "n numeric(12,2), s varchar(20), t text)",
        "insert into v values (42, 9007199254740993, 0.1, 0.1, '2024-01-02', '2024-02-29 13:01:02', 12.5, "
        "'plain', 'Gr\u00fc\u00dfe \u2713 \U0001F600')",
        "insert into v values (-7, -1, -0.0, 1e20, '1999-12-31', '2024-02-29 00:00:00', 0, '', 'a\tb ')",
        "insert into v values (2147483647, -9223372036854775808, 1e300, -2.5, '0999-01-01', "
        "'1899-12-30 07:00:00.1235', -0.01, ' x ', '')",
        // shapes the direct writing leaves to the general way
        "insert into v values (0, 0, 123456789012345.6, 1.0, '2024-02-30', '2024-02-29T13:01:02.9996', "
        "' 12.50 ', cast(x'41ff42' as text), cast(x'c0af' as text))",
        "insert into v values (1, 1, 1e-5, 3.25, '2024-1-2', '2024-02-29 24:00:00', 'abc', 'x', "
        "'2024-02-29 13:01:02')",
        "insert into v values (null, null, null, null, null, null, null, null, null)" }))
        << ex.lastError().toStdString();
    auto con = AdoConnection::create();
    con->Open(connectionString());
    // The bound columns, every value in place; then with the long text, whose
    // rows are read value by value and only its texts are kept as bytes.
    const QStringList bound = readBothWays(con, QStringLiteral("select i, b, d, r, dt, ts, n, s from v"), 6 * 8);
    ASSERT_EQ(bound.size(), 6 * 8);
    // A few texts as the user reads them (under the last locale, en_US).
    EXPECT_EQ(bound[0], "42");
    EXPECT_EQ(bound[1], "9007199254740993");
    EXPECT_EQ(bound[2], "0.1");
    EXPECT_EQ(bound[5 * 8], "#NULL#");
    const QStringList texts = readBothWays(con, QStringLiteral("select * from v"), 5);
    ASSERT_EQ(texts.size(), 6 * 9);
    EXPECT_EQ(texts[8], QString::fromUtf8("Gr\u00fc\u00dfe \u2713 \U0001F600"));
    EXPECT_EQ(texts[9 + 8], "a\tb ");
    EXPECT_EQ(texts[5 * 9 + 8], "#NULL#");
    con->Close();
}

// SQLite keeps a date, time or timestamp as the text it was given: the grid
// shows every digit of a second the text has (DB2's twelve among them), the
// host's 24:00:00, the calendar's first and last days, and a moment the local
// clock skips, bound and value by value alike, never "++++++++".
TEST_F(CellTextSqliteTest, TimesAndTimestampsShowEveryDigitTheirTextHas)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table m (k integer, tm time, ts timestamp, dt date, t text)",
        "insert into m values (1, '24:00:00', '2024-02-29 23:59:59.123456789012', '0001-01-01', 'a')",
        "insert into m values (2, '23:59:59.1234', '2024-02-29 24:00:00', '9999-12-31', 'b')",
        "insert into m values (3, '00:00:00', '9999-12-31 23:59:59.999999', '2024-03-31', 'c')",
        "insert into m values (4, '12:00:00.000000000001', '0001-01-01 00:00:00', null, 'd')" }))
        << ex.lastError().toStdString();
    auto con = AdoConnection::create();
    con->Open(connectionString());
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    ResultCellText::refreshLocale();
    const QStringList expected = { "24:00:00", "2024-02-29T23:59:59.123456789012", "0001-01-01", //
        "23:59:59.1234", "2024-02-29T24:00:00", "9999-12-31", //
        "00:00:00", "9999-12-31T23:59:59.999999", "2024-03-31", //
        "12:00:00.000000000001", "0001-01-01", "#NULL#" };
    for (const char *sql : { "select tm, ts, dt from m order by k", "select t, tm, ts, dt from m order by k" }) {
        SCOPED_TRACE(sql);
        auto rs = AdoRecordset::create();
        rs->Open(QString::fromLatin1(sql), con);
        ResultCursor cursor(rs);
        BothWaysSink sink;
        NoProgress progress;
        EXPECT_EQ(cursor.readAll(sink, progress), ResultCursor::ReadResult::Complete);
        EXPECT_EQ(sink.differences, QStringList());
        QStringList texts = sink.texts;
        if (sink.texts.size() == 16)
            for (int r = 3; r >= 0; --r)
                texts.removeAt(r * 4);
        EXPECT_EQ(texts, expected);
    }
    QLocale::setDefault(saved);
    con->Close();
}

TEST_F(CellTextHostTest, TextsFromTheBoundBytesAreTheValuesTexts)
{
    auto con = AdoConnection::create();
    con->Open(connectionString());
    const QString sql = QStringLiteral(
        "select * from (values "
        "(42::int4, 9007199254740993::int8, 0.1::float8, 0.1::float4, date '2024-01-02', time '13:05:09', "
        " timestamp '2024-02-29 13:01:02', 12.50::numeric(12,2), 'plain'::varchar(20), "
        " 'Gr\u00fc\u00dfe \u2713'::text, 5::int2),"
        "(-7, -1, -0.0, 1e20, date '1999-12-31', time '00:00:00', timestamp '2024-02-29 00:00:00', 0, '', "
        " E'a\\tb ', -5),"
        "(2147483647, -9223372036854775808, 1e300, -2.5, date '0999-01-01', time '23:59:59.12', "
        " timestamp '1899-12-30 07:00:00.1234567', -0.01, ' x ', '', 0),"
        "(0, 0, 123456789012345.6, 1.0, date '0001-01-01', time '12:00:00', "
        " timestamp '2024-02-29 13:01:02.9996', 1234567890.12, 'x', 'y', 1),"
        "(null, null, null, null, null, null, null, null, null, null, null)"
        ") as v(i, b, d, r, dt, tm, ts, n, s, t, sm)");
    // Every column bound but the text, which makes the rows come value by value.
    const QStringList bound = readBothWays(con,
        QString(sql).replace(QLatin1String("select *"), QLatin1String("select i, b, d, r, dt, tm, ts, n, s, sm")),
        5 * 10);
    ASSERT_EQ(bound.size(), 5 * 10);
    EXPECT_EQ(bound[4], "1/2/2024"); // en_US, the last locale read
    const QStringList texts = readBothWays(con, sql, 4);
    ASSERT_EQ(texts.size(), 5 * 11);
    EXPECT_EQ(texts[0], "42");
    EXPECT_EQ(texts[7], "12.50");
    EXPECT_EQ(texts[9], QString::fromUtf8("Gr\u00fc\u00dfe \u2713"));
    EXPECT_EQ(texts[4 * 11 + 3], "#NULL#");
    con->Close();
}

TEST_F(CellTextHostTest, TimesAndTimestampsShowTheFractionDigitsOfTheirType)
{
    // Every value of a column shows the digits of a second its type has (six
    // for TIMESTAMP and TIME, three for TIMESTAMP(3)), midnight included; a
    // type without any shows its values as before.
    auto con = AdoConnection::create();
    con->Open(connectionString());
    // Each value cast, so that the column has its type's digits whatever the row.
    const QString values = QStringLiteral(
        "(values (1, '2024-02-29 23:59:59.123456'::timestamp, '2024-02-29 13:01:02.5'::timestamp(3), "
        "'2024-01-02 00:00:00'::timestamp(0), '12:34:56.123456'::time(6), '12:34:56'::time(0), 'a'::text), "
        "(2, '2024-02-29 13:01:02.5'::timestamp, '2024-01-02 00:00:00'::timestamp(3), "
        "'2024-02-29 13:01:02'::timestamp(0), '00:00:00'::time(6), '01:02:03'::time(0), 'b'), "
        "(3, '1999-12-31 00:00:00.000001'::timestamp, null::timestamp(3), null::timestamp(0), "
        "'23:59:59.999999'::time(6), null::time(0), 'c'), "
        "(4, '2024-01-02 00:00:00'::timestamp, null::timestamp(3), null::timestamp(0), null::time(6), null::time(0), "
        "'d'), "
        "(5, '1899-12-30 07:00:00.9999995'::timestamp, null::timestamp(3), null::timestamp(0), null::time(6), "
        "null::time(0), 'e'), "
        "(6, null::timestamp, null::timestamp(3), null::timestamp(0), null::time(6), null::time(0), 'f')) "
        "as v(k, ts, ts3, ts0, tm, tm0, t)");
    // en_US, the last locale read: the fraction's digits where the milliseconds go
    const QList<QStringList> expected = {
        { "2/29/2024 11:59:59.123456 PM", "2/29/2024 1:01:02.500 PM", "1/2/2024", "12:34:56.123456 PM", "12:34:56 PM" },
        { "2/29/2024 1:01:02.500000 PM", "1/2/2024 12:00:00.000 AM", "2/29/2024 1:01:02 PM", "12:00:00.000000 AM",
            "1:02:03 AM" },
        { "12/31/1999 12:00:00.000001 AM", "#NULL#", "#NULL#", "11:59:59.999999 PM", "#NULL#" },
        { "1/2/2024 12:00:00.000000 AM", "#NULL#", "#NULL#", "#NULL#", "#NULL#" },
        { "7:00:01.000000 AM", "#NULL#", "#NULL#", "#NULL#", "#NULL#" },
        { "#NULL#", "#NULL#", "#NULL#", "#NULL#", "#NULL#" },
    };
    // Under the C locale ISO, straight from the bound bytes.
    const QList<QStringList> iso = {
        { "2024-02-29T23:59:59.123456", "2024-02-29T13:01:02.500", "2024-01-02", "12:34:56.123456", "12:34:56" },
        { "2024-02-29T13:01:02.500000", "2024-01-02T00:00:00.000", "2024-02-29T13:01:02", "00:00:00.000000",
            "01:02:03" },
        { "1999-12-31T00:00:00.000001", "#NULL#", "#NULL#", "23:59:59.999999", "#NULL#" },
        { "2024-01-02T00:00:00.000000", "#NULL#", "#NULL#", "#NULL#", "#NULL#" },
        { "07:00:01.000000", "#NULL#", "#NULL#", "#NULL#", "#NULL#" },
        { "#NULL#", "#NULL#", "#NULL#", "#NULL#", "#NULL#" },
    };
    const auto rowsOf = [](const QStringList &texts, int first) {
        QList<QStringList> out;
        const int width = first + 5;
        for (qsizetype r = 0; r + width <= texts.size(); r += width)
            out << texts.mid(r + first, 5);
        return out;
    };
    // bound, and value by value after a long text
    const QString bound = QStringLiteral("select ts, ts3, ts0, tm, tm0 from ") + values + QStringLiteral(" order by k");
    const QString byValue
        = QStringLiteral("select t, ts, ts3, ts0, tm, tm0 from ") + values + QStringLiteral(" order by k");
    EXPECT_EQ(rowsOf(readBothWays(con, bound, 6 * 5), 0), expected);
    // value by value: the texts and the timestamp structures kept in the row are the bytes at hand
    EXPECT_EQ(rowsOf(readBothWays(con, byValue, 12), 1), expected);

    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    ResultCellText::refreshLocale();
    for (const QString &sql : { bound, byValue }) {
        auto rs = AdoRecordset::create();
        rs->Open(sql, con);
        ResultCursor cursor(rs);
        BothWaysSink sink;
        NoProgress progress;
        EXPECT_EQ(cursor.readAll(sink, progress), ResultCursor::ReadResult::Complete);
        EXPECT_EQ(sink.differences, QStringList());
        EXPECT_EQ(rowsOf(sink.texts, sql == bound ? 0 : 1), iso);
    }
    QLocale::setDefault(saved);
    con->Close();
}

TEST_F(CellTextSqliteTest, TheGridSinkPutsEachFieldUnderItsColumn)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table g (a integer, b varchar(10), c double)",
        "insert into g values (1, 'one', 1.5)", "insert into g values (2, null, 2.25)" }))
        << ex.lastError().toStdString();
    auto con = AdoConnection::create();
    con->Open(connectionString());
    const struct
    {
        ResultGridSink::Columns columns;
        QStringList keys; // the grid's column keys, left to right
        QStringList row1, row2;
    } cases[] = {
        { ResultGridSink::Columns::ByPosition, { "R#", "a", "b", "c" }, { "1", "1", "one", "1.5" },
            { "2", "2", "#NULL#", "2.25" } },
        // moved by the user, with a column of its own and one more at the right
        { ResultGridSink::Columns::ByKey, { "c", "own", "R#", "a", "b", "extra" }, { "1.5", "", "1", "1", "one", "" },
            { "2.25", "", "2", "2", "#NULL#", "" } },
        // a field under a column that is not there is not shown
        { ResultGridSink::Columns::ByKey, { "R#", "b" }, { "1", "one" }, { "2", "#NULL#" } },
    };
    for (const auto &c : cases) {
        omb::FlexGrid grid;
        grid.setCols(int(c.keys.size()));
        grid.setRows(1);
        grid.setFixedRows(1);
        for (int i = 0; i < c.keys.size(); ++i)
            grid.setColKey(i, c.keys[i]);
        auto rs = AdoRecordset::create();
        rs->Open(QStringLiteral("select a, b, c from g order by a"), con);
        ResultCursor cursor(rs);
        ResultGridSink sink(grid, c.columns);
        NoProgress progress;
        ASSERT_EQ(cursor.readAll(sink, progress), ResultCursor::ReadResult::Complete);
        ASSERT_EQ(grid.rows(), 3);
        for (int col = 0; col < c.keys.size(); ++col) {
            EXPECT_EQ(grid.textMatrix(1, col), c.row1[col]) << c.keys.join(',').toStdString() << " col " << col;
            EXPECT_EQ(grid.textMatrix(2, col), c.row2[col]) << c.keys.join(',').toStdString() << " col " << col;
        }
    }
    con->Close();
}

TEST_F(CellTextSqliteTest, ValuesShowAsStoredWhateverTheColumnsTypeAndBinaryAsHexadecimal)
{
    // SQLite keeps each value as it was given: a number column may hold a
    // fraction, a text or bytes. A text column may hold bytes too (the driver
    // writes those as SQL's X'..' literal).
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table m (i integer, r real, b blob, t text)",
        "insert into m values (1.75, 'not a number', x'00ff41', 'a')",
        "insert into m values ('not a number', 1.5, x'', null)",
        // a blob longer than its bound buffer, and a number too large for an integer
        QStringLiteral("insert into m values (1e300, 3, x'%1ff', 'b')").arg(QString(600, QLatin1Char('0'))),
        "insert into m values (cast(x'41ff' as text), -0.1, null, x'0a')",
        "insert into m values (-9223372036854775808, '', x'7f', '')" }))
        << ex.lastError().toStdString();
    auto con = AdoConnection::create();
    con->Open(connectionString());
    const QString longBlob = QString(600, QLatin1Char('0')) + QStringLiteral("ff");
    const QStringList expected = { "1.75", "not a number", "00ff41", "not a number", "1.5", "", "1E+300", "3", longBlob,
        QStringLiteral("A\uFFFD"), "-0.1", "#NULL#", "-9223372036854775808", "", "7f" };
    // Bound, every value but the undecodable text in place.
    EXPECT_EQ(readBothWays(con, QStringLiteral("select i, r, b from m"), 15), expected);
    // Read value by value after a long column: the blob is kept as its bytes.
    QStringList texts = readBothWays(con, QStringLiteral("select t, i, r, b from m"), 5);
    ASSERT_EQ(texts.size(), 5 * 4);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(texts.mid(row * 4 + 1, 3), expected.mid(row * 3, 3)) << row;
    // a blob in a text column, which the driver writes as X'0A', in the hexadecimal of every binary value
    EXPECT_EQ(texts[3 * 4], "0a");
    con->Close();
}

TEST_F(CellTextSqliteTest, NumbersShowTheirExactValueInfinitiesAsWordsAndBlobsAsHexadecimal)
{
    // NUMERIC is a double column to the driver, DECIMAL a text one, and both
    // are read as double columns; an integer stored in either keeps every
    // digit. The largest double comes from the driver past the range
    // (1.79769313486232e+308), an infinity as Inf, a blob in a number or text
    // column as X'00FF'.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table x (k integer, n numeric, d decimal, i integer, r real, t varchar(20), "
                             "e decimal(18,0), f decimal(20,0))",
        "insert into x values (1, 123456789012345678, 123456789012345678, 123456789012345678, 1.5, 'a', 9e999, "
        "-9e999)",
        "insert into x values (2, 9223372036854775807, 1.5, -9223372036854775808, 1.7976931348623157e308, x'00ff', "
        "1.7976931348623157e308, 3000000000000)",
        "insert into x values (3, 9e999, x'00ff', -9e999, -1.7976931348623157e308, 'X''00FF', -9e999, 9e999)",
        "insert into x values (4, x'0aff', 18446744073709551616, x'', 1e300, null, null, 'x')",
        "insert into x values (5, 1.5, -0, 5, 4.9406564584124654e-324, '', 12.5, -12.5)",
        "insert into x values (6, 999999999999999, -1000000000000000, 1000000000000000, -9e999, 'b', 0, "
        "-1.7976931348623157e308)" }))
        << ex.lastError().toStdString();
    auto con = AdoConnection::create();
    con->Open(connectionString());
    const QStringList expected = {
        "123456789012345678",
        "123456789012345678",
        "123456789012345678",
        "1.5",
        "a",
        "Infinity",
        "-Infinity", //
        "9223372036854775807",
        "1.5",
        "-9223372036854775808",
        "1.79769313486232E+308",
        "00ff",
        "1.79769313486232E+308",
        "3000000000000", //
        "Infinity",
        "00ff",
        "-Infinity",
        "-1.79769313486232E+308",
        "X'00FF",
        "-Infinity",
        "Infinity", //
        "0aff",
        "1.84467440737096E+19",
        "",
        "1E+300",
        "#NULL#",
        "#NULL#",
        "x", //
        "1.5",
        "0",
        "5",
        "4.94065645841247E-324",
        "",
        "12.5",
        "-12.5", //
        "999999999999999",
        "-1000000000000000",
        "1000000000000000",
        "-Infinity",
        "b",
        "0",
        "-1.79769313486232E+308",
    };
    EXPECT_EQ(readBothWays(con, QStringLiteral("select n, d, i, r, t, e, f from x order by k"), 30), expected);
    con->Close();
}

TEST_F(CellTextHostTest, BinaryValuesShowAsHexadecimal)
{
    auto con = AdoConnection::create();
    con->Open(connectionString());
    const QStringList texts = readBothWays(con,
        QStringLiteral("select k, b from (values (1, '\\x00ff41'::bytea), (2, ''::bytea), (3, null), "
                       "(4, hextoraw(repeat('00ff', 40000)))) as v(k, b) order by k"),
        3);
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts[1], "00ff41");
    EXPECT_EQ(texts[3], "");
    EXPECT_EQ(texts[5], "#NULL#");
    EXPECT_EQ(texts[7], QString("00ff").repeated(40000));
    con->Close();
}

TEST_F(CellTextHostTest, AFixedWidthColumnsPaddingIsNoPartOfTheCellOrItsCopy)
{
    auto con = AdoConnection::create();
    con->Open(connectionString());
    // Bound columns, whose bytes are read in place; then with a long text,
    // which makes the row come value by value, the general way.
    for (const bool valueByValue : { false, true }) {
        SCOPED_TRACE(valueByValue ? "value by value" : "bound");
        checkPadding(con,
            {
                { "select cast('x' as char(10)), cast('x  ' as varchar(10))", "x\tx  " },
                { "select cast(' x' as char(10)), cast(' x' as varchar(10))", " x\t x" },
                { "select cast('a b' as char(10)), cast('' as varchar(10))", "a b\t" },
                { "select cast('' as char(3)), cast(null as varchar(10))", "\t#NULL#" },
                { "select cast('\u00e9t\u00e9' as char(6)), cast('\u00e9 ' as varchar(10))", "\u00e9t\u00e9\t\u00e9 " },
            },
            valueByValue ? QStringLiteral(", 'long'::text") : QString(),
            valueByValue ? QStringLiteral("\tlong") : QString());
    }
    con->Close();
}

TEST_F(CellTextSqliteTest, AColumnWithoutAFixedWidthKeepsItsBlanks)
{
    // SQLite pads nothing: it keeps a CHAR(10) column's text as given, and its
    // driver describes the column as one of variable width. Its blanks are data.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll(
        { "create table p (k integer, c char(10), v varchar(10))", "insert into p values (1, 'x         ', 'x  ')",
            "insert into p values (2, ' x  ', ' x')", "insert into p values (3, '   ', null)" }))
        << ex.lastError().toStdString();
    auto con = AdoConnection::create();
    con->Open(connectionString());
    auto rs = AdoRecordset::create();
    rs->Open(QStringLiteral("select c from p"), con);
    const int type = rs->Fields().Item(0).Type();
    EXPECT_TRUE(type != adChar && type != adWChar) << type;
    rs->Close();
    checkPadding(con,
        {
            { "select c, v from p where k = 1", "x         \tx  " },
            { "select c, v from p where k = 2", " x  \t x" },
            { "select c, v from p where k = 3", "   \t#NULL#" },
        });
    con->Close();
}
