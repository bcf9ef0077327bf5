// LABEL ON through the host stand-in's data source: a label is kept apart
// from the object's comment (COMMENT ON), as the host keeps an object's text,
// a column's heading and its column text apart from the long comment
// (IBM's SQL reference, "LABEL"), and the catalog shows each where the host
// does: SYSTABLES' TABLE_TEXT, SYSCOLUMNS' COLUMN_HEADING and COLUMN_TEXT,
// SYSROUTINES' ROUTINE_TEXT, the cross-reference files' DBXTXT and DBITXT,
// and the program's own table and column lists read them.
#include "DevhostLibraryTest.h"
#include "HostTableListLoader.h"
#include "OdbcExec.h"
#include "TableDef.h"

namespace {

class DevhostLabelsTest : public DevhostLibraryTest
{
protected:
    DevhostLabelsTest()
        : DevhostLibraryTest("LBL")
    {
    }

    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_db->execAll({
            lib("CREATE TABLE %1.ITEM (ID INTEGER, NAME VARCHAR(10), \"Mixed\" INTEGER)"),
            lib("COMMENT ON TABLE %1.ITEM IS 'The long comment'"),
            lib("COMMENT ON COLUMN %1.ITEM.NAME IS 'The column comment'"),
            lib("CREATE INDEX %1.ITEMX ON %1.ITEM (NAME)"),
            lib("CREATE VIEW %1.ITEMV AS SELECT ID FROM %1.ITEM"),
            lib("CREATE TABLE %1.OLDNAME (ID INTEGER)"),
            lib("CREATE SEQUENCE %1.ITEMSEQ"),
            lib("CREATE PROCEDURE %1.ITEMP (IN A INTEGER) LANGUAGE SQL BEGIN END"),
            lib("CREATE FUNCTION %1.ITEMF (A INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN A"),
        })) << m_db->lastError().toStdString();
    }

    QString value(const QString &query)
    {
        const auto rows = m_db->query(query);
        EXPECT_EQ(rows.size(), 1) << query.toStdString() << ": " << m_db->lastError().toStdString();
        return rows.value(0).value(0).toString().trimmed();
    }
};

} // namespace

