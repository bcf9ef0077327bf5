/*
 * Tests the ADO helpers that turn ADO type codes into constant names, display texts, SQL column
 * texts, numeric flags and default values, and that turn property and field attribute bits into
 * text. It also tests them against real result fields from a SQLite ODBC connection, and tests the
 * disconnected copy of a recordset. The table-driven tests loop over arrays of cases and name each
 * case with SCOPED_TRACE or a streamed code, so a failure shows which input broke. The SQLite
 * tests share one fixture that opens a fresh connection per test.
 */
#include "AdoHelpers.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One expected answer per type code for each of the four decoders. The codes at the end of the
// table must give "Not Defined!" and empty texts.
struct TypeRow
{
    int code;
    const char *constant;
    const char *display;
    const char *column; // with n = 10, p = 11, s = 2
    bool numeric;
};

// The whole vocabulary, one row per ADO type code.
const TypeRow kTypes[] = {
    { 0, "adEmpty", "Empty", "Empty", false },
    { 2, "adSmallInt", "Small Integer", "Smallint", true },
    { 3, "adInteger", "Integer", "INTEGER", true },
    { 4, "adSingle", "Single", "Single", true },
    { 5, "adDouble", "Double", "Double Precision", true },
    { 6, "adCurrency", "Currency", "decimal(12,4)", true },
    { 7, "adDate", "Date, Base Double", "Date", false },
    { 8, "adBSTR", "Unicode String", "graphic(10)", false },
    { 9, "adIDispatch", "I Dispatch", "I Dispatch", false },
    { 11, "adBoolean", "Boolean", "smallint", false },
    { 12, "adVariant", "Variant", "blob", false },
    { 13, "adIUnknown", "I Unknown", "I Unknown", false },
    { 14, "adDecimal", "Decimal", "Decimal(11,2)", true },
    { 16, "adTinyInt", "Tiny Integer", "Smallint", true },
    { 17, "adUnsignedTinyInt", "Unsigned Tinyint", "Smallint", true },
    { 18, "adUnsignedSmallInt", "Unsigned Smallint", "Smallint", true },
    { 19, "adUnsignedInt", "Unsigned Int", "INTEGER", true },
    { 20, "adBigInt", "BigInt", "BigInt", true },
    { 21, "adUnsignedBigInt", "Unsigned Big Int", "BIGINT", true },
    { 64, "adFileTime", "File Time", "File Time", false },
    { 72, "adGUID", "GUID", "GUID", false },
    { 128, "adBinary", "Binary", "graphic(10)", false },
    { 129, "adChar", "Character", "Char(10)", false },
    { 130, "adWChar", "Char , NTS", "Char(10)", false },
    { 131, "adNumeric", "Numeric", "Decimal(11,2)", true },
    { 132, "adUserDefined", "User Defined", "User Defined", false },
    { 133, "adDBDate", "Date, Database", "Date", false },
    { 134, "adDBTime", "Time, Database", "Time", false },
    { 135, "adDBTimeStamp", "Timestamp, Database", "Timestamp", false },
    { 136, "adChapter", "Chapter", "Chapter", false },
    { 137, "adDBFileTime", "", "", false },
    { 138, "adPropVariant", "Prop Variant", "Prop Variant", false },
    { 139, "adVarNumeric", "Numeric", "Numeric", true },
    { 200, "adVarChar", "Var Char", "VarChar(10)", false },
    { 201, "adLongVarChar", "Long Var Char", "Long VarChar", false },
    { 202, "adVarWChar", "Var Char, NTS", "VarChar(10)", false },
    { 203, "adLongVarWChar", "Long Var NTS CHAR", "Long Vargraphic", false },
    { 204, "adVarBinary", "Var Binary", "Vargraphic(10)", false },
    { 205, "adLongVarBinary", "Long Var Binary", "Long Vargraphic", false },
    // codes outside the table
    { 1, "Not Defined!", "", "", false },
    { 15, "Not Defined!", "", "", false },
    { 999, "Not Defined!", "", "", false },
    { -5, "Not Defined!", "", "", false },
};

} // namespace

