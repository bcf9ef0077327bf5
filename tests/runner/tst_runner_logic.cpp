/*
 * Unit tests of the runner's pure helpers, run without a host connection: SQLStmtRunner's
 * statement classification, name quoting, clock and the state of a new runner; AdoHelpers' tables
 * of ADO type codes; and BindValue::convert, which turns the text typed for a bind parameter into
 * a typed value or an error message. Each TEST stands alone. The bind helper below wraps convert
 * so that each case reads as one call returning the ok flag, the value and the message. Expected
 * messages are compared word for word, so any change to a message's wording must be made here as
 * well.
 */
#include "AdoHelpers.h"
#include "BindValue.h"
#include "SQLStmtRunner.h"
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>

#include <QDateTime>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

// statementKey skips leading blanks and comments, then takes up to four characters, uppercased
// ("select" gives "SELE"). kindForKey maps that key to a number: 2 for SELE, WITH and SHOW; 1 for
// CALL and "{CAL"; 3, 4 and 5 for INSE, UPDA and DELE; 0 for "400" followed by a blank or the end
// of the text; and 6 for anything else, including "", "SEL" and "400D".
TEST(SQLStmtRunnerTest, ClassifiesStatementsByTheirFirstWord)
{
    // Each case holds the statement text, its expected key and its expected kind.
    const struct
    {
        const char *text;
        const char *key;
        int kind;
    } cases[] = {
        { "select * from t", "SELE", 2 }, { "SELECT 1", "SELE", 2 },
        { "  select * from t", "SELE", 2 }, // indented: still a query
        { "\r\n\tSelect a from t", "SELE", 2 },
        { "-- list them\nselect * from t", "SELE", 2 }, // a leading comment is no statement word
        { "/* why */ select 1", "SELE", 2 },
        { "/* a */ -- b\n  /* c */ WITH x AS (select 1) select * from x", "WITH", 2 },
        { "with x as (select 1) select * from x", "WITH", 2 }, { "show tables", "SHOW", 2 },
        { "CALL lib.proc(?)", "CALL", 1 }, { "call lib.proc()", "CALL", 1 }, { "{CALL lib.proc(?)}", "{CAL", 1 },
        { "  {call lib.proc}", "{CAL", 1 }, { "insert into t values (1)", "INSE", 3 },
        { "UPDATE t set a = 1", "UPDA", 4 }, { "delete from t", "DELE", 5 }, { "values 1", "VALU", 6 },
        { "declare global temporary table x (a int)", "DECL", 6 }, { "create table t (a int)", "CREA", 6 },
        { "sel", "SEL", 6 }, { "", "", 6 }, { "400 DSPJOBLOG", "400", 0 }, { "  400 SNDMSG MSG('x')", "400", 0 },
        { "-- host\n400 CHGJOB", "400", 0 }, { "400", "400", 0 },
        { "400DSPJOBLOG", "400D", 6 }, // no blank after 400: not a host command
    };
    for (const auto &c : cases) {
        const QString key = SQLStmtRunner::statementKey(QString::fromLatin1(c.text));
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.text;
        EXPECT_EQ(SQLStmtRunner::kindForKey(key), c.kind) << c.text;
    }
}

TEST(SQLStmtRunnerTest, HostCommandTextStartsAfterTheKeyword)
{
    EXPECT_EQ(SQLStmtRunner::stripLeading(QStringLiteral("  400 DSPJOBLOG")).mid(3).trimmed(), "DSPJOBLOG");
    EXPECT_EQ(SQLStmtRunner::stripLeading(QStringLiteral("/* x */400 CHGJOB")).mid(3).trimmed(), "CHGJOB");
    // an unterminated comment swallows the rest
    EXPECT_EQ(SQLStmtRunner::stripLeading(QStringLiteral("/* select 1")), QString());
}

// Per these cases, a name of uppercase letters, digits, _, # and $ that does not start with a
// digit is left as it is. Any other name is put in double quotes, and any quote inside it is
// doubled, so the injected text in the sixth case stays within one quoted identifier.
TEST(SQLStmtRunnerTest, GeneratedCallNamesAreQuotedWhenNotOrdinary)
{
    EXPECT_EQ(SQLStmtRunner::db2Name("DEMOLIB"), "DEMOLIB");
    EXPECT_EQ(SQLStmtRunner::db2Name("CUST_SUMMARY"), "CUST_SUMMARY");
    EXPECT_EQ(SQLStmtRunner::db2Name("#LIB$1"), "#LIB$1");
    EXPECT_EQ(SQLStmtRunner::db2Name("lower"), "\"lower\"");
    EXPECT_EQ(SQLStmtRunner::db2Name("A B"), "\"A B\"");
    EXPECT_EQ(SQLStmtRunner::db2Name("X\"); DROP TABLE T; --"), "\"X\"\"); DROP TABLE T; --\"");
    EXPECT_EQ(SQLStmtRunner::db2Name("1ABC"), "\"1ABC\"");
}

