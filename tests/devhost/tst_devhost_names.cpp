// Delimited names on the AS/400 host stand-in, seen through ODBC: a delimited
// name that is an ordinary identifier in upper case ("CUSTOMER") is that
// ordinary identifier (CUSTOMER), whichever of the two made the object and
// whichever uses it; any other delimited name ("Mixed", "A""B") is its own.
#include "DevhostLibraryTest.h"

#include <ombRuntime/SqlText.h>

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <span>

namespace {

class DelimitedNameTest : public DevhostLibraryTest
{
protected:
    DelimitedNameTest()
        : DevhostLibraryTest("DHN")
    {
    }
    // The statement with %1 as this test's library and %2 as a second one.
    QString libs(const char *sql) const
    {
        QString text = QString::fromUtf8(sql);
        text.replace(QLatin1String("%1"), m_lib);
        return text.replace(QLatin1String("%2"), m_lib + QLatin1Char('Q'));
    }

    // A case of a table: its statements run in order, then its query's one
    // value, trimmed, is the value expected.
    struct Case
    {
        const char *what;
        QStringList statements;
        const char *query;
        QString value;
    };
    void expectEach(std::span<const Case> cases)
    {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            bool ran = true;
            for (const QString &statement : c.statements)
                ran = ran && m_db->exec(libs(statement.toUtf8().constData()));
            EXPECT_TRUE(ran) << m_db->lastError().toStdString();
            const QVariant value = m_db->scalar(libs(c.query));
            EXPECT_EQ(value.toString().trimmed(), c.value) << m_db->lastError().toStdString();
        }
    }
};

} // namespace

