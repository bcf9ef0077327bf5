/*
 * Exercises, against a live host session, the routine lists, the routine commands and the text
 * rebuilt by AS400Utils for procedures, functions and triggers. RoutineListsTest opens the main
 * connection once the base fixture is ready. RoutineCommandsTest adds a library of its own from
 * makeOwnLibrary, so created routines do not clash with other tests. The helpers column and
 * fieldNames turn recordsets into upper-cased string lists, so assertions ignore case and padding.
 * Round-trip tests compile text, retrieve it, drop the routine and compile the retrieved text
 * again, then compare catalog rows and text byte for byte.
 */
#include "AS400Utils.h"
#include "HostSessionTest.h"
#include "RoutineCommands.h"
#include "RoutineLists.h"
#include "StrayLineEnds.h"
#include "TriggerDeclaration.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoProperty.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QSet>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Collects one field of every row, trimmed and upper-cased, leaving the cursor at Eof. Because it
// rewinds first, it can be called several times on the same recordset, as the first test does with
// SPECIFIC_NAME and then SPECIFIC_SCHEMA.
QStringList column(const AdoRecordsetPtr &rs, const QString &field)
{
    QStringList values;
    // An empty recordset has Bof and Eof both true; the rewind is skipped there and the loop below
    // adds nothing, giving an empty list.
    if (!(rs->Bof() && rs->Eof()))
        rs->MoveFirst();
    while (!rs->Eof()) {
        values << rs->Fields().Item(field).Value().toString().trimmed().toUpper();
        rs->MoveNext();
    }
    return values;
}

// Gives the names in field order, so an equality check against a literal list tests both the set
// of columns and their order.
QStringList fieldNames(const AdoRecordsetPtr &rs)
{
    QStringList names;
    for (int i = 0; i < rs->Fields().Count(); ++i)
        names << rs->Fields().Item(i).Name().toUpper();
    return names;
}

} // namespace

class RoutineListsTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // A skipped or fatally failed base SetUp ends the fixture here; gtest then skips the test
        // body, so the unopened m_conn is never used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conn = openMainConnection();
    }
    AdoConnectionPtr m_conn;
};

TEST_F(RoutineListsTest, HostListsOfOneLibraryAndOfAll)
{
    // The false member marks a single named library; the true one below goes with allLibraries()
    // to ask for every library.
    const LibraryChoice demo { QStringLiteral("DEMOLIB"), false };
    const LibraryChoice all { RoutineLists::allLibraries(), true };

    AdoRecordsetPtr rs = RoutineLists::procedures(m_conn, QStringLiteral("."), RoutineSource::Host, demo);
    // The host procedure list must have exactly these eight columns, in this order.
    EXPECT_EQ(fieldNames(rs),
        QStringList({ "SPECIFIC_SCHEMA", "SPECIFIC_NAME", "EXTERNAL_NAME", "IN_PARMS", "OUT_PARMS", "INOUT_PARMS",
            "LNG", "ROUTINE_NAME" }));
    EXPECT_TRUE(column(rs, QStringLiteral("SPECIFIC_NAME")).contains(QStringLiteral("CUST_SUMMARY")));
    const QStringList demoSchemas = column(rs, QStringLiteral("SPECIFIC_SCHEMA"));
    // Turning the schemas into a set collapses duplicates, so this holds only when every row
    // belongs to DEMOLIB.
    EXPECT_EQ(QSet<QString>(demoSchemas.begin(), demoSchemas.end()), QSet<QString>({ QStringLiteral("DEMOLIB") }));
    // The returned host recordset no longer has an active connection.
    EXPECT_FALSE(rs->ActiveConnection()) << "the host lists need the connection no more";

    rs = RoutineLists::procedures(m_conn, QStringLiteral("."), RoutineSource::Host, all);
    const QStringList schemas = column(rs, QStringLiteral("SPECIFIC_SCHEMA"));
    EXPECT_TRUE(schemas.contains(QStringLiteral("DEMOLIB")));
    EXPECT_TRUE(schemas.contains(QStringLiteral("KESTLIB")));
    // Sorting a copy and comparing it with the original checks that rows already come in library
    // order; the values are upper-cased by column, so the order compared is that of the
    // upper-cased names.
    QStringList sorted = schemas;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(schemas, sorted) << "ordered by library";

    rs = RoutineLists::functions(m_conn, QStringLiteral("."), RoutineSource::Host, demo);
    // Only the column counts of the function (20) and trigger (16) lists are pinned, not their
    // names.
    EXPECT_EQ(rs->Fields().Count(), 20);
    EXPECT_TRUE(column(rs, QStringLiteral("ROUTINE_NAME")).contains(QStringLiteral("ORDER_TOTAL")));
    EXPECT_TRUE(column(rs, QStringLiteral("LNG")).contains(QStringLiteral("SQL")));

    rs = RoutineLists::triggers(m_conn, QStringLiteral("."), demo);
    EXPECT_EQ(rs->Fields().Count(), 16);
    const QStringList triggers = column(rs, QStringLiteral("TRIGGER_NAME"));
    EXPECT_TRUE(triggers.contains(QStringLiteral("LINETOTAL")));
    EXPECT_TRUE(triggers.contains(QStringLiteral("LINEQTY")));

    // An unknown library gives an empty recordset rather than an error.
    rs = RoutineLists::triggers(m_conn, QStringLiteral("."), { QStringLiteral("NOSUCHLIB"), false });
    EXPECT_TRUE(rs->Eof());
}

