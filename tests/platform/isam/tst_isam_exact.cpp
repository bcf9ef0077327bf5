#include "HostOdbcTest.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/AdoTypes.h>

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// Values as exact as they came: whole numbers a double would round, SQLite's
// numbers, timestamps with every digit of their fraction.

using Format = IsamTarget::Format;

namespace {

const QString Null = IsamReadBack::nullText();

// A target and the times it should read back.
struct TimesCase
{
    Format format;
    const char *reader; // or "sqlite"
    const char *file;
    QStringList expected;
};

// Writes rows of (K Long, AT DateTime) as `table` to a new target of `format`
// (a folder of files or one file, `file`, in `dir`) and reads AT back as
// `reader` (or "sqlite") sees it; a failure is reported and gives no values.
QStringList writtenTimes(const QTemporaryDir &dir, Format format, bool folder, const char *reader, const char *file,
    const QString &table, const QList<QList<QVariant>> &rows)
{
    QString error;
    const QString path = dir.filePath(QLatin1String(file));
    const QString target = folder ? dir.path() : path;
    if (format == Format::Access && !IsamTarget::createEmpty(format, target, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    auto t = IsamTarget::open(format, target, IsamTarget::Options(), &error);
    if (!t) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    if (!t->createTable(table,
            { { QStringLiteral("K"), QStringLiteral("Long") },
                { QStringLiteral("AT"), QStringLiteral("DateTime") } })) {
        ADD_FAILURE() << t->error().toStdString();
        return {};
    }
    for (const QList<QVariant> &r : rows)
        EXPECT_TRUE(t->appendRow(r)) << t->rowError().toStdString();
    if (!t->finish()) {
        ADD_FAILURE() << t->error().toStdString();
        return {};
    }
    const IsamReadBack back = QLatin1String(reader) == QLatin1String("sqlite")
        ? IsamReadBack::sqlite(path, table)
        : IsamReadBack::file(QLatin1String(reader), path);
    if (!back.failure.isEmpty()) {
        ADD_FAILURE() << back.failure.toStdString();
        return {};
    }
    return back.column(1);
}

} // namespace

namespace {

struct ExactCase
{
    const char *label;
    Format format;
    const char *reader;
    const char *file;
    QStringList expected; // the Double column's values, row by row
};

void PrintTo(const ExactCase &c, std::ostream *os)
{
    *os << c.label;
}

class IsamExactNumberTest : public ::testing::TestWithParam<ExactCase>
{
protected:
    QTemporaryDir m_dir;
};

} // namespace

// A SQLite NUMERIC column is a double column to its driver, and its values
// reach a target in a Double column; an integer in it is kept as the integer
// a double would round, and every target keeps it as exactly as its own
// number type can.
TEST_P(IsamExactNumberTest, WholeNumbersADoubleWouldRoundKeepTheirDigits)
{
    const ExactCase &c = GetParam();
    const QList<QVariant> values = {
        qlonglong(123456789012345678LL),
        qlonglong(std::numeric_limits<qlonglong>::max()),
        QStringLiteral("18446744073709551616"),
        qlonglong(-9007199254740993LL),
        qlonglong(9007199254740992LL), // 2^53: a double holds it
        1.5,
        -0.25,
    };
    IsamTarget::Options options;
    QString error;
    const bool folder = c.format == Format::DBase || c.format == Format::Text || c.format == Format::Paradox
        || c.format == Format::Html;
    auto t = IsamTarget::open(c.format, folder ? m_dir.path() : m_dir.filePath(QLatin1String(c.file)), options, &error);
    ASSERT_TRUE(t) << error.toStdString();
    ASSERT_TRUE(t->createTable(QStringLiteral("EXACT"),
        { { QStringLiteral("K"), QStringLiteral("Long") }, { QStringLiteral("N"), QStringLiteral("Double") } }))
        << t->error().toStdString();
    for (int i = 0; i < values.size(); ++i)
        EXPECT_TRUE(t->appendRow({ i + 1, values[i] })) << i << " " << t->rowError().toStdString();
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    const IsamReadBack back = IsamReadBack::file(QLatin1String(c.reader), m_dir.filePath(QLatin1String(c.file)));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    const QStringList got = back.column(1);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, IsamExactNumberTest,
    ::testing::Values(ExactCase { "Text", Format::Text, "text", "EXACT.txt",
                          { "123456789012345678", "9223372036854775807", "18446744073709551616", "-9007199254740993",
                              "9007199254740992", "1.5", "-0.25" } },
        ExactCase { "Html", Format::Html, "html", "EXACT.htm",
            { "123456789012345678", "9223372036854775807", "18446744073709551616", "-9007199254740993",
                "9007199254740992", "1.5", "-0.25" } },
        ExactCase { "Dbf", Format::DBase, "dbf", "EXACT.dbf",
            { "123456789012345678.0000000000", "9223372036854775807.0000000000", "18446744073709551616.0000000000",
                "-9007199254740993.0000000000", "9007199254740992.0000000000", "1.5000000000", "-0.2500000000" } },
        // A sheet's numbers are doubles: the digits a double would round are a text.
        ExactCase { "Xlsx", Format::Excel, "xlsx", "exact.xlsx",
            { "123456789012345678", "9223372036854775807", "18446744073709551616", "-9007199254740993",
                "9007199254740992", "1.5", "-0.25" } }),
    [](const ::testing::TestParamInfo<ExactCase> &p) { return std::string(p.param.label); });

class IsamSqliteSourceTest : public SqliteOdbcTest
{
protected:
    QTemporaryDir m_dir;
};

// The values as the recordset reads them from SQLite's driver, which writes a
// NUMERIC column's integers as digits, its largest double in fifteen digits
// past the range and an infinity as Inf: each reaches the text, HTML, dBASE
// and spreadsheet targets as the number it is, a whole one in its digits, an
// infinity as the grid's text where the target holds text.
TEST_F(IsamSqliteSourceTest, NumbersFromSqliteReachEveryTargetAsTheyAre)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table src (k integer, n numeric)",
        "insert into src values (1, 123456789012345678), (2, 9223372036854775807), (3, 1.5), "
        "(4, 1.7976931348623157e308), (5, 9e999), (6, -9e999), (7, 5), (8, 1e15)" }))
        << ex.lastError().toStdString();
    auto con = AdoConnection::create();
    con->Open(connectionString());
    auto rs = AdoRecordset::create();
    rs->Open(QStringLiteral("select k, n from src order by k"), con);
    ASSERT_EQ(rs->Fields().Item(1).Type(), adDouble); // exported as Double
    QList<QList<QVariant>> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({ rs->Fields().Item(0).Value(), rs->Fields().Item(1).Value() });
    con->Close();
    ASSERT_EQ(rows.size(), 8);

    const struct
    {
        Format format;
        const char *reader;
        const char *file;
        QStringList expected; // NULL: the target leaves the field empty, naming the value
    } cases[] = {
        // as the grid shows them, the infinities too
        { Format::Text, "text", "SRC.txt",
            { "123456789012345678", "9223372036854775807", "1.5", "1.79769313486232E+308", "Infinity", "-Infinity", "5",
                "1000000000000000" } },
        { Format::Html, "html", "SRC.htm",
            { "123456789012345678", "9223372036854775807", "1.5", "1.79769313486232E+308", "Infinity", "-Infinity", "5",
                "1000000000000000" } },
        // dBASE numbers have 20 places before the point and no infinity
        { Format::DBase, "dbf", "SRC.dbf",
            { "123456789012345678.0000000000", "9223372036854775807.0000000000", "1.5000000000", Null, Null, Null,
                "5.0000000000", "1000000000000000.0000000000" } },
        // libxlsxwriter writes a number's sixteen significant digits: the
        // largest double needs seventeen, and is its exact text; a cell holds
        // no infinity, so it is the grid's text
        { Format::Excel, "xlsx", "src.xlsx",
            { "123456789012345678", "9223372036854775807", "1.5", "1.7976931348623157e+308", "Infinity", "-Infinity",
                "5", "1000000000000000" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QString error;
        const bool folder = c.format != Format::Excel;
        auto t = IsamTarget::open(
            c.format, folder ? m_dir.path() : m_dir.filePath(QLatin1String(c.file)), IsamTarget::Options(), &error);
        ASSERT_TRUE(t) << error.toStdString();
        ASSERT_TRUE(t->createTable(QStringLiteral("SRC"),
            { { QStringLiteral("K"), QStringLiteral("Long") }, { QStringLiteral("N"), QStringLiteral("Double") } }))
            << t->error().toStdString();
        QStringList written;
        for (int i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(t->appendRow(rows[i])) << i << " " << t->rowError().toStdString();
            // A field left empty is said so (a sheet also notes a number it holds as text).
            if (c.expected[i] == Null) {
                EXPECT_EQ(t->rowNotes().size(), 1) << i;
            }
            written << c.expected[i];
        }
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QLatin1String(c.reader), m_dir.filePath(QLatin1String(c.file)));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        const QStringList got = back.column(1);
        EXPECT_EQ(got, written);
    }
}