TEST_F(DelimitedNameTest, AnUpperCaseDelimitedNameIsTheOrdinaryName)
{
    m_extraLibs << m_lib + QLatin1Char('Q');
    const Case cases[] = {
        { "table made delimited, used ordinary",
            { "CREATE TABLE %1.\"CUSTOMER\" (ID INT)", "INSERT INTO %1.CUSTOMER VALUES (1)" },
            "SELECT COUNT(*) FROM %1.customer", "1" },
        { "table made ordinary, used delimited",
            { "CREATE TABLE %1.CUST (ID INT)", "INSERT INTO %1.\"CUST\" VALUES (2)" }, "SELECT ID FROM %1.\"CUST\"",
            "2" },
        { "columns both ways",
            { "CREATE TABLE %1.COLS (\"AMOUNT\" INT, QTY INT)", "INSERT INTO %1.COLS (AMOUNT, \"QTY\") VALUES (3, 4)" },
            "SELECT \"AMOUNT\" * 10 + qty FROM %1.COLS", "34" },
        { "a reserved word as a column",
            { "CREATE TABLE %1.ORD (\"ORDER\" INT, \"GROUP\" INT)",
                "INSERT INTO %1.ORD (\"ORDER\", \"GROUP\") VALUES (5, 6)" },
            "SELECT T.\"ORDER\" * 10 + \"GROUP\" FROM %1.ORD T ORDER BY \"ORDER\"", "56" },
        { "the reserved word's column in the catalog", {},
            "SELECT COUNT(*) FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'ORD' "
            "AND COLUMN_NAME IN ('ORDER', 'GROUP')",
            "2" },
        { "views both ways",
            { "CREATE VIEW %1.\"CUSTV\" AS SELECT ID FROM %1.CUST",
                "CREATE VIEW %1.CUSTW AS SELECT \"ID\" FROM %1.\"CUST\"" },
            "SELECT V.ID + W.\"ID\" FROM %1.CUSTV V, %1.\"CUSTW\" W", "4" },
        { "procedure made delimited, called ordinary",
            { "CREATE PROCEDURE %1.\"QUOTEDUP\" () LANGUAGE SQL BEGIN INSERT INTO %1.\"CUST\" (\"ID\") VALUES (7); END",
                "CALL %1.QUOTEDUP()" },
            "SELECT COUNT(*) FROM %1.CUST WHERE ID = 7", "1" },
        { "procedure made ordinary, called delimited",
            { "CREATE PROCEDURE %1.PLAINP () LANGUAGE SQL BEGIN INSERT INTO %1.CUST (ID) VALUES (8); END",
                "CALL \"%1\".\"PLAINP\"()" },
            "SELECT COUNT(*) FROM %1.\"CUST\" WHERE \"ID\" = 8", "1" },
        { "the procedure's name in the catalog, its body as written", {},
            "SELECT ROUTINE_NAME FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' "
            "AND ROUTINE_DEFINITION LIKE '%\"CUST\"%'",
            "QUOTEDUP" },
        { "a mixed-case procedure keeps its name",
            { "CREATE PROCEDURE %1.\"MyProc\" () LANGUAGE SQL BEGIN INSERT INTO %1.CUST (ID) VALUES (11); END",
                "CALL %1.\"MyProc\"()" },
            "SELECT ROUTINE_NAME FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' AND ROUTINE_NAME = 'MyProc'",
            "MyProc" },
        { "functions both ways, a parameter too",
            { "CREATE FUNCTION %1.\"TWICE\" (X INT) RETURNS INT LANGUAGE SQL RETURN X * 2",
                "CREATE FUNCTION %1.THRICE (\"N\" INT) RETURNS INT LANGUAGE SQL RETURN N * 3" },
            "SELECT %1.TWICE(21) + %1.\"THRICE\"(3) FROM SYSIBM.SYSDUMMY1", "51" },
        { "library made delimited, used ordinary",
            { "CREATE SCHEMA \"%2\"", "CREATE TABLE %2.T (A INT)", "INSERT INTO \"%2\".T VALUES (9)" },
            "SELECT A FROM %2.T", "9" },
        { "trigger whose table and action are named both ways",
            { "CREATE TABLE %1.\"TRGT\" (ID INT)", "CREATE TABLE %1.LOGT (N INT)",
                "CREATE TRIGGER %1.TRG1 AFTER INSERT ON %1.TRGT FOR EACH ROW BEGIN "
                "INSERT INTO %1.\"LOGT\" (\"N\") VALUES (1); END",
                "INSERT INTO %1.\"TRGT\" VALUES (1)" },
            "SELECT COUNT(*) FROM %1.LOGT", "1" },
        { "the trigger's action in the catalog as written", {},
            "SELECT TRIGGER_NAME FROM QSYS2.SYSTRIGGERS WHERE TRIGGER_SCHEMA = '%1' "
            "AND ACTION_STATEMENT LIKE '%\"LOGT\"%'",
            "TRG1" },
        { "triggers made and dropped both ways",
            { "CREATE TRIGGER %1.\"TRG2\" AFTER INSERT ON %1.\"TRGT\" FOR EACH ROW BEGIN "
              "INSERT INTO %1.LOGT (N) VALUES (2); END",
                "INSERT INTO %1.TRGT VALUES (2)", "DROP TRIGGER %1.TRG2", "DROP TRIGGER %1.\"TRG1\"",
                "INSERT INTO %1.TRGT VALUES (3)" },
            "SELECT SUM(N) FROM %1.LOGT", "4" },
        { "indexes both ways",
            { "CREATE INDEX \"CUSTIX\" ON %1.CUST (ID)", "CREATE INDEX %1.CUSTIY ON %1.\"CUST\" (\"ID\")",
                "DROP INDEX %1.CUSTIX", "DROP INDEX %1.\"CUSTIY\"" },
            "SELECT COUNT(*) FROM %1.CUST", "4" },
        { "sequences both ways",
            { "CREATE SEQUENCE %1.\"SEQA\" START WITH 10", "CREATE SEQUENCE %1.SEQB START WITH 5" },
            "SELECT NEXT VALUE FOR %1.SEQA + NEXT VALUE FOR %1.\"SEQB\" FROM SYSIBM.SYSDUMMY1", "15" },
        { "a mixed-case delimited name is its own table",
            { "CREATE TABLE %1.\"Mixed\" (ID INT)", "CREATE TABLE %1.MIXED (ID INT)",
                "INSERT INTO %1.\"Mixed\" VALUES (1)", "CREATE TABLE %1.\"A\"\"B\" (ID INT)",
                "INSERT INTO %1.\"A\"\"B\" VALUES (2)" },
            "SELECT (SELECT COUNT(*) FROM %1.MIXED) * 100 + (SELECT SUM(ID) FROM %1.\"Mixed\") * 10 + "
            "(SELECT SUM(ID) FROM %1.\"A\"\"B\") FROM SYSIBM.SYSDUMMY1",
            "12" },
        { "the catalog gives the delimited upper-case name in upper case", {},
            "SELECT TABLE_NAME FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'CUSTOMER'",
            "CUSTOMER" },
        { "strings and comments stay as written",
            { "CREATE TABLE %1.TXT (S VARCHAR(40))",
                "INSERT INTO %1.TXT VALUES ('\"CUSTOMER\"' /* \"CUSTOMER\" */) -- \"CUSTOMER\"" },
            "SELECT S CONCAT '\"ORDER\"' FROM %1.TXT", "\"CUSTOMER\"\"ORDER\"" },
    };
    expectEach(cases);
}

