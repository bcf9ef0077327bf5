#include "IsamDemoTable.h"
#include "IsamPagedFile.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"
#include "IsamType.h"
#include "IsamValue.h"
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using Format = IsamTarget::Format;

namespace {

const QString N = IsamReadBack::nullText();

struct TargetCase
{
    const char *label;
    Format format;
    const char *reader; // isam_read.py format, or "sqlite"
    QString fileName; // inside the folder: what the reader opens
    QStringList expected[3];
    const char *version = ""; // the export type's name, where it chooses the file's version
};

void PrintTo(const TargetCase &c, std::ostream *os)
{
    *os << c.label;
}

// A target at the version an export type's name gives ("Paradox 4.x;"), on a
// folder or a workbook file.
std::unique_ptr<IsamTarget> openAt(Format f, const QString &path, const char *version)
{
    IsamTarget::Options options;
    options.versionName = QString::fromLatin1(version);
    QString error;
    auto t = IsamTarget::open(f, path, options, &error);
    EXPECT_TRUE(t) << error.toStdString();
    return t;
}

class IsamTargetTest : public ::testing::TestWithParam<TargetCase>
{
protected:
    QTemporaryDir m_dir;

    QString path(const QString &name = {}) const { return name.isEmpty() ? m_dir.path() : m_dir.filePath(name); }

    // The target opened on the folder, or on the file for the file formats.
    std::unique_ptr<IsamTarget> openTarget(Format f, const QString &fileName, IsamTarget::Options options = {})
    {
        QString error;
        const bool folder = f == Format::DBase || f == Format::Html || f == Format::Text || f == Format::Paradox;
        if (f == Format::Access) {
            EXPECT_TRUE(IsamTarget::createEmpty(f, path(fileName), &error)) << error.toStdString();
        }
        auto t = IsamTarget::open(f, folder ? path() : path(fileName), options, &error);
        EXPECT_TRUE(t) << error.toStdString();
        return t;
    }

    std::unique_ptr<IsamTarget> openCase(const TargetCase &c)
    {
        IsamTarget::Options options;
        options.versionName = QString::fromLatin1(c.version);
        return openTarget(c.format, c.fileName, options);
    }

    IsamReadBack readBack(const TargetCase &c, const QString &table)
    {
        const QString file = path(c.fileName);
        return QString::fromLatin1(c.reader) == u"sqlite" ? IsamReadBack::sqlite(file, table)
                                                          : IsamReadBack::file(QString::fromLatin1(c.reader), file);
    }
};

} // namespace