class IsamHostSourceTest : public HostOdbcTest
{
protected:
    QTemporaryDir m_dir;
};

// PostgreSQL's timestamps have six digits of fraction, which the recordset's
// exact values keep (a field's value, a QDateTime, has three): the targets
// that write timestamps as text write all of them; a target whose own date
// type holds fewer keeps what it can.
TEST_F(IsamHostSourceTest, TimestampsKeepTheDigitsOfTheirFractionWhereTheTargetWritesText)
{
    auto con = AdoConnection::create();
    con->Open(connectionString());
    auto rs = AdoRecordset::create();
    rs->Open(QStringLiteral("select k, ts from (values (1, timestamp '2024-02-29 23:59:59.123456'), "
                            "(2, timestamp '2024-02-29 13:01:02.5'), (3, timestamp '1999-12-31 00:00:00.000001')) "
                            "as v(k, ts) order by k"),
        con);
    QList<QList<QVariant>> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        rows.append({ rs->Fields().Item(0).Value(), rs->fieldExactValue(1) });
        // The field's value itself is the QDateTime every reader knows.
        EXPECT_EQ(rs->Fields().Item(1).Value().typeId(), QMetaType::QDateTime);
    }
    con->Close();
    ASSERT_EQ(rows.size(), 3);
    // Every value of the column with the six digits its type has, as the grid shows it.
    for (const QList<QVariant> &r : rows)
        EXPECT_EQ(r[1].metaType(), QMetaType::fromType<AdoTimestamp>());

    const TimesCase cases[] = {
        { Format::Text, "text", "TS.txt",
            { "2024-02-29 23:59:59.123456", "2024-02-29 13:01:02.500000", "1999-12-31 00:00:00.000001" } },
        { Format::Html, "html", "TS.htm",
            { "2024-02-29 23:59:59.123456", "2024-02-29 13:01:02.500000", "1999-12-31 00:00:00.000001" } },
        { Format::Access, "sqlite", "ts.db",
            { "2024-02-29 23:59:59.123456", "2024-02-29 13:01:02.500000", "1999-12-31 00:00:00.000001" } },
        { Format::Lotus, "wk1", "ts.wk1",
            { "2024-02-29 23:59:59.123456", "2024-02-29 13:01:02.500000", "1999-12-31 00:00:00.000001" } },
        // dBASE keeps a timestamp as text of 23 places: the milliseconds
        { Format::DBase, "dbf", "TS.dbf",
            { "2024-02-29 23:59:59.123", "2024-02-29 13:01:02.500", "1999-12-31 00:00:00" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const bool folder = c.format != Format::Access && c.format != Format::Lotus;
        const QStringList got = writtenTimes(m_dir, c.format, folder, c.reader, c.file, QStringLiteral("TS"), rows);
        EXPECT_EQ(got, c.expected);
    }
}

namespace {

// One column of values in a new workbook, read back by the reader that shares
// no code with the program; the rows it refused are not in it.
IsamReadBack workbookOf(const QString &file, const QString &type, const QList<QVariant> &values)
{
    QString error;
    auto t = IsamTarget::open(Format::Excel, file, IsamTarget::Options(), &error);
    EXPECT_TRUE(t) << error.toStdString();
    if (!t)
        return {};
    EXPECT_TRUE(t->createTable(QStringLiteral("V"), { { QStringLiteral("V"), type } })) << t->error().toStdString();
    for (const QVariant &v : values)
        EXPECT_TRUE(t->appendRow({ v })) << v.toString().toStdString() << ": " << t->rowError().toStdString();
    EXPECT_TRUE(t->finish()) << t->error().toStdString();
    return IsamReadBack::file(QStringLiteral("xlsx"), file);
}

} // namespace

// A sheet's numbers are doubles, but libxlsxwriter writes sixteen of their
// digits: a double that needs seventeen is written as its exact digits, and
// every double reads back as itself.
TEST(IsamXlsxTest, EveryDoubleReadsBackAsItself)
{
    std::vector<double> doubles = { std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(), 0.1 + 0.2, 1.0 / 3, 0.1, 123.456,
        1e15, 9007199254740994.0, -2.5e-300, 0.0 };
    std::mt19937_64 random(53);
    while (doubles.size() < 2000) {
        const quint64 bits = random();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            doubles.push_back(d);
    }
    QList<QVariant> values;
    for (const double d : doubles)
        values << d;
    QTemporaryDir dir;
    const IsamReadBack back
        = workbookOf(dir.filePath(QStringLiteral("doubles.xlsx")), QStringLiteral("Double"), values);
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    ASSERT_EQ(back.rows.size(), qsizetype(doubles.size()));
    for (std::size_t i = 0; i < doubles.size(); ++i) {
        const QByteArray text = back.rows[qsizetype(i)].value(0).toLatin1();
        ASSERT_EQ(std::strtod(text.constData(), nullptr), doubles[i]) << i << " " << text.toStdString();
    }
    // Numbers stay number cells where sixteen digits keep them.
    const QJsonArray types = back.meta.value(QLatin1String("types")).toArray();
    const auto type = [&](int row) { return types.at(row).toArray().at(0).toString().toStdString(); };
    EXPECT_EQ(type(0), "inlineStr");
    EXPECT_EQ(back.rows[0].value(0), QStringLiteral("1.7976931348623157e+308"));
    EXPECT_EQ(type(4), "inlineStr");
    EXPECT_EQ(back.rows[4].value(0), QStringLiteral("0.30000000000000004"));
    for (const int number : { 5, 6, 7, 8, 9, 11 })
        EXPECT_EQ(type(number), "n") << number;
}

TEST(IsamXlsxTest, DateTimeCellsShowTheMillisecondsTheyHold)
{
    QTemporaryDir dir;
    const IsamReadBack back = workbookOf(dir.filePath(QStringLiteral("times.xlsx")), QStringLiteral("DateTime"),
        { QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2, 500)), QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2)),
            QTime(13, 5, 0, 250), QTime(13, 5), QDate(2024, 3, 1) });
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    // One format for the column: once it has held milliseconds, every time in it shows them.
    EXPECT_EQ(back.column(0),
        QStringList(
            { "2024-02-29 13:01:02.500", "2024-02-29 13:01:02.000", "13:05:00.250", "13:05:00.000", "2024-03-01" }));
    const IsamReadBack plain = workbookOf(dir.filePath(QStringLiteral("seconds.xlsx")), QStringLiteral("DateTime"),
        { QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2)), QTime(0, 0) });
    ASSERT_TRUE(plain.failure.isEmpty()) << plain.failure.toStdString();
    EXPECT_EQ(plain.column(0), QStringList({ "2024-02-29 13:01:02", "00:00:00" }));
}