// On the host # and @ are characters of an ordinary name (CUST#, NAME@), which
// PostgreSQL reads as operators: every statement, the catalog and the names
// the program writes from it reach the same object; a # or @ that follows no
// name character stays PostgreSQL's operator, one in a string stays text.
TEST_F(DelimitedNameTest, HashAndAtAreOrdinaryNameCharacters)
{
    const Case cases[] = {
        { "made, filled and changed under its ordinary names",
            { "CREATE TABLE %1.CUST# (ID INT, NAME@ VARCHAR(10), A#B@C INT)",
                "INSERT INTO %1.CUST# (ID, NAME@, A#B@C) VALUES (1, 'a#b', 2), (2, 'x', 3)",
                "UPDATE %1.CUST# SET NAME@ = NAME@ CONCAT '@', A#B@C = A#B@C * 10 WHERE ID = 1" },
            "SELECT NAME@ CONCAT CHAR(A#B@C) FROM %1.CUST# WHERE ID = 1", "a#b@20" },
        { "delimited in upper case it is the same name", {}, "SELECT \"NAME@\" FROM %1.\"CUST#\" WHERE \"A#B@C\" = 3",
            "x" },
        { "a correlation name and a qualified column",
            { "CREATE VIEW %1.CUST@V AS SELECT C#.ID, C#.NAME@ FROM %1.CUST# C# WHERE C#.ID > 1" },
            "SELECT V@.NAME@ FROM %1.CUST@V V@", "x" },
        { "deleted from", { "DELETE FROM %1.CUST# WHERE ID = 2" }, "SELECT COUNT(*) FROM %1.CUST#", "1" },
        { "PostgreSQL's operators between names and before a value stay operators", {},
            "SELECT COUNT(*) FROM %1.CUST# WHERE ARRAY[ID] @> ARRAY[1] AND @ -5 = 5 AND ID # 3 = 2", "1" },
        { "the catalog lists the table in upper case", {},
            "SELECT TABLE_NAME FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME LIKE 'CUST#%'", "CUST#" },
        { "and its columns", {},
            "SELECT COUNT(*) FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'CUST#' "
            "AND COLUMN_NAME IN ('ID', 'NAME@', 'A#B@C')",
            "3" },
    };
    expectEach(cases);
}

// The explorer's Quick Select writes its statement from the catalog's names
// (omb::db2Name: an ordinary name as it is, any other delimited). Each table
// the catalog lists must be read so, whatever characters its names have.
TEST_F(DelimitedNameTest, EveryTableTheCatalogListsIsReadByItsCatalogNames)
{
    ASSERT_TRUE(m_db->execAll({ libs("CREATE TABLE %1.ORD# (ORD# INT, CUST@ INT)"),
        libs("CREATE TABLE %1.\"my table\" (\"my col\" INT, PLAIN INT)"),
        libs("CREATE TABLE %1.\"Mixed Case\" (\"Qty\" INT)"), libs("CREATE TABLE %1.PLAINT (N INT)") }))
        << m_db->lastError().toStdString();
    const QList<QList<QVariant>> tables
        = m_db->query(libs("SELECT TABLE_NAME FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' ORDER BY TABLE_NAME"));
    QStringList names;
    for (const QList<QVariant> &row : tables)
        names << row.value(0).toString().trimmed();
    // In the job's sort sequence (*HEX over CCSID 37) lower case comes before upper case.
    EXPECT_EQ(names, QStringList({ "my table", "Mixed Case", "ORD#", "PLAINT" }));
    for (const QString &table : names) {
        SCOPED_TRACE(table.toStdString());
        QStringList columns;
        for (const QList<QVariant> &row : m_db->query(libs("SELECT COLUMN_NAME FROM QSYS2.SYSCOLUMNS WHERE "
                                                           "TABLE_SCHEMA = '%1' AND TABLE_NAME = '")
                 + QString(table).replace(QLatin1Char('\''), QLatin1String("''"))
                 + QLatin1String("' ORDER BY ORDINAL_POSITION")))
            columns << omb::db2Name(row.value(0).toString().trimmed());
        EXPECT_FALSE(columns.isEmpty());
        const QString select = QLatin1String("SELECT ") + columns.join(QLatin1String(", ")) + QLatin1String(" FROM ")
            + omb::db2Name(m_lib) + QLatin1Char('.') + omb::db2Name(table);
        EXPECT_TRUE(m_db->exec(select)) << select.toStdString() << ": " << m_db->lastError().toStdString();
        EXPECT_TRUE(
            m_db->exec(QLatin1String("SELECT * FROM ") + omb::db2Name(m_lib) + QLatin1Char('.') + omb::db2Name(table)))
            << m_db->lastError().toStdString();
    }
}