// A new runner reports zero timings with three decimals and "N/A" for each rate. RowSize groups
// digits with commas, so 1234567 shows as "1,234,567 bytes".
TEST(SQLStmtRunnerTest, FreshRunnerReportsItsStateAndFormats)
{
    auto r = SQLStmtRunner::create();
    EXPECT_EQ(r->StmtType, 0);
    EXPECT_EQ(r->StatementType(), "0");
    r->StmtType = 2;
    EXPECT_EQ(r->StatementType(), "2");
    r->setStatementText("select 1");
    EXPECT_EQ(r->StatementText(), "select 1");
    EXPECT_EQ(r->TimeRefresh(), "0.000");
    EXPECT_EQ(r->TimeTotal(), "0.000");
    EXPECT_EQ(r->RPS(), "N/A");
    EXPECT_EQ(r->EffectPerSecond(), "N/A");
    EXPECT_EQ(r->RenderPerSecond(), "N/A");
    EXPECT_EQ(r->CurrentRecordCount(), "0");
    r->mvarRowSize = 1234567;
    EXPECT_EQ(r->RowSize(), "1,234,567 bytes");
    // No result read yet: the last batch's time and rate are zero.
    EXPECT_EQ(r->TimeLastRender(), "0.000");
    EXPECT_EQ(r->LastRenderPerSecond(), "0");
    EXPECT_FALSE(r->MoreRows());
    EXPECT_EQ(r->cursor(), nullptr);
    // rs and CMD1 already exist on a new runner, before any statement has run.
    ASSERT_TRUE(r->rs);
    ASSERT_TRUE(r->CMD1);
    EXPECT_EQ(r->mDw(), nullptr);
    r->Kill(); // no result window: nothing happens
}

// clockReading returns seconds as a double.
TEST(SQLStmtRunnerTest, TimingsComeFromAMonotonicClockFinerThanAMillisecond)
{
    // Never backwards (a time-of-day reading goes negative across midnight) and
    // fine at any time of day (a float of seconds since midnight is coarse late in the day).
    double last = SQLStmtRunner::clockReading();
    // Ten thousand readings back to back must never decrease.
    for (int i = 0; i < 10000; ++i) {
        const double now = SQLStmtRunner::clockReading();
        ASSERT_GE(now, last);
        last = now;
    }
    // In seconds: a pause of 1.5 ms reads as at least 0.0015 and as no more
    // than the steady clock saw around it (a reading in milliseconds would be
    // a thousand times that), however long a busy machine stretches the pause.
    const auto outerStart = std::chrono::steady_clock::now();
    const double start = SQLStmtRunner::clockReading();
    QThread::usleep(1500);
    const double span = SQLStmtRunner::clockReading() - start;
    const double outer = std::chrono::duration<double>(std::chrono::steady_clock::now() - outerStart).count();
    EXPECT_GE(span, 0.0015);
    EXPECT_LE(span, outer);
    // Distinct readings follow each other, and they are not whole
    // milliseconds: a clock of millisecond steps would put every reading on
    // that grid, whatever the machine's speed.
    const double a = SQLStmtRunner::clockReading();
    double b = a;
    // The loop is capped at a million reads, so a clock that never advances fails the test instead
    // of hanging it.
    for (int i = 0; i < 1000000 && b == a; ++i)
        b = SQLStmtRunner::clockReading();
    EXPECT_GT(b, a);
    int offGrid = 0;
    for (int i = 0; i < 100; ++i) {
        const double ms = SQLStmtRunner::clockReading() * 1000.0;
        // A reading times 1000 that lies within 1e-4 of a whole number counts as on the
        // millisecond grid.
        if (std::abs(ms - std::round(ms)) > 1e-4)
            ++offGrid;
    }
    EXPECT_GT(offGrid, 0) << "every reading fell on a whole millisecond";
}