TEST_F(RoutineListsTest, Db2NtListsFollowTheReportedDbmsName)
{
    // Changing the reported DBMS name is enough to make routineSourceOf pick Db2Nt; with its first
    // argument true the answer is Host even here.
    m_conn->Properties().Item(QStringLiteral("DBMS Name")).setValue(QStringLiteral("DB2/NT"));
    ASSERT_EQ(routineSourceOf(false, m_conn.get()), RoutineSource::Db2Nt);
    EXPECT_EQ(routineSourceOf(true, m_conn.get()), RoutineSource::Host);

    AdoRecordsetPtr rs = RoutineLists::procedures(
        m_conn, QStringLiteral("."), RoutineSource::Db2Nt, { QStringLiteral("DEMOLIB"), false });
    // The Db2Nt lists name their columns differently from the host ones, so the lookups use
    // RoutineName and funcname.
    EXPECT_TRUE(column(rs, QStringLiteral("RoutineName")).contains(QStringLiteral("CUST_SUMMARY")));
    rs = RoutineLists::functions(
        m_conn, QStringLiteral("."), RoutineSource::Db2Nt, { QStringLiteral("DEMOLIB"), false });
    EXPECT_TRUE(column(rs, QStringLiteral("funcname")).contains(QStringLiteral("ORDER_TOTAL")));

    // A library typed with an apostrophe is a value, not SQL.
    rs = RoutineLists::procedures(m_conn, QStringLiteral("."), RoutineSource::Db2Nt, { QStringLiteral("O'X"), false });
    EXPECT_TRUE(rs->Eof());
    // Spliced into the statement, this value would make the condition true for every row; an empty
    // result shows it is compared as a plain literal.
    rs = RoutineLists::functions(
        m_conn, QStringLiteral("."), RoutineSource::Db2Nt, { QStringLiteral("X' or '1'='1"), false });
    EXPECT_TRUE(rs->Eof());

    // The text comes back with the routine's body, recognised here by its count(*).
    const QString text
        = RoutineCommands::RetrieveRoutineTextDB2U(m_conn, QStringLiteral("DEMOLIB"), QStringLiteral("CUST_SUMMARY"));
    EXPECT_TRUE(text.contains(QStringLiteral("count(*)"))) << qPrintable(text);
    // A missing routine name, even one holding an apostrophe, must throw OmbError; ADD_FAILURE is
    // reached only when no exception was thrown.
    try {
        RoutineCommands::RetrieveRoutineTextDB2U(m_conn, QStringLiteral("DEMOLIB"), QStringLiteral("NO'SUCH"));
        ADD_FAILURE() << "a missing routine raises";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), 123321123);
        EXPECT_EQ(e.description(), QStringLiteral("Error Retrieveing Procedure Code"));
    }
}

TEST_F(RoutineListsTest, OtherSourcesUseTheSchemaRowsetsWithoutTouchingTheTimeout)
{
    // An odd timeout value is set so the check at the end can tell whether the listing reset or
    // changed it.
    m_conn->setCommandTimeout(17);
    // With no recognised DBMS name the source is Other; the name set next switches it to
    // SqlServer.
    ASSERT_EQ(routineSourceOf(false, m_conn.get()), RoutineSource::Other);
    m_conn->Properties().Item(QStringLiteral("DBMS Name")).setValue(QStringLiteral("Microsoft SQL Server"));
    ASSERT_EQ(routineSourceOf(false, m_conn.get()), RoutineSource::SqlServer);
    // The rowset finds the library by its name on the host.
    AdoRecordsetPtr rs = RoutineLists::procedures(
        m_conn, QStringLiteral("."), RoutineSource::SqlServer, { QStringLiteral("DEMOLIB"), false });
    // The names are joined with spaces so a match anywhere inside a row's name counts, not only an
    // exact row value.
    EXPECT_TRUE(
        column(rs, QStringLiteral("PROCEDURE_NAME")).join(QLatin1Char(' ')).contains(QStringLiteral("CUST_SUMMARY")));
    // The exception is swallowed because only the timeout check below matters for this call.
    try {
        rs = RoutineLists::functions(m_conn, QStringLiteral("."), RoutineSource::Other, { QString(), true });
    } catch (const OmbError &) {
        // A provider without the functions rowset refuses it; the window shows that.
    }
    EXPECT_EQ(m_conn->CommandTimeout(), 17);
}