// DB2 folds an ordinary name to upper case and keeps a delimited one as
// written, so MIXED, "mixed", "Mixed" and "my table" are four names. Every
// table, column, routine and library the catalog lists is reached by its
// catalog name as the program writes it (omb::db2Name) and answers its own
// value: which object a name reaches is read from the catalog, not assumed.
TEST_F(DelimitedNameTest, EveryNameKeepsItsCaseFromTheCatalogToTheStatement)
{
    // $ is an ordinary name character (PAY$ and "pay$" are two names); a name
    // beginning with a digit is no ordinary name, so "1ST" and "1st" are kept as written.
    const QStringList tables = { "MIXED", "\"mixed\"", "\"Mixed\"", "\"my table\"", "\"MY TABLE\"", "\"cust#\"",
        "CUST#", "\"_low\"", "PAY$", "\"pay$\"", "\"1ST\"", "\"1st\"" };
    const QStringList columns = { "QTY", "\"qty\"", "\"Qty\"", "AMT$", "\"amt$\"", "\"2ND\"", "\"2nd\"" };
    const QStringList routines = { "TWICE", "\"twice\"", "\"Twice\"" };
    // The name as the catalog must give it: an ordinary one in upper case, a delimited one as written.
    const auto written = [](const QString &name) {
        return name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2) : name.toUpper();
    };
    const QString lower = QLatin1Char('"') + m_lib.toLower() + QLatin1String("q\"");
    const QString upper = m_lib + QLatin1Char('Q');
    m_extraLibs << lower << upper;
    QStringList make;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        QStringList defs, values;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            defs << columns[c] + QLatin1String(" INT");
            values << QString::number(t * 10 + c);
        }
        make << libs("CREATE TABLE %1.") + tables[t] + QLatin1String(" (") + defs.join(QLatin1String(", "))
                + QLatin1Char(')')
             << libs("INSERT INTO %1.") + tables[t] + QLatin1String(" VALUES (") + values.join(QLatin1String(", "))
                + QLatin1Char(')');
        // The catalog's own word of which column it lists: the statement's
        // reading of a name cannot make up for the catalog's giving it wrong.
        for (qsizetype c = 0; c < columns.size(); ++c)
            make << libs("COMMENT ON COLUMN %1.") + tables[t] + QLatin1Char('.') + columns[c] + QLatin1String(" IS '")
                    + values[c] + QLatin1Char('\'');
    }
    for (qsizetype r = 0; r < routines.size(); ++r)
        make << libs("CREATE FUNCTION %1.") + routines[r]
                + QStringLiteral(" () RETURNS INT LANGUAGE SQL RETURN %1").arg(r);
    for (const QString &lib : { upper, lower })
        make << QLatin1String("CREATE SCHEMA ") + lib
             << QLatin1String("CREATE TABLE ") + lib + QLatin1String(".T (N INT)")
             << QLatin1String("INSERT INTO ") + lib + QLatin1String(".T VALUES (")
                + QString::number(lib == upper ? 1 : 2) + QLatin1Char(')');
    for (const QString &statement : make)
        ASSERT_TRUE(m_db->exec(statement)) << statement.toStdString() << ": " << m_db->lastError().toStdString();

    const auto quoted = [](const QString &text) {
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    const QString qualifier = omb::db2Name(m_lib) + QLatin1Char('.');
    QStringList listed;
    for (const QList<QVariant> &row :
        m_db->query(libs("SELECT TABLE_NAME, COLUMN_NAME, LONG_COMMENT FROM QSYS2.SYSCOLUMNS "
                         "WHERE TABLE_SCHEMA = '%1' ORDER BY TABLE_NAME, COLUMN_NAME"))) {
        const QString table = row.value(0).toString().trimmed(), column = row.value(1).toString().trimmed();
        listed << table + QLatin1Char('.') + column;
        SCOPED_TRACE((table + QLatin1Char('.') + column).toStdString());
        const int made = row.value(2).toInt();
        EXPECT_EQ(written(tables.value(made / 10)), table) << "the catalog's name of the table made so";
        EXPECT_EQ(written(columns.value(made % 10)), column) << "the catalog's name of the column made so";
        const QString select = QLatin1String("SELECT ") + omb::db2Name(column) + QLatin1String(" FROM ") + qualifier
            + omb::db2Name(table);
        const QVariant value = m_db->scalar(select);
        ASSERT_TRUE(value.isValid()) << select.toStdString() << ": " << m_db->lastError().toStdString();
        const int n = value.toInt();
        EXPECT_EQ(written(tables.value(n / 10)), table) << select.toStdString();
        EXPECT_EQ(written(columns.value(n % 10)), column) << select.toStdString();
    }
    EXPECT_EQ(listed.size(), tables.size() * columns.size()) << listed.join(QLatin1String(", ")).toStdString();

    int routinesListed = 0;
    for (const QList<QVariant> &row : m_db->query(libs("SELECT ROUTINE_NAME FROM QSYS2.SYSROUTINES "
                                                       "WHERE ROUTINE_SCHEMA = '%1'"))) {
        const QString routine = row.value(0).toString().trimmed();
        SCOPED_TRACE(routine.toStdString());
        ++routinesListed;
        const QVariant value
            = m_db->scalar(QLatin1String("VALUES ") + qualifier + omb::db2Name(routine) + QLatin1String("()"));
        ASSERT_TRUE(value.isValid()) << m_db->lastError().toStdString();
        EXPECT_EQ(written(routines.value(value.toInt())), routine);
    }
    EXPECT_EQ(routinesListed, routines.size());

    int librariesListed = 0;
    for (const QList<QVariant> &row : m_db->query(QLatin1String("SELECT DISTINCT TABLE_SCHEMA FROM QSYS2.SYSTABLES "
                                                                "WHERE UPPER(TABLE_SCHEMA) = ")
             + quoted(upper))) {
        const QString lib = row.value(0).toString().trimmed();
        SCOPED_TRACE(lib.toStdString());
        ++librariesListed;
        const QVariant value = m_db->scalar(QLatin1String("SELECT N FROM ") + omb::db2Name(lib) + QLatin1String(".T"));
        ASSERT_TRUE(value.isValid()) << m_db->lastError().toStdString();
        EXPECT_EQ(value.toInt() == 1 ? upper : written(lower), lib);
    }
    EXPECT_EQ(librariesListed, 2);
}