TEST_F(DevhostLabelsTest, EachLabelIsShownWhereTheHostShowsIt)
{
    const struct
    {
        const char *label; // LABEL ON ... (or none: the query reads what a row before labelled)
        const char *query; // one value
        const char *expected;
    } cases[] = {
        // COMMENT ON COLUMN fills the long comment alone: the column text is LABEL ... TEXT IS's (IBM's
        // SQL reference, "SYSCOLUMNS", https://www.ibm.com/support/knowledgecenter/ssw_ibm_i_74/db2/rbafzcatsyscol.htm:
        // LONG_COMMENT "supplied with the COMMENT statement", COLUMN_TEXT with the LABEL statement).
        { nullptr,
            "SELECT COALESCE(COLUMN_TEXT, '-') FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM' "
            "AND COLUMN_NAME = 'NAME'",
            "-" },
        { nullptr,
            "SELECT '-' CONCAT DBITXT FROM QSYS.QADBILFI WHERE DBILIB = '%1' AND DBIFIL = 'ITEM' AND DBIFLD = 'NAME'",
            "-" },
        { "LABEL ON TABLE %1.ITEM IS 'Items'",
            "SELECT TABLE_TEXT FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM'", "Items" },
        // The comment stays the long comment.
        { nullptr, "SELECT LONG_COMMENT FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM'",
            "The long comment" },
        { nullptr, "SELECT DBXTXT FROM QSYS.QADBXLFI WHERE DBXLIB = '%1' AND DBXFIL = 'ITEM'", "Items" },
        { nullptr, "SELECT DBXREM FROM QSYS.QADBXLFI WHERE DBXLIB = '%1' AND DBXFIL = 'ITEM'", "The long comment" },
        { "LABEL ON TABLE %1.ITEMV IS 'A view'",
            "SELECT TABLE_TEXT FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEMV'", "A view" },
        { "LABEL ON INDEX %1.ITEMX IS 'Items by name'",
            "SELECT DBXTXT FROM QSYS.QADBXLFI WHERE DBXLIB = '%1' AND DBXFIL = 'ITEMX'", "Items by name" },
        { "LABEL ON COLUMN %1.ITEM.NAME IS 'Item                Name'",
            "SELECT COLUMN_HEADING FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM' "
            "AND COLUMN_NAME = 'NAME'",
            "Item                Name" },
        { "LABEL ON COLUMN %1.ITEM.NAME TEXT IS 'The item''s name'",
            "SELECT COLUMN_TEXT FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM' "
            "AND COLUMN_NAME = 'NAME'",
            "The item's name" },
        { nullptr,
            "SELECT LONG_COMMENT FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM' "
            "AND COLUMN_NAME = 'NAME'",
            "The column comment" },
        { "LABEL ON %1.ITEM (ID IS 'Number', \"Mixed\" IS 'Mixed heading')",
            "SELECT COLUMN_HEADING FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM' "
            "AND COLUMN_NAME = 'Mixed'",
            "Mixed heading" },
        { "LABEL ON COLUMN %1.ITEM (ID TEXT IS 'The number')",
            "SELECT DBITXT FROM QSYS.QADBILFI WHERE DBILIB = '%1' AND DBIFIL = 'ITEM' AND DBIFLD = 'ID'",
            "The number" },
        { nullptr,
            "SELECT COLUMN_HEADING FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM' "
            "AND COLUMN_NAME = 'ID'",
            "Number" },
        { "LABEL ON PROCEDURE %1.ITEMP IS 'A procedure'",
            "SELECT ROUTINE_TEXT FROM QSYS2.SYSPROCS WHERE SPECIFIC_SCHEMA = '%1' AND SPECIFIC_NAME = 'ITEMP'",
            "A procedure" },
        { "LABEL ON SPECIFIC FUNCTION %1.ITEMF IS 'A function'",
            "SELECT ROUTINE_TEXT FROM QSYS2.SYSFUNCS WHERE SPECIFIC_SCHEMA = '%1' AND SPECIFIC_NAME = 'ITEMF'",
            "A function" },
        { "LABEL ON FUNCTION %1.ITEMF (INTEGER) IS 'The function'",
            "SELECT ROUTINE_TEXT FROM QSYS2.SYSROUTINES WHERE SPECIFIC_SCHEMA = '%1' AND SPECIFIC_NAME = 'ITEMF'",
            "The function" },
        { "LABEL ON SEQUENCE %1.ITEMSEQ IS 'Numbers'", "SELECT COUNT(*) FROM SYSIBM.SYSDUMMY1", "1" },
        // A label follows its object through a rename.
        { "LABEL ON TABLE %1.OLDNAME IS 'Renamed'",
            "SELECT TABLE_TEXT FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'OLDNAME'", "Renamed" },
        { "RENAME TABLE %1.OLDNAME TO NEWNAME",
            "SELECT TABLE_TEXT FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'NEWNAME'", "Renamed" },
        // A label replaces the one before it, a text of 50 characters and a heading of 60 are whole.
        { "LABEL ON TABLE %1.ITEM IS '12345678901234567890123456789012345678901234567890'",
            "SELECT TABLE_TEXT FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM'",
            "12345678901234567890123456789012345678901234567890" },
        { "LABEL ON COLUMN %1.ITEM.ID IS '123456789012345678901234567890123456789012345678901234567890'",
            "SELECT COLUMN_HEADING FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ITEM' "
            "AND COLUMN_NAME = 'ID'",
            "123456789012345678901234567890123456789012345678901234567890" },
    };
    for (const auto &c : cases) {
        if (c.label) {
            ASSERT_TRUE(m_db->exec(lib(c.label))) << c.label << ": " << m_db->lastError().toStdString();
        }
        EXPECT_EQ(value(lib(c.query)), QLatin1String(c.expected)) << (c.label ? c.label : c.query);
    }

    // The program's own table list and column reads show the labels.
    const auto tables
        = m_db->query(HostTableListLoader::listSql().replace(QLatin1Char('?'), QStringLiteral("'%1'").arg(m_lib)));
    QStringList texts;
    for (const auto &row : tables)
        texts << row.value(0).toString().trimmed() + QLatin1Char('=') + row.value(2).toString().trimmed();
    EXPECT_TRUE(texts.contains(QStringLiteral("ITEMV=A view"))) << texts.join(QLatin1Char(' ')).toStdString();
    QString columnsSql = TableDef::hostColumnsSql(false);
    columnsSql.replace(columnsSql.indexOf(QLatin1Char('?')), 1, QStringLiteral("'%1'").arg(m_lib));
    columnsSql.replace(columnsSql.indexOf(QLatin1Char('?')), 1, QStringLiteral("'ITEM'"));
    const auto columns = m_db->query(columnsSql);
    QStringList headings;
    for (const auto &row : columns)
        headings << row.value(0).toString() + QLatin1Char('=') + row.value(8).toString() + QLatin1Char('/')
                + row.value(9).toString();
    EXPECT_TRUE(headings.contains(QStringLiteral("NAME=Item                Name/The item's name")))
        << headings.join(QLatin1Char(' ')).toStdString();
}

