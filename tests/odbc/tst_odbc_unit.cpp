// The parts of the ODBC layer that need no data source: the module procedures,
// the error numbering, the hourglass and the type maps.
#include <ombODBC400/VariantMatrix.h>
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombODBC400/odbcstmt.h>
#include <sqlext.h>
// After the ODBC headers: their macros survive it.
#include <ombODBC400/OdbcOptionEnums.h>

#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QDateTime>
#include <gtest/gtest.h>

using namespace odbcmodules;

TEST(odbcmodulesTest, ErrorNumbersFollowTheObjectErrorBase)
{
    // Zero and positive numbers map into a fixed error range, while negative numbers pass through
    // unchanged, as -5 shows.
    EXPECT_EQ(errorNumber(0), -2147156503);
    EXPECT_EQ(errorNumber(11043), -2147210461);
    EXPECT_EQ(errorNumber(-5), -5);
    // RaiseOdbcError has to throw, so reaching FAIL means it returned normally; the number it
    // carries is the same literal the MrPrep check further down expects.
    try {
        RaiseOdbcError(11070);
        FAIL() << "RaiseOdbcError returned";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), -2147210434);
    }
}

TEST(odbcmodulesTest, SqlOkAcceptsOnlySuccessCodes)
{
    // 0 and 1 are the ODBC success and success-with-info codes; 100 (no data), -1 (error) and -2
    // (invalid handle) all count as failure.
    EXPECT_TRUE(SqlOK(0));
    EXPECT_TRUE(SqlOK(1));
    EXPECT_FALSE(SqlOK(100));
    EXPECT_FALSE(SqlOK(-1));
    EXPECT_FALSE(SqlOK(-2));
}