TEST(AdoHelpersTest, TypeTable)
{
    // Each row checks all four decoders at once, and SCOPED_TRACE puts the row's code into any
    // failure message.
    for (const TypeRow &row : kTypes) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(AdoHelpers::DecodeADODataType(row.code), QString::fromLatin1(row.constant));
        EXPECT_EQ(AdoHelpers::decodeType(row.code), QString::fromLatin1(row.display));
        // The sizes n = 10, p = 11, s = 2 are fixed so that, for example, code 14 gives
        // "Decimal(11,2)" and code 129 gives "Char(10)", as the column texts expect.
        EXPECT_EQ(AdoHelpers::ADOtoSQLType(row.code, 10, 11, 2), QString::fromLatin1(row.column));
        EXPECT_EQ(AdoHelpers::isNumericType(row.code), row.numeric);
    }
    // Error (10) has a display and a column text; its constant name is ours to choose.
    EXPECT_EQ(AdoHelpers::decodeType(10), "Error");
    // Zero sizes are enough here because the expected text for code 10 uses none of them.
    EXPECT_EQ(AdoHelpers::ADOtoSQLType(10, 0, 0, 0), "Error");
    EXPECT_FALSE(AdoHelpers::isNumericType(10));
}

TEST(AdoHelpersTest, DefaultValues)
{
    const struct
    {
        int code;
        QMetaType::Type type;
        QVariant value; // invalid: checked by type only
    } cases[] = {
        { 2, QMetaType::Int, QVariant(0) },
        { 3, QMetaType::Int, QVariant(0) },
        { 4, QMetaType::Int, QVariant(0) },
        { 9, QMetaType::Int, QVariant(0) },
        { 16, QMetaType::Int, QVariant(0) },
        { 21, QMetaType::Int, QVariant(0) },
        { 131, QMetaType::Int, QVariant(0) },
        { 138, QMetaType::Int, QVariant(0) },
        { 139, QMetaType::Int, QVariant(0) },
        { 5, QMetaType::Double, QVariant(0.0) },
        { 14, QMetaType::Double, QVariant(0.0) },
        { 11, QMetaType::Bool, QVariant(true) },
        { 0, QMetaType::QString, QVariant(QString()) },
        { 8, QMetaType::QString, QVariant(QString()) },
        { 10, QMetaType::QString, QVariant(QString()) },
        { 200, QMetaType::QString, QVariant(QString()) },
        { 205, QMetaType::QString, QVariant(QString()) },
        { 999, QMetaType::QString, QVariant(QString()) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QVariant v = AdoHelpers::TypeDefault(c.code);
        // The type is checked first because the value comparison alone would not catch a wrong
        // type, such as an Int 0 where a Double 0.0 is expected.
        EXPECT_EQ(v.typeId(), int(c.type));
        EXPECT_EQ(v, c.value);
    }
    // Currency starts at zero.
    EXPECT_EQ(AdoHelpers::TypeDefault(6).toDouble(), 0.0);
    // Times: 134 is the text hh:mm:ss, 133 today at midnight, 7 and 135 now.
    const QVariant time = AdoHelpers::TypeDefault(134);
    // Code 134 must give a QString matching exactly two digits each of hours, minutes and seconds.
    EXPECT_EQ(time.typeId(), QMetaType::QString);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(time.toString()).hasMatch())
        << time.toString().toStdString();
    const QDateTime today = AdoHelpers::TypeDefault(133).toDateTime();
    // Code 133 must be today's date with a zero time.
    EXPECT_EQ(today.time(), QTime(0, 0));
    EXPECT_EQ(today.date(), QDate::currentDate());
    // Now: between the clock read before and after it, to the second.
    for (int code : { 7, 135 }) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = AdoHelpers::TypeDefault(code).toDateTime();
        const QDateTime after = QDateTime::currentDateTime();
        // now.secsTo(before) <= 0 means the default is not earlier than the first clock read, and
        // now.secsTo(after) >= 0 means it is not later than the second.
        EXPECT_LE(now.secsTo(before), 0) << code;
        EXPECT_GE(now.secsTo(after), 0) << code;
    }
}

TEST(AdoHelpersTest, PropertyFlags)
{
    const struct
    {
        qint32 flags;
        const char *text;
    } cases[] = {
        { 0, "Not Supported;" },
        { 1536, ";;Read;Write;" },
        { 1, "Required;;;;" },
        { 2, ";Optional;;;" },
        { 4, ";;;;" },
        { 512, ";;Read;;" },
        { 1 | 2 | 512 | 1024 | 4096, "Required;Optional;Read;Write;" },
    };
    // The expected text has four slots, Required;Optional;Read;Write;, and 0 alone gives "Not
    // Supported;". The cases show 1, 2, 512 and 1024 filling those slots while 4 and 4096 add
    // nothing, so 1536 = 512 + 1024 gives ";;Read;Write;".
    for (const auto &c : cases)
        EXPECT_EQ(AdoHelpers::DecodeProperties(c.flags), QString::fromLatin1(c.text)) << c.flags;
}

