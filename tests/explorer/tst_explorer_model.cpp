// The explorer's model without a database: which tables a listing shows, the
// CREATE TABLE text of columns, the quick select statement and QuickPick's
// aliases and pick texts.
#include "CreateTableStatement.h"
#include "QuickSelectStatement.h"
#include "QuickTables.h"
#include "ScopedSession.h"
#include "TableDef.h"
#include "TableListing.h"
#include <ombRuntime/DbNull.h>

#include <gtest/gtest.h>

namespace {

// Builds a table definition in library MYLIB from a name, a listing type, a system name and a
// text, which are the four values the listing filters below are checked against.
TableDefPtr table(
    const QString &name, const QString &type, const QString &sysName = QString(), const QString &text = QString())
{
    TableDefPtr t = TableDef::create();
    t->SetId(QStringLiteral("MYLIB"), name);
    t->setTtype(type);
    t->setSysName(sysName);
    t->setText(text);
    return t;
}

} // namespace

// The fixture holds six tables: one for each kind the listing knows, plus ODDITY of an unknown
// kind. They are added in this order, so every expected name list below follows insertion order.
class TableListingTest : public ::testing::Test
{
protected:
    // Keyed by table name, so Item("ORDERS") later finds the ORDERS definition.
    TableCollection m_tables;
    void SetUp() override
    {
        for (const TableDefPtr &t : { table("ORDERS", "SQL TBL", "ORDERS", "Order headers"),
                 table("CustOrder", "VIEW", "CUSTO00001", "Orders by customer"),
                 table("CUSTMAST", "DDS PHY", "CUSTMAST", "Customer master"),
                 table("CUSTBYNAME", "DDS LGL", "CUSTBYNAME", "Customers by name"),
                 table("ORDALIAS", "ALIAS", "ORDALIAS", ""), table("ODDITY", "UNKNOWN", "ODDITY", "order") })
            m_tables.Add(t, t->Name());
    }
    // Runs the listing's selection over the fixture and keeps only the names, in the order the
    // selection returns them. as400 picks host mode, where kinds read like "DDS PHY" rather than
    // "SYSTEM TABLE".
    QStringList names(const TableListing::Filter &f, bool as400 = true)
    {
        QStringList out;
        for (const TableDefPtr &t : TableListing::select(m_tables, f, as400))
            out << t->Name();
        return out;
    }
};

// A default Filter admits physical files, SQL tables and views. Logical files and aliases need
// their own flags. Clearing the three default kinds leaves an empty list, and ODDITY is in no
// list.
TEST_F(TableListingTest, TheFirstListShowsPhysicalFilesTablesAndViewsButNeverAnUnknownKind)
{
    EXPECT_EQ(names({}), (QStringList { "ORDERS", "CustOrder", "CUSTMAST" }));
    TableListing::Filter all;
    all.logical = all.aliases = true;
    EXPECT_EQ(names(all), (QStringList { "ORDERS", "CustOrder", "CUSTMAST", "CUSTBYNAME", "ORDALIAS" }));
    TableListing::Filter none;
    none.physical = none.sqlTables = none.sqlViews = false;
    EXPECT_TRUE(names(none).isEmpty());
}

TEST_F(TableListingTest, TextFilterIgnoresCaseFindsInsideNamesAndUsesTheChosenField)
{
    // Field 0 matches names, field 1 system names and field 2 texts. For example, "custo0" finds
    // CUSTO00001 only in field 1, and "master" finds "Customer master" in field 2 but not in field
    // 0. AnyField with "cust" still leaves out CUSTBYNAME, because logical files are off by
    // default. A lone space is not taken as an empty filter, and an unknown field such as 7
    // matches nothing.
    struct Case
    {
        const char *text;
        int field;
        QStringList expected;
    } cases[] = {
        { "ord", 0, { "ORDERS", "CustOrder" } },
        { "ORD", 0, { "ORDERS", "CustOrder" } },
        { "custo0", 1, { "CustOrder" } },
        { "master", 2, { "CUSTMAST" } },
        { "master", 0, {} },
        { "cust", TableListing::AnyField, { "CustOrder", "CUSTMAST" } },
        { " ", 0, {} },
        { "ord", 7, {} },
    };
    for (const Case &c : cases) {
        TableListing::Filter f;
        f.text = QString::fromLatin1(c.text);
        f.field = c.field;
        // Streaming the case's text and field into the failure message tells which row of the
        // table failed.
        EXPECT_EQ(names(f), c.expected) << c.text << " in field " << c.field;
    }
}