// libxlsxwriter takes a text up to its first NUL: such a text is a cell left
// empty and said so, never a cell written empty unsaid.
TEST(IsamXlsxTest, ACellThatCannotBeWrittenIsLeftEmptyAndNamed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nul.xlsx"));
    QString error;
    auto t = IsamTarget::open(Format::Excel, file, IsamTarget::Options(), &error);
    ASSERT_TRUE(t) << error.toStdString();
    ASSERT_TRUE(t->createTable(QStringLiteral("V"),
        { { QStringLiteral("K"), QStringLiteral("Short") }, { QStringLiteral("T"), QStringLiteral("LongText") } }));
    EXPECT_TRUE(t->appendRow({ 1, QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") }));
    EXPECT_EQ(t->rowNotes(),
        QStringList({ "T: the text holds a NUL character, which a worksheet cell cannot keep; the field is left "
                      "empty" }));
    EXPECT_TRUE(t->appendRow({ 2, QStringLiteral("kept") })) << t->rowError().toStdString();
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    EXPECT_EQ(t->rowsAppended(), 2);
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("xlsx"), file);
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_EQ(back.rows, QList<QStringList>({ { "1", IsamReadBack::nullText() }, { "2", "kept" } }));
}

// A time of day with the digits of a second its type has: the text targets
// write it alone, as the grid shows it, without a date; the spreadsheet's time
// cells keep their milliseconds and show them, all of the column alike.
TEST_F(IsamHostSourceTest, TimesOfDayKeepTheDigitsOfTheirTypeWithoutADate)
{
    auto con = AdoConnection::create();
    con->Open(connectionString());
    auto rs = AdoRecordset::create();
    // PostgreSQL's time(6): the host's TIME (and its TIME '...') has whole seconds.
    rs->Open(
        QStringLiteral("select k, t from (values (1, '13:05:00.25'::time(6)), (2, '00:00:01'::time(6))) as v(k, t) "
                       "order by k"),
        con);
    QList<QList<QVariant>> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({ rs->Fields().Item(0).Value(), rs->fieldExactValue(1) });
    con->Close();
    ASSERT_EQ(rows.size(), 2);
    const TimesCase cases[] = {
        { Format::Text, "text", "T.txt", { "13:05:00.250000", "00:00:01.000000" } },
        { Format::Access, "sqlite", "t.db", { "13:05:00.250000", "00:00:01.000000" } },
        // the column's type has digits of a second: every cell shows milliseconds
        { Format::Excel, "xlsx", "t.xlsx", { "13:05:00.250", "00:00:01.000" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(writtenTimes(m_dir, c.format, c.format == Format::Text, c.reader, c.file, QStringLiteral("T"), rows),
            c.expected);
    }
}