// In generic mode the list of all libraries holds the users' schemas; the
// database's own (pg_catalog with its thousands of functions, information_schema)
// only when asked for.
TEST_F(RoutineListsTest, OtherSourcesListTheUsersSchemasAndTheSystemOnesOnRequest)
{
    // Nothing has set a DBMS name on this fresh connection, so the generic Other source is
    // expected.
    ASSERT_EQ(routineSourceOf(false, m_conn.get()), RoutineSource::Other);
    const LibraryChoice all { RoutineLists::allLibraries(), true };
    AdoRecordsetPtr rs = RoutineLists::procedures(m_conn, QStringLiteral("."), RoutineSource::Other, all);
    const QStringList schemas = column(rs, QStringLiteral("PROCEDURE_SCHEMA"));
    // The failure message shows at most the first 300 characters of the joined schema list.
    EXPECT_TRUE(schemas.contains(QStringLiteral("DEMOLIB"))) << schemas.join(' ').left(300).toStdString();
    // Each schema in the default all-libraries list must be one isSystemSchema rejects.
    for (const QString &schema : schemas)
        EXPECT_FALSE(RoutineLists::isSystemSchema(schema)) << schema.toStdString();
    EXPECT_TRUE(column(rs, QStringLiteral("PROCEDURE_NAME")).join(' ').contains(QStringLiteral("CUST_SUMMARY")));

    // The extra true argument lets the system schemas in; PG_CATALOG appears upper-cased because
    // column upper-cases every value.
    rs = RoutineLists::procedures(m_conn, QStringLiteral("."), RoutineSource::Other, all, true);
    const QStringList everything = column(rs, QStringLiteral("PROCEDURE_SCHEMA"));
    EXPECT_TRUE(everything.contains(QStringLiteral("PG_CATALOG")));
    // Asking for system schemas must add rows, so the list grows strictly.
    EXPECT_GT(everything.size(), schemas.size());
    // A system schema chosen by name (the host's, as the list above gives it) is listed.
    rs = RoutineLists::procedures(
        m_conn, QStringLiteral("."), RoutineSource::Other, { QStringLiteral("PG_CATALOG"), false });
    EXPECT_GT(column(rs, QStringLiteral("PROCEDURE_SCHEMA")).size(), 0);

    // Cases for isSystemSchema: pg_catalog and PG_TOAST show both cases are accepted, and pgdata
    // and system, which share a leading fragment with system names, must still count as user
    // schemas.
    const struct
    {
        const char *schema;
        bool system;
    } names[] = { { "pg_catalog", true }, { "PG_TOAST", true }, { "information_schema", true }, { "SYSIBM", true },
        { "public", false }, { "DEMOLIB", false }, { "pgdata", false }, { "system", false } };
    for (const auto &n : names)
        EXPECT_EQ(RoutineLists::isSystemSchema(QString::fromLatin1(n.schema)), n.system) << n.schema;
}

class RoutineCommandsTest : public RoutineListsTest
{
protected:
    void SetUp() override
    {
        RoutineListsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each test gets m_lib from makeOwnLibrary; procedures and tables below are created in it.
        m_lib = makeOwnLibrary(QStringLiteral("RTN"));
    }
    // The procedure P1 has one IN, one OUT and one INOUT parameter, which is why the INOUT_PARMS
    // count checked later is 1. Its parameters are on lines ended by CR LF and indented with tabs.
    QString procedureText() const
    {
        return QStringLiteral("CREATE PROCEDURE ") + m_lib
            + QStringLiteral(".P1\r\n\t( IN A INTEGER,\r\n\t  OUT B INTEGER,\r\n\t  INOUT C INTEGER)\r\n"
                             "LANGUAGE plpgsql AS $$ BEGIN B := A * 2; C := C + 1; END $$");
    }
    QString m_lib;
};