TEST_P(IsamTargetTest, WritesEveryGoodRowAndRefusesTheBadOneAlone)
{
    const TargetCase &c = GetParam();
    auto target = openCase(c);
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->createTable(QStringLiteral("DEMO"), demoColumns())) << target->error().toStdString();
    const QList<QList<QVariant>> rows = demoRows();
    EXPECT_TRUE(target->appendRow(rows[0])) << target->rowError().toStdString();
    EXPECT_FALSE(target->appendRow(rows[1]));
    EXPECT_TRUE(target->rowError().startsWith(u"ID:")) << target->rowError().toStdString();
    EXPECT_TRUE(target->appendRow(rows[2])) << target->rowError().toStdString();
    EXPECT_TRUE(target->appendRow(rows[3])) << target->rowError().toStdString();
    ASSERT_TRUE(target->finish()) << target->error().toStdString();
    EXPECT_EQ(target->rowsAppended(), 3);

    const IsamReadBack back = readBack(c, QStringLiteral("DEMO"));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_EQ(back.columns, QStringList({ "ID", "NAME", "PRICE", "WHEN_AT", "OK", "NOTE" }));
    ASSERT_EQ(back.rows.size(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(back.rows[r], c.expected[r]) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Formats, IsamTargetTest,
    ::testing::Values(TargetCase { "Sqlite", Format::Access, "sqlite", QStringLiteral("out.db"),
                          { { "1", "Ann", "12.5", "2024-03-01", "1", "first" },
                              { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "0", N },
                              { "3", "Zo\u00eb <b>&", N, N, N, "" } } },
        // The long text is a memo; dBASE keeps no empty text apart from NULL.
        TargetCase { "Dbf", Format::DBase, "dbf", QStringLiteral("DEMO.dbf"),
            { { "1", "Ann", "12.50", "2024-03-01", "T", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "F", N },
                { "3", "Zo\u00eb <b>&", N, "", N, N } } },
        // Paradox keeps no empty text apart from NULL either; level 5 has
        // long integers, timestamps and logicals, 4 and 3 numbers, text and shorts.
        TargetCase { "Paradox5", Format::Paradox, "px", QStringLiteral("DEMO.db"),
            { { "1", "Ann", "12.5", "2024-03-01 00:00:00", "T", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "F", N },
                { "3", "Zo\u00eb <b>&", N, N, N, N } },
            "Paradox 5.x;" },
        TargetCase { "Paradox4", Format::Paradox, "px", QStringLiteral("DEMO.db"),
            { { "1.0", "Ann", "12.5", "2024-03-01", "1", "first" },
                { "2.0", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "0", N },
                { "3.0", "Zo\u00eb <b>&", N, N, N, N } },
            "Paradox 4.x;" },
        TargetCase { "Paradox3", Format::Paradox, "px", QStringLiteral("DEMO.db"),
            { { "1.0", "Ann", "12.5", "2024-03-01", "1", "first" },
                { "2.0", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "0", N },
                { "3.0", "Zo\u00eb <b>&", N, N, N, N } },
            "Paradox 3.x;" },
        // libxlsxwriter writes an empty text as an empty cell.
        TargetCase { "Xlsx", Format::Excel, "xlsx", QStringLiteral("out.xlsx"),
            { { "1", "Ann", "12.5", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3", "Zo\u00eb <b>&", N, N, N, N } } },
        TargetCase { "Wk1", Format::Lotus, "wk1", QStringLiteral("out.wk1"),
            { { "1", "Ann", "12.5", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3", "Zo\u00eb <b>&", N, N, N, "" } } },
        TargetCase { "Wk3", Format::Lotus, "wk3", QStringLiteral("out.wk3"),
            { { "1.0", "Ann", "12.5", "2024-03-01", "True", "first" },
                { "2.0", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3.0", "Zo\u00eb <b>&", N, N, N, "" } },
            "Lotus WK3;" },
        TargetCase { "Html", Format::Html, "html", QStringLiteral("DEMO.htm"),
            { { "1", "Ann", "12.50", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", "" },
                { "3", "Zo\u00eb <b>&", "", "", "", "" } } },
        TargetCase { "Text", Format::Text, "text", QStringLiteral("DEMO.txt"),
            { { "1", "Ann", "12.50", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3", "Zo\u00eb <b>&", N, N, N, "" } } }),
    [](const ::testing::TestParamInfo<TargetCase> &p) { return std::string(p.param.label); });

TEST(IsamTypeTest, ReadsTheWizardsTypeTexts)
{
    struct Case
    {
        const char *text;
        IsamType::Kind kind;
        int size, precision, scale;
    };
    using K = IsamType::Kind;
    const Case cases[] = {
        { "VarChar(10)", K::Text, 10, 0, 0 },
        { " varchar ( 255 ) ", K::Text, 255, 0, 0 },
        { "VarChar(256)", K::Invalid, 0, 0, 0 },
        { "LongText", K::LongText, 0, 0, 0 },
        { "Decimal(10,2)", K::Decimal, 0, 10, 2 },
        { "Decimal(19,0)", K::Decimal, 0, 19, 0 },
        { "Decimal(2,3)", K::Invalid, 0, 0, 0 },
        { "Short", K::Short, 0, 0, 0 },
        { "Long", K::Long, 0, 0, 0 },
        { "DateTime", K::DateTime, 0, 0, 0 },
        { "Bit", K::Bit, 0, 0, 0 },
        { "VarBinary(16)", K::Binary, 16, 0, 0 },
        { "LongBinary", K::LongBinary, 0, 0, 0 },
        { "", K::Invalid, 0, 0, 0 },
        { "Long)", K::Invalid, 0, 0, 0 },
        { "Text; DROP TABLE x", K::Invalid, 0, 0, 0 },
        { "Short(3)", K::Invalid, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        const IsamType t = IsamType::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(int(t.kind), int(c.kind)) << c.text;
        EXPECT_EQ(t.size, c.size) << c.text;
        EXPECT_EQ(t.precision, c.precision) << c.text;
        EXPECT_EQ(t.scale, c.scale) << c.text;
    }
}

TEST(IsamValueTest, RefusesWhatDoesNotFitAndNormalisesTheRest)
{
    struct Case
    {
        const char *type;
        bool notNull;
        QVariant value;
        QVariant expected; // invalid: refused
    };
    const Case cases[] = {
        { "Short", false, 40000, {} },
        { "Short", false, -32768, qlonglong(-32768) },
        { "Long", false, QStringLiteral("12.000"), qlonglong(12) },
        { "Long", false, QStringLiteral("twelve"), {} },
        { "VarChar(3)", false, QStringLiteral("abcd"), {} },
        { "VarChar(3)", false, QStringLiteral(" ab"), QStringLiteral(" ab") },
        { "VarChar(3)", true, omb::dbNull(), {} },
        { "VarChar(3)", false, omb::dbNull(), omb::dbNull() },
        { "DateTime", false, QStringLiteral("2024-03-01"), QDate(2024, 3, 1) },
        { "DateTime", false, QStringLiteral("2024-03-01 10:11:12"), QDateTime(QDate(2024, 3, 1), QTime(10, 11, 12)) },
        { "DateTime", false, QStringLiteral("yesterday"), {} },
        { "Bit", false, QStringLiteral("True"), true },
        { "Bit", false, 0, false },
        { "Bit", false, QStringLiteral("maybe"), {} },
        // Values already of the column's kind, as the export hands most of them on.
        { "Short", false, qlonglong(-32769), {} },
        { "Long", false, 7, qlonglong(7) },
        { "Long", false, qlonglong(2147483648LL), {} },
        { "Long", false, qlonglong(-2147483648LL), qlonglong(-2147483648LL) },
        { "Double", false, 2.5, 2.5 },
        { "Double", false, std::nan(""), {} },
        { "Double", false, HUGE_VAL, {} },
        { "Single", false, 1e300, {} },
        { "DateTime", false, QDate(2024, 3, 1), QDate(2024, 3, 1) },
        { "DateTime", false, QTime(13, 5), QTime(13, 5) },
        { "VarChar(3)", false, QStringLiteral("abc"), QStringLiteral("abc") },
        { "VarChar(3)", true, QString(), QString() },
        { "LongText", false, QString(5000, u'x'), QString(5000, u'x') },
        { "Long", true, QVariant(), {} },
        { "VarChar(3)", false, QVariant(), omb::dbNull() },
    };
    for (const Case &c : cases) {
        QString why;
        const QVariant got = IsamValue::coerce(IsamType::parse(QString::fromUtf8(c.type)), c.notNull, c.value, &why);
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.type << " " << c.value.toString().toStdString();
        if (got.isValid() && c.expected.isValid()) {
            EXPECT_EQ(omb::isDbNull(got), omb::isDbNull(c.expected)) << c.type;
            EXPECT_EQ(got, c.expected) << c.type << " " << got.toString().toStdString();
            EXPECT_EQ(got.typeId(), c.expected.typeId()) << c.type << " " << got.toString().toStdString();
        } else if (!got.isValid()) {
            EXPECT_FALSE(why.isEmpty()) << c.type;
        }
    }
}

// Binary data is what the grid shows of it: its hexadecimal in a text column,
// and a refusal in any other that names it so, whatever its bytes would spell
// as characters.
TEST(IsamValueTest, BinaryDataIsItsHexadecimalAndNeverANumber)
{
    const QByteArray blob("\x00\xff", 2);
    const QByteArray digits("12");
    const struct
    {
        const char *type;
        QByteArray value;
        const char *expected; // the text, or the reason of the refusal
        bool written;
    } cases[] = {
        { "LongText", blob, "00ff", true },
        { "VarChar(4)", blob, "00ff", true },
        { "VarChar(3)", blob, "the text has 4 characters, more than 3", false },
        { "Double", blob, "'00ff' is not a number", false },
        { "Double", digits, "'3132' is not a number", false },
        { "Single", blob, "'00ff' is not a number", false },
        { "Long", digits, "'3132' is not a whole number", false },
        { "Decimal(10,2)", blob, "'00ff' is not a number", false },
        { "Currency", digits, "'3132' is not a number", false },
        { "DateTime", blob, "'00ff' is not a date or time", false },
        { "Bit", digits, "'3132' is not True or False", false },
    };
    for (const auto &c : cases) {
        QString why;
        const QVariant got = IsamValue::coerce(IsamType::parse(QString::fromLatin1(c.type)), false, c.value, &why);
        EXPECT_EQ(got.isValid(), c.written) << c.type;
        EXPECT_EQ(c.written ? got.toString() : why, QString::fromLatin1(c.expected)) << c.type;
    }
    // Nor NaN or an infinity for the text target, which writes those.
    EXPECT_FALSE(IsamValue::nonFinite(QByteArray("nan")));
}

TEST(IsamValueTest, DecimalsComeInOneFormWhateverTheirText)
{
    // A field with decimals of its own (a dBASE N field) takes a decimal with
    // the scale's decimals, or refuses it; any other field takes it as the grid
    // shows it, whatever the declared digits: PostgreSQL's NUMERIC without
    // digits is described as NUMERIC(28,6) and holds more.
    struct Case
    {
        const char *type;
        QVariant value;
        const char *fixed; // with decimals of its own; null: refused
        const char *free; // without; null: refused
    };
    const QString wide = QStringLiteral("1234567890123456789012345678901.5");
    const Case cases[] = {
        { "Decimal(5,2)", QStringLiteral("12.50"), "12.50", "12.50" },
        { "Decimal(5,2)", QStringLiteral("12.5"), "12.50", "12.5" },
        { "Decimal(5,2)", QStringLiteral(" +.5 "), "0.50", "0.5" },
        { "Decimal(5,2)", QStringLiteral("-.5"), "-0.50", "-0.5" },
        { "Decimal(5,2)", QStringLiteral("-0.00"), "0.00", "0.00" },
        { "Decimal(5,2)", QStringLiteral("-000.010"), "-0.01", "-0.010" },
        { "Decimal(5,2)", QStringLiteral("-012.400"), "-12.40", "-12.400" },
        { "Decimal(5,2)", QStringLiteral("999.99"), "999.99", "999.99" },
        { "Decimal(5,2)", QStringLiteral("123.456"), nullptr, "123.456" },
        { "Decimal(5,2)", QStringLiteral("1000"), nullptr, "1000" },
        { "Decimal(5,2)", QStringLiteral("1.2.3"), nullptr, nullptr },
        { "Decimal(5,2)", QStringLiteral("-"), nullptr, nullptr },
        { "Decimal(5,2)", QStringLiteral("."), nullptr, nullptr },
        { "Decimal(5,2)", QStringLiteral("1e3"), nullptr, nullptr },
        { "Decimal(5,2)", 3.14159, "3.14", "3.14159" },
        { "Decimal(5,0)", QStringLiteral("0012."), "12", "12" },
        { "Decimal(5,0)", QStringLiteral("12.0"), "12", "12.0" },
        { "Decimal(5,0)", QStringLiteral("12.5"), nullptr, "12.5" },
        { "Decimal(5,0)", QStringLiteral("0"), "0", "0" },
        { "Decimal(19,0)", qlonglong(9223372036854775807LL), "9223372036854775807", "9223372036854775807" },
        // What PostgreSQL's NUMERIC without digits holds.
        { "Decimal(28,6)", QStringLiteral("9007199254740993"), "9007199254740993.000000", "9007199254740993" },
        { "Decimal(28,6)", QStringLiteral("1.1234567"), nullptr, "1.1234567" },
        { "Decimal(28,6)", QStringLiteral("-9223372036854775808"), "-9223372036854775808.000000",
            "-9223372036854775808" },
        { "Decimal(28,6)", wide, nullptr, "1234567890123456789012345678901.5" },
        { "Currency", QStringLiteral("-7"), "-7.0000", "-7.0000" },
        { "Currency", QStringLiteral("1234.5678"), "1234.5678", "1234.5678" },
        { "Currency", QStringLiteral("1.23456"), nullptr, nullptr },
    };
    for (const Case &c : cases) {
        for (const bool fixed : { true, false }) {
            IsamType type = IsamType::parse(QString::fromLatin1(c.type));
            type.fixedScale = fixed && type.kind == IsamType::Kind::Decimal;
            const char *expected = fixed ? c.fixed : c.free;
            const std::string label
                = std::string(c.type) + " " + c.value.toString().toStdString() + (fixed ? " fixed" : " free");
            QString why;
            const QVariant got = IsamValue::coerce(type, false, c.value, &why);
            if (!expected) {
                EXPECT_FALSE(got.isValid()) << label << " -> " << got.toString().toStdString();
                // The refusal names the value as it came.
                EXPECT_TRUE(why.contains(c.value.toString().trimmed()) || c.value.typeId() == QMetaType::Double)
                    << label << ": " << why.toStdString();
                continue;
            }
            EXPECT_EQ(got.typeId(), QMetaType::QString) << label;
            EXPECT_EQ(got.toString(), QString::fromLatin1(expected)) << label;
        }
    }
}

TEST_F(IsamTargetTest, SqliteStoresDecimalsAsTheColumnsAffinityWould)
{
    // Each decimal text against what SQLite's NUMERIC affinity makes of it.
    auto target = openTarget(Format::Access, QStringLiteral("decimals.db"));
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->createTable(QStringLiteral("D"),
        { { QStringLiteral("d"), QStringLiteral("Decimal(28,2)") },
            { QStringLiteral("w"), QStringLiteral("Decimal(28,0)") },
            { QStringLiteral("x"), QStringLiteral("Double") } }))
        << target->error().toStdString();
    const QStringList decimals = { QStringLiteral("12.50"), QStringLiteral("-0.01"), QStringLiteral("0.00"),
        QStringLiteral("1234567890123.45"), QStringLiteral("-1234.5"), QStringLiteral("+3.5"),
        QStringLiteral(" 4.25 ") };
    const QStringList wholes = { QStringLiteral("7"), QStringLiteral("-9223372036854775808"),
        QStringLiteral("9223372036854775807"), QStringLiteral("123456789012345678"), QStringLiteral("-0"),
        QStringLiteral("0012"), QStringLiteral("5.") };
    for (qsizetype i = 0; i < decimals.size(); ++i)
        ASSERT_TRUE(target->appendRow({ decimals[i], wholes[i], QVariant() })) << target->rowError().toStdString();
    // Digits neither a 64-bit integer nor a double keeps, which the affinity
    // would store as the nearest REAL: the row is refused, naming the value.
    // The Double column is declared NUMERIC too.
    const QList<QVariantList> rounded = { { QStringLiteral("12345678901234567.89"), QVariant(), QVariant() },
        { QVariant(), QStringLiteral("9223372036854775808"), QVariant() },
        { QVariant(), QStringLiteral("123456789012345678901234"), QVariant() },
        { QStringLiteral("9007199254740993.1234567"), QVariant(), QVariant() },
        { QVariant(), QVariant(), QStringLiteral("123456789012345678901234") } };
    for (const QVariantList &row : rounded) {
        QString value;
        for (const QVariant &v : row)
            value += v.toString();
        EXPECT_FALSE(target->appendRow(row)) << value.toStdString();
        EXPECT_TRUE(target->rowError().contains(value)) << target->rowError().toStdString();
    }
    ASSERT_TRUE(target->finish());
    QProcess reference;
    reference.start(QStringLiteral("sqlite3"),
        { QStringLiteral(":memory:"),
            QStringLiteral(
                "create table r (i integer, d decimal(28,2), w decimal(28,0)); %1; select typeof(d) || ' ' || "
                "d || ' ' || typeof(w) || ' ' || w from r order by i")
                .arg([&] {
                    QStringList inserts;
                    for (qsizetype i = 0; i < decimals.size(); ++i) {
                        // As the target normalises them before they are stored.
                        QString why;
                        const QString d = IsamValue::coerce(
                            IsamType::parse(QStringLiteral("Decimal(28,2)")), false, decimals[i], &why)
                                              .toString();
                        const QString w = IsamValue::coerce(
                            IsamType::parse(QStringLiteral("Decimal(28,0)")), false, wholes[i], &why)
                                              .toString();
                        inserts << QStringLiteral("insert into r values (%1, '%2', '%3')").arg(i).arg(d, w);
                    }
                    return inserts.join(u';');
                }()) });
    ASSERT_TRUE(reference.waitForFinished(30000));
    QProcess written;
    written.start(QStringLiteral("sqlite3"),
        { path(QStringLiteral("decimals.db")),
            QStringLiteral("select typeof(d) || ' ' || d || ' ' || typeof(w) || ' ' || w from \"D\" order by rowid") });
    ASSERT_TRUE(written.waitForFinished(30000));
    const QByteArray expected = reference.readAllStandardOutput();
    EXPECT_EQ(written.readAllStandardOutput(), expected);
    EXPECT_EQ(expected.count('\n'), decimals.size());
}

TEST_F(IsamTargetTest, ATableThatIsThereAlreadyIsNotMadeAgain)
{
    for (const Format f : { Format::Access, Format::DBase, Format::Html, Format::Text }) {
        const QString file = f == Format::Access ? QStringLiteral("again.db") : QString();
        {
            auto first = openTarget(f, file);
            ASSERT_TRUE(first);
            ASSERT_TRUE(first->createTable(QStringLiteral("T1"), { { QStringLiteral("A"), QStringLiteral("Long") } }));
            ASSERT_TRUE(first->appendRow({ 1 }));
            ASSERT_TRUE(first->finish());
        }
        QString error;
        auto second = IsamTarget::open(f, f == Format::Access ? path(file) : path(), {}, &error);
        ASSERT_TRUE(second) << error.toStdString();
        EXPECT_TRUE(second->tableExists(QStringLiteral("t1")) || f != Format::Access);
        EXPECT_TRUE(second->tableExists(QStringLiteral("T1")));
        EXPECT_FALSE(second->createTable(QStringLiteral("T1"), { { QStringLiteral("A"), QStringLiteral("Long") } }));
        EXPECT_TRUE(second->error().contains(u"exists already")) << second->error().toStdString();
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
    }
}

TEST_F(IsamTargetTest, AWorkbookIsNeverWrittenOverAnother)
{
    QFile existing(path(QStringLiteral("mine.xlsx")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("someone's workbook");
    existing.close();
    for (const Format f : { Format::Excel, Format::Lotus }) {
        QString error;
        auto t = IsamTarget::open(f, existing.fileName(), {}, &error);
        ASSERT_TRUE(t) << error.toStdString();
        EXPECT_FALSE(t->createTable(QStringLiteral("S"), { { QStringLiteral("A"), QStringLiteral("Long") } }));
        EXPECT_TRUE(t->error().contains(u"choose a new file name")) << t->error().toStdString();
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("someone's workbook"));
}

TEST_F(IsamTargetTest, AFolderTargetWritesOnlyInsideItsFolder)
{
    for (const Format f : { Format::DBase, Format::Html, Format::Text }) {
        auto t = openTarget(f, {});
        ASSERT_TRUE(t);
        for (const QString &name :
            { QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("a\\b") }) {
            EXPECT_FALSE(t->createTable(name, { { QStringLiteral("A"), QStringLiteral("Long") } }))
                << name.toStdString();
            EXPECT_FALSE(t->error().isEmpty());
        }
    }
    QDir parent(path());
    parent.cdUp();
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("escape.txt"))));
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("escape.dbf"))));
}

TEST_F(IsamTargetTest, OpeningSaysWhatIsMissing)
{
    struct Case
    {
        Format format;
        QString path;
        const char *says;
    };
    QFile notADatabase(path(QStringLiteral("plain.txt")));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write("this is no database, not even close to one; it is long enough to be read as a header");
    notADatabase.close();
    IsamTarget::Options paradox;
    paradox.versionName = QStringLiteral("Paradox 5.x;");
    const Case cases[] = {
        { Format::Access, path(QStringLiteral("missing.db")), "does not exist" },
        { Format::Access, path(QStringLiteral("plain.txt")), "not a database" },
        { Format::DBase, path(QStringLiteral("nofolder")), "does not exist" },
        { Format::Text, path(QStringLiteral("plain.txt")), "is not a folder" },
        { Format::Excel, path(QStringLiteral("nofolder/out.xlsx")), "does not exist" },
        { Format::Lotus, path(), "is a folder" },
        { Format::Paradox, path(QStringLiteral("nofolder")), "does not exist" },
    };
    for (const Case &c : cases) {
        QString error;
        auto t = IsamTarget::open(c.format, c.path, paradox, &error);
        EXPECT_FALSE(t) << c.says;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
}

TEST_F(IsamTargetTest, DbaseRefusesNamesItWouldCutAndTextsItWouldCut)
{
    auto t = openTarget(Format::DBase, {});
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->createTable(QStringLiteral("T"),
        { { QStringLiteral("CUSTOMER_NAME"), QStringLiteral("Long") },
            { QStringLiteral("CUSTOMER_NUMBER"), QStringLiteral("Long") } }));
    EXPECT_TRUE(t->error().contains(u"first 10")) << t->error().toStdString();
    EXPECT_FALSE(t->createTable(QStringLiteral("T"), { { QStringLiteral("A B"), QStringLiteral("Long") } }));

    auto u = openTarget(Format::DBase, {});
    ASSERT_TRUE(u->createTable(QStringLiteral("SHORTTEXT"),
        { { QStringLiteral("N"), QStringLiteral("Long") },
            { QStringLiteral("NAME"), QStringLiteral("VarChar(20)") } }));
    EXPECT_FALSE(u->appendRow({ 1, QString(21, u'x') }));
    EXPECT_TRUE(u->rowError().contains(u"NAME")) << u->rowError().toStdString();
    EXPECT_FALSE(u->appendRow({ 3, QStringLiteral("\u65e5\u672c") }));
    EXPECT_TRUE(u->rowError().contains(u"Windows-1252")) << u->rowError().toStdString();
    ASSERT_TRUE(u->finish());
}

// Texts longer than a dBASE field goes to the memo file; DATE columns are
// date fields, date-times stay text.
TEST_F(IsamTargetTest, DbaseKeepsLongTextsInMemosAndDatesInDateFields)
{
    auto t = openTarget(Format::DBase, {});
    ASSERT_TRUE(t);
    IsamColumn day { QStringLiteral("DAY"), QStringLiteral("DateTime") };
    day.dateOnly = true;
    ASSERT_TRUE(t->createTable(QStringLiteral("MEMOS"),
        { { QStringLiteral("N"), QStringLiteral("Long") }, { QStringLiteral("NOTE"), QStringLiteral("LongText") },
            { QStringLiteral("FULL"), QStringLiteral("VarChar(255)") }, day,
            { QStringLiteral("AT"), QStringLiteral("DateTime") } }))
        << t->error().toStdString();
    const QString longText = QString(300, u'x') + QStringLiteral(" caf\u00e9 ") + QString(700, u'y');
    const QString full(255, u'f');
    const QDateTime at(QDate(2024, 3, 2), QTime(13, 5));
    EXPECT_TRUE(t->appendRow({ 1, longText, full, QDate(2024, 2, 29), at })) << t->rowError().toStdString();
    EXPECT_TRUE(t->appendRow({ 2, QStringLiteral("short"), omb::dbNull(), omb::dbNull(), omb::dbNull() }));
    // A time of day has no place in a date field: refused, not cut.
    EXPECT_FALSE(t->appendRow({ 3, QString(), QString(), at, at }));
    EXPECT_TRUE(t->rowError().contains(u"DAY")) << t->rowError().toStdString();
    EXPECT_TRUE(t->appendRow({ 4, QString(1200, u'z'), QStringLiteral("f"), QDate(1999, 12, 31), omb::dbNull() }));
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    EXPECT_EQ(t->rowsKept(), 3);
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("dbf"), path(QStringLiteral("MEMOS.dbf")));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), 0x83);
    EXPECT_EQ(back.meta.value(QLatin1String("types")).toArray().toVariantList(),
        QVariantList({ "N11.0", "M10.0", "M10.0", "D8.0", "C23.0" }));
    ASSERT_EQ(back.rows.size(), 3);
    EXPECT_EQ(back.rows[0], QStringList({ "1", longText, full, "2024-02-29", "2024-03-02 13:05:00" }));
    EXPECT_EQ(back.rows[1], QStringList({ "2", "short", N, N, "" }));
    EXPECT_EQ(back.rows[2], QStringList({ "4", QString(1200, u'z'), "f", "1999-12-31", "" }));
}

TEST_F(IsamTargetTest, ParadoxWritesDatesInDateFieldsAndTheLevelItIsAskedFor)
{
    struct Case
    {
        const char *version;
        int versionByte;
        const char *types;
    };
    // Field types: 1 Alpha, 2 Date, 3 Short, 4 Long, 6 Number, 9 Logical, 0x15 Timestamp.
    const Case cases[] = {
        { "Paradox 3.x;", 3, "03.2 02.4 01.23 03.2 01.10" },
        { "Paradox 4.x;", 9, "03.2 02.4 01.23 03.2 01.10" },
        { "Paradox 5.x;", 11, "03.2 02.4 15.8 09.1 01.10" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir dir;
        auto t = openAt(Format::Paradox, dir.path(), c.version);
        ASSERT_TRUE(t);
        IsamColumn day { QStringLiteral("Day"), QStringLiteral("DateTime") };
        day.dateOnly = true;
        ASSERT_TRUE(t->createTable(QStringLiteral("Levels"),
            { { QStringLiteral("Short id"), QStringLiteral("Short") }, day,
                { QStringLiteral("At"), QStringLiteral("DateTime") }, { QStringLiteral("Ok"), QStringLiteral("Bit") },
                { QStringLiteral("Name"), QStringLiteral("VarChar(10)") } }))
            << t->error().toStdString();
        EXPECT_TRUE(t->appendRow(
            { -5, QDate(1, 1, 1), QDateTime(QDate(2024, 3, 2), QTime(13, 5)), true, QStringLiteral("\u00c5se") }))
            << t->rowError().toStdString();
        EXPECT_FALSE(t->appendRow({ -32768, QDate(2024, 1, 1), omb::dbNull(), false, QString() }));
        EXPECT_FALSE(t->appendRow({ 1, QDate(2024, 1, 1), omb::dbNull(), false, QString(11, u'x') }));
        EXPECT_TRUE(t->appendRow({ 32767, QDate(2024, 12, 31), omb::dbNull(), false, omb::dbNull() }));
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), dir.filePath(QStringLiteral("Levels.db")));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), c.versionByte);
        EXPECT_EQ(back.meta.value(QLatin1String("count")).toInt(), 2);
        QStringList types;
        for (const QJsonValue &v : back.meta.value(QLatin1String("types")).toArray())
            types << v.toString();
        EXPECT_EQ(types.join(u' '), QString::fromLatin1(c.types));
        EXPECT_EQ(back.columns, QStringList({ "Short id", "Day", "At", "Ok", "Name" }));
        const bool five = c.versionByte == 11;
        ASSERT_EQ(back.rows.size(), 2);
        EXPECT_EQ(
            back.rows[0], QStringList({ "-5", "0001-01-01", "2024-03-02 13:05:00", five ? "T" : "1", "\u00c5se" }));
        EXPECT_EQ(back.rows[1], QStringList({ "32767", "2024-12-31", N, five ? "F" : "0", N }));
    }
}

TEST_F(IsamTargetTest, Wk1RefusesTextOutsideItsCodePageRowByRow)
{
    auto t = openTarget(Format::Lotus, QStringLiteral("t.wk1"));
    ASSERT_TRUE(t->createTable(QStringLiteral("T"), { { QStringLiteral("A"), QStringLiteral("VarChar(20)") } }));
    EXPECT_FALSE(t->appendRow({ QStringLiteral("\u20ac 5") }));
    EXPECT_TRUE(t->appendRow({ QStringLiteral("caf\u00e9") }));
    ASSERT_TRUE(t->finish());
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("wk1"), path(QStringLiteral("t.wk1")));
    EXPECT_EQ(back.rows, QList<QStringList> { { QStringLiteral("caf\u00e9") } });
    EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), 0x0406);
    EXPECT_EQ(back.meta.value(QLatin1String("range")).toArray().at(3).toInt(), 1);
}

TEST_F(IsamTargetTest, TextAndHtmlStartWithAByteOrderMarkOnlyWhenAsked)
{
    for (const bool bom : { false, true }) {
        IsamTarget::Options options;
        options.utf8ByteOrderMark = bom;
        for (const Format f : { Format::Text, Format::Html }) {
            auto t = openTarget(f, {}, options);
            const QString name = QStringLiteral("B%1").arg(int(bom));
            ASSERT_TRUE(t->createTable(name, { { QStringLiteral("A"), QStringLiteral("VarChar(9)") } }));
            ASSERT_TRUE(t->appendRow({ QStringLiteral("\u00e5") }));
            ASSERT_TRUE(t->finish());
            const bool text = f == Format::Text;
            const IsamReadBack back = IsamReadBack::file(
                text ? QStringLiteral("text") : QStringLiteral("html"), path(name + (text ? ".txt" : ".htm")));
            EXPECT_EQ(back.meta.value(QLatin1String("bom")).toBool(), bom);
            EXPECT_EQ(back.rows, QList<QStringList> { { QStringLiteral("\u00e5") } });
        }
    }
}

// A text file meant for a spreadsheet: with the guard, texts that a
// spreadsheet program would run as formulas begin with an apostrophe; numbers
// and other texts are written as they are. Without it every value is exact.
TEST_F(IsamTargetTest, TheTextTargetGuardsFormulasOnlyWhenAsked)
{
    const QString formula = QStringLiteral("=cmd|' /C calc'!A0");
    const QList<QList<QVariant>> rows = { { formula, -5 }, { QStringLiteral("+1"), 1 }, { QStringLiteral("-x"), 2 },
        { QStringLiteral("@SUM(A1)"), 3 }, { QStringLiteral("a=b"), 4 }, { QString(), 5 } };
    for (const bool guard : { false, true }) {
        SCOPED_TRACE(guard);
        IsamTarget::Options options;
        options.spreadsheetFormulaGuard = guard;
        auto t = openTarget(Format::Text, {}, options);
        const QString name = QStringLiteral("G%1").arg(int(guard));
        ASSERT_TRUE(t->createTable(name,
            { { QStringLiteral("T"), QStringLiteral("VarChar(40)") },
                { QStringLiteral("N"), QStringLiteral("Long") } }));
        for (const QList<QVariant> &r : rows)
            ASSERT_TRUE(t->appendRow(r)) << t->rowError().toStdString();
        ASSERT_TRUE(t->finish());
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("text"), path(name + ".txt"));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        const QString q = guard ? QStringLiteral("'") : QString();
        const QList<QStringList> expected = { { q + formula, "-5" }, { q + "+1", "1" }, { q + "-x", "2" },
            { q + "@SUM(A1)", "3" }, { "a=b", "4" }, { "", "5" } };
        EXPECT_EQ(back.rows, expected);
    }
}