// decodeType returns "" for a code it lacks (137), while DecodeADODataType returns "Not Defined!"
// (999). TypeDefault gives a zero for code 3, a Double for 14, today at midnight for 133, eight
// characters of text for 134, true for 11 and an empty string for 200.
TEST(AdoHelpersTest, NamesAndDefaultsOfTypeCodes)
{
    for (int t : { 2, 3, 4, 5, 6, 14, 16, 17, 18, 19, 20, 21, 131, 139 })
        EXPECT_TRUE(AdoHelpers::isNumericType(t)) << t;
    for (int t : { 0, 1, 7, 11, 12, 15, 129, 133, 135, 200 })
        EXPECT_FALSE(AdoHelpers::isNumericType(t)) << t;
    EXPECT_EQ(AdoHelpers::decodeType(2), "Small Integer");
    EXPECT_EQ(AdoHelpers::decodeType(131), "Numeric");
    EXPECT_EQ(AdoHelpers::decodeType(139), "Numeric");
    EXPECT_EQ(AdoHelpers::decodeType(130), "Char , NTS");
    EXPECT_EQ(AdoHelpers::decodeType(203), "Long Var NTS CHAR");
    EXPECT_EQ(AdoHelpers::decodeType(137), "");
    EXPECT_EQ(AdoHelpers::DecodeADODataType(10), "adEmpty");
    EXPECT_EQ(AdoHelpers::DecodeADODataType(3), "adInteger");
    EXPECT_EQ(AdoHelpers::DecodeADODataType(205), "adLongVarBinary");
    EXPECT_EQ(AdoHelpers::DecodeADODataType(999), "Not Defined!");
    EXPECT_EQ(AdoHelpers::TypeDefault(3).toInt(), 0);
    EXPECT_EQ(AdoHelpers::TypeDefault(14).typeId(), QMetaType::Double);
    EXPECT_EQ(AdoHelpers::TypeDefault(133).toDateTime().time(), QTime(0, 0));
    EXPECT_EQ(AdoHelpers::TypeDefault(133).toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(AdoHelpers::TypeDefault(134).toString().size(), 8);
    EXPECT_EQ(AdoHelpers::TypeDefault(11).toBool(), true);
    EXPECT_EQ(AdoHelpers::TypeDefault(200).toString(), "");
}

namespace {
// The outcome of one conversion; message carries the text shown when ok is false.
struct Bound
{
    bool ok;
    QVariant value;
    QString message;
};
// n is the parameter's number as it appears in messages: bind(..., "abc", 3) reports "Bind data #
// 3".
Bound bind(int type, qint64 length, const QString &text, int n = 1)
{
    Bound b;
    b.ok = BindValue::convert(type, length, text, n, &b.value, &b.message);
    return b;
}
} // namespace

// The #null# keyword is trimmed, matched in any case and checked before the length. "  #null# " is
// nine characters long, yet it still binds null for a CHAR of length 5.
TEST(BindValueTest, NullKeywordBindsNullForAnyType)
{
    for (int type : { adChar, adVarChar, adInteger, adNumeric, adDBTimeStamp, adDBTime, adLongVarChar }) {
        const Bound b = bind(type, 5, QStringLiteral("  #null# "));
        EXPECT_TRUE(b.ok);
        EXPECT_TRUE(omb::isDbNull(b.value)) << type;
    }
}

// CHAR pads with blanks up to its length. Longer text is refused unless the extra characters are
// trailing blanks, which are cut: "ab        " at length 3 gives "ab ". Empty text for CHAR is
// refused with a message that points to #NULL#.
TEST(BindValueTest, CharactersArePaddedForCharOnlyAndCheckedForLength)
{
    EXPECT_EQ(bind(adChar, 5, "ab").value.toString(), "ab   ");
    EXPECT_EQ(bind(adChar, 5, "abcdef").message, "Data is too long for parameter 1");
    // a re-used value keeps the padding of a longer CHAR: the padding is no data
    EXPECT_EQ(bind(adChar, 3, "ab        ").value.toString(), "ab ");
    EXPECT_EQ(bind(adChar, 5, "", 2).message,
        "Can not bind zero length strings.... if you wish to use a null, user the #NULL# keyword....");
    // VARCHAR binds what was typed, blanks and all, without padding
    EXPECT_EQ(bind(adVarChar, 10, "abc").value.toString(), "abc");
    EXPECT_EQ(bind(adVarChar, 10, " a ").value.toString(), " a ");
    EXPECT_EQ(bind(adVarChar, 3, "abcd", 4).message, "VarChar Data in Bind # 4 is too long");
    EXPECT_FALSE(bind(adVarChar, 10, "").ok);
    // other types: trimmed text
    EXPECT_EQ(bind(adLongVarChar, 0, "  x y  ").value.toString(), "x y");
    EXPECT_EQ(bind(adVarWChar, 0, "").value.toString(), "");
}

// full is 10 emoji (20 UTF-16 units) plus 490 x's: 510 units but 500 characters. So it fits a
// length of 500, and one more character fails.
TEST(BindValueTest, LengthsCountCharactersNotUtf16Units)
{
    // An emoji is one character in two UTF-16 units.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString full = emoji.repeated(10) + QString(490, QLatin1Char('x'));
    ASSERT_EQ(full.size(), 510);
    for (const int type : { adChar, adVarChar }) {
        SCOPED_TRACE(type);
        const Bound fits = bind(type, 500, full);
        EXPECT_TRUE(fits.ok) << fits.message.toStdString();
        EXPECT_EQ(fits.value.toString(), full);
        EXPECT_FALSE(bind(type, 500, full + QLatin1Char('y')).ok);
    }
    // CHAR pads to its length in characters.
    EXPECT_EQ(bind(adChar, 5, emoji + "b").value.toString(), emoji + "b   ");
}

TEST(BindValueTest, NumbersAreCheckedAndConverted)
{
    EXPECT_EQ(bind(adInteger, 10, "12.5").value.toInt(), 12);
    EXPECT_EQ(bind(adInteger, 10, "13.5").value.toInt(), 14);
    EXPECT_EQ(bind(adInteger, 10, "-2.5").value.toInt(), -2);
    EXPECT_EQ(bind(adInteger, 10, "abc", 3).message, "Bind data # 3 is not numeric!");
    EXPECT_FALSE(bind(adInteger, 10, "").ok);
    // thousands separators are part of the number
    EXPECT_EQ(bind(adInteger, 10, "1,500").value.toInt(), 1500);
    EXPECT_EQ(bind(adNumeric, 10, "1,500.25").value.toString(), "1500.25");
    EXPECT_EQ(bind(adDecimal, 31, "12345678901234567890.123456789").value.toString(), "12345678901234567890.123456789");
    EXPECT_EQ(bind(adDecimal, 10, " -0.50 ").value.toString(), "-0.50");
    EXPECT_EQ(bind(adDecimal, 10, ".5").value.toString(), "0.5");
    EXPECT_EQ(bind(adDecimal, 10, "(12)").value.toString(), "-12");
    EXPECT_EQ(bind(adDecimal, 10, "$1,000").value.toString(), "1000");
    EXPECT_EQ(bind(adDouble, 0, "1e3").value.toDouble(), 1000.0);
    EXPECT_EQ(bind(adDouble, 0, "&H1F").value.toDouble(), 31.0);
    EXPECT_FLOAT_EQ(bind(adSingle, 0, "0.1").value.toFloat(), 0.1f);
    EXPECT_EQ(bind(adSmallInt, 5, "32767").value.toInt(), 32767);
    EXPECT_EQ(bind(adSmallInt, 5, "40000", 2).message, "Bind data # 2 is out of range!");
    EXPECT_EQ(bind(adInteger, 10, "1e12").message, "Bind data # 1 is out of range!");
}

// &H and &O literals must fit a signed 64-bit integer. 0x7FFFFFFFFFFFFFFF and 21 octal sevens (63
// bits) fit. All-F hex, 0x8000000000000000, octal 1 followed by 21 zeros (2^63) and 22 octal
// sevens (66 bits) do not fit, whatever the target type.
TEST(BindValueTest, HexAndOctalLiteralsBeyondASigned64BitIntegerAreOutOfRange)
{
    const struct
    {
        int type;
        const char *text;
        bool ok;
        // When ok is true this is the expected value's text; otherwise it is the expected message.
        const char *decimal; // adDecimal value, or the message
    } cases[] = {
        { adDecimal, "&H7FFFFFFFFFFFFFFF", true, "9223372036854775807" },
        { adDecimal, "&O777777777777777777777", true, "9223372036854775807" },
        { adDecimal, "&HFFFFFFFF", true, "4294967295" },
        { adDecimal, "&HFFFFFFFFFFFFFFFF", false, "Bind data # 2 is out of range!" },
        { adDecimal, "&H8000000000000000", false, "Bind data # 2 is out of range!" },
        { adDouble, "&HFFFFFFFFFFFFFFFF", false, "Bind data # 2 is out of range!" },
        { adDecimal, "&O1000000000000000000000", false, "Bind data # 2 is out of range!" },
        { adDecimal, "&O7777777777777777777777", false, "Bind data # 2 is out of range!" },
        { adInteger, "&O7777777777777777777777", false, "Bind data # 2 is out of range!" },
    };
    for (const auto &c : cases) {
        const Bound b = bind(c.type, 31, QString::fromLatin1(c.text), 2);
        EXPECT_EQ(b.ok, c.ok) << c.text;
        EXPECT_EQ(c.ok ? b.value.toString() : b.message, QString::fromLatin1(c.decimal)) << c.text;
    }
}

// Dates keep their time of day, and "4:30 PM" binds as 16:30. An impossible time (25:00) and empty
// text both fail with the date message, even for adDBTime.
TEST(BindValueTest, DatesKeepTheirTimeOfDay)
{
    const Bound morning = bind(adDBTimeStamp, 0, "2024-03-05 09:15:00");
    ASSERT_TRUE(morning.ok);
    EXPECT_EQ(morning.value.toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 15)));
    const Bound afternoon = bind(adDate, 0, "3/5/2024 4:30 PM");
    ASSERT_TRUE(afternoon.ok);
    EXPECT_EQ(afternoon.value.toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(16, 30)));
    EXPECT_EQ(bind(adDBTimeStamp, 0, "soon", 2).message, "Bind data # 2 can not be converted to a date!");
    const Bound time = bind(adDBTime, 0, "10:30");
    ASSERT_TRUE(time.ok);
    EXPECT_EQ(time.value.toTime(), QTime(10, 30));
    EXPECT_EQ(bind(adDBTime, 0, "25:00").message, "Bind data # 1 can not be converted to a date!");
    EXPECT_EQ(bind(adDBTime, 0, "").message, "Bind data # 1 can not be converted to a date!");
}