// A file's system name is the host's: a valid system name of at most ten
// characters (A-Z, 0-9, _, $, #, @, not beginning with a digit or _), of its
// own in its library, kept while the file lives, and the same in every place
// that shows it. MIXED and "mixed" are two files, so two system names; a name
// with a blank or in lower case makes one of its first five characters and a
// number. Each table holds as many rows as its place in the list, so a command
// that names a file by its system name shows which file it reached.
TEST_F(DelimitedNameTest, EveryFileHasASystemNameOfItsOwnInEveryCatalogPlace)
{
    const QStringList tables = { "MIXED", "\"mixed\"", "\"Mixed\"", "\"my table\"", "\"MY TABLE\"",
        "CUSTOMER_STATISTICS", "CUSTOMER_STATUS", "MIXED00001", "\"1st\"", "\"_low\"", "PAY$", "\"a$b\"" };
    QStringList make;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        make << libs("CREATE TABLE %1.") + tables[t] + QLatin1String(" (QTY INT, \"qty\" INT, \"my col\" INT)");
        for (qsizetype r = 0; r < t; ++r)
            make << libs("INSERT INTO %1.") + tables[t] + QLatin1String(" VALUES (1, 2, 3)");
    }
    make << libs("CREATE INDEX %1.MIXED_INDEX_ONE ON %1.\"mixed\" (QTY)")
         << libs("CREATE VIEW %1.\"mixed view\" AS SELECT QTY FROM %1.\"mixed\"")
         << libs("CREATE TRIGGER %1.MIXEDTRG AFTER INSERT ON %1.CUSTOMER_STATISTICS FOR EACH ROW MODE DB2SQL "
                 "INSERT INTO %1.MIXED VALUES (0, 0, 0)");
    for (const QString &statement : make)
        ASSERT_TRUE(m_db->exec(statement)) << statement.toStdString() << ": " << m_db->lastError().toStdString();

    const QRegularExpression valid(QStringLiteral("^[A-Z$#@][A-Z0-9_$#@]{0,9}$"));
    // Every place, as pairs of SQL name and system name.
    const auto pairs = [this](const char *sql) {
        QMap<QString, QString> out;
        for (const QList<QVariant> &row : m_db->query(libs(sql)))
            out.insert(row.value(0).toString().trimmed(), row.value(1).toString().trimmed());
        return out;
    };
    const QMap<QString, QString> files = pairs("SELECT DBXLFI, DBXFIL FROM QSYS.QADBXLFI WHERE DBXLIB = '%1'");
    ASSERT_EQ(files.size(), tables.size() + 2) << m_db->lastError().toStdString();
    QSet<QString> seen;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        SCOPED_TRACE(f.key().toStdString());
        EXPECT_TRUE(valid.match(f.value()).hasMatch()) << f.value().toStdString();
        EXPECT_FALSE(seen.contains(f.value())) << "a second file of the system name " << f.value().toStdString();
        seen.insert(f.value());
    }
    EXPECT_EQ(files.value("MIXED"), "MIXED") << "a valid system name that is free is its own";
    EXPECT_EQ(files.value("PAY$"), "PAY$");
    EXPECT_EQ(files.value("mixed"), "MIXED00001");
    EXPECT_EQ(files.value("Mixed"), "MIXED00002");
    EXPECT_EQ(files.value("MIXED00001"), "MIXED00003") << "its own name was taken";
    EXPECT_EQ(files.value("my table"), "MY_TA00001");
    EXPECT_EQ(files.value("1st"), "Q1ST00001");

    struct Place
    {
        const char *what;
        const char *sql;
    };
    const Place places[] = {
        { "SYSTABLES", "SELECT TABLE_NAME, SYSTEM_TABLE_NAME FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1'" },
        { "SYSCOLUMNS",
            "SELECT DISTINCT TABLE_NAME, SYSTEM_TABLE_NAME FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1'" },
        { "QADBILFI", "SELECT DISTINCT DBILFI, DBIFIL FROM QSYS.QADBILFI WHERE DBILIB = '%1'" },
        { "QADBXATR", "SELECT DBXLFI, DBXFIL FROM QSYS.QADBXATR WHERE DBXLIB = '%1'" },
        { "SYSTRIGGERS",
            "SELECT EVENT_OBJECT_TABLE, SYSTEM_EVENT_OBJECT_TABLE FROM QSYS2.SYSTRIGGERS "
            "WHERE TRIGGER_SCHEMA = '%1'" },
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.what);
        const QMap<QString, QString> shown = pairs(place.sql);
        EXPECT_FALSE(shown.isEmpty()) << m_db->lastError().toStdString();
        for (auto s = shown.cbegin(); s != shown.cend(); ++s)
            EXPECT_EQ(s.value(), files.value(s.key())) << s.key().toStdString();
    }
    // The cross-reference of dependents names the index and the view by theirs.
    const QMap<QString, QString> deps = pairs("SELECT DBFFDP, DBFFIL FROM QSYS.QADBLDEP WHERE DBFLIB = '%1'");
    EXPECT_EQ(deps.value(files.value("MIXED_INDEX_ONE")), files.value("mixed"));
    EXPECT_EQ(deps.value(files.value("mixed view")), files.value("mixed"));
    // Commands find each file by its system name: DSPOBJD lists them, DSPFD reaches the one named.
    ASSERT_TRUE(
        m_db->exec(hostCommand(libs("DSPOBJD OBJ(%1/*ALL) OBJTYPE(*FILE) OUTPUT(*OUTFILE) OUTFILE(QTEMP/OBJD)"))))
        << m_db->lastError().toStdString();
    QStringList listed;
    for (const QList<QVariant> &row : m_db->query(QStringLiteral("SELECT ODOBNM FROM QTEMP.OBJD ORDER BY ODOBNM")))
        listed << row.value(0).toString().trimmed();
    QStringList expected = files.values();
    expected.sort();
    listed.sort(); // DSPOBJD lists them in the host's sort sequence ('_' before digits)
    EXPECT_EQ(listed, expected);
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QString name
            = tables[t].startsWith(QLatin1Char('"')) ? tables[t].mid(1, tables[t].size() - 2) : tables[t];
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(m_db->exec(hostCommand(libs("DSPFD FILE(%1/") + files.value(name)
            + QLatin1String(") TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/FDML)"))))
            << m_db->lastError().toStdString();
        EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT MLNRCD FROM QTEMP.FDML")).toInt(), t);
    }
    // A column's system name: valid and of its own in its table.
    for (const QList<QVariant> &row :
        m_db->query(libs("SELECT TABLE_NAME, COUNT(DISTINCT SYSTEM_COLUMN_NAME), "
                         "SUM(CASE WHEN TRIM(SYSTEM_COLUMN_NAME) LIKE '% %' THEN 1 ELSE 0 END) "
                         "FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' GROUP BY TABLE_NAME"))) {
        SCOPED_TRACE(row.value(0).toString().toStdString());
        if (row.value(0).toString().trimmed() == QLatin1String("mixed view"))
            continue;
        EXPECT_EQ(row.value(1).toInt(), 3);
        EXPECT_EQ(row.value(2).toInt(), 0);
    }
    // A file keeps its system name when another goes and when it is renamed to a name that still makes it.
    ASSERT_TRUE(m_db->exec(libs("DROP TABLE %1.\"mixed\" CASCADE"))) << m_db->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(libs("CREATE TABLE %1.\"mixed\" (N INT)"))) << m_db->lastError().toStdString();
    const QMap<QString, QString> after = pairs("SELECT DBXLFI, DBXFIL FROM QSYS.QADBXLFI WHERE DBXLIB = '%1'");
    EXPECT_EQ(after.value("MIXED00001"), "MIXED00003");
    EXPECT_EQ(after.value("Mixed"), files.value("Mixed"));
    EXPECT_EQ(after.value("mixed"), "MIXED00001") << "the number its first file left free";

    // A file renamed keeps its system name while the new name still makes it (CUSTO00002 with CUSTO00001 free),
    // else takes the new name's; an index made by a constraint (no CREATE INDEX of its own) has one of its own.
    const struct
    {
        const char *statement;
        const char *file;
        const char *sysname;
    } changes[] = {
        { "RENAME TABLE %1.CUSTOMER_STATISTICS TO STATISTICS", "STATISTICS", "STATISTICS" },
        { "RENAME TABLE %1.CUSTOMER_STATUS TO CUSTOMER_STATUS_2024", "CUSTOMER_STATUS_2024", "CUSTO00002" },
        { "RENAME TABLE %1.PAY$ TO CUSTOMER_PAYMENTS", "CUSTOMER_PAYMENTS", "CUSTO00001" },
        { "ALTER TABLE %1.MIXED ADD CONSTRAINT MIXED_UNIQUE_QTY UNIQUE (QTY)", "MIXED_UNIQUE_QTY", "MIXED00004" },
    };
    for (const auto &c : changes)
        ASSERT_TRUE(m_db->exec(libs(c.statement))) << c.statement << ": " << m_db->lastError().toStdString();
    const QMap<QString, QString> changed = pairs("SELECT DBXLFI, DBXFIL FROM QSYS.QADBXLFI WHERE DBXLIB = '%1'");
    for (const auto &c : changes)
        EXPECT_EQ(changed.value(c.file), QString::fromLatin1(c.sysname)) << c.statement;
    EXPECT_EQ(QSet<QString>(changed.cbegin(), changed.cend()).size(), changed.size()) << "a system name twice";
}