// Six rows in a row whose texts hold characters a code page may lack: every
// one the target's code page lacks is refused with that character in its
// reason, however many were refused before it (a converter reset after the
// first would write the rest with its substitute byte); the others are
// written as they are.
TEST_F(IsamTargetTest, EveryTextOutsideTheCodePageIsRefusedNotOnlyTheFirst)
{
    struct Case
    {
        const char *label;
        Format format;
        const char *version;
        const char *reader;
        const char *file;
        bool cp437; // else Windows-1252
    };
    const Case cases[] = {
        { "dBASE", Format::DBase, "", "dbf", "CP.dbf", false },
        { "Paradox 3.x", Format::Paradox, "Paradox 3.x;", "px", "CP.db", true },
        { "Paradox 4.x", Format::Paradox, "Paradox 4.x;", "px", "CP.db", false },
        { "Paradox 5.x", Format::Paradox, "Paradox 5.x;", "px", "CP.db", false },
        { "WK1", Format::Lotus, "", "wk1", "cp.wk1", true },
        { "WK3", Format::Lotus, "Lotus WK3;", "wk3", "cp.wk3", true },
    };
    const QString texts[]
        = { QStringLiteral("a \u4e2d b"), QStringLiteral("\u03a9"), QStringLiteral("\u2554\u2550\u2557"),
              QStringLiteral("\u20ac 5"), QStringLiteral("\u4e2d\u6587"), QStringLiteral("\u03a9\u03a9") };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString lacking
            = c.cp437 ? QStringLiteral("\u4e2d\u6587\u20ac") : QStringLiteral("\u4e2d\u6587\u03a9\u2554\u2550\u2557");
        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        auto t = openAt(c.format, c.format == Format::Lotus ? file : dir.path(), c.version);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(QStringLiteral("CP"),
            { { QStringLiteral("N"), QStringLiteral("Long") },
                { QStringLiteral("T"), QStringLiteral("VarChar(20)") } }))
            << t->error().toStdString();
        QStringList kept { QStringLiteral("before") };
        ASSERT_TRUE(t->appendRow({ 0, kept[0] })) << t->rowError().toStdString();
        int refused = 0;
        for (int i = 0; i < 6; ++i) {
            const QString &text = texts[i];
            QString missing;
            for (const QChar ch : text)
                if (missing.isEmpty() && lacking.contains(ch))
                    missing = ch;
            const bool written = t->appendRow({ i + 1, text });
            EXPECT_EQ(written, missing.isEmpty()) << "row " << i + 1;
            if (written) {
                kept << text;
                continue;
            }
            ++refused;
            EXPECT_TRUE(t->rowError().startsWith(u"T:")) << t->rowError().toStdString();
            EXPECT_TRUE(t->rowError().contains(missing)) << "row " << i + 1 << ": " << t->rowError().toStdString();
        }
        EXPECT_EQ(refused, c.cp437 ? 3 : 5);
        ASSERT_TRUE(t->appendRow({ 7, QStringLiteral("after") })) << t->rowError().toStdString();
        kept << QStringLiteral("after");
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        EXPECT_EQ(t->rowsAppended(), kept.size());

        const IsamReadBack back = IsamReadBack::file(QString::fromLatin1(c.reader), file);
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        const QStringList read = back.column(1);
        EXPECT_EQ(read, kept);
    }
}