TEST(odbcmodulesTest, SafeConversionsNeverRaise)
{
    // Failed conversions come back as a VbErrorValue instead of an exception: a non-numeric string
    // gives code 1, and an error value passed in keeps its own code, 7.
    EXPECT_EQ(VbErrorValue::codeOf(SafeCLng(QStringLiteral("abc"))), 1);
    EXPECT_EQ(VbErrorValue::codeOf(SafeCLng(VbErrorValue::make(7))), 7);
    // Rounding goes to the nearest whole number and sends exact halves to the even neighbour, so
    // 12.5 gives 12 and 13.5 gives 14; spaces around a number are trimmed before parsing.
    EXPECT_EQ(SafeCLng(12.7).toInt(), 13);
    EXPECT_EQ(SafeCLng(12.5).toInt(), 12); // halves go to the even neighbour
    EXPECT_EQ(SafeCLng(13.5).toInt(), 14);
    EXPECT_EQ(SafeCLng(QStringLiteral(" 42 ")).toInt(), 42);
    // 5e10 does not fit in 32 bits and DbNull has no numeric value, so both give error values.
    EXPECT_TRUE(VbErrorValue::is(SafeCLng(5e10)));
    EXPECT_TRUE(VbErrorValue::is(SafeCLng(omb::dbNull())));
    EXPECT_DOUBLE_EQ(SafeCDbl(QStringLiteral("2.5")).toDouble(), 2.5);
    EXPECT_TRUE(VbErrorValue::is(SafeCDbl(QStringLiteral("x"))));
    // A date-time string parses to a QDateTime, leap day included, while a number is read as a day
    // count, so 2.0 lands on 1 January 1900.
    const QVariant d = SafeCDate(QStringLiteral("2024-02-29 13:14:15"));
    ASSERT_EQ(d.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(d.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    EXPECT_EQ(SafeCDate(2.0).toDateTime().date(), QDate(1900, 1, 1));
    EXPECT_TRUE(VbErrorValue::is(SafeCDate(QStringLiteral("no date"))));
    // Formatting DbNull yields an empty string, not an error.
    EXPECT_EQ(SafeFormat(omb::dbNull()).toString(), QString());
}

TEST(odbcmodulesTest, CollectionInsertAtIsOneBased)
{
    // The third argument is a one-based position from 1 to size+1: the empty list refuses 2 and
    // takes 1, giving [1]; then 2 appends 3, 2 again puts 2 before it, and 0 is refused, which
    // leaves [1,2,3] for the append.
    QVariantList c;
    EXPECT_FALSE(CollectionInsertAt(c, 1, 2));
    EXPECT_TRUE(CollectionInsertAt(c, 1, 1));
    EXPECT_TRUE(CollectionInsertAt(c, 3, 2));
    EXPECT_TRUE(CollectionInsertAt(c, 2, 2));
    EXPECT_FALSE(CollectionInsertAt(c, 9, 0));
    EXPECT_TRUE(CollectionAppend(c, 4));
    EXPECT_EQ(c, (QVariantList { 1, 2, 3, 4 }));
}

TEST(odbcmodulesTest, BufToStrCopiesExactlyTheBytesAsked)
{
    // The buffer holds an embedded NUL and ends with a two-byte UTF-8 sequence; the second and
    // third arguments are the start and the length.
    const std::vector<unsigned char> buf = { 'a', 'b', 0, 'c', 0xC3, 0xBC };
    EXPECT_EQ(BufToStr(buf, 0, 0), QString());
    // The NUL byte stays inside the string instead of ending it, and the last three bytes decode
    // to two characters.
    EXPECT_EQ(BufToStr(buf, 0, 4), QString::fromUtf8("ab\0c", 4));
    EXPECT_EQ(BufToStr(buf, 3, 3), QString::fromUtf8("c\xC3\xBC"));
    EXPECT_EQ(BufToBytes(buf, 1, 2), QByteArray("b\0", 2));
    EXPECT_TRUE(BufToBytes(buf, 1, 0).isEmpty());
}

TEST(odbcmodulesTest, HourglassNestsAndRestoresThePointer)
{
    int pointer = 3;
    int changes = 0;
    // The hook reads the current pointer and sets a new one, and counting the setter calls shows
    // how often the pointer really changes.
    setHourglassHook([&] { return pointer; },
        [&](int p) {
            pointer = p;
            ++changes;
        });
    odbcenv env;
    PopHourglass(); // a pop without a push changes nothing
    EXPECT_EQ(hourglassDepth(), 0);
    // The module pushes and odbcenv::push share one depth counter: only the outermost push saves 3
    // and shows the hourglass, and only the pop back to depth 0 restores it, so the setter runs
    // exactly twice.
    PushHourglass();
    env.push();
    PushHourglass();
    EXPECT_EQ(pointer, HourglassPointer);
    PopHourglass();
    env.pop();
    EXPECT_EQ(pointer, HourglassPointer);
    EXPECT_EQ(hourglassDepth(), 1);
    PopHourglass();
    EXPECT_EQ(pointer, 3);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(hourglassDepth(), 0);
    // Clearing the hooks stops later tests from calling into lambdas that capture this test's
    // locals.
    setHourglassHook(nullptr, nullptr);
}

TEST(odbcstmtTypesTest, OdbcToAdo)
{
    // Pairs of ODBC SQL type code and expected ADO type code; the ODBC codes 6 and 8 share one ADO
    // code, and an unknown code gives 0.
    const std::pair<int, int> cases[] = { { 1, 129 }, { 2, 131 }, { 3, 14 }, { 4, 3 }, { 5, 2 }, { 6, 5 }, { 8, 5 },
        { 7, 4 }, { 9, 7 }, { 10, 134 }, { 11, 135 }, { 12, 200 }, { -1, 201 }, { -2, 128 }, { -3, 128 }, { -4, 205 },
        { -5, 20 }, { -6, 16 }, { -7, 11 }, { -8, 130 }, { -9, 202 }, { -10, 203 }, { -11, 72 }, { 99, 0 } };
    for (const auto &[odbc, ado] : cases)
        EXPECT_EQ(odbcstmt::ODBCtoADOType(odbc), ado) << odbc;
}

TEST(odbcstmtTypesTest, AdoTypeTextAndCatalogNames)
{
    EXPECT_EQ(odbcstmt::AdoTypeText(10), QStringLiteral("Empty"));
    // Codes outside the table on either side give the same fallback text.
    EXPECT_EQ(odbcstmt::AdoTypeText(-1), QStringLiteral("Not Defined!"));
    EXPECT_EQ(odbcstmt::AdoTypeText(206), QStringLiteral("Not Defined!"));
    EXPECT_EQ(odbcstmt::AdoTypeText(133), QStringLiteral("DATE"));
    EXPECT_EQ(odbcstmt::AdoTypeText(203), QStringLiteral("LONG VARCHAR"));
    // A lower-case name is not recognised and gives 0; NUMERIC maps to 14, but 14 maps back to
    // DECIMAL and NUMERIC comes from 131, so the two maps are not inverses.
    EXPECT_EQ(odbcstmt::SyscolsToADOType(QStringLiteral("varchar")), 0);
    EXPECT_EQ(odbcstmt::SyscolsToADOType(QStringLiteral("TIMESTMP")), 135);
    EXPECT_EQ(odbcstmt::SyscolsToADOType(QStringLiteral("NUMERIC")), 14);
    EXPECT_EQ(odbcstmt::ADOToSyscolsType(14), QStringLiteral("DECIMAL"));
    EXPECT_EQ(odbcstmt::ADOToSyscolsType(131), QStringLiteral("NUMERIC"));
    EXPECT_EQ(odbcstmt::ADOToSyscolsType(135), QStringLiteral("TIMESTMP"));
    EXPECT_EQ(odbcstmt::ADOToSyscolsType(7), QString());
    EXPECT_FALSE(odbcstmt::isNumericType(15));
    EXPECT_TRUE(odbcstmt::isNumericType(139));
    EXPECT_TRUE(odbcstmt::IsTemporalType(133));
    EXPECT_FALSE(odbcstmt::IsTemporalType(8));
}

TEST(VariantMatrixTest, KeepsBoundsAndRowsWhenGrowing)
{
    // After growRows(4) the second dimension's upper bound is 4, the first dimension's lower bound
    // is still 1, and the value set before growing survives.
    VariantMatrix m(1, 3, 0, 1);
    m.set(3, 1, 42);
    m.growRows(4);
    EXPECT_EQ(m.lbound(1), 1);
    EXPECT_EQ(m.ubound(2), 4);
    EXPECT_EQ(m.at(3, 1).toInt(), 42);
    // Reads outside the bounds, below the first or past the grown second, return an invalid
    // QVariant instead of failing.
    EXPECT_FALSE(m.at(0, 0).isValid());
    EXPECT_FALSE(m.at(1, 5).isValid());
}

TEST(odbcstmtTest, ObjectWithoutHandleAnswersWithoutTheDriver)
{
    QString shown;
    setMessageHook([&](const QString &t) { shown = t; });
    auto s = odbcstmt::create();
    // Without a statement handle Errd reports fixed disconnected text through the message hook and
    // returns 0; the calls below also answer without reaching a driver.
    EXPECT_EQ(s->Errd(), 0);
    EXPECT_EQ(shown, QStringLiteral("SQL error. Code = 0. State = Disconnected. Message = Inactive connection."));
    EXPECT_FALSE(s->LastError().isValid());
    EXPECT_TRUE(s->Kill());
    EXPECT_EQ(s->GetCursorName().toString(), QString());
    EXPECT_EQ(s->RowCount(), 0);
    QVariant n = 5;
    // The fetch fails and sets the count passed by reference to 0.
    EXPECT_FALSE(s->ExtFetchNext(n));
    EXPECT_EQ(n.toInt(), 0);
    // Each failed prepare sets VBerr: the one-argument Prep gives error 11047 and a result of -99,
    // while the forms with a second argument give 11070.
    EXPECT_FALSE(s->Prep(QStringLiteral("select 1")));
    EXPECT_EQ(s->VBerr(), errorNumber(11047));
    EXPECT_EQ(s->result(), -99);
    EXPECT_FALSE(s->Prep(QStringLiteral("select 1"), 0));
    EXPECT_EQ(s->VBerr(), errorNumber(11070));
    EXPECT_FALSE(s->ProcPrep(QStringLiteral("select 1"), 1001));
    EXPECT_EQ(s->VBerr(), errorNumber(11070));
    EXPECT_FALSE(s->MrPrep(QStringLiteral("select 1"), 1001));
    EXPECT_EQ(s->VBerr(), -2147210434);
    setMessageHook(nullptr);
}

TEST(odbcenvTest, EndWithoutInitNeedsNoDriverAndErrdReportsInvalidHandle)
{
    QString shown;
    setMessageHook([&](const QString &t) { shown = t; });
    odbcenv env;
    EXPECT_TRUE(env.Sql_End());
    // Without an environment handle Errd returns -1, and its message reports -2, the
    // invalid-handle code, from the error call.
    EXPECT_EQ(env.Errd(), -1);
    EXPECT_EQ(shown, QStringLiteral("Error return -2 during call to SQLERROR."));
    setMessageHook(nullptr);
}

TEST(OdbcOptionEnumsTest, TheOdbcHeadersMacrosSurviveTheEnumerations)
{
    // The ODBC macros still expand to their standard values after the option enum header, and the
    // cursor type enum takes the macro value unchanged.
    EXPECT_EQ(SQL_ATTR_ROW_ARRAY_SIZE, 27);
    EXPECT_EQ(SQL_DRIVER_NOPROMPT, 0);
    EXPECT_EQ(int(ODBCCursorTypes(SQL_CURSOR_STATIC)), 3);
}
