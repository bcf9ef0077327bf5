#include <ombRuntime/ClText.h>
#include <ombRuntime/ClientCopy.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/SqlWordReader.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/TextPad.h>
#include <ombRuntime/ValueText.h>
#include <ombRuntime/VbFormat.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

TEST(ClTextTest, MakeQcmdexcCall)
{
    const struct
    {
        const char *command;
        const char *separator;
        const char *expected;
    } cases[] = {
        { "QSYS/CHGJOB INQMSGRPY(*DFT)", ".", "call qsys.qcmdexc('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)" },
        { "SNDMSG MSG('x') TOUSR(*SYSOPR)", "/",
            "call qsys/qcmdexc('SNDMSG MSG(''x'') TOUSR(*SYSOPR)',0000000030.00000)" },
        { "", ".", "call qsys.qcmdexc('',0000000000.00000)" },
    };
    for (const auto &c : cases) {
        QString cmd = c.command;
        const QString result = MakeQcmdexcCall(cmd, c.separator);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(cmd, result);
    }
    QString longCmd(200, QLatin1Char('X'));
    EXPECT_TRUE(MakeQcmdexcCall(longCmd, ".").endsWith("',0000000200.00000)"));
}

TEST(TextPadTest, PadLeftAndPadRight)
{
    EXPECT_EQ(PadLeft(" 42 ", 5, "0"), "00042");
    EXPECT_EQ(PadLeft("123456", 5, "0"), "123456");
    EXPECT_EQ(PadLeft(" 12345 ", 5, "0"), " 12345 ");
    EXPECT_EQ(PadRight("AB", 5).toString(), "AB   ");
    EXPECT_EQ(PadRight("ABCDEF", 5).toString(), "ABCDEF");
    EXPECT_EQ(PadRight(7, 3).toString(), "7  ");
}

// A CHAR output parameter is padded to its length in characters, as the
// parameter dialog and the host count them: one emoji is one character,
// though it takes two UTF-16 units.
TEST(TextPadTest, PadRightCountsCharactersNotUtf16Units)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    const struct
    {
        QString text;
        int width;
        QString expected;
    } cases[] = {
        { emoji, 3, emoji + QStringLiteral("  ") },
        { emoji + emoji, 2, emoji + emoji },
        { QStringLiteral("a") + emoji + QStringLiteral("b"), 5, QStringLiteral("a") + emoji + QStringLiteral("b  ") },
        { QString::fromUtf8("\xC3\xA9t\xC3\xA9"), 4, QString::fromUtf8("\xC3\xA9t\xC3\xA9 ") },
        // a lone surrogate is a character of its own
        { QString(QChar(0xD800)), 2, QString(QChar(0xD800)) + QLatin1Char(' ') },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PadRight(c.text, c.width).toString(), c.expected) << c.text.toStdString();
}

// Every writer of a double's text writes what the grid shows: VB's fifteen
// significant digits. The exports write a whole number up to 2^53 in its
// digits, which it has all of, and every other value as the grid shows it.
TEST(ValueTextTest, DoublesAsTheGridShowsThemAndExportsWriteThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        const char *grid;
        const char *exported;
    } cases[] = {
        { 1e15, "1E+15", "1000000000000000" },
        { 1e16, "1E+16", "1E+16" },
        { 123456789012345680.0, "1.23456789012346E+17", "1.23456789012346E+17" },
        { 1000000000000001.0, "1E+15", "1000000000000001" },
        { 9007199254740992.0, "9.00719925474099E+15", "9007199254740992" },
        { 9007199254740994.0, "9.00719925474099E+15", "9.00719925474099E+15" },
        { std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", "4.94065645841247E-324" },
        { std::numeric_limits<double>::max(), "1.79769313486232E+308", "1.79769313486232E+308" },
        { inf, "Infinity", "Infinity" },
        { -inf, "-Infinity", "-Infinity" },
        { 0.1 + 0.2, "0.3", "0.3" },
        { -2.5, "-2.5", "-2.5" },
        { 0.0, "0", "0" },
        { 123.456, "123.456", "123.456" },
        // all fifteen significant digits, from 1e-4 to 1e15, where no exponent is shown
        { 1.0 / 3, "0.333333333333333", "0.333333333333333" },
        { -2.0 / 3, "-0.666666666666667", "-0.666666666666667" },
        { 1234.56789012345, "1234.56789012345", "1234.56789012345" },
        { 123456789012.345, "123456789012.345", "123456789012.345" },
        { 0.000123456789012345, "0.000123456789012345", "0.000123456789012345" },
        { 98765432109876.5, "98765432109876.5", "98765432109876.5" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(ValueText::doubleText(c.value), QLatin1String(c.grid));
        // the general conversion the grid falls back on agrees
        EXPECT_EQ(omb::vbFormat(QVariant(c.value), QString()), QLatin1String(c.grid));
        EXPECT_EQ(ValueText::exportDoubleText(c.value), QLatin1String(c.exported));
    }
}

// A fixed-width character column's trailing blanks are its padding: one test
// for every writer of values, in UTF-16 and in UTF-8 alike. Leading blanks and
// a variable-width column's blanks are data.
TEST(ValueTextTest, OnlyAFixedWidthColumnsTrailingBlanksArePadding)
{
    const struct
    {
        int type;
        const char *text;
        const char *value;
    } cases[] = {
        { adChar, "x         ", "x" },
        { adWChar, "x         ", "x" },
        { adChar, " x  ", " x" },
        { adChar, "a b   ", "a b" },
        { adChar, "          ", "" },
        { adChar, "", "" },
        { adChar, "x\t", "x\t" }, // only blanks pad
        { adWChar, "\xc3\xa9t\xc3\xa9  ", "\xc3\xa9t\xc3\xa9" },
        { adVarChar, "x  ", "x  " },
        { adVarWChar, "x  ", "x  " },
        { adLongVarChar, "x  ", "x  " },
        { adNumeric, " 12.50 ", " 12.50 " },
        { adEmpty, "x ", "x " },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "'");
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ValueText::unpadded(c.type, text).toString(), QString::fromUtf8(c.value));
        const QByteArray utf8(c.text);
        EXPECT_EQ(utf8.left(ValueText::unpaddedSize(c.type, utf8.constData(), utf8.size())), QByteArray(c.value));
    }
}