TEST_F(RoutineCommandsTest, CompileListsAndDropsAProcedure)
{
    // QTEMP holds no QSQLSRC, so the deletions before the statement fail; the
    // compile must not take their errors for its own.
    RoutineCommands::Outcome out = RoutineCommands::compile(m_conn, QStringLiteral("."), procedureText());
    // The outcome's details are printed on failure so the host message is visible.
    ASSERT_TRUE(out.ok) << qPrintable(out.details);
    // GetProcName strips the library qualifier and the parameter list, leaving P1.
    EXPECT_EQ(RoutineLists::GetProcName(procedureText()), QStringLiteral("P1"));

    AdoRecordsetPtr rs = RoutineLists::procedures(m_conn, QStringLiteral("."), RoutineSource::Host, { m_lib, false });
    // Exactly one procedure, P1, must be in the new library.
    EXPECT_EQ(column(rs, QStringLiteral("SPECIFIC_NAME")), QStringList({ "P1" }));
    EXPECT_EQ(column(rs, QStringLiteral("INOUT_PARMS")), QStringList({ "1" }));

    // Compiling the same text again must fail, with the host's "already exists" text in the
    // details.
    out = RoutineCommands::compile(m_conn, QStringLiteral("."), procedureText());
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.details.contains(QStringLiteral("already exists"))) << qPrintable(out.details);
    EXPECT_EQ(m_conn->Errors().Count(), 0) << "the compile's errors are cleared after they are read";

    // A malformed statement fails and its details carry several parts joined by slashes.
    out = RoutineCommands::compile(m_conn, QStringLiteral("."), QStringLiteral("CREATE PROCEDURE nonsense ("));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.details.contains(QLatin1Char('/'))) << "description, SQL state and native error";

    // Dropping removes P1 from the list; dropping it a second time fails and still reports why.
    out = RoutineCommands::drop(
        m_conn, RoutineCommands::RoutineKind::Procedure, m_lib, QStringLiteral("P1"), QStringLiteral("."));
    EXPECT_TRUE(out.ok) << qPrintable(out.details);
    rs = RoutineLists::procedures(m_conn, QStringLiteral("."), RoutineSource::Host, { m_lib, false });
    EXPECT_TRUE(rs->Eof());
    out = RoutineCommands::drop(
        m_conn, RoutineCommands::RoutineKind::Procedure, m_lib, QStringLiteral("P1"), QStringLiteral("."));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.details.isEmpty());
}

TEST_F(RoutineCommandsTest, DropsAFunctionByItsOwnStatement)
{
    // The function is created with a plain Execute, not with compile, so only the drop is under
    // test; it is dropped by the upper-case name F1.
    m_conn->Execute(QStringLiteral("create function ") + m_lib
        + QStringLiteral(".f1(a integer) returns integer language sql as 'select a + 1'"));
    ASSERT_FALSE(RoutineLists::functions(m_conn, QStringLiteral("."), RoutineSource::Host, { m_lib, false })->Eof());
    const RoutineCommands::Outcome out = RoutineCommands::drop(
        m_conn, RoutineCommands::RoutineKind::Function, m_lib, QStringLiteral("F1"), QStringLiteral("."));
    EXPECT_TRUE(out.ok) << qPrintable(out.details);
    EXPECT_TRUE(RoutineLists::functions(m_conn, QStringLiteral("."), RoutineSource::Host, { m_lib, false })->Eof());
}

TEST_F(RoutineCommandsTest, HarvestReadsTheQtempSourceFiles)
{
    // runHostCommand runs each CL command; a failure prints the command together with the host's
    // details.
    auto run = [&](const char *cmd) {
        const RoutineCommands::Outcome out
            = RoutineCommands::runHostCommand(m_conn, QStringLiteral("."), QString::fromLatin1(cmd));
        ASSERT_TRUE(out.ok) << cmd << ": " << qPrintable(out.details);
    };
    // A source file QTEMP/QSQLSRC with record length 92, then a member QSQLSRC, gives
    // ReadQtempSource something to read.
    run("CRTSRCPF FILE(QTEMP/QSQLSRC) RCDLEN(92)");
    run("ADDPFM FILE(QTEMP/QSQLSRC) MBR(QSQLSRC)");
    // The rows are inserted with sequence 2 before sequence 1; the harvested text lists the
    // include line first, so reading follows srcseq, not insertion order.
    m_conn->Execute(QStringLiteral("insert into QTEMP.QSQLSRC (srcseq, srcdat, srcdta) values (2, 0, 'int main()  '), "
                                   "(1, 0, '#include <sqlproc.h>')"));
    // Records keep their trailing blanks: the text is the file's, line for line.
    const QString harvested = RoutineCommands::ReadQtempSource(m_conn, QStringLiteral("."), QStringLiteral("QSQLSRC"));
    // Two records, each ended by CR LF, split into three parts: the two lines and an empty string
    // after the last CR LF.
    const QStringList lines = harvested.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << qPrintable(harvested);
    EXPECT_EQ(lines.at(0).trimmed(), QStringLiteral("#include <sqlproc.h>"));
    EXPECT_EQ(lines.at(1).trimmed(), QStringLiteral("int main()"));
    // The two trailing blanks of the second record survive, so records are not trimmed when read.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("int main()  ")));
    EXPECT_EQ(lines.at(2), QString());
    // Reading a member that was never created gives an empty string and leaves no error on the
    // connection.
    EXPECT_EQ(RoutineCommands::ReadQtempSource(m_conn, QStringLiteral("."), QStringLiteral("QSQLTEMP")), QString());
    EXPECT_EQ(m_conn->Errors().Count(), 0);

    // A compile starts by deleting what an earlier one left.
    ASSERT_TRUE(RoutineCommands::compile(m_conn, QStringLiteral("."), procedureText()).ok);
    // After the compile the QSQLSRC member reads as empty.
    EXPECT_EQ(RoutineCommands::ReadQtempSource(m_conn, QStringLiteral("."), QStringLiteral("QSQLSRC")), QString());
}

