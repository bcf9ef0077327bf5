/*
 * Unit tests for the core runtime helpers, each checked against literal values with no database or
 * files: the DB NULL marker, Windows colour values, twip conversions, the error type's text, ODBC
 * connection string quoting, and SQL literal and identifier quoting. Table-driven tests stream
 * each input into the failure message so a failing case names itself. The tests share no state and
 * need no order.
 */
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <gtest/gtest.h>

TEST(DbNullTest, NullIsDistinctFromEmptyAndFromEmptyText)
{
    // dbNull() is a marker of its own: an invalid QVariant counts as empty but not NULL, and NULL
    // does not count as empty.
    EXPECT_TRUE(omb::isDbNull(omb::dbNull()));
    EXPECT_FALSE(omb::isDbNull(QVariant()));
    EXPECT_FALSE(omb::isDbNull(QVariant(QString())));
    EXPECT_FALSE(omb::isDbNull(QVariant(0)));
    EXPECT_TRUE(omb::isEmptyValue(QVariant()));
    EXPECT_FALSE(omb::isEmptyValue(omb::dbNull()));
    // A copy stays NULL.
    const QVariant copy = omb::dbNull();
    EXPECT_TRUE(omb::isDbNull(copy));
}

TEST(WinColorTest, RedSitsInTheLowByte)
{
    struct Case
    {
        quint32 win;
        QColor color;
    };
    // The value packs a colour as 0x00BBGGRR, so 16770017 = 0xFFE3E1 gives red 0xE1, green 0xE3
    // and blue 0xFF; each case is checked in both directions.
    const Case cases[] = {
        { 0x000000FF, QColor(255, 0, 0) },
        { 0x0000FF00, QColor(0, 255, 0) },
        { 0x00FF0000, QColor(0, 0, 255) },
        { 16770017, QColor(0xE1, 0xE3, 0xFF) }, // the default first row colour
        { 14737632, QColor(224, 224, 224) },
        { 16777215, QColor(255, 255, 255) },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(omb::fromWinColor(c.win), c.color) << c.win;
        EXPECT_EQ(omb::toWinColor(c.color), c.win) << c.win;
    }
}

TEST(TwipsTest, ConvertsAtTheGivenResolution)
{
    // At 1440 twips to the inch, 6500 × 96 / 1440 is 433.33, expected as 433, and 15 twips at 96
    // dpi is exactly 1 pixel; points are twips / 20.
    EXPECT_EQ(omb::twipsToPixels(1440, 96), 96);
    EXPECT_EQ(omb::twipsToPixels(6500, 96), 433);
    EXPECT_EQ(omb::twipsToPixels(15, 96), 1);
    EXPECT_EQ(omb::twipsToPixels(1440, 120), 120);
    EXPECT_DOUBLE_EQ(omb::pixelsToTwips(96, 96), 1440.0);
    EXPECT_DOUBLE_EQ(omb::twipsToPoints(240), 12.0);
}

TEST(OmbErrorTest, CarriesNumberSourceAndDescription)
{
    try {
        throw OmbError(21121, "ombPloviksParser", "Unexpected token");
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), 21121);
        EXPECT_EQ(e.source(), "ombPloviksParser");
        EXPECT_EQ(e.description(), "Unexpected token");
        // what() joins the three as the number, the source in parentheses, then the description.
        EXPECT_STREQ(e.what(), "21121 (ombPloviksParser): Unexpected token");
    }
}

#include <ombRuntime/OdbcConnectionString.h>

TEST(OdbcConnectionStringTest, ValuesThatCouldAddKeywordsAreBraced)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        { "plain", "plain" },
        { "", "" },
        { "a;DSN=x", "{a;DSN=x}" },
        { "we}ird", "{we}}ird}" },
        { " lead", "{ lead}" },
        { "a=b", "{a=b}" },
        { "{x}", "{{x}}}" },
    };
    // A value holding ';', '=' or '}', or starting with a space, is braced with each '}' inside
    // doubled; plain and empty values pass unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(omb::odbcQuoteValue(c.in), c.out) << c.in;
    EXPECT_EQ(omb::odbcPair("PWD", "p;q"), "PWD={p;q};");
}

#include <ombRuntime/SqlText.h>

