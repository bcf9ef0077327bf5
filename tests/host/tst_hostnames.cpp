/*
 * Checks the host-name helpers against tables of inputs. It covers which strings count as system
 * names, and how checked() trims and capitalises a name or empties it and reports why through its
 * error argument. It also covers how source dates are written as six digits.
 */
#include "AS400Utils.h"
#include "HostNames.h"

#include <gtest/gtest.h>

TEST(HostNamesTest, SystemNamesFollowTheHostRules)
{
    // The rows expect a first character that is a letter or one of $, # and @, then letters,
    // digits or underscores, and at most ten characters. Accented letters, blanks, quotes and
    // punctuation fail. The ß rows show the limit applies after ß is folded to SS.
    const struct
    {
        const char *name;
        bool valid;
    } cases[] = {
        { "DEMOLIB", true },
        { "demolib", true },
        { "QSQLSRC", true },
        { "$LIB", true },
        { "#A1", true },
        { "@X_9", true },
        { "ABCDEFGHIJ", true },
        { "ABCDEFGHIJK", false },
        { "", false },
        { "1ABC", false },
        { "_ABC", false },
        { "A.B", false },
        { "A B", false },
        { "A/B", false },
        { "LIB)", false },
        { "\"Lib\"", false },
        { "X'Y", false },
        { "A;B", false },
        { "ÄBC", false },
        { "A-B", false },
        { "ßßßßß", true },
        { "ßßßßßß", false },
        { "ABCDEFGHIß", false },
        { "ßßßßßßßßßß", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(HostNames::isSystemName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(HostNamesTest, CheckedNamesAreTrimmedAndInCapitals)
{
    QString error;
    EXPECT_EQ(
        HostNames::checked(QStringLiteral("  demolib "), QStringLiteral("Library"), &error), QStringLiteral("DEMOLIB"));
    // A name carrying a parenthesis and a second keyword is rejected whole, not cut down, and the
    // error quotes it as typed.
    EXPECT_TRUE(HostNames::checked(QStringLiteral("DEMOLIB) MBR(X"), QStringLiteral("Library"), &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Library name \"DEMOLIB) MBR(X\" is not a valid name")));
    EXPECT_TRUE(HostNames::checked(QStringLiteral("   "), QStringLiteral("Member"), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("Member name is missing."));
    // The name is checked as it is sent: folded to capitals, where ß becomes SS.
    EXPECT_EQ(HostNames::checked(QStringLiteral("straße"), QStringLiteral("File"), &error), QStringLiteral("STRASSE"));
    // Ten ß are ten characters as typed but fold to twenty capitals, so the name fails the
    // ten-character limit.
    EXPECT_TRUE(HostNames::checked(QString(10, QChar(0xDF)), QStringLiteral("File"), &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("File name \"")));
    // Repeating the blank-name check after another failure shows error is written again on each
    // call, not left from the last one.
    EXPECT_TRUE(HostNames::checked(QStringLiteral("   "), QStringLiteral("Member"), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("Member name is missing."));
}

TEST(HostNamesTest, SourceDatesAreYearMonthDay)
{
    // The expected text is the two-digit year, then month and day, each padded with a leading
    // zero.
    EXPECT_EQ(AS400Utils::sourceDate(QDate(2026, 3, 5)), QStringLiteral("260305"));
    EXPECT_EQ(AS400Utils::sourceDate(QDate(2025, 12, 25)), QStringLiteral("251225"));
    EXPECT_EQ(AS400Utils::sourceDate(QDate(2009, 11, 9)), QStringLiteral("091109"));
}