// A record of 150 bytes and more: pxlib would declare 16 KB blocks, which
// levels 3 and 4 do not know; they get blocks of at most 4 KB, and a record no
// block of the level holds is refused when the table is made.
TEST_F(IsamTargetTest, ParadoxBlocksAreTheSizesTheLevelKnows)
{
    struct Case
    {
        const char *version;
        int largestKb;
    };
    const Case cases[] = { { "Paradox 3.x;", 4 }, { "Paradox 4.x;", 4 }, { "Paradox 5.x;", 16 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir dir;
        auto t = openAt(Format::Paradox, dir.path(), c.version);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(QStringLiteral("Wide"),
            { { QStringLiteral("N"), QStringLiteral("Long") },
                { QStringLiteral("T"), QStringLiteral("VarChar(150)") } }))
            << t->error().toStdString();
        // Several blocks' worth of rows.
        QStringList texts;
        for (int i = 0; i < 300; ++i) {
            texts << QStringLiteral("%1 ").arg(i).leftJustified(150, QChar(u'a' + i % 26));
            ASSERT_TRUE(t->appendRow({ i, texts.back() })) << t->rowError().toStdString();
        }
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), dir.filePath(QStringLiteral("Wide.db")));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_GE(back.meta.value(QLatin1String("recordSize")).toInt(), 150);
        const int blockKb = back.meta.value(QLatin1String("blockKb")).toInt();
        EXPECT_GE(blockKb, 1);
        EXPECT_LE(blockKb, c.largestKb);
        EXPECT_EQ(back.meta.value(QLatin1String("count")).toInt(), 300);
        ASSERT_EQ(back.rows.size(), 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(back.rows[i].value(1), texts[i]) << "row " << i;

        // The widest record a block of the level holds, and one byte more: a
        // text field of 255 bytes per column, and the last one cut to fit.
        const int room = c.largestKb * 1024 - 6;
        for (const int extra : { 0, 1 }) {
            QList<IsamColumn> columns;
            int size = 0;
            while (size < room + extra) {
                const int width = qMin(255, room + extra - size);
                columns << IsamColumn { QStringLiteral("C%1").arg(columns.size()),
                    QStringLiteral("VarChar(%1)").arg(width) };
                size += width;
            }
            auto w = openAt(Format::Paradox, dir.path(), c.version);
            ASSERT_TRUE(w);
            const QString name = QStringLiteral("Widest%1").arg(extra);
            if (extra) {
                EXPECT_FALSE(w->createTable(name, columns));
                EXPECT_TRUE(w->error().contains(u"block")) << w->error().toStdString();
                EXPECT_FALSE(QFile::exists(dir.filePath(name + QStringLiteral(".db"))));
                continue;
            }
            ASSERT_TRUE(w->createTable(name, columns)) << w->error().toStdString();
            QList<QVariant> row;
            for (const IsamColumn &col : columns)
                row << QString(IsamType::parse(col.typeText).size, u'z');
            ASSERT_TRUE(w->appendRow(row)) << w->rowError().toStdString();
            ASSERT_TRUE(w->appendRow(row)) << w->rowError().toStdString();
            ASSERT_TRUE(w->finish()) << w->error().toStdString();
            const IsamReadBack widest = IsamReadBack::file(QStringLiteral("px"), dir.filePath(name + ".db"));
            ASSERT_TRUE(widest.failure.isEmpty()) << widest.failure.toStdString();
            EXPECT_EQ(widest.meta.value(QLatin1String("recordSize")).toInt(), room);
            EXPECT_EQ(widest.meta.value(QLatin1String("blockKb")).toInt(), c.largestKb);
            ASSERT_EQ(widest.rows.size(), 2);
            EXPECT_EQ(widest.rows[1].value(columns.size() - 1), row.back().toString());
        }
    }
}