TEST(AdoHelpersTest, FieldAttributeLabelsComeInTheTableOrder)
{
    const struct
    {
        qint32 flags;
        QStringList labels;
    } cases[] = {
        { 0, {} },
        { 96, { "Can Read Nulls", "Field is Nullable" } },
        { 0x1010, { "Cache Deferred", "Fixed Field" } },
        { 0x80000 | 0x1, {} }, // bits outside the table
        { 0x7FFFE,
            { "Cache Deferred", "Fixed Field", "Is a Chapter", "Updateable", "Unknown Updateable", "Row Version",
                "Row ID", "Negative Scale", "May Defer", "Can Read Nulls", "Is a long field", "Is a key column",
                "Is a row URL", "Field is Nullable", "Field is the default stream", "Field is a collection" } },
    };
    // The labels must follow the helper's own table order, not the order of the bits given. 96 =
    // 0x20 | 0x40 gives two labels, 0x80001 gives none, and 0x7FFFE sets every bit from 0x2 to
    // 0x40000 yet yields only the sixteen listed labels.
    for (const auto &c : cases)
        EXPECT_EQ(AdoHelpers::DecodeFieldAttributes(c.flags), c.labels) << c.flags;
}

class AdoHelpersSqliteTest : public SqliteOdbcTest
{
protected:
    // Each test gets its own connection on the fixture's connection string and makes its own table
    // t on it.
    AdoConnectionPtr open()
    {
        auto c = AdoConnection::create();
        c->Open(connectionString());
        return c;
    }
};

TEST_F(AdoHelpersSqliteTest, ColumnTypesOfResultFields)
{
    auto c = open();
    c->Execute("create table t (ch char(10), vc varchar(20), n numeric(11,2), i integer, d date, ts timestamp)");
    auto rs = c->Execute("select * from t");
    // The expected texts follow the order of the columns in the create statement above.
    const QStringList expected = { "VarChar(10)", "VarChar(20)", "Double Precision", "BigInt", "Date", "Timestamp" };
    // sqliteodbc reports CHAR as VARCHAR and NUMERIC as DOUBLE (its type inference);
    // SQLite's INTEGER holds 64 bits.
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        const AdoField &f = rs->Fields().Item(i);
        EXPECT_EQ(AdoHelpers::ADOtoSQLType(f), expected[i]) << f.Name().toStdString() << " type " << f.Type();
        // IsNumericField must agree with isNumericType applied to the code the field reports.
        EXPECT_EQ(AdoHelpers::IsNumericField(f), AdoHelpers::isNumericType(f.Type()));
    }
}

TEST_F(AdoHelpersSqliteTest, DisconnectedCopyStartsAtTheCurrentRow)
{
    auto c = open();
    c->Execute("create table t (n integer, s varchar(10))");
    // Row 4 stores null in s, so later the copy's second row, with n = 4, must read as DbNull.
    for (int i = 1; i <= 5; ++i)
        c->Execute(QStringLiteral("insert into t values (%1, %2)")
                       .arg(i)
                       .arg(i == 4 ? "null" : "'v" + QString::number(i) + "'"));
    auto rs = c->Execute("select n, s from t order by n");
    rs->MoveNext();
    rs->MoveNext(); // third row
    // The copy is taken with the source on its third row. It takes rows 3 to 5, three in all, and
    // leaves the source at Eof.
    auto copy = AdoHelpers::MakeDisconnectedRecordset(*rs);
    EXPECT_TRUE(rs->Eof());
    ASSERT_EQ(copy->State(), adStateOpen);
    ASSERT_EQ(copy->Fields().Count(), 2);
    EXPECT_EQ(copy->Fields().Item(1).Name(), "s");
    EXPECT_EQ(copy->Fields().Item(1).Type(), rs->Fields().Item(1).Type());
    // The copy keeps the source's field names and types as well as the rows from the current one
    // onward.
    EXPECT_EQ(copy->RecordCount(), 3);
    // positioned on the last row copied
    EXPECT_EQ(copy->Fields().Item(0).Value().toInt(), 5);
    copy->MoveFirst();
    EXPECT_EQ(copy->Fields().Item(0).Value().toInt(), 3);
    copy->MoveNext();
    EXPECT_TRUE(omb::isDbNull(copy->Fields().Item(1).Value()));

    rs->Close();
    // A closed source still gives a recordset, but that copy is closed and has no fields.
    auto none = AdoHelpers::MakeDisconnectedRecordset(*rs);
    EXPECT_EQ(none->State(), adStateClosed);
    EXPECT_EQ(none->Fields().Count(), 0);
}