// A trigger created in DB2 SQL, retrieved from the catalog and compiled again,
// is the same trigger; compiled once more, it is named as already there.
TEST_F(RoutineCommandsTest, ARetrievedTriggerCompilesBackToTheSameTrigger)
{
    m_conn->Execute(
        QStringLiteral("create table %1.item (item_no integer, item_name varchar(20), qty integer)").arg(m_lib));
    m_conn->Execute(QStringLiteral("create table %1.item_log (item_no integer, what varchar(20))").arg(m_lib));
    const QString triggers[] = {
        QStringLiteral("CREATE TRIGGER %1.ITEMNAME NO CASCADE BEFORE INSERT ON %1.ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW MODE DB2ROW WHEN (N.ITEM_NAME <> 'keep') BEGIN ATOMIC "
                       "SET N.ITEM_NAME = UPPER(N.ITEM_NAME); END"),
        QStringLiteral("CREATE TRIGGER %1.ITEMQTY AFTER UPDATE OF QTY, ITEM_NAME ON %1.ITEM REFERENCING OLD ROW AS O "
                       "NEW ROW AS N FOR EACH ROW MODE DB2ROW BEGIN ATOMIC INSERT INTO %1.ITEM_LOG VALUES "
                       "(N.ITEM_NO, 'from ' || O.QTY); END"),
    };
    for (const QString &t : triggers)
        m_conn->Execute(t.arg(m_lib));
    // Builds one string per trigger from the catalog: name, timing, event, mode, old and new row
    // names ('-' when null), condition, the action statement with whitespace runs collapsed to one
    // blank, and the sorted update columns. Ordered by name, ITEMNAME comes before ITEMQTY, so two
    // such lists compare every catalog attribute of both triggers.
    const QString rowSql = QStringLiteral(
        "select trigger_name || '|' || action_timing || '|' || event_manipulation || '|' || trigger_mode || '|' || "
        "coalesce(action_reference_old_row, '-') || '|' || coalesce(action_reference_new_row, '-') || '|' || "
        "coalesce(action_condition, '-') || '|' || trim(regexp_replace(action_statement, '\\s+', ' ')) || '|' || "
        "coalesce((select string_agg(triggered_update_columns, ',' order by triggered_update_columns) from "
        "qsys2.systrigupd u where u.trigger_schema = t.trigger_schema and u.trigger_name = t.trigger_name), '-') as r "
        "from qsys2.systriggers t where trigger_schema = '%1' order by 1")
                               .arg(m_lib);
    const QStringList before = column(m_conn->Execute(rowSql), QStringLiteral("r"));
    ASSERT_EQ(before.size(), 2);
    // ITEMNAME has no old row ('-') and new row N; its condition shows KEEP because column
    // upper-cases every value.
    EXPECT_TRUE(before.at(0).contains(QStringLiteral("|DB2ROW|-|N|(N.ITEM_NAME <> 'KEEP')|BEGIN ATOMIC SET")))
        << qPrintable(before.at(0));

    // ParseTrigger rebuilds the CREATE TRIGGER text of each trigger from the catalog.
    AS400Utils utils;
    QStringList texts;
    for (const char *name : { "ITEMNAME", "ITEMQTY" })
        texts << utils.ParseTrigger(QString::fromLatin1(name), m_lib, m_conn, QStringLiteral("."));
    // ITEMQTY's text puts each row reference on its own CR LF-ended line after REFERENCING, and
    // the mode on its own line.
    EXPECT_TRUE(texts.at(1).contains(QStringLiteral("\tREFERENCING\t OLD ROW AS O\r\n\t NEW ROW AS N\r\n")))
        << qPrintable(texts.at(1));
    EXPECT_TRUE(texts.at(1).contains(QStringLiteral("\tMODE DB2ROW\r\n"))) << qPrintable(texts.at(1));
    // Both triggers are dropped first; otherwise compiling the retrieved texts would fail as
    // already existing.
    for (const char *name : { "ITEMNAME", "ITEMQTY" })
        ASSERT_TRUE(RoutineCommands::drop(
            m_conn, RoutineCommands::RoutineKind::Trigger, m_lib, QString::fromLatin1(name), QStringLiteral("."))
                        .ok);
    for (const QString &text : texts) {
        const RoutineCommands::Outcome out = RoutineCommands::compile(m_conn, QStringLiteral("."), text);
        ASSERT_TRUE(out.ok) << qPrintable(out.details) << "\n" << qPrintable(text);
    }
    // The recompiled triggers must give the same catalog rows as the originals.
    EXPECT_EQ(column(m_conn->Execute(rowSql), QStringLiteral("r")), before);
    // The compiled triggers work as the first ones did.
    m_conn->Execute(QStringLiteral("insert into %1.item values (1, 'bolt', 5), (2, 'keep', 1)").arg(m_lib));
    m_conn->Execute(QStringLiteral("update %1.item set qty = 6 where item_no = 1").arg(m_lib));
    EXPECT_EQ(
        column(m_conn->Execute(
                   QStringLiteral("select count(*) as n from %1.item where item_name in ('BOLT', 'keep')").arg(m_lib)),
            QStringLiteral("n")),
        QStringList({ "2" }));
    EXPECT_EQ(
        column(m_conn->Execute(QStringLiteral("select what from %1.item_log").arg(m_lib)), QStringLiteral("what")),
        QStringList({ "FROM 5" }));

    // The first trigger still exists, so compiling it again fails; alreadyExists recognises that
    // outcome and alreadyExistsMessage names the trigger taken from the text.
    const RoutineCommands::Outcome again = RoutineCommands::compile(m_conn, QStringLiteral("."), texts.at(0));
    EXPECT_TRUE(RoutineCommands::alreadyExists(again)) << qPrintable(again.details);
    EXPECT_TRUE(RoutineCommands::alreadyExistsMessage(texts.at(0))
                    .startsWith(QStringLiteral("Trigger named ITEMNAME already exists.  ")));
}