// NaN and the infinities in a text file, as PostgreSQL's COPY writes them;
// the targets that cannot keep them still refuse them.
TEST_F(IsamTargetTest, TheTextTargetWritesNaNAndInfinitiesAsPostgreSqlDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    auto t = openTarget(Format::Text, {});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->createTable(QStringLiteral("NF"),
        { { QStringLiteral("D"), QStringLiteral("Double") }, { QStringLiteral("S"), QStringLiteral("Single") } }));
    const QList<QList<QVariant>> rows = { { std::nan(""), 1.5 }, { inf, -inf }, { -inf, QStringLiteral("NaN") },
        { QStringLiteral(" Infinity "), QStringLiteral("-inf") }, { 2.5, omb::dbNull() } };
    for (const QList<QVariant> &r : rows)
        ASSERT_TRUE(t->appendRow(r)) << t->rowError().toStdString();
    EXPECT_FALSE(t->appendRow({ QStringLiteral("nanny"), 1 }));
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    QFile file(path(QStringLiteral("NF.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray("\"D\",\"S\"\r\nNaN,1.5\r\nInfinity,-Infinity\r\n-Infinity,NaN\r\nInfinity,-Infinity\r\n2.5,\r\n"));

    // HTML writes them as the grid shows them; dBASE refuses them, naming them so.
    auto html = openTarget(Format::Html, {});
    ASSERT_TRUE(html->createTable(QStringLiteral("NFH"), { { QStringLiteral("D"), QStringLiteral("Double") } }));
    for (const double d : { std::nan(""), inf, -inf })
        EXPECT_TRUE(html->appendRow({ d })) << html->rowError().toStdString();
    ASSERT_TRUE(html->finish());
    const IsamReadBack page = IsamReadBack::file(QStringLiteral("html"), path(QStringLiteral("NFH.htm")));
    ASSERT_TRUE(page.failure.isEmpty()) << page.failure.toStdString();
    EXPECT_EQ(page.column(0), QStringList({ "NaN", "Infinity", "-Infinity" }));
    auto dbase = openTarget(Format::DBase, {});
    ASSERT_TRUE(dbase->createTable(QStringLiteral("NFD"), { { QStringLiteral("D"), QStringLiteral("Double") } }));
    const struct
    {
        QVariant value;
        const char *reason;
    } refused[] = {
        { std::nan(""), "D: NaN is not a finite number" },
        { -inf, "D: -Infinity is not a finite number" },
        { QStringLiteral("-inf"), "D: -Infinity is not a finite number" },
        { std::numeric_limits<double>::max(), "D: 1.79769313486232E+308 is too large for a dBASE number" },
    };
    for (const auto &r : refused) {
        EXPECT_FALSE(dbase->appendRow({ r.value }));
        EXPECT_EQ(dbase->rowError(), QLatin1String(r.reason));
    }
    ASSERT_TRUE(dbase->finish());
}