// What LABEL ON does not take, each refused as the host refuses it or with the
// reason this host keeps no such text; nothing is labelled by a refusal.
TEST_F(DevhostLabelsTest, WhatLabelOnDoesNotTakeIsRefused)
{
    const struct
    {
        const char *label;
        const char *state;
        const char *message;
    } cases[] = {
        { "LABEL ON TABLE %1.ITEM IS '123456789012345678901234567890123456789012345678901'", "54002", "SQL0102" },
        { "LABEL ON COLUMN %1.ITEM.ID IS '1234567890123456789012345678901234567890123456789012345678901'", "54002",
            "SQL0102" },
        { "LABEL ON COLUMN %1.ITEM.ID TEXT IS '123456789012345678901234567890123456789012345678901'", "54002",
            "SQL0102" },
        { "LABEL ON TABLE %1.NOSUCH IS 'x'", "42704", "SQL0204 NOSUCH in %1 type *FILE not found." },
        { "LABEL ON INDEX %1.ITEM IS 'x'", "42704", "SQL0204 ITEM in %1 type *FILE not found." },
        { "LABEL ON COLUMN %1.ITEM.NOSUCH IS 'x'", "42703", "SQL0205 Column NOSUCH not in table ITEM in %1." },
        { "LABEL ON PROCEDURE %1.NOSUCH IS 'x'", "42704", "SQL0204 NOSUCH in %1 type *N not found." },
        { "LABEL ON ALIAS %1.ITEM IS 'x'", "42601", "Token ALIAS was not valid. This host keeps no aliases." },
        { "LABEL ON TRIGGER %1.ITEM IS 'x'", "42601", "Token TRIGGER was not valid." },
        { "LABEL ON TYPE %1.ITEM IS 'x'", "42601", "Token TYPE was not valid." },
        { "LABEL ON CONSTRAINT %1.ITEM IS 'x'", "42601", "Token CONSTRAINT was not valid." },
        { "LABEL ON VARIABLE %1.ITEM IS 'x'", "42601", "Token VARIABLE was not valid." },
        { "LABEL ON PACKAGE %1.ITEM IS 'x'", "42601", "Token PACKAGE was not valid." },
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(m_db->exec(lib(c.label))) << c.label;
        EXPECT_EQ(stateOf(m_db->lastError()), QLatin1String(c.state))
            << c.label << ": " << m_db->lastError().toStdString();
        EXPECT_TRUE(m_db->lastError().contains(lib(c.message))) << c.label << ": " << m_db->lastError().toStdString();
    }
    EXPECT_EQ(value(lib("SELECT COALESCE(TABLE_TEXT, 'none') FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND "
                        "TABLE_NAME = 'ITEM'")),
        QLatin1String("The long comment"));

    // Only the object's owner labels it (the host asks the ALTER right).
    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    ASSERT_TRUE(m_db->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO \"%2\"")
                               .arg(m_lib, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
        << m_db->lastError().toStdString();
    EXPECT_FALSE(guest->exec(lib("LABEL ON TABLE %1.ITEM IS 'Not yours'")));
    EXPECT_TRUE(guest->lastError().contains(lib("SQL0551 Not authorized to object ITEM in %1 type *FILE.")))
        << guest->lastError().toStdString();

    // A table dropped takes its labels: one made again under the name has none.
    ASSERT_TRUE(m_db->execAll({ lib("LABEL ON TABLE %1.OLDNAME IS 'Dropped'"), lib("DROP TABLE %1.OLDNAME"),
        lib("CREATE TABLE %1.OLDNAME (ID INTEGER)") }))
        << m_db->lastError().toStdString();
    EXPECT_EQ(value(lib("SELECT COALESCE(TABLE_TEXT, 'none') FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND "
                        "TABLE_NAME = 'OLDNAME'")),
        QLatin1String("none"));
}
