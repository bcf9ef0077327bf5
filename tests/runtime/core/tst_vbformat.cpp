/*
 * Tests the VB-style helpers in omb. vbFormat turns numbers, dates, text and null into strings by
 * a pattern or a named format. vbVal reads the leading number of a text, and vbRadixLiteral reads
 * &H and &O literals into a 64-bit integer. vbIsNumeric, vbIsNumberOutOfRange and vbIsDate
 * classify values, and vbToDate parses text. Most tests loop over tables of input, format and
 * expected output, streaming the value and format into the failure message. Several tests check
 * that these functions agree, such as a text that vbIsNumeric rejects coming back unchanged from
 * vbFormat.
 */
#include <ombRuntime/DbNull.h>
#include <ombRuntime/VbFormat.h>

#include <gtest/gtest.h>

#include <limits>

namespace {
// One table row. The value is a QVariant so numbers, strings, dates and null share one table;
// format and expected are UTF-8 literals converted at the call.
struct FormatCase
{
    QVariant value;
    const char *format;
    const char *expected;
};
} // namespace

TEST(VbFormatTest, NumberFormats)
{
    // Rounding is half away from zero on the decimal value: 2.5 gives 3 and -2.5 gives -3. 1.005
    // gives 1.01 even though its nearest double lies just below. -0.001 at two places loses its
    // minus sign. # shows no digit for zero, so 0 with # is empty. Semicolons split positive,
    // negative and zero sections, so -5 with 0;(0) prints (5) with no minus. The 64-bit row keeps
    // 15 significant digits: 9007199254740993 prints as 9007199254740990.
    const FormatCase cases[] = {
        { 1234567.891, "##,##0.000", "1,234,567.891" },
        { 0.5, "##,##0.000", "0.500" },
        { -1234.5, "##,##0.00", "-1,234.50" },
        { 2.5, "0", "3" }, // half away from zero
        { -2.5, "0", "-3" },
        { 0.125, "0.00", "0.13" },
        { 1.005, "0.00", "1.01" }, // decimal, not binary, rounding
        { -0.001, "0.00", "0.00" },
        { 7, "000", "007" },
        { 1234, "#", "1234" },
        { 0, "#", "" },
        { 0, "0.##", "0." },
        { 1.5, "0.##", "1.5" },
        { 0.256, "0.0%", "25.6%" },
        { 1234567, "#,##0,", "1,235" }, // a trailing comma scales by a thousand
        { 12345.678, "0.00E+00", "1.23E+04" },
        { 0.000123, "0.0E-00", "1.2E-04" },
        { 9.99, "0.0E+00", "1.0E+01" },
        { 5551234, "###-####", "555-1234" },
        { -5, "0;(0)", "(5)" },
        { 0, "0.00;(0.00);\"zero\"", "zero" },
        { 42, "\"Total: \"0", "Total: 42" },
        { QString("1234.5"), "#,##0.00", "1,234.50" },
        { qlonglong(9007199254740993LL), "0", "9007199254740990" }, // 15 significant digits
        { 1234.5, "Standard", "1,234.50" },
        { -1234.5, "Currency", "($1,234.50)" },
        { 0.5, "Percent", "50.00%" },
        // A hundredfold of the largest doubles passes the largest double: shown as infinity is.
        { 1e308, "0.00%", "Infinity" },
        { 1e308, "Percent", "Infinity" },
        { -1e308, "0.00%", "-Infinity" },
        { -1e308, "0.00%;(0.00%)", "-Infinity" },
        { QString("1.5e307"), "#,##0%", "Infinity" },
        { 1e306, "0.00E+00%", "1.00E+308%" },
        { 3, "Yes/No", "Yes" },
        { 0, "On/Off", "Off" },
        { 1234.5, "General Number", "1234.5" },
        { 1e20, "", "1E+20" },
        { 0.1 + 0.2, "", "0.3" },
    };
    // vbFormat takes a QString format, hence fromUtf8. The streamed value and format name the
    // failing row.
    for (const auto &c : cases)
        EXPECT_EQ(omb::vbFormat(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " with " << c.format;
}

TEST(VbFormatTest, DateAndTimeFormats)
{
    // A Monday afternoon at 13:05:09, so 12- and 24-hour forms, zero padding and the weekday name
    // each give distinct output.
    const QDateTime dt(QDate(2024, 3, 4), QTime(13, 5, 9));
    // mm is minutes in hh:mm:ss but the month in yyyy-mm-dd, while nn is always minutes. An empty
    // format picks date-only or time-only output from the value's type. The last row parses a
    // dashed and dotted timestamp text before formatting, dropping its fraction.
    const FormatCase cases[] = {
        { dt, "hh:mm:ss", "13:05:09" },
        { dt, "yyyy-mm-dd", "2024-03-04" },
        { dt, "m/d/yy", "3/4/24" },
        { dt, "dddd, mmmm d, yyyy", "Monday, March 4, 2024" },
        { dt, "ddd mmm", "Mon Mar" },
        { dt, "h:nn AM/PM", "1:05 PM" },
        { dt, "hh:nn a/p", "01:05 p" },
        { dt, "q", "1" },
        { dt, "Short Date", "3/4/2024" },
        { dt, "Long Time", "1:05:09 PM" },
        { dt, "Short Time", "13:05" },
        { dt, "General Date", "3/4/2024 1:05:09 PM" },
        { QDate(2024, 12, 31), "", "12/31/2024" },
        { QTime(0, 0, 1), "", "12:00:01 AM" },
        { QString("2024-03-04-13.05.09.123456"), "yyyy/mm/dd hh:nn:ss", "2024/03/04 13:05:09" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(omb::vbFormat(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " with " << c.format;
}

TEST(VbFormatTest, TextFormatsAndNull)
{
    EXPECT_EQ(omb::vbFormat(QString("abc"), ">"), "ABC");
    EXPECT_EQ(omb::vbFormat(QString("ABC"), "<"), "abc");
    // @ fills from the right, padding on the left, so two characters in four places give two
    // leading spaces; a leading ! makes the fill left-aligned instead.
    EXPECT_EQ(omb::vbFormat(QString("ab"), "@@@@"), "  ab");
    EXPECT_EQ(omb::vbFormat(QString("ab"), "!@@@@"), "ab  ");
    EXPECT_EQ(omb::vbFormat(QString("5551234"), "@@@-@@@@"), "555-1234");
    EXPECT_EQ(omb::vbFormat(QString("plain"), "0.00"), "plain"); // not a number: text unchanged
    // Null with no fourth section gives empty text; the next line shows that a fourth section
    // supplies the text for null.
    EXPECT_EQ(omb::vbFormat(omb::dbNull(), "0.00"), "");
    EXPECT_EQ(omb::vbFormat(omb::dbNull(), "0;0;0;\"none\""), "none");
    EXPECT_EQ(omb::vbFormat(QString("x"), ""), "x");
    // With an empty format a boolean takes its default text form, True.
    EXPECT_EQ(omb::vbFormat(true, ""), "True");
}

TEST(VbFormatTest, ValReadsTheLeadingNumber)
{
    // Val skips spaces anywhere, so "  1 2 3" reads 123. It stops at the first character that
    // cannot continue the number: 12abc gives 12 and 1.2.3 gives 1.2. It reads &H as hex and &o as
    // octal, and takes d as an exponent letter, so 1d3 is 1000. A text with no leading number
    // gives 0.
    const struct
    {
        const char *text;
        double expected;
    } cases[] = {
        { "12abc", 12 },
        { "  1 2 3", 123 },
        { "-3.5e2x", -350 },
        { "&H1F", 31 },
        { "&o17", 15 },
        { ".5", 0.5 },
        { "abc", 0 },
        { "", 0 },
        { "1.2.3", 1.2 },
        { "1d3", 1000 },
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(omb::vbVal(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(VbFormatTest, RadixLiteralsStopAtTheSigned64BitLimit)
{
    // Literals up to the largest qint64 fit. One past it, such as &H8000000000000000, makes
    // vbRadixLiteral return false, yet vbVal still reads the full unsigned value as a double. &H
    // alone fits as 0, the trailing z of &h1fz is ignored, and a plain decimal 12 is no radix
    // literal.
    const struct
    {
        const char *text;
        bool fits;
        qint64 value;
        double val; // what Val reads either way
    } cases[] = {
        { "&H7FFFFFFFFFFFFFFF", true, std::numeric_limits<qint64>::max(), 9223372036854775807.0 },
        { "&O777777777777777777777", true, std::numeric_limits<qint64>::max(), 9223372036854775807.0 },
        { "&HFFFFFFFF", true, 4294967295LL, 4294967295.0 },
        { "&h1fz", true, 31, 31 },
        { "&H", true, 0, 0 },
        { "&H8000000000000000", false, 0, 9223372036854775808.0 },
        { "&HFFFFFFFFFFFFFFFF", false, 0, 18446744073709551615.0 },
        { "&O1000000000000000000000", false, 0, 9223372036854775808.0 },
        { "&O7777777777777777777777", false, 0, 73786976294838206463.0 },
        { "12", false, 0, 12 },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        qint64 v = 0;
        EXPECT_EQ(omb::vbRadixLiteral(text, &v), c.fits) << c.text;
        // v is compared only when the literal fits; its content after a false return is not
        // checked.
        if (c.fits) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // EXPECT_DOUBLE_EQ allows four units in the last place, so the large expected values need
        // only round to the same double.
        EXPECT_DOUBLE_EQ(omb::vbVal(text), c.val) << c.text;
    }
}

TEST(VbFormatTest, InfinityAndNaNShowOneFormInEveryFormat)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Never a plausible number ("$0.00", "($0.00)", "0.00%", "0").
    const char *formats[] = { "", "0.00", "0.00E+00", "0.00E-00", "##0.0e+0", "0.00%", "Currency", "Fixed", "Standard",
        "Percent", "Scientific", "General Number", "Yes/No", "#,##0;(#,##0);\\z\\e\\r\\o", "@", "yyyy-mm-dd" };
    // A float infinity is included so that single-precision values must be spelled the same way as
    // doubles.
    const struct
    {
        QVariant value;
        const char *expected;
    } values[] = {
        { inf, "Infinity" },
        { -inf, "-Infinity" },
        { nan, "NaN" },
        { QVariant(float(-inf)), "-Infinity" },
    };
    for (const auto &v : values)
        for (const char *f : formats)
            EXPECT_EQ(omb::vbFormat(v.value, QString::fromLatin1(f)), QString::fromLatin1(v.expected))
                << f << " " << v.expected;
}

TEST(VbFormatTest, ExponentFormatsReachTheSmallestAndLargestDoubles)
{
    // 4.9e-324 is the smallest subnormal, whose exact double is about 4.94e-324, hence 4.94E-324.
    // 9.995e-300 rounds to 10.00 at two decimals and is renormalised to 1.00E-299. ##0.0E+0 allows
    // up to three integer digits before the point, so 123 keeps exponent 0.
    const struct
    {
        double value;
        const char *format;
        const char *expected;
    } cases[] = {
        { 4.9e-324, "0.00E+00", "4.94E-324" },
        { -4.9e-324, "0.00E+00", "-4.94E-324" },
        { 2.2250738585072014e-308, "0.00E+00", "2.23E-308" },
        { std::numeric_limits<double>::max(), "0.00E+00", "1.80E+308" },
        { 1e23, "0E+00", "1E+23" },
        { 9.995e-300, "0.00E+00", "1.00E-299" },
        { 123.0, "##0.0E+0", "123.0E+0" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(omb::vbFormat(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.expected))
            << c.value << " " << c.format;
}

TEST(VbFormatTest, IsNumericAgreesWithWhatTheValueParsersAccept)
{
    // A text is a number exactly when it has a value: literals beyond a double
    // or a 64-bit integer are not (they are out of range), and then format as
    // the text they are.
    const struct
    {
        const char *text;
        bool numeric;
        bool outOfRange;
    } cases[] = {
        { "1e308", true, false },
        { "1e309", false, true },
        { "-1.5e999", false, true },
        { "1e-400", true, false }, // underflows to zero, as VB reads it
        { "&H7FFFFFFFFFFFFFFF", true, false },
        { "&H8000000000000000", false, true },
        { "&HFFFFFFFFFFFFFFFF", false, true },
        { "&HFFFFFFFFFFFFFFFFF", false, false }, // no literal: 17 digits
        { "&O777777777777777777777", true, false },
        { "&O1777777777777777777777", false, true },
        { "(1e400)", false, true },
        { "1e4x", false, false },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(omb::vbIsNumeric(text), c.numeric) << c.text;
        EXPECT_EQ(omb::vbIsNumberOutOfRange(text), c.outOfRange) << c.text;
        qint64 whole = 0;
        // Only & texts that are numbers or too large for one are passed here, where the radix
        // reader's answer must match vbIsNumeric. A malformed literal such as the 17-digit one is
        // left out.
        if (text.startsWith(QLatin1Char('&')) && (c.numeric || c.outOfRange)) {
            EXPECT_EQ(omb::vbRadixLiteral(text, &whole), c.numeric) << c.text;
        }
        // Any text rejected as numeric, whether out of range or not, must come back from vbFormat
        // as itself.
        if (!c.numeric) {
            EXPECT_EQ(omb::vbFormat(text, QStringLiteral("0.00")), text) << c.text;
        }
    }
}

TEST(VbFormatTest, IsNumericAndIsDate)
{
    // Text counts as numeric with surrounding spaces, thousands separators, a dollar sign,
    // parentheses, an exponent or a hex literal, while 12,34 is rejected. Dates are checked for
    // validity, so 2024-02-29 is a date and 2023-02-29 is not. A null is neither.
    const struct
    {
        QVariant v;
        bool numeric;
        bool date;
    } cases[] = {
        { QString("123"), true, false },
        { QString(" -1,234.50 "), true, false },
        { QString("$1,000"), true, false },
        { QString("(12)"), true, false },
        { QString("1e5"), true, false },
        { QString("&HFF"), true, false },
        { QString("12,34"), false, false },
        { QString("abc"), false, false },
        { QString(""), false, false },
        { QString("."), false, false },
        { QString("2024-02-29"), false, true },
        { QString("2023-02-29"), false, false },
        { QString("3/4/2024 1:05 PM"), false, true },
        { QString("13:61"), false, false },
        { QString("10.30.00"), false, true },
        { QDate(2024, 1, 1), false, true },
        { 42, true, false },
        { omb::dbNull(), false, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(omb::vbIsNumeric(c.v), c.numeric) << c.v.toString().toStdString();
        EXPECT_EQ(omb::vbIsDate(c.v), c.date) << c.v.toString().toStdString();
    }
    // Two-digit years pivot between 29 and 30: 1/2/29 reads as 2029 but 1/2/30 as 1930. A bare
    // 12:30 AM gives 00:30, with hour 12 AM as midnight.
    bool ok = false;
    EXPECT_EQ(omb::vbToDate("1/2/29", &ok), QDateTime(QDate(2029, 1, 2), QTime(0, 0)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(omb::vbToDate("1/2/30", &ok).date(), QDate(1930, 1, 2));
    EXPECT_EQ(omb::vbToDate("12:30 AM", &ok).time(), QTime(0, 30));
}