// A dBASE N field writes a double in the grid's digits rounded to its
// decimal places; a value that is not zero but has no digit within them would
// be written as zero, and is refused, naming it, as every N field's type does.
// Honest roundings stay written.
TEST_F(IsamTargetTest, DbaseNumberFieldsRefuseAValueThatRoundsToZero)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct
    {
        const char *type;
        double value;
        const char *written; // null: refused
        const char *reason = nullptr;
    } cases[] = {
        { "Double", tiny, nullptr,
            "N: 4.94065645841247E-324 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Double", -tiny, nullptr,
            "N: -4.94065645841247E-324 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Double", 1e-11, nullptr,
            "N: 0.00000000001 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Single", 4.9e-11, nullptr,
            "N: 0.000000000049 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Double", 5e-11, "0.0000000001" },
        { "Double", 1.23456789012345, "1.2345678901" },
        { "Double", 0.0, "0.0000000000" },
        { "Double", -0.0, "0.0000000000" },
        { "Decimal(10,2)", tiny, nullptr,
            "N: '4.94065645841247E-324' is not zero, but has no digit within 2 decimal places" },
        { "Decimal(10,2)", -0.004, nullptr, "N: '-0.004' is not zero, but has no digit within 2 decimal places" },
        { "Decimal(10,2)", 0.005, "0.01" },
        { "Decimal(10,2)", 12.5, "12.50" },
        { "Decimal(10,0)", 0.4, nullptr, "N: '0.4' is not zero, but has no digit within 0 decimal places" },
        { "Decimal(10,0)", 0.5, "1" },
        { "Currency", 0.00004, nullptr, "N: '0.00004' is not zero, but has no digit within 4 decimal places" },
        { "Currency", 0.00005, "0.0001" },
    };
    int table = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
        const QString name = QStringLiteral("NZ%1").arg(++table);
        auto t = openTarget(Format::DBase, {});
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(name, { { QStringLiteral("N"), QLatin1String(c.type) } }))
            << t->error().toStdString();
        EXPECT_EQ(t->appendRow({ c.value }), c.written != nullptr);
        EXPECT_EQ(t->rowError(), QLatin1String(c.reason));
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("dbf"), path(name + QStringLiteral(".dbf")));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_EQ(back.column(0), c.written ? QStringList { QLatin1String(c.written) } : QStringList());
    }
}