// DB2 for i's built-in functions and data types, by name, as IBM's SQL reference
// lists them: "DB2 for i5/OS SQL Reference" V5R4 and "DB2 for i SQL Reference"
// 6.1, chapter "Built-in functions" (its tables of aggregate, scalar and table
// functions), with what later releases and Technology Refreshes added as IBM's
// "Db2 for i Functional Enhancements" page lists them (ADD_DAYS ... ADD_YEARS,
// FIRST_DAY, TIMESTAMPDIFF_BIG, JSON_UPDATE, ENCRYPT_AES256, HTML_ENTITY_DECODE
// and _ENCODE, GENERATE_UUID and _BINARY, ANY_VALUE, the HASH_ functions), and
// the data types of its chapter "Data types" that name no function. Written
// here, not read from the stand-in, so that a name the stand-in loses is seen.
const char *const kDb2BuiltinNames[] = {
    // Aggregate functions.
    "ANY_VALUE", "ARRAY_AGG", "AVG", "CORR", "CORRELATION", "COUNT", "COUNT_BIG", "COVAR", "COVAR_POP", "COVAR_SAMP",
    "COVARIANCE", "COVARIANCE_SAMP", "GROUPING", "JSON_ARRAYAGG", "JSON_OBJECTAGG", "LISTAGG", "MEDIAN",
    "PERCENTILE_CONT", "PERCENTILE_DISC", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_ICPT", "REGR_INTERCEPT",
    "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "STDDEV", "STDDEV_POP", "STDDEV_SAMP", "SUM", "VAR",
    "VAR_POP", "VAR_SAMP", "VARIANCE", "VARIANCE_SAMP", "XMLAGG", "XMLGROUP",
    // Scalar functions.
    "ABS", "ABSVAL", "ACOS", "ADD_DAYS", "ADD_HOURS", "ADD_MINUTES", "ADD_MONTHS", "ADD_SECONDS", "ADD_YEARS",
    "ANTILOG", "ARRAY_MAX_CARDINALITY", "ARRAY_TRIM", "ASCII", "ASIN", "ATAN", "ATAN2", "ATANH", "BASE64_DECODE",
    "BASE64_ENCODE", "BIGINT", "BINARY", "BIT_LENGTH", "BITAND", "BITANDNOT", "BITNOT", "BITOR", "BITXOR", "BLOB",
    "BOOLEAN", "BSON_TO_JSON", "CARDINALITY", "CEIL", "CEILING", "CHAR", "CHAR_LENGTH", "CHARACTER_LENGTH", "CHR",
    "CLOB", "COALESCE", "COMPARE_DECFLOAT", "CONCAT", "CONTAINS", "COS", "COSH", "COT", "CURDATE", "CURTIME",
    "DATABASE", "DATAPARTITIONNAME", "DATAPARTITIONNUM", "DATE", "DAY", "DAYNAME", "DAYOFMONTH", "DAYOFWEEK",
    "DAYOFWEEK_ISO", "DAYOFYEAR", "DAYS", "DBCLOB", "DBPARTITIONNAME", "DBPARTITIONNUM", "DEC", "DECFLOAT",
    "DECFLOAT_FORMAT", "DECFLOAT_SORTKEY", "DECIMAL", "DECRYPT_BINARY", "DECRYPT_BIT", "DECRYPT_CHAR", "DECRYPT_DB",
    "DEGREES", "DIFFERENCE", "DIGITS", "DLCOMMENT", "DLLINKTYPE", "DLURLCOMPLETE", "DLURLPATH", "DLURLPATHONLY",
    "DLURLSCHEME", "DLURLSERVER", "DLVALUE", "DOUBLE", "DOUBLE_PRECISION", "ENCRYPT", "ENCRYPT_AES", "ENCRYPT_AES256",
    "ENCRYPT_RC2", "ENCRYPT_TDES", "EXP", "EXTRACT", "FIRST_DAY", "FLOAT", "FLOOR", "GENERATE_UNIQUE",
    "GENERATE_UNIQUE_BINARY", "GENERATE_UUID", "GENERATE_UUID_BINARY", "GET_BLOB_FROM_FILE", "GET_CLOB_FROM_FILE",
    "GET_DBCLOB_FROM_FILE", "GET_XML_FILE", "GETHINT", "GRAPHIC", "GREATEST", "HASH", "HASH_MD5", "HASH_ROW",
    "HASH_SHA1", "HASH_SHA256", "HASH_SHA512", "HASHED_VALUE", "HEX", "HEXTORAW", "HOUR", "HTML_ENTITY_DECODE",
    "HTML_ENTITY_ENCODE", "IDENTITY_VAL_LOCAL", "IFNULL", "INSERT", "INSTR", "INT", "INTEGER", "INTERPRET",
    "JSON_ARRAY", "JSON_OBJECT", "JSON_QUERY", "JSON_TO_BSON", "JSON_UPDATE", "JSON_VALUE", "JULIAN_DAY", "LAND",
    "LAST_DAY", "LCASE", "LEAST", "LEFT", "LENGTH", "LN", "LNOT", "LOCATE", "LOCATE_IN_STRING", "LOG10", "LOR", "LOWER",
    "LPAD", "LTRIM", "MAX", "MAX_CARDINALITY", "MICROSECOND", "MIDNIGHT_SECONDS", "MIN", "MINUTE", "MOD", "MONTH",
    "MONTHNAME", "MONTHS_BETWEEN", "MQREAD", "MQREADCLOB", "MQRECEIVE", "MQRECEIVECLOB", "MQSEND", "MULTIPLY_ALT",
    "NEXT_DAY", "NORMALIZE_DECFLOAT", "NOW", "NULLIF", "NVL", "OCTET_LENGTH", "OVERLAY", "PI", "POSITION", "POSSTR",
    "POWER", "QUANTIZE", "QUARTER", "RADIANS", "RAISE_ERROR", "RAND", "RAWTOHEX", "REAL", "REGEXP_COUNT",
    "REGEXP_INSTR", "REGEXP_REPLACE", "REGEXP_SUBSTR", "REPEAT", "REPLACE", "RID", "RIGHT", "ROUND", "ROUND_TIMESTAMP",
    "ROWID", "RPAD", "RRN", "RTRIM", "SCORE", "SECOND", "SIGN", "SIN", "SINH", "SMALLINT", "SOUNDEX", "SPACE", "SQRT",
    "STRIP", "SUBSTR", "SUBSTRING", "TABLE_NAME", "TABLE_SCHEMA", "TAN", "TANH", "TIME", "TIMESTAMP",
    "TIMESTAMP_FORMAT", "TIMESTAMP_ISO", "TIMESTAMPDIFF", "TIMESTAMPDIFF_BIG", "TO_CHAR", "TO_CLOB", "TO_DATE",
    "TO_NUMBER", "TO_TIMESTAMP", "TOTALORDER", "TRANSLATE", "TRIM", "TRIM_ARRAY", "TRUNC", "TRUNC_TIMESTAMP",
    "TRUNCATE", "UCASE", "UPPER", "URL_DECODE", "URL_ENCODE", "VALUE", "VARBINARY", "VARBINARY_FORMAT", "VARCHAR",
    "VARCHAR_BIT_FORMAT", "VARCHAR_FORMAT", "VARCHAR_FORMAT_BINARY", "VARGRAPHIC", "VERIFY_GROUP_FOR_USER", "WEEK",
    "WEEK_ISO", "WRAP", "XMLATTRIBUTES", "XMLCOMMENT", "XMLCONCAT", "XMLDOCUMENT", "XMLELEMENT", "XMLFOREST",
    "XMLNAMESPACES", "XMLPARSE", "XMLPI", "XMLROW", "XMLSERIALIZE", "XMLTEXT", "XMLVALIDATE", "XOR", "XSLTRANSFORM",
    "YEAR", "ZONED",
    // Table functions.
    "BASE_TABLE", "JSON_TABLE", "MQREADALL", "MQREADALLCLOB", "MQRECEIVEALL", "MQRECEIVEALLCLOB", "XMLTABLE",
    // Data types that name no function.
    "CHARACTER", "DATALINK", "NCHAR", "NCLOB", "NUMERIC", "NVARCHAR", "XML"
};

