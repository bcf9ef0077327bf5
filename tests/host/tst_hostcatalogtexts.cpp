// Texts rebuilt from the host stand-in's catalog, source members read through an
// override that is removed again, and Query/400 definitions as SQL.
#include "AS400Utils.h"
#include "HostSessionTest.h"
#include "HostTestTools.h"
#include "QMParse.h"
#include "SourceFiles.h"
#include <Mlist.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using HostTestTools::column;

class HostCatalogTextsTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = openMainConnection();
    }

    AdoConnectionPtr m_main;
};

TEST_F(HostCatalogTextsTest, ProcedureDeclarationAndSourceFromTheCatalog)
{
    AS400Utils utils;
    const QString header = utils.ParseProcHeader(
        QStringLiteral("DEMOLIB"), QStringLiteral("CUST_SUMMARY"), QStringLiteral("CUST_SUMMARY"), m_main, ".");
    EXPECT_EQ(header,
        QStringLiteral("CREATE PROCEDURE DEMOLIB.CUST_SUMMARY\r\n( IN P_CUST INTEGER ,\r\nOUT P_COUNT INTEGER ,\r\n"
                       "INOUT P_FACTOR DECIMAL(9,2))\r\n RESULT SETS 0\r\n LANGUAGE SQL NOT DETERMINISTIC \r\n"
                       " MODIFIES SQL DATA \r\n  "));
    const QString source = utils.RetrieveProcedureDef(
        QStringLiteral("DEMOLIB"), QStringLiteral("CUST_SUMMARY"), QStringLiteral("CUST_SUMMARY"), m_main, "/");
    // The body keeps the lines it was written with, and the declaration's lines
    // end as the body's do.
    const QString stored
        = m_main
              ->Execute(QStringLiteral("select routine_definition from qsys2.sysroutines where "
                                       "specific_schema = 'DEMOLIB' and specific_name = 'CUST_SUMMARY'"))
              ->Fields()
              .Item(0)
              .Value()
              .toString();
    ASSERT_TRUE(stored.contains(QLatin1Char('\n')) && !stored.contains(QLatin1Char('\r'))) << stored.toStdString();
    EXPECT_EQ(source,
        QString(header)
                .replace(QStringLiteral("DEMOLIB.CUST"), QStringLiteral("DEMOLIB/CUST"))
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            + QStringLiteral("/*Begin Procedure Code*/\n") + stored);

    try {
        utils.RetrieveProcedureDef(
            QStringLiteral("DEMOLIB"), QStringLiteral("NO_SUCH"), QStringLiteral("NO_SUCH"), m_main, ".");
        ADD_FAILURE() << "no error for a routine the catalog does not hold";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), 123321123);
        EXPECT_EQ(e.source(), QStringLiteral("AS400Utils"));
        EXPECT_EQ(e.description(), QStringLiteral("Error Retrieveing Procedure Code"));
    }
    EXPECT_THROW(utils.ParseProcHeader(
                     QStringLiteral("DEMOLIB"), QStringLiteral("NO_SUCH"), QStringLiteral("NO_SUCH"), m_main, "."),
        OmbError);
}

TEST_F(HostCatalogTextsTest, FunctionDeclarationClosesItsParameterList)
{
    AS400Utils utils;
    const QString source = utils.RetrieveFunctionDef(
        QStringLiteral("DEMOLIB"), QStringLiteral("ORDER_TOTAL"), QStringLiteral("ORDER_TOTAL"), m_main, ".");
    EXPECT_TRUE(source.startsWith(QStringLiteral("CREATE FUNCTION DEMOLIB.ORDER_TOTAL\r\n( \tP_ORDER INTEGER )\r\n"
                                                 " RETURNS  DECIMAL(15,5)\r\n"
                                                 " LANGUAGE SQL\r\n NOT DETERMINISTIC \r\n READS SQL DATA \r\n")))
        << source.toStdString();
    EXPECT_TRUE(source.contains(QStringLiteral(" DISALLOW PARALLEL \r\n  /*Begin Function Code*/\r\n")))
        << source.toStdString();
    EXPECT_FALSE(source.contains(QStringLiteral("SCRATCHPAD")));
}