// A number field with decimal places takes the grid's fifteen digits, rounded
// to its places: never the binary value's digits past them.
TEST(ValueTextTest, FixedTextHasTheGridsDigitsRoundedToItsPlaces)
{
    const struct
    {
        double value;
        int decimals;
        const char *expected;
    } cases[] = {
        { 1.5, 10, "1.5000000000" },
        { -0.25, 2, "-0.25" },
        { 1e23, 2, "100000000000000000000000.00" },
        { 1e14 + 0.1, 10, "100000000000000.0000000000" },
        { 0.1 + 0.2, 17, "0.30000000000000000" },
        { 123456789012345680.0, 0, "123456789012346000" },
        { std::numeric_limits<double>::denorm_min(), 10, "0.0000000000" },
        { -0.004, 2, "0.00" },
        { 0.005, 2, "0.01" },
        { 9.995, 2, "10.00" },
        { 99.5, 0, "100" },
        { 0.0, 3, "0.000" },
        { 1e15, 10, "1000000000000000.0000000000" },
        { 1000000000000001.0, 2, "1000000000000001.00" },
        { -9007199254740992.0, 0, "-9007199254740992" },
        { 9007199254740994.0, 0, "9007199254740990" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValueText::fixedText(c.value, c.decimals).toStdString(), c.expected) << c.value;
    EXPECT_TRUE(ValueText::fixedText(std::numeric_limits<double>::infinity(), 2).isEmpty());
}

TEST(ValueTextTest, DatesAndTimesWithTheirFractionDigits)
{
    const struct
    {
        int h, m, s;
        unsigned fraction;
        int digits;
        const char *expected;
    } cases[] = {
        { 0, 0, 0, 0, 0, "00:00:00" },
        { 12, 34, 56, 123456, 6, "12:34:56.123456" },
        { 23, 59, 59, 1, 6, "23:59:59.000001" },
        { 0, 0, 0, 0, 3, "00:00:00.000" },
        { 9, 5, 7, 120, 3, "09:05:07.120" },
        { 1, 2, 3, 123456789, 9, "01:02:03.123456789" },
    };
    for (const auto &c : cases) {
        char b[24];
        EXPECT_EQ(std::string(b, ValueText::putIsoTime(b, c.h, c.m, c.s, c.fraction, c.digits)), c.expected);
    }
    char b[16];
    EXPECT_EQ(std::string(b, ValueText::putIsoDate(b, 2024, 2, 9)), "2024-02-09");
    EXPECT_EQ(std::string(b, ValueText::putIsoTimeMs(b, 13, 5, 0, 0)), "13:05:00");
    EXPECT_EQ(std::string(b, ValueText::putIsoTimeMs(b, 13, 5, 0, 7)), "13:05:00.007");
}

TEST(StartupSettingsTest, EmptyStoreGivesDefaultsAndValuesRoundTrip)
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    EXPECT_EQ(GetStartupSetting("Clr1", 16770017), "16770017");
    EXPECT_EQ(GetStartupSetting("Clr2", 16777215), "16777215");
    EXPECT_EQ(GetStartupSetting("QueryTimeLimit", 0).toInt(), 0);
    EXPECT_EQ(GetStartupSetting("PrivateQAQQINI", false), GetStartupSetting("PrivateQAQQINI", "False"));
    SaveStartupSetting("PrivateQAQQINI", true);
    SaveStartupSetting("Nskip", 5);
    EXPECT_EQ(GetStartupSetting("PrivateQAQQINI", false), "True");
    EXPECT_EQ(GetStartupSetting("Nskip", 0), "5");
}