// Host mode maps the code PF to "DDS PHY" and generic mode maps it to "SYSTEM TABLE". passesKind
// compares case-sensitively, so "view" fails where "VIEW" passes. Under the default filter "SYSTEM
// TABLE" passes and "SYSTEM VIEW" does not.
TEST_F(TableListingTest, KindValuesFollowTheModeAndTheirCase)
{
    EXPECT_EQ(TableListing::kindValue("PF", true), "DDS PHY");
    EXPECT_EQ(TableListing::kindValue("PF", false), "SYSTEM TABLE");
    EXPECT_EQ(TableListing::kindValue("LF", false), "SYSTEM VIEW");
    EXPECT_EQ(TableListing::kindValue("TB", false), "TABLE");
    TableListing::Filter f;
    EXPECT_TRUE(TableListing::passesKind("VIEW", f, false));
    EXPECT_FALSE(TableListing::passesKind("view", f, false));
    EXPECT_TRUE(TableListing::passesKind("SYSTEM TABLE", f, false));
    EXPECT_FALSE(TableListing::passesKind("SYSTEM VIEW", f, false));
}

TEST_F(TableListingTest, RowValuesByKeyAndStatusText)
{
    // The statistics are set here because the fixture's definitions carry none.
    TableDefPtr t = m_tables.Item(QStringLiteral("ORDERS"));
    t->setNcols(5);
    t->setRow_length(42);
    t->setpMaxKeys(2);
    t->setpLastChange(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(TableListing::TableCellValue("Cols", *t).toInt(), 5);
    EXPECT_EQ(TableListing::TableCellValue("Library", *t).toString(), "MYLIB");
    EXPECT_FALSE(TableListing::TableCellValue("Nothing", *t).isValid());
    // rowTexts gives one text per key, 11 in all, each at the index keys() gives that key. A date
    // is written as "2026-03-04 05:06:07".
    const QStringList row = TableListing::rowTexts(*t);
    ASSERT_EQ(row.size(), 11);
    EXPECT_EQ(row.at(TableListing::keys().indexOf("RowLen")), "42");
    EXPECT_EQ(row.at(TableListing::keys().indexOf("LastChange")), "2026-03-04 05:06:07");
    // A generic source cannot say them before the catalog model loads the table: empty, not 0.
    const QStringList generic = TableListing::rowTexts(*t, false);
    for (const char *key : { "Cols", "RowLen", "Keys" })
        EXPECT_EQ(generic.at(TableListing::keys().indexOf(key)), "") << key;
    EXPECT_EQ(generic.at(TableListing::keys().indexOf("TableName")), "ORDERS");
    // Headings carry padding spaces. statusText trims the library, so " MYLIB " shows as "MYLIB".
    EXPECT_EQ(TableListing::headings().first(), " Table Name ");
    EXPECT_EQ(TableListing::statusText(" MYLIB ", 12, 40), "Library: MYLIB 12 of 40 objects displayed");
}

namespace {

// scale, charMax and the default are QVariants, so a case can pass nothing, a number, a text or
// omb::dbNull().
CreateTableStatement::Column column(const char *name, const char *type, qint32 length, QVariant scale = QVariant(),
    QVariant charMax = QVariant(), bool nullable = true, bool hasDefault = false, QVariant def = QVariant())
{
    CreateTableStatement::Column c;
    c.name = QString::fromLatin1(name);
    c.type = QString::fromLatin1(type);
    c.length = length;
    c.scale = scale;
    c.charMaxLength = charMax;
    c.nullable = nullable;
    c.hasDefault = hasDefault;
    c.defaultValue = def;
    return c;
}

} // namespace

// In host mode each column text starts with a space. A default flag without a value gives "WITH
// DEFAULT", while a value gives "DEFAULT" followed by it. VARCHAR of 32000 becomes LONG VARCHAR
// but 30000 keeps its length, and VARG of 65001 becomes LONG VARGRAPHIC but 65000 does not. A name
// with lower case or a quote is double-quoted, with inner quotes doubled.
TEST(CreateTableStatementTest, HostColumnTexts)
{
    struct Case
    {
        CreateTableStatement::Column column;
        const char *expected;
    } cases[] = {
        { column("TOTAL", "DECIMAL", 11, 2, {}, false, true), " TOTAL DECIMAL(11,2)  NOT NULL  WITH DEFAULT " },
        { column("TOTAL", "DECIMAL", 11, 2, {}, false, true, "0"), " TOTAL DECIMAL(11,2)  NOT NULL  DEFAULT 0 " },
        { column("QTY", "INTEGER", 4), " QTY INTEGER" },
        { column("NAME", "CHAR", 30, {}, 30, false), " NAME CHAR(30)  NOT NULL " },
        { column("NOTE", "VARCHAR", 32000, {}, 32000), " NOTE  LONG VARCHAR " },
        { column("NOTE", "VARCHAR", 30000, {}, 30000), " NOTE  VARCHAR(30000) " },
        { column("G", "VARG", 65001, {}, 65001), " G  LONG VARGRAPHIC " },
        { column("G", "VARG", 65000, {}, 65000), " G  VARGRAPHIC(65000) " },
        { column("CREATED", "TIMESTMP", 26), " CREATED  TIMESTAMP " },
        { column("DOC", "CLOB", 1048576, {}, 1048576), " DOC CLOB(1048576) " },
        { column("PIC", "BLOB", 65536, {}, omb::dbNull()), " PIC BLOB(65536) " },
        { column("RAW", "VARBIN", 100, {}, 100), " RAW VARBINARY(100) " },
        { column("F", "FLOAT", 8), " F FLOAT" },
        { column("lower", "INTEGER", 4), " \"lower\" INTEGER" },
        { column("O\"K", "INTEGER", 4), " \"O\"\"K\" INTEGER" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CreateTableStatement::columnText(c.column, true).toStdString(), c.expected);
}

// Generic mode maps ad type names to SQL types. A numeric column takes its size from precision,
// not length: precision 9 and scale 2 give DECIMAL(9,2).
TEST(CreateTableStatementTest, GenericColumnTexts)
{
    CreateTableStatement::Column dec = column("AMOUNT", "adNumeric", 0, 2);
    dec.precision = 9;
    EXPECT_EQ(CreateTableStatement::columnText(dec, false), " AMOUNT DECIMAL(9,2)");
    EXPECT_EQ(CreateTableStatement::columnText(column("NAME", "adVarWChar", 40, {}, 40, false, true, "'x'"), false),
        " NAME VARCHAR(40) NOT NULL  DEFAULT 'x' ");
    EXPECT_EQ(CreateTableStatement::columnText(column("N", "adInteger", 0), false), " N INTEGER");
    EXPECT_EQ(CreateTableStatement::columnText(column("D", "adDouble", 0), false), " D DOUBLE PRECISION");
    // A default of NULL is what a column without a default has: never written.
    for (const char *def : { "NULL", "null", " (NULL) ", "NULL::integer" })
        EXPECT_EQ(CreateTableStatement::columnText(column("K", "adInteger", 0, {}, {}, false, true, def), false),
            " K INTEGER NOT NULL ")
            << def;
    // A NULL default is dropped whatever its case, with parentheses or with a ::cast, but the
    // quoted text 'NULL' is a real default and is kept.
    EXPECT_EQ(CreateTableStatement::columnText(column("S", "adVarChar", 9, {}, 9, true, true, "'NULL'"), false),
        " S VARCHAR(9) DEFAULT 'NULL' ");
}

TEST(CreateTableStatementTest, StatementJoinsColumnsAndQuotesNames)
{
    // Library and table are trimmed and joined by the given separator. Columns are wrapped in "( …
    // )" and separated by ", \r\n".
    const QString one = CreateTableStatement::build(" MYLIB ", " ORDERS ", ".", { column("QTY", "INTEGER", 4) }, true);
    EXPECT_EQ(one, "CREATE TABLE MYLIB.ORDERS\r\n( QTY INTEGER)");
    const QString two = CreateTableStatement::build(
        "my lib", "ORDERS", "/", { column("A", "INTEGER", 4), column("B", "INTEGER", 4) }, true);
    EXPECT_EQ(two, "CREATE TABLE \"my lib\"/ORDERS\r\n( A INTEGER, \r\n B INTEGER)");
    // With an empty library only the table appears, and in generic mode the lower-case "t" is
    // quoted.
    EXPECT_EQ(CreateTableStatement::build("", "t", ".", { column("A", "adInteger", 0) }, false),
        "CREATE TABLE \"t\"\r\n( A INTEGER)");
    // Key columns keep the order they are given, not the column order: {"b", "A"} gives PRIMARY
    // KEY ("b", A).
    EXPECT_EQ(CreateTableStatement::build(
                  "L", "T", ".", { column("A", "INTEGER", 4), column("b", "INTEGER", 4) }, true, { "b", "A" }),
        "CREATE TABLE L.T\r\n( A INTEGER, \r\n \"b\" INTEGER, \r\n PRIMARY KEY (\"b\", A))");
}

TEST(QuickSelectStatementTest, MarkedColumnsOneALineAndTheTable)
{
    // Each marked column goes on its own tab-indented line. The library appears in FROM only when
    // the flag is true.
    EXPECT_EQ(QuickSelectStatement::build({ "ORDNO", "CUSTNO" }, "MYLIB", "ORDERS", true, "."),
        "SELECT \r\n\tORDNO, \r\n\tCUSTNO \r\n FROM MYLIB.ORDERS;");
    EXPECT_EQ(QuickSelectStatement::build({ "ORDNO" }, "MYLIB", "ORDERS", false, "."),
        "SELECT \r\n\tORDNO \r\n FROM ORDERS;");
    // Names that are not plain, such as "a b" and "x;drop", are double-quoted.
    EXPECT_EQ(QuickSelectStatement::build({ "a b" }, "MYLIB", "x;drop", true, "/"),
        "SELECT \r\n\t\"a b\" \r\n FROM MYLIB/\"x;drop\";");
}

class QuickTablesTest : public ::testing::Test
{
protected:
    // QuickTables is shared across the process, so it is cleared on both sides to keep one test's
    // tables out of the next.
    void SetUp() override { QuickTables::Clear(); }
    void TearDown() override { QuickTables::Clear(); }
    // The alias comes from NextAlias before Add, so it is chosen against the tables already
    // present.
    static QuickTables::TablePtr quick(const char *lib, const char *name, int gridRows)
    {
        auto t = std::make_shared<QuickTable>();
        t->Library = QString::fromLatin1(lib);
        t->TableName = QString::fromLatin1(name);
        t->Alias = QuickTables::NextAlias(gridRows);
        QuickTables::Add(t);
        return t;
    }
    ScopedSession m_session;
};

// Removing A frees T1, yet with two grid rows the next alias is T3, because B still holds T2. The
// session recall keeps "LIB.TABLE" keys in the order they were added, and Clear empties it.
TEST_F(QuickTablesTest, AliasesStayDistinctAfterARemoval)
{
    EXPECT_EQ(quick("MYLIB", "A", 1)->Alias, "T1");
    EXPECT_EQ(quick("MYLIB", "B", 2)->Alias, "T2");
    QuickTables::Remove("MYLIB.A");
    EXPECT_EQ(quick("MYLIB", "C", 2)->Alias, "T3") << "T2 belongs to B";
    EXPECT_EQ(QuickTables::Count(), 2);
    EXPECT_EQ(Session::instance().recall().QuickPickTables, (QStringList { "MYLIB.B", "MYLIB.C" }));
    QuickTables::Clear();
    EXPECT_TRUE(Session::instance().recall().QuickPickTables.isEmpty());
}

// With the flag set, the alias and the separator go before the column.
TEST_F(QuickTablesTest, PickTextWithAndWithoutAlias)
{
    EXPECT_EQ(QuickTables::PickText("T2", "ORDNO", true, "."), "T2.ORDNO");
    EXPECT_EQ(QuickTables::PickText("T2", "ORDNO", false, "."), "ORDNO");
    // No alias: the column alone, never ".ORDNO".
    EXPECT_EQ(QuickTables::PickText("", "ORDNO", true, "."), "ORDNO");
}

// An empty alias is allowed. Otherwise an alias must start with a letter and go on with letters,
// digits or underscores. Every alias that NextAlias makes for 1 to 29 rows passes.
TEST_F(QuickTablesTest, OnlyNamesAreAliases)
{
    for (const char *good : { "", "T1", "o", "Ord_2", "x_" })
        EXPECT_TRUE(QuickTables::isValidAlias(QString::fromLatin1(good))) << good;
    for (const char *bad : { "1T", "_a", "a b", "a.b", "a-b", "\"A\"", "a;drop" })
        EXPECT_FALSE(QuickTables::isValidAlias(QString::fromLatin1(bad))) << bad;
    for (int rows = 1; rows < 30; ++rows)
        EXPECT_TRUE(QuickTables::isValidAlias(QuickTables::NextAlias(rows))) << rows;
}