TEST_F(HostCatalogTextsTest, TriggerDeclarationsFromTheCatalog)
{
    AS400Utils utils;
    const QString insert = utils.ParseTrigger(QStringLiteral("LINETOTAL"), QStringLiteral("DEMOLIB"), m_main, ".");
    // The demo's trigger bodies were written with LF: the rebuilt lines end so too.
    EXPECT_TRUE(insert.startsWith(QStringLiteral("CREATE TRIGGER DEMOLIB.LINETOTAL\n\tAFTER INSERT\n\tON "
                                                 "DEMOLIB.ORDER_LINE\n\tFOR EACH ROW\n\tMODE DB2ROW\n"
                                                 "/*Procedure Definition*/\n")))
        << insert.toStdString();
    EXPECT_TRUE(insert.endsWith(QStringLiteral("  ")));
    // The update columns come from SYSTRIGUPD under either separator.
    for (const char *separator : { ".", "/" }) {
        const QString update
            = utils.ParseTrigger(QStringLiteral("LINEQTY"), QStringLiteral("DEMOLIB"), m_main, separator);
        EXPECT_TRUE(update.startsWith(QStringLiteral("CREATE TRIGGER DEMOLIB%1LINEQTY\n\tBEFORE UPDATE\n OF \n"
                                                     "\tQTY, \nAMOUNT\n\tON DEMOLIB%1ORDER_LINE\n")
                                          .arg(QLatin1String(separator))))
            << update.toStdString();
    }
    EXPECT_EQ(utils.ParseTrigger(QStringLiteral("NO_SUCH"), QStringLiteral("DEMOLIB"), m_main, "."), QString());
}

TEST_F(HostCatalogTextsTest, CallCodeForADemoProcedure)
{
    AS400Utils utils;
    const QString vb = utils.GenVBProcedureCode(QStringLiteral("DEMOLIB"), QStringLiteral("CUST_SUMMARY"));
    EXPECT_EQ(vb,
        QStringLiteral(
            "Dim Cmd1 as new ADODB.Command\r\nCmd1.CommandText = \"{Call DEMOLIB.CUST_SUMMARY (?,?,?)}\"\r\n\r\n"
            "Cmd1.parameters.append Cmd1.createparameter(\"P_CUST\",adInteger,adParamInput, ,0)\r\n"
            "Cmd1.parameters.append Cmd1.createparameter(\"P_COUNT\",adInteger,adParamOutput, ,0)\r\n"
            "Cmd1.parameters.append Cmd1.createparameter(\"P_FACTOR\",adDecimal,adParamInputOutput,9,0)\r\n"
            "Cmd1.parameters(\"P_FACTOR\").Precision = 9\r\n"
            "Cmd1.parameters(\"P_FACTOR\").NumericScale = 2\r\n"));

    const QString java = utils.GenJavaProcedureCode(QStringLiteral("DEMOLIB"), QStringLiteral("CUST_SUMMARY"));
    QTemporaryDir dir;
    const QString className = AS400Utils::javaClassName(QStringLiteral("CUST_SUMMARY"));
    EXPECT_TRUE(HostTestTools::javaCompiles(dir.path(), className, java));
}