// A trigger written over several lines (the wizard's heading, then the body typed
// line by line) comes back from the catalog as it was written, however often it
// is retrieved and compiled again; a body the catalog keeps on one line is
// broken into lines once, and stays so.
TEST_F(RoutineCommandsTest, ATriggerKeepsItsTextThroughRetrieveAndCompile)
{
    m_conn->Execute(QStringLiteral("create table %1.item (item_no integer, qty integer)").arg(m_lib));
    m_conn->Execute(QStringLiteral("create table %1.item_log (item_no integer, what varchar(20))").arg(m_lib));
    // The declaration supplies the heading through wizard.text; each case appends its typed body
    // to it.
    TriggerDeclaration wizard;
    wizard.library = m_lib;
    wizard.tableName = QStringLiteral("ITEM");
    wizard.timing = QStringLiteral("AFTER");
    wizard.name = QStringLiteral("ITEMLOG");
    wizard.newRowAs = QStringLiteral("N");
    wizard.mode = QStringLiteral("MODE DB2ROW");
    // %1 is filled with the library now; %2 stays open for each case's value, and "two; x" puts a
    // semicolon inside a literal.
    const QString insert = QStringLiteral("INSERT INTO %1.ITEM_LOG VALUES (N.ITEM_NO, '%2');").arg(m_lib);
    // An empty retrieved member means the first retrieve gives the typed body unchanged; only the
    // one-line case is rewritten, to "BEGIN", CR LF, one blank, the insert, CR LF, " END". lineEnd
    // is the line end expected right after the marker.
    const struct
    {
        const char *what;
        QString typed;
        // The body as the first retrieve gives it.
        QString retrieved;
        // The line end of the whole retrieved text.
        QString lineEnd;
    } cases[] = {
        { "lines typed in the editor",
            QStringLiteral("\n") + insert.arg("one") + QStringLiteral("\n  ") + insert.arg("two; x")
                + QStringLiteral("\nEND"),
            {}, QStringLiteral("\n") },
        { "lines ended by CR LF", QStringLiteral("\r\n\t") + insert.arg("one") + QStringLiteral("\r\n\r\nEND"), {},
            QStringLiteral("\r\n") },
        { "one line", QStringLiteral(" ") + insert.arg("one") + QStringLiteral(" END"),
            QStringLiteral("BEGIN\r\n ") + insert.arg("one") + QStringLiteral("\r\n END"), QStringLiteral("\r\n") },
    };
    AS400Utils utils;
    // Compiles the text, reports the details on failure, and returns the trigger as ParseTrigger
    // rebuilds it.
    auto recompile = [&](const QString &text) {
        const RoutineCommands::Outcome out = RoutineCommands::compile(m_conn, QStringLiteral("."), text);
        EXPECT_TRUE(out.ok) << qPrintable(out.details) << "\n" << qPrintable(text);
        return utils.ParseTrigger(wizard.name, m_lib, m_conn, QStringLiteral("."));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString body = QStringLiteral("BEGIN") + c.typed;
        const QString first = recompile(wizard.text(QStringLiteral(".")) + c.typed);
        const QString expected = c.retrieved.isEmpty() ? body : c.retrieved;
        // The retrieved text must end with the marker, the case's line end, the expected body and
        // two trailing blanks.
        EXPECT_TRUE(
            first.endsWith(QStringLiteral("/*Procedure Definition*/") + c.lineEnd + expected + QStringLiteral("  ")))
            << qPrintable(first);
        // Three more drop-and-compile rounds must each give back exactly the first retrieved text,
        // so the text is stable after one retrieve.
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(RoutineCommands::drop(
                m_conn, RoutineCommands::RoutineKind::Trigger, m_lib, wizard.name, QStringLiteral("."))
                            .ok);
            EXPECT_EQ(recompile(first), first);
        }
        // Dropping at the end of each case frees the name ITEMLOG for the next case.
        ASSERT_TRUE(RoutineCommands::drop(
            m_conn, RoutineCommands::RoutineKind::Trigger, m_lib, wizard.name, QStringLiteral("."))
                        .ok);
    }
}