// A statement's tokens at its top level, as PostgreSQL's lexer divides them:
// what lies in a literal, a quoted name, a dollar quote, a comment or between
// parentheses is never a word of the statement.
TEST(SqlWordReaderTest, WordsOutsideLiteralsNamesQuotesCommentsAndGroups)
{
    using K = omb::SqlWordReader::Kind;
    const struct
    {
        const char *sql;
        std::vector<std::pair<K, const char *>> tokens;
    } cases[] = {
        { "COPY t FROM stdin", { { K::Word, "COPY" }, { K::Word, "t" }, { K::Word, "FROM" }, { K::Word, "stdin" } } },
        { "select 'a''b', E'c\\'d' x",
            { { K::Word, "select" }, { K::Literal, "'a''b'" }, { K::Other, "," }, { K::Literal, "E'c\\'d'" },
                { K::Word, "x" } } },
        { "U&'d\\0061' U&\"n\" B'01' X'0f' N'n' e'x'",
            { { K::Literal, "U&'d\\0061'" }, { K::QuotedName, "U&\"n\"" }, { K::Literal, "B'01'" },
                { K::Literal, "X'0f'" }, { K::Literal, "N'n'" }, { K::Literal, "e'x'" } } },
        { "ae'x' \"a\"\"b\"", { { K::Word, "ae" }, { K::Literal, "'x'" }, { K::QuotedName, "\"a\"\"b\"" } } },
        { "$$ from $$ $q$ to $$ $q$ $1 a$$b",
            { { K::DollarQuote, "$$ from $$" }, { K::DollarQuote, "$q$ to $$ $q$" }, { K::Parameter, "$1" },
                { K::Word, "a$$b" } } },
        { "f(a, ')', (b)) -- from\n/* to /* stdin */ */ 1.5e3 2e",
            { { K::Word, "f" }, { K::Group, "(a, ')', (b))" }, { K::Number, "1.5e3" }, { K::Number, "2" },
                { K::Word, "e" } } },
        { "(select 'x", { { K::Group, "(select 'x" } } },
        { "'open", { { K::Literal, "'open" } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        omb::SqlWordReader r(sql);
        std::vector<std::pair<K, std::string>> got;
        while (r.next() != K::End)
            got.emplace_back(r.kind(), r.text().toString().toStdString());
        std::vector<std::pair<K, std::string>> want;
        for (const auto &[kind, text] : c.tokens)
            want.emplace_back(kind, text);
        EXPECT_EQ(got, want);
    }
}

// The COPY the program refuses to send: its rows go over the connection, by
// the server's grammar (its first FROM or TO at the top level, then STDIN or
// STDOUT, words in any case, either way); every other statement is sent.
TEST(ClientCopyTest, OnlyACopyOverTheConnectionNamesTheClient)
{
    using C = omb::ClientCopy;
    const struct
    {
        const char *sql;
        C copy;
    } cases[] = {
        { "COPY t FROM STDIN", C::FromClient },
        { "copy t (a, \"from\") from stdin with (format csv)", C::FromClient },
        { "COPY BINARY t FROM STDOUT", C::FromClient },
        { "/* FROM 'x' */ COPY (SELECT 'FROM STDIN', $$ TO 'f' $$) TO stdout", C::ToClient },
        { "-- a comment\nCopy t To StdIn", C::ToClient },
        { "COPY t FROM 'stdin'", C::None },
        { "COPY t FROM \"stdin\"", C::None },
        { "COPY t TO PROGRAM 'cat'", C::None },
        { "COPY (SELECT 1 FROM stdin) TO '/tmp/x'", C::None },
        { "COPY t FROM e'stdin'", C::None },
        { "SELECT 'COPY t FROM STDIN'", C::None },
        { "COPYt FROM STDIN", C::None },
    };
    for (const auto &c : cases)
        EXPECT_EQ(omb::clientCopyOf(QString::fromUtf8(c.sql)), c.copy) << c.sql;
}