TEST_F(HostCatalogTextsTest, SourceMembersAreReadAndTheOverrideGoesAgain)
{
    SourceFiles files;
    EXPECT_EQ(files.GetFileList(), nullptr);
    files.Library = QStringLiteral("DEMOLIB");
    const SourceFileCollection *list = files.GetFileList();
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (const SourceFilePtr &f : *list)
        names << f->FileName;
    EXPECT_TRUE(names.contains(QStringLiteral("QSQLSRC"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("QCLSRC")));

    const MemberCollection members = files.MemberList(QStringLiteral("QSQLSRC"));
    QStringList memberNames;
    for (const MlistPtr &m : members)
        memberNames << m->Name;
    EXPECT_EQ(memberNames, QStringList({ "CUSTLIST  ", "ORDSUM    " }));
    EXPECT_EQ(members.Item(1)->Description, QStringLiteral("List customers"));
    EXPECT_EQ(files.MemberList(QStringLiteral("NOSUCHFILE")).Count(), 0);

    const SourceFilePtr sql = files.GetFile(QStringLiteral("QSQLSRC"));
    ASSERT_TRUE(sql);
    const std::optional<QString> text = sql->GetSource(QStringLiteral("ORDSUM"));
    ASSERT_TRUE(text) << sql->lastError().toStdString();
    EXPECT_EQ(
        *text, QStringLiteral("SELECT ORDER_NO, SUM(AMOUNT)\r\n  FROM DEMOLIB.ORDER_LINE\r\n GROUP BY ORDER_NO\r\n"));
    // The job reads the file's first member again.
    EXPECT_EQ(column(m_main, QStringLiteral("select srcdta from DEMOLIB.QSQLSRC order by srcseq")).value(0).trimmed(),
        QStringLiteral("SELECT CUST_NO, CUST_NAME"));

    // A member that does not exist: an error, and no override left behind.
    EXPECT_FALSE(sql->GetSource(QStringLiteral("NOSUCH")));
    EXPECT_EQ(column(m_main, QStringLiteral("select count(*) from qsysjob.overrides where job = pg_backend_pid()")),
        QStringList({ "0" }));
    // A name that would change the command is refused before the host sees it.
    EXPECT_FALSE(sql->GetSource(QStringLiteral("A) MBR(B")));
    EXPECT_FALSE(sql->lastError().isEmpty());
}

TEST_F(HostCatalogTextsTest, QueryDefinitionRetrievedAsSqlThatRuns)
{
    QMParse parser;
    const std::optional<QString> sql
        = parser.RetrieveQuerySQL(m_main, QStringLiteral("DEMOLIB"), QStringLiteral("CUSTQRY"));
    ASSERT_TRUE(sql) << parser.lastError().toStdString();
    EXPECT_TRUE(sql->startsWith(QStringLiteral("/* Customers with open orders */\r\nSELECT\r\n")))
        << sql->toStdString();
    EXPECT_TRUE(sql->contains(QStringLiteral("FROM      DEMOLIB.CUSTOMER T01 INNER JOIN\r\nDEMOLIB.ORDERS T02")))
        << sql->toStdString();
    // The statement runs on the host: the open orders of Acme Tools and Bergmann.
    QString statement = *sql;
    statement.remove(0, statement.indexOf(QStringLiteral("SELECT")));
    EXPECT_EQ(column(m_main, statement).size(), 2);

    EXPECT_FALSE(parser.RetrieveQuerySQL(m_main, QStringLiteral("DEMOLIB"), QStringLiteral("NOSUCHQRY")));
    EXPECT_TRUE(parser.lastError().contains(QStringLiteral("CPF9801"))) << parser.lastError().toStdString();
    EXPECT_FALSE(parser.RetrieveQuerySQL(m_main, QStringLiteral("DEMOLIB"), QStringLiteral("X') DLTF(Y")));
}

// The report form of a query definition comes back as its source lines, detached
// from the connection, and a failure says why.
TEST_F(HostCatalogTextsTest, ReportFormRetrievedAsItsSourceLines)
{
    QMParse parser;
    const std::shared_ptr<AdoRecordset> form
        = parser.RetrieveQueryForm(m_main, QStringLiteral("DEMOLIB"), QStringLiteral("CUSTQRY"));
    ASSERT_TRUE(form) << parser.lastError().toStdString();
    EXPECT_FALSE(form->ActiveConnection()) << "the lines stay when the connection goes";
    ASSERT_FALSE(form->Eof());
    QStringList lines;
    QList<int> sequence;
    for (form->MoveFirst(); !form->Eof(); form->MoveNext()) {
        lines << form->Fields().Item(0).Value().toString();
        sequence << int(form->Fields().Item(1).Value().toDouble());
    }
    EXPECT_EQ(lines, QStringList { "H QM4 05 F 01 E V W E R 01 03" });
    EXPECT_EQ(sequence, QList<int> { 1 });

    // The form was written into QTEMP/QRYF of the job, member CUSTQRY.
    EXPECT_EQ(column(m_main, QStringLiteral("select trim(srcdta) from qtemp.qryf")), lines);

    EXPECT_FALSE(parser.RetrieveQueryForm(m_main, QStringLiteral("DEMOLIB"), QStringLiteral("NOSUCHQRY")));
    EXPECT_TRUE(parser.lastError().contains(QStringLiteral("CPF9801"))) << parser.lastError().toStdString();
    EXPECT_FALSE(parser.RetrieveQueryForm(m_main, QStringLiteral("DEMOLIB"), QStringLiteral("X') DLTF(Y")));
    EXPECT_FALSE(parser.lastError().isEmpty());
}

TEST_F(HostCatalogTextsTest, ViewTextRunsAgainAsTheSameView)
{
    AS400Utils utils;
    const QString text = utils.GetViewDefinition(QStringLiteral("DEMOLIB"), QStringLiteral("CUST_ORDERS"));
    ASSERT_FALSE(text.isEmpty());
    // Made again in a library of the test's own: other tests count DEMOLIB's views meanwhile.
    const QString lib = QStringLiteral("HCT%1").arg(QCoreApplication::applicationPid() % 100000);
    struct Drop
    {
        AdoConnectionPtr connection;
        QString lib;
        ~Drop()
        {
            try {
                connection->Execute(QStringLiteral("drop schema if exists %1 cascade").arg(lib));
            } catch (const OmbError &) {
            }
        }
    } drop { m_main, lib };
    m_main->Execute(QStringLiteral("drop schema if exists %1 cascade").arg(lib));
    m_main->Execute(QStringLiteral("create schema %1").arg(lib));
    m_main->Execute(QStringLiteral("CREATE VIEW %1.CUST_ORDERS_AGAIN AS ").arg(lib) + text);
    const QString columns
        = QStringLiteral("select column_name || ' ' || data_type || ' ' || coalesce(length, 0) || ' ' "
                         "|| coalesce(numeric_scale, 0) from qsys2.syscolumns where table_schema = "
                         "'%1' and table_name = '%2' order by ordinal_position");
    const QStringList original = column(m_main, columns.arg(QStringLiteral("DEMOLIB"), QStringLiteral("CUST_ORDERS")));
    EXPECT_EQ(original.size(), 5);
    EXPECT_EQ(column(m_main, columns.arg(lib, QStringLiteral("CUST_ORDERS_AGAIN"))), original);
    EXPECT_EQ(column(m_main, QStringLiteral("select count(*) from %1.cust_orders_again").arg(lib)),
        column(m_main, QStringLiteral("select count(*) from demolib.cust_orders")));
}

namespace {
// The catalog rows of the demo's procedure, function, triggers and view that
// the host keeps from their DDL (comments are separate statements there).
QStringList demoCatalogRows(const AdoConnectionPtr &connection)
{
    const QString routines = QStringLiteral("('CUST_SUMMARY', 'ORDER_TOTAL')");
    const QStringList queries {
        QStringLiteral("select specific_name || '|' || routine_type || '|' || routine_body || '|' || parameter_style "
                       "|| '|' || is_deterministic || '|' || sql_data_access || '|' || in_parms || '|' || out_parms "
                       "|| '|' || inout_parms || '|' || result_sets || '|' || routine_definer || '|' || "
                       "trim(regexp_replace(routine_definition, '\\s+', ' ')) from qsys2.sysroutines where "
                       "specific_schema = 'DEMOLIB' and specific_name in %1 order by 1")
            .arg(routines),
        QStringLiteral("select specific_name || '|' || ordinal_position || '|' || parameter_mode || '|' || "
                       "coalesce(parameter_name, '-') || '|' || data_type || '|' || coalesce(numeric_scale, -1) || '|' "
                       "|| coalesce(numeric_precision, -1) || '|' || coalesce(character_maximum_length, -1) || '|' || "
                       "row_type from qsys2.sysparms where specific_schema = 'DEMOLIB' and specific_name in %1 "
                       "order by specific_name, ordinal_position")
            .arg(routines),
        QStringLiteral("select specific_name || '|' || function_type || '|' || is_null_call || '|' || external_action "
                       "|| '|' || return_type || '|' || function_origin from qsys2.sysfuncs where specific_schema = "
                       "'DEMOLIB' and specific_name in %1")
            .arg(routines),
        QStringLiteral(
            "select trigger_name || '|' || event_manipulation || '|' || event_object_table || '|' || "
            "action_order || '|' || coalesce(action_condition, '-') || '|' || action_orientation || '|' "
            "|| action_timing || '|' || trigger_mode || '|' || trigger_program_name || '|' || "
            "trigger_program_library || '|' || operative || '|' || trigger_update_condition || '|' || "
            "trigger_definer || '|' || trim(regexp_replace(action_statement, '\\s+', ' ')) from "
            "qsys2.systriggers where trigger_schema = 'DEMOLIB' and event_object_table = 'ORDER_LINE' order by 1"),
        QStringLiteral("select trigger_name || '|' || triggered_update_columns from qsys2.systrigupd where "
                       "trigger_schema = 'DEMOLIB' order by 1"),
        QStringLiteral("select table_type || '|' || column_count || '|' || row_length || '|' || file_type from "
                       "qsys2.systables where table_schema = 'DEMOLIB' and table_name = 'CUST_ORDERS'"),
        QStringLiteral("select column_name || ' ' || data_type || ' ' || coalesce(length, 0) || ' ' || "
                       "coalesce(numeric_scale, 0) || ' ' || is_nullable from qsys2.syscolumns where table_schema = "
                       "'DEMOLIB' and table_name = 'CUST_ORDERS' order by ordinal_position"),
    };
    QStringList rows;
    for (const QString &sql : queries)
        rows << QStringLiteral("-- ") + sql.left(40) << column(connection, sql);
    return rows;
}
} // namespace

TEST_F(HostCatalogTextsTest, RebuiltDdlRunsAgainAsTheSameObjects)
{
    AS400Utils utils;
    const QString procedure = utils.RetrieveProcedureDef(
        QStringLiteral("DEMOLIB"), QStringLiteral("CUST_SUMMARY"), QStringLiteral("CUST_SUMMARY"), m_main, ".");
    const QString function = utils.RetrieveFunctionDef(
        QStringLiteral("DEMOLIB"), QStringLiteral("ORDER_TOTAL"), QStringLiteral("ORDER_TOTAL"), m_main, "/");
    const QString insertTrigger
        = utils.ParseTrigger(QStringLiteral("LINETOTAL"), QStringLiteral("DEMOLIB"), m_main, "/");
    const QString updateTrigger = utils.ParseTrigger(QStringLiteral("LINEQTY"), QStringLiteral("DEMOLIB"), m_main, ".");
    const QString view = utils.GetViewDefinition(QStringLiteral("DEMOLIB"), QStringLiteral("CUST_ORDERS"));
    ASSERT_FALSE(view.isEmpty());
    const QStringList before = demoCatalogRows(m_main);
    // Two routines with their parameter rows (the function's result among them), two triggers.
    EXPECT_EQ(before.count(), 7 + 2 + 5 + 1 + 2 + 2 + 1 + 5) << before.join('\n').toStdString();

    // In a transaction that is rolled back: the demo stays as it was for everyone else.
    m_main->BeginTrans();
    const QStringList drops { "DROP PROCEDURE DEMOLIB.CUST_SUMMARY", "DROP FUNCTION DEMOLIB/ORDER_TOTAL",
        "DROP TRIGGER DEMOLIB/LINETOTAL", "DROP TRIGGER DEMOLIB.LINEQTY", "DROP VIEW DEMOLIB.CUST_ORDERS" };
    try {
        for (const QString &drop : drops)
            m_main->Execute(drop);
        EXPECT_EQ(column(m_main,
                      QStringLiteral(
                          "select (select count(*) from qsys2.sysroutines where specific_schema = 'DEMOLIB' "
                          "and specific_name in ('CUST_SUMMARY', 'ORDER_TOTAL')) + (select count(*) from "
                          "qsys2.systriggers where trigger_schema = 'DEMOLIB' and event_object_table = 'ORDER_LINE')")),
            QStringList({ "0" }));
        for (const QString &ddl : { procedure, function, insertTrigger, updateTrigger })
            m_main->Execute(ddl);
        m_main->Execute(QStringLiteral("CREATE VIEW DEMOLIB.CUST_ORDERS AS ") + view);
        EXPECT_EQ(demoCatalogRows(m_main), before);

        // The objects work as before: the insert trigger sums the lines into the order,
        // the update trigger refuses a quantity of zero, the procedure counts and doubles.
        m_main->Execute(QStringLiteral("insert into DEMOLIB.ORDER_LINE values (1003, 2, 'P200', 1, 39.90)"));
        EXPECT_EQ(column(m_main, QStringLiteral("select total from DEMOLIB.ORDERS where order_no = 1003")),
            QStringList({ "164.90" }));
        EXPECT_THROW(m_main->Execute(
                         QStringLiteral("update DEMOLIB.ORDER_LINE set qty = 0 where order_no = 1003 and line_no = 2")),
            OmbError);
    } catch (const OmbError &e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    m_main->RollbackTrans();
    EXPECT_EQ(demoCatalogRows(m_main), before);
}