// A date-time at midnight shows only its date; otherwise seconds are included. The last check
// binds the shown text back and gets the same value.
TEST(BindValueTest, ValuesShowAsTextTheDialogReadsBack)
{
    EXPECT_EQ(BindValue::displayText(omb::dbNull()), "#NULL#");
    EXPECT_EQ(BindValue::displayText(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), "2024-01-02");
    EXPECT_EQ(BindValue::displayText(QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5))), "2024-01-02 13:04:05");
    EXPECT_EQ(BindValue::displayText(true), "True");
    EXPECT_EQ(BindValue::displayText(0.0), "0");
    // what a line shows binds back to the same value
    const QDateTime dt(QDate(2024, 1, 2), QTime(13, 4, 5));
    EXPECT_EQ(bind(adDBTimeStamp, 0, BindValue::displayText(dt)).value.toDateTime(), dt);
}

// A parameter of no type binds what the text would be as a literal in its place.
TEST(BindValueTest, AnUntypedParameterTakesANumberOnlyForAPlainNumber)
{
    const struct
    {
        const char *text;
        QVariant value;
    } cases[] = {
        { "79", QVariant(qlonglong(79)) },
        { " -5 ", QVariant(qlonglong(-5)) },
        { "0", QVariant(qlonglong(0)) },
        { "9223372036854775807", QVariant(qlonglong(9223372036854775807LL)) },
        { "9223372036854775808", QVariant(9223372036854775808.0) },
        { "12.25", QVariant(12.25) },
        { "0.5", QVariant(0.5) },
        { "1.5e3", QVariant(1500.0) },
        { "-2E-2", QVariant(-0.02) },
        { "007", QVariant(QStringLiteral("007")) },
        { "00.5", QVariant(QStringLiteral("00.5")) },
        { "+5", QVariant(QStringLiteral("+5")) },
        { ".5", QVariant(QStringLiteral(".5")) },
        { "1,500", QVariant(QStringLiteral("1,500")) },
        { "1 000", QVariant(QStringLiteral("1 000")) },
        { "&H1F", QVariant(QStringLiteral("&H1F")) },
        { "2024-03-04", QVariant(QStringLiteral("2024-03-04")) },
        { " abc ", QVariant(QStringLiteral("abc")) },
        { "", QVariant(QString()) },
    };
    // Both the variant's type and its value are compared, so 79 as a double or as text would fail.
    for (const auto &c : cases) {
        const Bound b = bind(adVariant, 0, QString::fromUtf8(c.text));
        EXPECT_TRUE(b.ok) << c.text;
        EXPECT_EQ(b.value.typeId(), c.value.typeId()) << c.text;
        EXPECT_EQ(b.value, c.value) << c.text;
    }
    // Empty text binds an empty QString, whereas #null# binds a database null.
    EXPECT_TRUE(omb::isDbNull(bind(adVariant, 0, " #null# ").value));
}