namespace {

struct RaceCase
{
    const char *label;
    Format format;
    const char *reader;
    const char *file; // the table's file: in the folder, or the workbook
    const char *version = "";
};

void PrintTo(const RaceCase &c, std::ostream *os)
{
    *os << c.label;
}

// Ends of pipes, closed when the test leaves however it leaves: a child
// waiting on a closed pipe goes on by itself.
struct Fd
{
    int fd = -1;
    ~Fd() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

struct Pipe
{
    Fd read, write;
    Pipe()
    {
        int fds[2];
        if (::pipe(fds) == 0) {
            read.fd = fds[0];
            write.fd = fds[1];
        }
    }
};

class IsamRaceTest : public ::testing::TestWithParam<RaceCase>
{
protected:
    QTemporaryDir m_dir;

    // Two rows marked with `who` in a table made and filled, not yet finished;
    // none, with the reason in why, where it could not be.
    std::unique_ptr<IsamTarget> startExport(const QString &who, QString &why)
    {
        const RaceCase &c = GetParam();
        const bool folder = c.format != Format::Excel && c.format != Format::Lotus;
        auto t = openAt(c.format, folder ? m_dir.path() : m_dir.filePath(QString::fromLatin1(c.file)), c.version);
        if (!t) {
            why = QStringLiteral("the target was not opened");
            return nullptr;
        }
        // The note is long enough for dBASE's memo file.
        bool made = t->createTable(QStringLiteral("RACE"),
            { { QStringLiteral("N"), QStringLiteral("Long") }, { QStringLiteral("WHO"), QStringLiteral("VarChar(10)") },
                { QStringLiteral("NOTE"), QStringLiteral("LongText") } });
        for (int i = 1; made && i <= 2; ++i)
            made = t->appendRow({ i, who, who + QStringLiteral(" wrote this note. ").repeated(12) });
        if (!made) {
            why = t->error();
            return nullptr;
        }
        return t;
    }
};

} // namespace

// Two processes export to one table name at once: the rename that puts a file
// in place refuses to replace one, so exactly one export is kept, whole, and
// the other says the table was made by someone else; no temporary is left.
// dBASE's table and memo file are both the winner's.
TEST_P(IsamRaceTest, TwoProcessesExportingToOneNameKeepOneTableWhole)
{
    const RaceCase &c = GetParam();
    Pipe ready, go, result;
    ASSERT_GE(ready.read.fd, 0);
    ASSERT_GE(go.read.fd, 0);
    ASSERT_GE(result.read.fd, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ready.read.close();
        go.write.close();
        result.read.close();
        QString why;
        auto t = startExport(QStringLiteral("child"), why);
        // 'r', or 'x' and the reason, ending with a line feed.
        const QByteArray state = t ? QByteArray("r\n") : "x" + why.toUtf8() + '\n';
        (void)!::write(ready.write.fd, state.constData(), std::size_t(state.size()));
        char byte = 0;
        (void)!::read(go.read.fd, &byte, 1);
        const bool kept = t && t->finish();
        const QByteArray answer = (kept ? QByteArray("1") : QByteArray("0")) + (t ? t->error().toUtf8() : "not made");
        (void)!::write(result.write.fd, answer.constData(), std::size_t(answer.size()));
        ::_exit(0);
    }
    ready.write.close();
    go.read.close();
    result.write.close();
    QString why;
    auto mine = startExport(QStringLiteral("parent"), why);
    ASSERT_TRUE(mine) << why.toStdString();
    QByteArray state;
    char byte = 0;
    while (!state.endsWith('\n') && ::read(ready.read.fd, &byte, 1) == 1)
        state.append(byte);
    ASSERT_TRUE(state == "r\n") << "the child could not make its table: " << state.mid(1).trimmed().toStdString();
    // Both tables are made and filled: both finish at once.
    ASSERT_EQ(::write(go.write.fd, "g", 1), 1);
    const bool keptHere = mine->finish();
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(result.read.fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(answer.isEmpty());
    const bool keptThere = answer.startsWith('1');
    ASSERT_NE(keptHere, keptThere) << "parent: " << mine->error().toStdString() << "; child: " << answer.constData();
    const QString loserError = keptHere ? QString::fromUtf8(answer.mid(1)) : mine->error();
    EXPECT_TRUE(loserError.contains(u"made by someone else")) << loserError.toStdString();
    if (!keptHere) {
        EXPECT_EQ(mine->rowsKept(), 0);
    }

    const QString winner = keptHere ? QStringLiteral("parent") : QStringLiteral("child");
    const IsamReadBack back
        = IsamReadBack::file(QString::fromLatin1(c.reader), m_dir.filePath(QString::fromLatin1(c.file)));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    ASSERT_EQ(back.rows.size(), 2);
    for (const QStringList &row : back.rows) {
        EXPECT_EQ(row.value(1), winner);
        EXPECT_TRUE(row.value(2).startsWith(winner + QStringLiteral(" wrote"))) << row.value(2).toStdString();
    }
    QStringList expected { QString::fromLatin1(c.file) };
    if (c.format == Format::DBase)
        expected << QStringLiteral("RACE.dbt");
    expected.sort();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(Targets, IsamRaceTest,
    ::testing::Values(RaceCase { "Dbf", Format::DBase, "dbf", "RACE.dbf" },
        RaceCase { "Paradox", Format::Paradox, "px", "RACE.db", "Paradox 5.x;" },
        RaceCase { "Xlsx", Format::Excel, "xlsx", "race.xlsx" }, RaceCase { "Wk1", Format::Lotus, "wk1", "race.wk1" },
        RaceCase { "Wk3", Format::Lotus, "wk3", "race.wk3", "Lotus WK3;" },
        RaceCase { "Html", Format::Html, "html", "RACE.htm" }, RaceCase { "Text", Format::Text, "text", "RACE.txt" }),
    [](const ::testing::TestParamInfo<RaceCase> &p) { return std::string(p.param.label); });

// dBASE's table and memo file are made together or not at all: a file that
// appeared under either name during the export is left as it is, and the
// export makes neither.
TEST_F(IsamTargetTest, DbaseMakesItsTableAndMemoFileTogetherOrNeither)
{
    for (const char *suffix : { ".dbf", ".dbt" }) {
        SCOPED_TRACE(suffix);
        QTemporaryDir dir;
        QString error;
        auto t = IsamTarget::open(Format::DBase, dir.path(), {}, &error);
        ASSERT_TRUE(t) << error.toStdString();
        ASSERT_TRUE(t->createTable(QStringLiteral("BOTH"),
            { { QStringLiteral("N"), QStringLiteral("Long") },
                { QStringLiteral("NOTE"), QStringLiteral("LongText") } }));
        ASSERT_TRUE(t->appendRow({ 1, QString(600, u'n') }));
        const QString foreign = dir.filePath(QStringLiteral("BOTH") + QLatin1String(suffix));
        ASSERT_TRUE(SafeFileWriter::writeFile(foreign, "someone else's"));
        EXPECT_FALSE(t->finish());
        EXPECT_TRUE(t->error().contains(u"made by someone else")) << t->error().toStdString();
        EXPECT_EQ(t->rowsKept(), 0);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("BOTH") + QLatin1String(suffix) });
        QFile kept(foreign);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("someone else's"));
    }
}