// No user holds a routine or a type named like one of DB2 for i's built-ins,
// which would stand in for the host's where the stand-in lacks it once its
// library is first on a path: each CREATE is refused as the host's SQL0552,
// whatever the case the name is written in.
TEST_F(DelimitedNameTest, NoUserMakesARoutineOrTypeNamedLikeADb2BuiltIn)
{
    QStringList made;
    int tried = 0;
    for (const char *builtin : kDb2BuiltinNames) {
        const QString name = QString::fromLatin1(builtin);
        for (const QString &statement : {
                 QStringLiteral("CREATE FUNCTION %1.\"%2\" (X VARCHAR(10)) RETURNS VARCHAR(10) LANGUAGE plpgsql AS "
                                "'begin return x; end'")
                     .arg(m_lib, name.toLower()),
                 QStringLiteral("CREATE DOMAIN %1.\"%2\" AS VARCHAR(10)").arg(m_lib, name),
             }) {
            ++tried;
            if (m_db->exec(statement))
                made << statement;
            else if (!m_db->lastError().contains(QLatin1String("SQL0552 ")))
                made << statement + QLatin1String(": ") + m_db->lastError();
        }
    }
    EXPECT_EQ(tried, 2 * int(std::size(kDb2BuiltinNames)));
    EXPECT_EQ(made, QStringList()) << made.size() << " of " << tried << " not refused as SQL0552";
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1'")).toInt(), 0);
}