// Every routine kind, written with LF, with CR LF and on one line, compiled and
// retrieved four times: the body is stored as it was written (a one-line body as
// the first retrieve broke it), every retrieve gives the same text byte for byte,
// and that text ends all its lines alike: as its body does, or with CR LF when
// the body has no line end of its own, as have the declarations alone.
TEST_F(RoutineCommandsTest, EveryRoutineKindKeepsItsTextThroughFourRounds)
{
    m_conn->Execute(QStringLiteral("create table %1.item (item_no integer, qty integer)").arg(m_lib));
    m_conn->Execute(QStringLiteral("create table %1.rtlog (item_no integer, what varchar(20))").arg(m_lib));
    const QString lib = m_lib;
    const QString sep = QStringLiteral(".");
    AS400Utils utils;
    auto stored = [&](const QString &sql) {
        const AdoRecordsetPtr rs = m_conn->Execute(sql);
        return rs->Eof() ? QStringLiteral("<none>") : rs->Fields().Item(0).Value().toString();
    };
    const QString routineSql = QStringLiteral(
        "select routine_definition from qsys2.sysroutines where specific_schema = '%1' and specific_name = '%2'");
    // Per kind: the heading and body lines, the marker after which the retrieved body starts, the
    // full retrieve, the retrieve of the declaration alone (null for triggers) and the body as the
    // catalog stores it.
    const struct
    {
        const char *what;
        RoutineCommands::RoutineKind kind;
        QString name;
        QStringList heading;
        QStringList body;
        QString marker;
        std::function<QString()> retrieve;
        std::function<QString()> declaration;
        std::function<QString()> storedBody;
    } kinds[] = {
        { "procedure", RoutineCommands::RoutineKind::Procedure, QStringLiteral("PRT"),
            { QStringLiteral("CREATE PROCEDURE %1.PRT (IN P_N INTEGER, OUT P_OUT INTEGER)").arg(lib),
                QStringLiteral("LANGUAGE SQL"), QStringLiteral("MODIFIES SQL DATA") },
            { QStringLiteral("BEGIN"),
                QStringLiteral("  INSERT INTO %1.RTLOG SELECT ITEM_NO, 'one; two' FROM %1.ITEM WHERE QTY = P_N;")
                    .arg(lib),
                QStringLiteral("  SET P_OUT = P_N * 2;"), QStringLiteral("END") },
            QStringLiteral("/*Begin Procedure Code*/"),
            [&] { return utils.RetrieveProcedureDef(lib, QStringLiteral("PRT"), QStringLiteral("PRT"), m_conn, sep); },
            [&] { return utils.ParseProcHeader(lib, QStringLiteral("PRT"), QStringLiteral("PRT"), m_conn, sep); },
            [&] { return stored(routineSql.arg(lib, QStringLiteral("PRT"))); } },
        { "function", RoutineCommands::RoutineKind::Function, QStringLiteral("FRT"),
            { QStringLiteral("CREATE FUNCTION %1.FRT (P_N INTEGER)").arg(lib), QStringLiteral("RETURNS INTEGER"),
                QStringLiteral("LANGUAGE SQL"), QStringLiteral("READS SQL DATA") },
            { QStringLiteral("BEGIN"), QStringLiteral("  RETURN (SELECT COUNT(*) FROM %1.ITEM").arg(lib),
                QStringLiteral("    WHERE QTY > P_N) * 2;"), QStringLiteral("END") },
            QStringLiteral("/*Begin Function Code*/"),
            [&] { return utils.RetrieveFunctionDef(lib, QStringLiteral("FRT"), QStringLiteral("FRT"), m_conn, sep); },
            [&] { return utils.ParseFuncHeader(lib, QStringLiteral("FRT"), QStringLiteral("FRT"), m_conn, sep); },
            [&] { return stored(routineSql.arg(lib, QStringLiteral("FRT"))); } },
        { "trigger", RoutineCommands::RoutineKind::Trigger, QStringLiteral("TRT"),
            { QStringLiteral("CREATE TRIGGER %1.TRT AFTER INSERT ON %1.ITEM").arg(lib),
                QStringLiteral("REFERENCING NEW AS N"), QStringLiteral("FOR EACH ROW MODE DB2ROW"),
                QStringLiteral("WHEN (N.QTY > 0)") },
            { QStringLiteral("BEGIN ATOMIC"),
                QStringLiteral("  INSERT INTO %1.RTLOG VALUES (N.ITEM_NO, 'one; two');").arg(lib),
                QStringLiteral("  INSERT INTO %1.RTLOG SELECT ITEM_NO, 'all' FROM %1.ITEM WHERE QTY > N.QTY;").arg(lib),
                QStringLiteral("END") },
            QStringLiteral("/*Procedure Definition*/"),
            [&] { return utils.ParseTrigger(QStringLiteral("TRT"), lib, m_conn, sep); }, nullptr,
            [&] {
                return stored(QStringLiteral("select action_statement from qsys2.systriggers where trigger_schema = "
                                             "'%1' and trigger_name = 'TRT'")
                                  .arg(lib));
            } },
    };
    const struct
    {
        const char *what;
        // Between the lines as written.
        QString written;
        // Ending every line retrieved.
        QString retrieved;
    } lineEnds[] = {
        { "LF", QStringLiteral("\n"), QStringLiteral("\n") },
        { "CR LF", QStringLiteral("\r\n"), QStringLiteral("\r\n") },
        { "one line", QStringLiteral(" "), QStringLiteral("\r\n") },
    };
    for (const auto &k : kinds) {
        for (const auto &e : lineEnds) {
            SCOPED_TRACE(std::string(k.what) + ", " + e.what);
            const QString body = k.body.join(e.written);
            auto compile = [&](const QString &text) {
                const RoutineCommands::Outcome out = RoutineCommands::compile(m_conn, sep, text);
                EXPECT_TRUE(out.ok) << qPrintable(out.details) << "\n" << qPrintable(text);
            };
            // The statement is the heading lines, then the body, all joined by the case's
            // separator; for "one line" that is a blank everywhere.
            compile(k.heading.join(e.written) + e.written + body);
            const bool oneLine = e.written == QLatin1String(" ");
            if (!oneLine) {
                // A body written over lines is stored in the catalog exactly as written.
                EXPECT_EQ(k.storedBody(), body);
            }
            const QString first = k.retrieve();
            // The check passes only when strayLineEnds returns no entries, meaning every line of
            // the retrieved text ends with the expected line end.
            EXPECT_EQ(strayLineEnds(first, e.retrieved), QStringList()) << qPrintable(first);
            if (k.kind == RoutineCommands::RoutineKind::Trigger) {
                EXPECT_TRUE(first.contains(QStringLiteral("WHEN ") + e.retrieved + QStringLiteral("(N.QTY > 0)")))
                    << qPrintable(first);
            }
            const qsizetype marker = first.indexOf(k.marker);
            ASSERT_GT(marker, 0) << qPrintable(first);
            const QString retrievedBody = first.mid(marker + k.marker.size() + e.retrieved.size());
            if (!oneLine) {
                EXPECT_EQ(first.mid(marker + k.marker.size(), e.retrieved.size()), e.retrieved);
                // Triggers come back with two trailing blanks after the body; procedures and
                // functions with none.
                EXPECT_EQ(retrievedBody,
                    body + (k.kind == RoutineCommands::RoutineKind::Trigger ? QStringLiteral("  ") : QString()));
            }
            // The declaration on its own must end all its lines with CR LF.
            if (k.declaration) {
                EXPECT_EQ(strayLineEnds(k.declaration(), QStringLiteral("\r\n")), QStringList());
            }
            QString storedAfter;
            // Rounds 2 to 4 recompile the first retrieved text. For a one-line body the stored
            // form of round 2 becomes the reference for the later rounds; otherwise the stored
            // body must stay the original.
            for (int round = 2; round <= 4; ++round) {
                SCOPED_TRACE(round);
                ASSERT_TRUE(RoutineCommands::drop(m_conn, k.kind, m_lib, k.name, sep).ok);
                compile(first);
                if (storedAfter.isEmpty())
                    storedAfter = k.storedBody();
                EXPECT_EQ(k.storedBody(), oneLine ? storedAfter : body);
                EXPECT_EQ(k.retrieve(), first);
            }
            // The one-line body, once broken into lines, is stored with CR LF as every line end.
            if (oneLine) {
                EXPECT_EQ(strayLineEnds(storedAfter, QStringLiteral("\r\n")), QStringList()) << qPrintable(storedAfter);
            }
            ASSERT_TRUE(RoutineCommands::drop(m_conn, k.kind, m_lib, k.name, sep).ok);
        }
    }
}

TEST_F(RoutineCommandsTest, HostDebugModeReportsTheHostsAnswer)
{
    // Turning host debug mode on and then off both succeed; with a null connection the call
    // reports failure instead of succeeding.
    EXPECT_TRUE(RoutineCommands::setHostDebug(m_conn, QStringLiteral("."), true).ok);
    EXPECT_TRUE(RoutineCommands::setHostDebug(m_conn, QStringLiteral("."), false).ok);
    EXPECT_FALSE(RoutineCommands::setHostDebug(nullptr, QStringLiteral("."), true).ok);
    const RoutineCommands::Outcome bad
        = RoutineCommands::runHostCommand(m_conn, QStringLiteral("."), QStringLiteral("NOSUCHCMD"));
    EXPECT_FALSE(bad.ok);
    // An unknown command fails, and the details carry the host's message identifier CPD0030.
    EXPECT_TRUE(bad.details.contains(QStringLiteral("CPD0030"))) << qPrintable(bad.details);
}