// The pages pxlib writes through, against the same reads and writes on a
// plain array: small writes all over a file many times larger than the pages
// held, reads of pages let go and read in again, and the file as flush()
// leaves it.
TEST(IsamPagedFileTest, ReadsAndWritesAsAFileDoes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("paged")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray start(1000, 's');
    ASSERT_EQ(file.write(start), start.size());
    ASSERT_TRUE(file.flush());
    QByteArray model = start;
    IsamPagedFile paged(file.handle(), start.size());
    std::mt19937 random(7);
    const qint64 span = 40 * IsamPagedFile::PageSize;
    for (int i = 0; i < 20000; ++i) {
        const qint64 at = qint64(random() % std::uint32_t(span));
        const int length = i % 50 == 0 ? int(random() % 70000) : int(random() % 8) + 1;
        ASSERT_EQ(paged.seek(at, SEEK_SET), 0);
        if (random() % 3 == 0) {
            QByteArray got(length, '\0');
            const std::size_t n = paged.read(got.data(), std::size_t(length));
            const qint64 expected = qBound(qint64(0), qint64(model.size()) - at, qint64(length));
            ASSERT_EQ(qint64(n), expected) << "read at " << at;
            ASSERT_EQ(got.left(qsizetype(n)), model.mid(at, qsizetype(n))) << "read at " << at;
            continue;
        }
        const QByteArray bytes(length, char('a' + i % 26));
        ASSERT_EQ(paged.write(bytes.constData(), std::size_t(length)), std::size_t(length));
        if (model.size() < at + length)
            model.resize(at + length, '\0');
        model.replace(at, length, bytes);
        ASSERT_EQ(paged.tell(), at + length);
    }
    EXPECT_EQ(paged.size(), model.size());
    ASSERT_TRUE(paged.flush());
    EXPECT_EQ(paged.error(), 0);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == model);
    EXPECT_EQ(paged.seek(-1, SEEK_SET), -1);
}

// Thousands of wide rows, megabytes more than the pages held: every row reads
// back as it was written.
TEST_F(IsamTargetTest, ParadoxKeepsEveryRowOfALargeTable)
{
    auto t = openAt(Format::Paradox, path(), "Paradox 5.x;");
    ASSERT_TRUE(t);
    QList<IsamColumn> columns { { QStringLiteral("N"), QStringLiteral("Long") } };
    for (int c = 1; c <= 8; ++c)
        columns << IsamColumn { QStringLiteral("T%1").arg(c), QStringLiteral("VarChar(255)") };
    ASSERT_TRUE(t->createTable(QStringLiteral("Large"), columns)) << t->error().toStdString();
    const int rows = 4000;
    const auto text = [](int row, int column) {
        return QStringLiteral("%1.%2 ").arg(row).arg(column).leftJustified(200 + (row + column) % 50, u'x');
    };
    for (int r = 0; r < rows; ++r) {
        QList<QVariant> values { r };
        for (int c = 1; c <= 8; ++c)
            values << text(r, c);
        ASSERT_TRUE(t->appendRow(values)) << t->rowError().toStdString();
    }
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), path(QStringLiteral("Large.db")));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    ASSERT_EQ(back.rows.size(), rows);
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(back.rows[r].value(0), QString::number(r));
        for (int c = 1; c <= 8; ++c)
            ASSERT_EQ(back.rows[r].value(c), text(r, c)) << "row " << r << " column " << c;
    }
}

// Binary data is text in every target that has no binary field, in the one
// hexadecimal form the result grid shows.
TEST_F(IsamTargetTest, BinaryValuesAreWrittenInTheGridsHexadecimal)
{
    const struct
    {
        Format format;
        const char *reader;
        const char *file;
        const char *version;
    } cases[] = {
        { Format::Paradox, "px", "BIN.db", "Paradox 5.x;" },
        { Format::Paradox, "px", "BIN.db", "Paradox 3.x;" },
        { Format::DBase, "dbf", "BIN.dbf", "" },
        { Format::Text, "text", "BIN.txt", "" },
        { Format::Excel, "xlsx", "bin.xlsx", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.version);
        QTemporaryDir dir;
        const bool folder = c.format != Format::Excel;
        auto t = openAt(c.format, folder ? dir.path() : dir.filePath(QLatin1String(c.file)), c.version);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(QStringLiteral("BIN"),
            { { QStringLiteral("K"), QStringLiteral("Short") },
                { QStringLiteral("B"), QStringLiteral("VarBinary(4)") } }))
            << t->error().toStdString();
        EXPECT_TRUE(t->appendRow({ 1, QByteArray("\x00\xff\xab\x0c", 4) })) << t->rowError().toStdString();
        EXPECT_TRUE(t->appendRow({ 2, QByteArray("\x7f", 1) })) << t->rowError().toStdString();
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QLatin1String(c.reader), dir.filePath(QLatin1String(c.file)));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        ASSERT_EQ(back.rows.size(), 2);
        EXPECT_EQ(back.rows[0].value(1), omb::binaryHex(QByteArray("\x00\xff\xab\x0c", 4)));
        EXPECT_EQ(back.rows[0].value(1), "00ffab0c");
        EXPECT_EQ(back.rows[1].value(1), "7f");
    }
}