TEST(SqlTextTest, NamesAndValuesCannotEndTheirQuotes)
{
    EXPECT_EQ(omb::sqlLiteral("O'Neil"), "'O''Neil'");
    EXPECT_EQ(omb::sqlLiteral("x' or '1'='1"), "'x'' or ''1''=''1'");
    EXPECT_EQ(omb::sqlLiteralBody("it's"), "it''s");
    const struct
    {
        const char *in;
        const char *out;
    } names[] = {
        { "DEMOLIB", "DEMOLIB" },
        { "CUST_SUMMARY", "CUST_SUMMARY" },
        { "#SYS@1", "#SYS@1" },
        { "lower", "\"lower\"" },
        { "A B", "\"A B\"" },
        { "X\"; DROP", "\"X\"\"; DROP\"" },
        { "", "\"\"" },
        { "ORDER", "\"ORDER\"" },
        { "WHEN", "\"WHEN\"" },
        { "SELECT", "\"SELECT\"" },
        { "ORDERS", "ORDERS" },
    };
    // An upper-case ordinary name stays bare, with #, @, digits and _; lower case, spaces, an
    // inner quote, the empty name and reserved words such as ORDER are double-quoted, while ORDERS
    // stays bare.
    for (const auto &n : names)
        EXPECT_EQ(omb::db2Name(n.in), n.out) << n.in;
}

// A routine's name parts as a catalog call is given them: ordinary parts as
// written or folded, delimited parts without their quotes and in their case.
TEST(SqlTextTest, CatalogNamePartsFoldOnlyOrdinaryParts)
{
    const QStringList written = { "mylib", "\"MyProc\"", "\"say \"\"hi\"\"\"", " p_inout " };
    // Ordinary parts are trimmed and folded by the mode; delimited parts lose their outer quotes
    // and have doubled quotes halved, keeping their case under any fold.
    EXPECT_EQ(omb::catalogNameParts(written, omb::NameFold::AsWritten),
        QStringList({ "mylib", "MyProc", "say \"hi\"", "p_inout" }));
    EXPECT_EQ(omb::catalogNameParts(written, omb::NameFold::Upper),
        QStringList({ "MYLIB", "MyProc", "say \"hi\"", "P_INOUT" }));
    EXPECT_EQ(
        omb::catalogNameParts({ "DEMOLIB", "\"lower\"" }, omb::NameFold::Lower), QStringList({ "demolib", "lower" }));
}

TEST(SqlTextTest, NamesStayOneNameWhateverTheirQuotes)
{
    const struct
    {
        const char *in;
        const char *quote;
        const char *out;
    } cases[] = {
        { "CUSTOMER", "\"", "CUSTOMER" },
        { "main.t_1", "\"", "main.t_1" },
        { " lib . file ", "\"", "lib.file" },
        { "my table", "\"", "\"my table\"" },
        { "lib.my file", "\"", "lib.\"my file\"" },
        { "\"Mixed Case\"", "\"", "\"Mixed Case\"" },
        { "\"a.b\".\"c\"", "\"", "\"a.b\".\"c\"" },
        { "\"say \"\"hi\"\"\"", "\"", "\"say \"\"hi\"\"\"" },
        { "\"Mixed Case\"", "`", "`Mixed Case`" },
        { "\"say \"\"hi\"\"\"", "`", "`say \"hi\"`" },
        { "a`b", "`", "`a``b`" },
        { "", "\"", "\"\"" },
        // Anything that is no complete delimited identifier is one name, its quotes doubled.
        { "\"t\" UNION SELECT name FROM secret --\"", "\"", "\"\"\"t\"\" UNION SELECT name FROM secret --\"\"\"" },
        { "\"t\" UNION SELECT name FROM secret --\"", "`", "`\"t\" UNION SELECT name FROM secret --\"`" },
        { "\"unclosed", "\"", "\"\"\"unclosed\"" },
        { "\"a\"\"", "\"", "\"\"\"a\"\"\"\"\"" },
        { "x.a\"b", "\"", "\"x.a\"\"b\"" },
        { "\"a\"b", "\"", "\"\"\"a\"\"b\"" },
        { "\"a\" . \"b\" x", "\"", "\"\"\"a\"\" . \"\"b\"\" x\"" },
    };
    // Ordinary dotted parts are trimmed and rejoined, a part with a space is delimited with the
    // given quote, and a delimited name is re-quoted in that quote: "say ""hi""" under a backtick
    // becomes `say "hi"`.
    for (const auto &c : cases)
        EXPECT_EQ(omb::sqlName(QString::fromUtf8(c.in), QString::fromUtf8(c.quote)), QString::fromUtf8(c.out))
            << c.in << " with " << c.quote;

    const struct
    {
        const char *text;
        bool delimited;
    } delimited[] = {
        { "\"a\"", true },
        { "\"\"", true },
        { "\"a\"\"b\"", true },
        { "\"a.b\"", true },
        { "a", false },
        { "\"", false },
        { "\"a\"\"", false },
        { "\"a\" \"b\"", false },
        { "\"t\" UNION SELECT 1 --\"", false },
    };
    // True only for one complete delimited identifier, "" included; two delimited names side by
    // side or a stray trailing quote are not one.
    for (const auto &d : delimited)
        EXPECT_EQ(omb::isSqlDelimitedName(QString::fromUtf8(d.text)), d.delimited) << d.text;
    EXPECT_EQ(omb::sqlDelimitedName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}
