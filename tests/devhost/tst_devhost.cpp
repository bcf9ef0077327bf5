// The AS/400 host stand-in (devhost/) seen through ODBC, as the program sees it.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

namespace {

// The host command processor call as the program builds it: quotes doubled,
// length of the undoubled command in ten digits and five decimals.
QString qcmdexc(const QString &command)
{
    QString doubled = command;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("call qsys.qcmdexc('%1',%2.00000)")
        .arg(doubled)
        .arg(command.size(), 10, 10, QLatin1Char('0'));
}

// Return code and diagnostics of one statement, which OdbcExec does not keep.
struct DirectResult
{
    SQLRETURN rc = SQL_ERROR;
    QString state;
    QString message;
};

DirectResult execDirect(const QString &connectionString, const QString &sql)
{
    DirectResult r;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray cs = connectionString.toUtf8();
    if (SQL_SUCCEEDED(SQLDriverConnect(
            dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        // With its length, so that a text holding a NUL goes to the driver whole.
        QByteArray text = sql.toUtf8();
        r.rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), static_cast<SQLINTEGER>(text.size()));
        SQLCHAR state[6] = { 0 };
        SQLCHAR msg[1024] = { 0 };
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, msg, sizeof msg, &len))) {
            r.state = QString::fromLatin1(reinterpret_cast<char *>(state));
            r.message = QString::fromUtf8(reinterpret_cast<char *>(msg));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return r;
}

QStringList column(const QList<QList<QVariant>> &rows, int c = 0)
{
    QStringList out;
    for (const auto &row : rows)
        out << row.value(c).toString().trimmed();
    return out;
}

// One ODBC catalog call on a fresh connection: the label of result column
// `labelOf` and the text of column `c` in every row (as the ADO layer reads them).
struct CatalogResult
{
    bool ok = false;
    QString label;
    QStringList values;
};

CatalogResult catalogColumn(const QString &connectionString, const std::function<SQLRETURN(SQLHSTMT)> &call,
    SQLUSMALLINT c, SQLUSMALLINT labelOf = 0)
{
    CatalogResult r;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray cs = connectionString.toUtf8();
    if (SQL_SUCCEEDED(SQLDriverConnect(
            dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        r.ok = SQL_SUCCEEDED(call(stmt));
        if (r.ok && labelOf > 0) {
            SQLCHAR name[128] = { 0 };
            SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(stmt, labelOf, name, sizeof name, &len, &type, &size, &digits, &nullable);
            r.label = QString::fromUtf8(reinterpret_cast<char *>(name));
        }
        while (r.ok && SQL_SUCCEEDED(SQLFetch(stmt))) {
            char text[256] = { 0 };
            SQLLEN ind = 0;
            SQLGetData(stmt, c, SQL_C_CHAR, text, sizeof text, &ind);
            r.values << (ind == SQL_NULL_DATA ? QString() : QString::fromUtf8(text));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return r;
}

} // namespace

class DevhostTest : public DevhostLibraryTest
{
protected:
    DevhostTest()
        : DevhostLibraryTest("DHT")
    {
    }
    // A small table with a key, an index, a view, a procedure, a function and triggers.
    void createObjects()
    {
        QStringList statements = {
            QStringLiteral("create table %1.item (item_no integer primary key, item_name varchar(30) not null, "
                           "price numeric(9,2) default 0, code char(4), added date)"),
            QStringLiteral("comment on table %1.item is 'Items of the test'"),
            QStringLiteral("comment on column %1.item.price is 'Unit price'"),
            QStringLiteral("create table %1.item_stock_by_warehouse (item_no integer references %1.item, "
                           "warehouse smallint, qty integer)"),
            QStringLiteral("create index itembyname on %1.item (item_name desc, code)"),
            QStringLiteral("create view %1.itemview as select item_no, item_name from %1.item"),
            QStringLiteral("insert into %1.item values (1,'bolt',1.5,'B',null),(2,'nut',0.5,'N',null),"
                           "(3,'nut',0.7,'M',null)"),
            QStringLiteral("create procedure %1.itemproc(in a integer, out b integer, inout c varchar) "
                           "language plpgsql as $$ begin b := a * 2; c := c || 'x'; end $$"),
            QStringLiteral("create function %1.itemfunc(a integer) returns integer language sql immutable "
                           "as $$ select a + 1 $$"),
            QStringLiteral("create function %1.itemtrg() returns trigger language plpgsql "
                           "as $$ begin return new; end $$"),
            QStringLiteral("create trigger itemupd before update of price, code on %1.item "
                           "for each row execute function %1.itemtrg()"),
        };
        for (QString &statement : statements)
            statement = statement.arg(m_lib);
        ASSERT_TRUE(m_db->execAll(statements)) << m_db->lastError().toStdString();
    }

    // The second user of devhost/start, who owns nothing of the host's.
    std::unique_ptr<OdbcExec> openGuest()
    {
        const QString uid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
        if (uid.isEmpty())
            return nullptr;
        return std::make_unique<OdbcExec>(
            QStringLiteral("DSN=%1;UID=%2;PWD=%3")
                .arg(dsn(), uid, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD"))));
    }
    // What the job store holds of the program user's job (backend `job`) and of
    // DEMOLIB, and the catalog's own tables, as digests read by that user.
    QStringList jobStore(const QString &job)
    {
        const QString ofJob = QStringLiteral("job = %1").arg(job);
        const QString demo = QStringLiteral("job = 0 and lib = 'DEMOLIB'");
        const QStringList watched = {
            QStringLiteral("qsysjob.jobs where ") + ofJob,
            QStringLiteral("qsysjob.joblog where ") + ofJob,
            QStringLiteral("qsysjob.overrides where ") + ofJob,
            QStringLiteral("qsysjob.jobattr where ") + ofJob,
            QStringLiteral("qsysjob.qtemp_files where ") + ofJob,
            QStringLiteral("qsysjob.srcdata where ") + demo,
            QStringLiteral("qsysjob.members where ") + demo,
            QStringLiteral("qsysjob.srcpf where ") + demo,
            QStringLiteral("qsysjob.srcdata where ") + ofJob,
            QStringLiteral("qsysjob.members where ") + ofJob,
            QStringLiteral("qsysjob.qrydfn where lib = 'DEMOLIB'"),
            QStringLiteral("qsys.dds_files where lib = 'DEMOLIB'"),
            QStringLiteral("qsys.routine_attr where lib = 'DEMOLIB'"),
            QStringLiteral("qsys.parm_attr where lib = 'DEMOLIB'"),
        };
        QStringList out;
        for (const QString &from : watched)
            out << m_db->scalar(QStringLiteral("select count(*) || ':' || coalesce(md5(string_agg(x::text, '|' "
                                               "order by x::text)), '') from (select * from %1) x")
                                    .arg(from))
                       .toString();
        return out;
    }
};

TEST_F(DevhostTest, Qsys2ViewsDescribeATableCreatedHere)
{
    createObjects();
    auto rows = m_db->query(
        QStringLiteral("select table_name, table_type, column_count, row_length, table_text, system_table_name, "
                       "system_table_schema from qsys2.systables where table_schema = '%1' order by table_name")
            .arg(m_lib));
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows), QStringList({ "ITEM", "ITEMVIEW", "ITEM_STOCK_BY_WAREHOUSE" }));
    EXPECT_EQ(column(rows, 1), QStringList({ "T", "V", "T" }));
    EXPECT_EQ(rows[0][2].toInt(), 5);
    EXPECT_EQ(rows[0][3].toInt(), 4 + 32 + 5 + 4 + 10); // integer, varchar(30), packed 9, char(4), date
    EXPECT_EQ(rows[0][4].toString(), "Items of the test");
    // Long names get a ten-character system name.
    EXPECT_EQ(rows[2][5].toString().trimmed().size(), 10);
    EXPECT_TRUE(rows[2][5].toString().startsWith("ITEM_"));
    EXPECT_EQ(rows[0][6].toString().trimmed(), m_lib);

    rows = m_db->query(QStringLiteral(
        "select trim(column_name),is_nullable,trim(data_Type),length,numeric_scale, numeric_precision, "
        "character_maximum_length, character_octet_length, trim(ifnull(column_heading,'')), "
        "trim(ifnull(column_text,'')), ordinal_position,has_default,system_column_name from qsys2.syscolumns "
        "where table_schema = '%1' and table_name='ITEM' order by ordinal_position")
                           .arg(m_lib));
    ASSERT_EQ(rows.size(), 5) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows), QStringList({ "ITEM_NO", "ITEM_NAME", "PRICE", "CODE", "ADDED" }));
    EXPECT_EQ(column(rows, 1), QStringList({ "N", "N", "Y", "Y", "Y" }));
    EXPECT_EQ(column(rows, 2), QStringList({ "INTEGER", "VARCHAR", "DECIMAL", "CHAR", "DATE" }));
    EXPECT_EQ(column(rows, 3), QStringList({ "4", "30", "9", "4", "4" }));
    EXPECT_EQ(rows[2][4].toInt(), 2);
    EXPECT_EQ(rows[2][5].toInt(), 9);
    EXPECT_EQ(rows[1][6].toInt(), 30);
    EXPECT_FALSE(rows[0][6].isValid());
    EXPECT_EQ(rows[2][9].toString(), "Unit price");
    EXPECT_EQ(column(rows, 11), QStringList({ "N", "N", "Y", "N", "N" }));
    EXPECT_EQ(rows[1][12].toString().trimmed(), "ITEM_NAME");
}

TEST_F(DevhostTest, CrossReferenceFilesDescribeFilesKeysAndDependents)
{
    createObjects();
    auto rows = m_db->query(QStringLiteral(
        "select trim(DBXLFI),TRIM(dbxfil),trim(dbxtxt),integer(dbxnfl),integer(dbxrdl) as row_length,"
        "CASE DBXATR when 'A' then 'ALIAS' WHEN 'LF' THEN 'DDS LGL' WHEN 'PF' THEN 'DDS PHY' WHEN 'TB' THEN "
        "'SQL TBL' WHEN 'VW' THEN 'VIEW' ELSE 'UNKNOWN' END,dbxtyp,dbxupd,dbxats,integer(dbxnkf),trim(dbxown),"
        "dbxrel,dbxfil from qsys.qadbxlfi where dbxlib = '%1' and DBXATR <> 'IX' order by dbxfil")
                                .arg(m_lib));
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows), QStringList({ "ITEM", "ITEMVIEW", "ITEM_STOCK_BY_WAREHOUSE" }));
    EXPECT_EQ(column(rows, 5), QStringList({ "SQL TBL", "VIEW", "SQL TBL" }));
    EXPECT_EQ(rows[0][9].toInt(), 1); // the primary key is the table's keyed access path
    EXPECT_EQ(
        m_db->scalar(
                QStringLiteral("select dbxatr from qsys.qadbxlfi where dbxlib='%1' and dbxfil='ITEMBYNAME'").arg(m_lib))
            .toString(),
        "IX");
    EXPECT_TRUE(
        m_db->scalar(
                QStringLiteral("select DBXDFN from qsys.qadbxlfi where DBXLIB='%1' and DBXLFI = 'ITEMVIEW'").arg(m_lib))
            .toString()
            .contains("item_name"));

    // The index loader's union: dependents with their key fields, then the table's own key.
    rows = m_db->query(
        QStringLiteral(
            "SELECT  trim(DBFLDP) AS LIBRARY,     trim(DBFFDP) AS FILENAME,     DBKPOS AS ORDINAL_POS,     "
            "trim(DBILFL) AS KEY_FIELD,     DBkORD AS COLLATION,     dbxatr AS TYPE,     (CASE dbxunq WHEN 'U' THEN "
            "'Y' ELSE 'N' END) AS UNIQUE From QSYS.QADBLDEP    LEFT JOIN QSYS.QADBXLFI         ON (dbffdp=dbxfil AND "
            "dbfldp=dbxlib)    LEFT JOIN QSYS.QADBKATR         ON (DBFFDP=DBKFIL AND             DBFLDP = DBKLIB AND "
            "            DBFRDP = DBKFMT)    LEFT JOIN QSYS.QADBIATR         ON (DBFFDP=DBIFIL AND             "
            "DBFLDP=DBILIB AND             DBFRDP=DBIFMT AND             DBKFLD=DBIFLD) WHERE dbffil=? AND dbflib=?"
            "    AND DBXATR IN ('LF','IX') AND dbxrel='Y' UNION  SELECT  TRIM(DBILIB) AS LIBRARY,     TRIM(DBIFIL) AS "
            "FILENAME,     DBKPOS AS ORDINAL_POS,     TRIM(DBILFL) AS KEY_FIELD,     DBkORD AS COLLATION,     "
            "dbxatr AS TYPE,     (CASE dbxunq WHEN 'U' THEN 'Y' ELSE 'N' END) AS UNIQUE FROM QSYS.QADBXLFI LEFT "
            "JOIN QSYS.QADBKATR         ON (DBXFIL=DBKFIL AND             DBXLIB = DBKLIB)    LEFT JOIN "
            "QSYS.QADBIATR         ON (DBKFIL=DBIFIL AND             DBKLIB=DBILIB AND             DBKFMT=DBIFMT "
            "AND             DBKFLD=DBIFLD) WHERE dbIFIL=? AND dbIlib=? order by 2, 3")
            .replace(QLatin1String("dbffil=? AND dbflib=?"), QStringLiteral("dbffil='ITEM' AND dbflib='%1'").arg(m_lib))
            .replace(
                QLatin1String("dbIFIL=? AND dbIlib=?"), QStringLiteral("dbIFIL='ITEM' AND dbIlib='%1'").arg(m_lib)));
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows, 1), QStringList({ "ITEM", "ITEMBYNAME", "ITEMBYNAME" }));
    EXPECT_EQ(column(rows, 3), QStringList({ "ITEM_NO", "ITEM_NAME", "CODE" }));
    EXPECT_EQ(column(rows, 4), QStringList({ "A", "D", "A" }));
    EXPECT_EQ(column(rows, 5), QStringList({ "TB", "IX", "IX" }));
    EXPECT_EQ(column(rows, 6), QStringList({ "Y", "N", "N" }));

    rows = m_db->query(QStringLiteral("select trim(DBILFL),trim(DBITXT),trim(DBIFLD),dbipos,dbityp,dbifln from "
                                      "qsys.qadbilfi where dbilib='%1' and dbilfi='ITEM' order by dbipos")
                           .arg(m_lib));
    EXPECT_EQ(column(rows, 4), QStringList({ "B", "A", "P", "A", "L" }));
    EXPECT_EQ(column(rows, 1).at(2), "Unit price");
    rows = m_db->query(QStringLiteral("select trim(dbffdp), dbftdp from qsys.qadbldep where dbflib='%1' and "
                                      "dbffil='ITEM' order by 1")
                           .arg(m_lib));
    EXPECT_EQ(column(rows), QStringList({ "ITEMBYNAME", "ITEMVIEW" }));
    EXPECT_EQ(
        m_db->scalar(
                QStringLiteral("select trim(dbxrem) from qsys.qadbxatr where dbxlib='%1' and dbxfil='ITEM'").arg(m_lib))
            .toString(),
        "Items of the test");
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from qsys.qadbxfil where dbxlib='%1'").arg(m_lib)).toInt(), 4);
}

TEST_F(DevhostTest, RoutineAndTriggerViewsDescribeRoutinesCreatedHere)
{
    createObjects();
    auto rows = m_db->query(
        QStringLiteral("select specific_name, in_parms, out_parms, inout_parms, routine_body, external_language "
                       "from qsys2.sysprocs where specific_schema = '%1'")
            .arg(m_lib));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString(), "ITEMPROC");
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[0][2].toInt(), 1);
    EXPECT_EQ(rows[0][3].toInt(), 1);
    EXPECT_EQ(rows[0][4].toString(), "SQL");
    EXPECT_FALSE(rows[0][5].isValid());

    rows = m_db->query(QStringLiteral("select parameter_mode, parameter_name, data_type from qsys2.sysparms where "
                                      "specific_schema = '%1' and specific_name = 'ITEMPROC' order by ordinal_position")
                           .arg(m_lib));
    EXPECT_EQ(column(rows), QStringList({ "IN", "OUT", "INOUT" }));
    EXPECT_EQ(column(rows, 1), QStringList({ "A", "B", "C" }));
    EXPECT_EQ(column(rows, 2), QStringList({ "INTEGER", "INTEGER", "VARCHAR" }));

    rows = m_db->query(QStringLiteral("select routine_name, function_type, in_parms, is_deterministic, "
                                      "function_origin from qsys2.sysfuncs where routine_schema = '%1'")
                           .arg(m_lib));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows), QStringList({ "ITEMFUNC" }));
    EXPECT_EQ(rows[0][1].toString(), "S");
    EXPECT_EQ(rows[0][3].toString(), "YES");
    EXPECT_TRUE(m_db->scalar(QStringLiteral("select clob(routine_definition) from qsys2.sysroutines where "
                                            "specific_schema = '%1' and specific_name = 'ITEMFUNC'")
                                 .arg(m_lib))
                    .toString()
                    .contains("a + 1"));

    rows = m_db->query(QStringLiteral("select trigger_name, event_manipulation, action_timing, action_orientation, "
                                      "event_object_table, trigger_program_library from qsys2.systriggers "
                                      "where trigger_schema = '%1'")
                           .arg(m_lib));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString(), "ITEMUPD");
    EXPECT_EQ(rows[0][1].toString(), "UPDATE");
    EXPECT_EQ(rows[0][2].toString(), "BEFORE");
    EXPECT_EQ(rows[0][3].toString(), "ROW");
    EXPECT_EQ(rows[0][4].toString(), "ITEM");
    rows = m_db->query(QStringLiteral("select triggered_update_columns from qsys2.systrigupd  where trigger_schema = "
                                      "'%1' and trigger_name = 'ITEMUPD'")
                           .arg(m_lib));
    EXPECT_EQ(column(rows), QStringList({ "PRICE", "CODE" }));
}

TEST_F(DevhostTest, Db2OnlySqlFormsRunThroughTheDialectFrontEnd)
{
    createObjects();
    const struct
    {
        const char *sql;
        const char *expected;
    } cases[] = {
        { "select integer(dbxnfl) from qsys.qadbxlfi where dbxlib = '%1' and dbxfil = 'ITEM'", "5" },
        { "select char(SUBSTRING('ABCDEF',2,3),5) || '|' from sysibm.sysdummy1", "BCD  |" },
        { "select trim(char(item_no)) from %1.item where item_no = 2", "2" },
        { "select ifnull(null, 'x') from sysibm.sysdummy1", "x" },
        { "select digits(42) from sysibm.sysdummy1", "0000000042" },
        { "select count(*) from qsys/qadbxlfi where dbxlib = '%1'", "4" },
        { "select item_name from %1.item where item_no = 1 for read only", "bolt" },
        { "select 'a' AS UNIQUE from sysibm.sysdummy1", "a" },
        { "select substr(clob('abcdef'), 2, 2) from sysibm.sysdummy1", "bc" },
    };
    for (const auto &c : cases) {
        QString sql = QString::fromLatin1(c.sql);
        if (sql.contains(QLatin1String("%1")))
            sql = sql.arg(m_lib);
        EXPECT_EQ(m_db->scalar(sql).toString(), QString::fromLatin1(c.expected))
            << sql.toStdString() << " " << m_db->lastError().toStdString();
    }
    EXPECT_TRUE(m_db->exec(QStringLiteral("update %1.item set price = 2 where item_no = 1 with none").arg(m_lib)))
        << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(QStringLiteral("set transaction isolation level RS")));
    EXPECT_EQ(m_db->scalar(QStringLiteral("show default_transaction_isolation")).toString(), "repeatable read");
}

TEST_F(DevhostTest, HostFormRoutinesAndTriggersRunThroughTheDialectFrontEnd)
{
    createObjects();
    const QStringList statements {
        QStringLiteral("CREATE FUNCTION %1.TWICE (X INTEGER) RETURNS INTEGER LANGUAGE SQL SPECIFIC %1.TWICE "
                       "DETERMINISTIC NO EXTERNAL ACTION RETURNS NULL ON NULL INPUT NOT FENCED RETURN X * 2"),
        QStringLiteral("CREATE PROCEDURE %1/BUMP (IN N DECIMAL(5,2)) DYNAMIC RESULT SETS 0 LANGUAGE SQL "
                       "MODIFIES SQL DATA /* the body */ BEGIN ATOMIC UPDATE %1.ITEM SET PRICE = PRICE + N; END"),
        QStringLiteral("CREATE TRIGGER %1.ITEMNAME NO CASCADE BEFORE INSERT ON %1/ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW MODE DB2ROW WHEN (N.ITEM_NAME <> 'keep') BEGIN ATOMIC "
                       "SET N.ITEM_NAME = UPPER(N.ITEM_NAME); END"),
    };
    for (const QString &statement : statements)
        EXPECT_TRUE(m_db->exec(statement.arg(m_lib))) << statement.toStdString() << m_db->lastError().toStdString();

    EXPECT_EQ(m_db->scalar(QStringLiteral("select %1.twice(21) from sysibm.sysdummy1").arg(m_lib)).toInt(), 42);
    EXPECT_FALSE(m_db->scalar(QStringLiteral("select %1.twice(null) from sysibm.sysdummy1").arg(m_lib)).isValid());
    // The function's result is a parameter row of its own, after the parameters.
    const auto parms = m_db->query(
        QStringLiteral("select parameter_mode, coalesce(parameter_name, '-'), data_type, row_type from qsys2.sysparms "
                       "where specific_schema = '%1' and specific_name = 'TWICE' order by ordinal_position")
            .arg(m_lib));
    ASSERT_EQ(parms.size(), 2) << m_db->lastError().toStdString();
    EXPECT_EQ(column(parms), QStringList({ "IN", "OUT" }));
    EXPECT_EQ(column(parms, 1), QStringList({ "X", "-" }));
    EXPECT_EQ(column(parms, 2), QStringList({ "INTEGER", "INTEGER" }));
    EXPECT_EQ(column(parms, 3), QStringList({ "P", "R" }));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select is_deterministic || is_null_call from qsys2.sysfuncs where "
                                          "specific_schema = '%1' and specific_name = 'TWICE'")
                               .arg(m_lib))
                  .toString(),
        "YESNO");

    EXPECT_TRUE(m_db->exec(QStringLiteral("call %1.bump(1.25)").arg(m_lib))) << m_db->lastError().toStdString();
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select price from %1.item where item_no = 1").arg(m_lib)).toString(), "2.75");

    EXPECT_TRUE(m_db->exec(
        QStringLiteral("insert into %1.item (item_no, item_name) values (4, 'washer'), (5, 'keep')").arg(m_lib)));
    EXPECT_EQ(column(m_db->query(
                  QStringLiteral("select item_name from %1.item where item_no >= 4 order by item_no").arg(m_lib))),
        QStringList({ "WASHER", "keep" }));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select trigger_program_name from qsys2.systriggers where trigger_schema "
                                          "= '%1' and trigger_name = 'ITEMNAME'")
                               .arg(m_lib))
                  .toString()
                  .trimmed(),
        "ITEMNAME");

    // DROP TRIGGER takes the host's qualified name and takes the trigger program with it.
    EXPECT_TRUE(m_db->exec(QStringLiteral("DROP TRIGGER %1/ITEMNAME").arg(m_lib))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_proc p join pg_namespace n on n.oid = "
                                          "p.pronamespace where n.nspname = lower('%1') and p.proname = 'itemname'")
                               .arg(m_lib))
                  .toInt(),
        0);
    EXPECT_FALSE(m_db->exec(QStringLiteral("DROP TRIGGER %1.ITEMNAME").arg(m_lib)));
    EXPECT_TRUE(m_db->lastError().contains(QStringLiteral("SQL0204"))) << m_db->lastError().toStdString();
}

TEST_F(DevhostTest, MessageDebugLeavesTheOptimizersMessagesInTheJobLog)
{
    createObjects();
    const QString query = QStringLiteral("select count(*) from %1.item where item_no = 1.5").arg(m_lib);
    const QString messages = QStringLiteral("select msgid, coalesce(msgdata, '') from qsysjob.joblog where job = "
                                            "pg_backend_pid() and msgid like 'CPI43%' order by msgkey");
    ASSERT_EQ(m_db->scalar(query).toInt(), 0);
    EXPECT_EQ(m_db->query(messages).size(), 0);

    // Debug mode (STRDBG) puts the optimizer's messages into the job log of the job that runs the query.
    ASSERT_TRUE(m_db->exec(qcmdexc(QStringLiteral("STRDBG UPDPROD(*YES)")))) << m_db->lastError().toStdString();
    ASSERT_EQ(m_db->scalar(query).toInt(), 0);
    auto rows = m_db->query(messages);
    EXPECT_EQ(column(rows), QStringList({ "CPI4329", "CPI432E", "CPI4323" })) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows, 1).value(0), "ITEM");
    // A query of no library file and a statement that is no query leave nothing.
    ASSERT_EQ(m_db->scalar(QStringLiteral("select 1 from sysibm.sysdummy1")).toInt(), 1);
    ASSERT_TRUE(m_db->exec(QStringLiteral("update %1.item set code = 'X' where item_no = 2").arg(m_lib)));
    EXPECT_EQ(m_db->query(messages).size(), 3);
    // Another job is not in debug mode.
    OdbcExec other(connectionString());
    ASSERT_EQ(other.scalar(query).toInt(), 0);
    EXPECT_EQ(other.query(messages).size(), 0);

    ASSERT_TRUE(m_db->exec(qcmdexc(QStringLiteral("ENDDBG"))));
    ASSERT_EQ(m_db->scalar(query).toInt(), 0);
    EXPECT_EQ(m_db->query(messages).size(), 3);
}

// A statement prepared in one request and executed with its parameters in the next
// (as the catalog reports run theirs: parameters learnt from the server, then a
// client cursor) works in debug mode, and leaves the optimizer's messages.
TEST_F(DevhostTest, PreparedStatementsRunWhileMessageDebugIsOn)
{
    createObjects();
    const AdoConnectionPtr conn = AdoConnection::create();
    conn->Open(connectionString());
    conn->setAutoCommit(false);
    conn->Execute(qcmdexc(QStringLiteral("STRDBG UPDPROD(*YES)")));
    for (const char *code : { "N", "M", "B" }) {
        SCOPED_TRACE(code);
        const AdoCommandPtr command = AdoCommand::create();
        command->setActiveConnection(conn);
        command->setCommandText(
            QStringLiteral("with i as (select item_name, code from %1.item) select item_name from i where code = ? "
                           "order by item_name")
                .arg(m_lib));
        command->Parameters().Refresh();
        command->Parameters().Item(0).setValue(QString::fromLatin1(code));
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCursorLocation(adUseClient);
        try {
            rs->Open(command);
        } catch (const OmbError &e) {
            FAIL() << e.description().toStdString();
        }
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->Fields().Item(0).Value().toString().trimmed(), *code == 'B' ? "bolt" : "nut");
        rs->Close();
    }
    const AdoRecordsetPtr log = conn->Execute(
        QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() and msgid = 'CPI4323'"));
    EXPECT_GE(log->Fields().Item(0).Value().toInt(), 1);
    conn->Close();
}

TEST_F(DevhostTest, CommandProcessorRunsTheProgramsCommandsIntoQtemp)
{
    // The exact texts the program builds, quotes doubled.
    EXPECT_TRUE(m_db->exec(QStringLiteral("CALL QSYS.QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)")))
        << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(QStringLiteral("call qsys.qcmdexc('SNDMSG MSG(''x'') TOUSR(*SYSOPR)',0000000030.00000)")))
        << m_db->lastError().toStdString();
    // The command processor answers without notices: success, not success with information.
    const DirectResult plain = execDirect(connectionString(), qcmdexc(QStringLiteral("strdbg updprod(*yes)")));
    EXPECT_EQ(plain.rc, SQL_SUCCESS) << plain.message.toStdString();

    createObjects();
    ASSERT_TRUE(m_db->exec(QStringLiteral(
        "CALL QSYS.QCMDEXC('QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) OUTMBR(*FIRST *REPLACE)',"
        "0000000081.00000)")))
        << m_db->lastError().toStdString();
    auto rows = m_db->query(QStringLiteral(
        "SELECT char(SUBSTRING(QMHJOB,1,10),10) AS JOBNAME,char(SUBSTRING(QMHJOB,11,10),10) AS USERNAME,"
        "char(SUBSTRING(QMHJOB, 21, 6),6) As JOBNUM,char(QMHJOB) AS COMPJOBSTR FROM QTEMP.QAUGDBJOBN WHERE "
        "QMHMID = 'CPIAD02'"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString().trimmed(), "QZDASOINIT");
    EXPECT_EQ(rows[0][1].toString().trimmed(), user().toUpper());
    EXPECT_TRUE(QRegularExpression("^\\d{6}$").match(rows[0][2].toString()).hasMatch());

    run(QStringLiteral("DSPFD FILE(%1/ITEM) TYPE(*MBRLIST) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/MBRLIST)")
            .arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "select trim(MLNAME),(SUBSTRING(MLCHGD,3,2)|| '/' ||SUBSTRING(MLCHGD,5,2)|| '/' || (CASE MLCHGC WHEN '0' "
        "THEN '19' ELSE '20' END)|| SUBSTRING(MLCHGD,1,2))|| ' ' || SUBSTRING(MLCHGT,1,2)|| ':' "
        "||SUBSTRING(MLCHGT,3,2)|| ':' || SUBSTRING(MLCHGT,5,2) AS LSTUPD, trim(MLMTXT) from QTEMP.MBRLIST"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString(), "ITEM");
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d/\\d\\d/20\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(rows[0][1].toString()).hasMatch())
        << rows[0][1].toString().toStdString();

    run(QStringLiteral("DSPFD FILE(%1/ITEMBYNAME) TYPE(*MBR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/MBRINFO) "
                       "OUTMBR(*FIRST *REPLACE)")
            .arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "SELECT MBISZ2 AS IDX_SIZE, MBDSZ2 AS DS_USED,MBISUN AS UNIQUE_RULE, MBSELO AS SELECT_OMIT, MBJOIN AS "
        "JOIN_LOGICAL, MBJRNL AS JOURNALED, MBBOR AS NUM_ENTRIES, MBNDTR AS DELETED_ENTRIES, MBUEV1 AS "
        "EVI_UNIQUE_KEYS, MBUKV1 AS KV_FIELD1, MBUKV2 AS KV_FIELD2, MBUKV3 AS KV_FIELD3, MBUKV4 AS KV_FIELD4, "
        "MBIOVF AS EVI_OVERFLOW_KV, MBFILE, MBLIB FROM QTEMP.MBRINFO"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][6].toInt(), 3); // entries
    EXPECT_EQ(rows[0][9].toInt(), 2); // distinct item names
    EXPECT_EQ(rows[0][10].toInt(), 3); // distinct (name, code)
    EXPECT_EQ(rows[0][3].toString(), "N");

    run(QStringLiteral("DSPFD FILE(%1/ITEM) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/DSPFDATR)")
            .arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "SELECT phlib,phfile, (CASE phftyp WHEN 'P' THEN 'Physical' END) AS PHFTYP, (CASE PHACCP WHEN 'A' THEN "
        "'Arrival' WHEN 'K' THEN 'Keyed' END) AS PHACCP, (CASE PHMAXM WHEN 0 THEN '*NOMAX' ELSE TRIM(CHAR(PHMAXM)) "
        "END) AS PHMAXM, TABLE_NAME, table_type FROM qtemp.dspfdatr a LEFT OUTER JOIN qsys2.systables b ON "
        "(a.phlib = b.system_table_schema AND a.phfile = b.system_table_name)"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows, 2), QStringList({ "Physical" }));
    EXPECT_EQ(rows[0][3].toString(), "Keyed");
    EXPECT_EQ(rows[0][4].toString(), "1");
    EXPECT_EQ(rows[0][6].toString(), "T");

    run(QStringLiteral("DSPDBR FILE(%1/ITEM) OUTPUT(*OUTFILE) OUTFILE(QTEMP/DSPDBR)").arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "SELECT (CASE WHEN whrtyp= 'P' THEN 'Physical' ELSE 'Logical' END) AS WHRTYP, (CASE WHTYPE WHEN 'D' THEN "
        "'Data' WHEN 'I' THEN 'Access Path' WHEN 'V' THEN 'SQL View' WHEN 'C' THEN 'Constraint' Else 'Unknown' END) "
        "AS WHTYPE, WHRFI, WHREFI, a.dbxtxt AS SRCTBLTXT FROM qtemp.dspdbr LEFT OUTER JOIN qsys.qadbxatr a ON "
        "(WHRFI=A.dbxfil AND WHRLI = A.dbxlib) order by 4"));
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows, 1), QStringList({ "Access Path", "SQL View", "Constraint" }));
    EXPECT_EQ(column(rows, 3).at(2).left(5), "ITEM_");
    EXPECT_EQ(rows[0][4].toString().trimmed(), "Items of the test");

    run(QStringLiteral("DSPOBJD OBJ(DEMOLIB/*ALL) OBJTYPE(*QRYDFN) OUTPUT(*OUTFILE) OUTFILE(QTEMP/z)"));
    rows = m_db->query(QStringLiteral(
        "SELECT TRIM(odlbnM) AS LIBRARY,    TRIM(ODOBNM) AS FILE_NAME,    ODUCNT AS DAYS_USED_COUNT,    "
        "SUBSTR(ODCDAT,1,2)||'/'||SUBSTR(ODCDAT,3,2)||'/'||(CASE ODCCEN WHEN '0' THEN '19' ELSE '20' END)||"
        "substr(ODCDAT,5,2) AS CREATION_DATE    FROM qtemp.z"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][1].toString(), "CUSTQRY");
    EXPECT_EQ(rows[0][3].toString(), "05/04/2023");

    // Query/400 retrieval: DLTF may fail (nothing there yet), then CRTSRCPF and RTVQMQRY.
    m_db->exec(QStringLiteral("call qsys.qcmdexc('DLTF FILE(QTEMP/QRY)',0000000020.00000)"));
    run(QStringLiteral("CRTSRCPF QTEMP/QRY"));
    run(QStringLiteral("RTVQMQRY QMQRY(DEMOLIB/CUSTQRY) SRCFILE(QTEMP/QRY) ALWQRYDFN(*YES)"));
    rows = m_db->query(QStringLiteral("select trim(srcdta),srcseq from qtemp.qry order by 2 asc for read only"));
    ASSERT_GE(rows.size(), 4) << m_db->lastError().toStdString();
    EXPECT_TRUE(rows[1][0].toString().startsWith("V 1001"));
    EXPECT_TRUE(column(rows).contains("SELECT"));
    run(QStringLiteral("DSPFD FILE(QTEMP/*ALL) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/SRCLIST)"));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select phfile from qtemp.srclist where phdtat = 'S'"))),
        QStringList({ "QRY" }));
    run(QStringLiteral("dltf qtemp/qry"));
    EXPECT_FALSE(m_db->exec(QStringLiteral("select * from qtemp.qry")));

    // Private query options.
    run(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*YES)"));
    run(QStringLiteral("CHGQRYA QRYOPTLIB(QTEMP)"));
    EXPECT_TRUE(m_db->exec(
        QStringLiteral("Update QTEMP.QAQQINI SET QQVAL='*NOMAX' WHERE QQPARM='QUERY_TIME_LIMIT'  with none")))
        << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(
        QStringLiteral("INSERT INTO QTEMP.QAQQINI (QQPARM, QQVAL) VALUES ('FORCE_JOIN_ORDER','*YES')  with none")));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select trim(qqval) from qtemp.qaqqini where qqparm = 'QUERY_TIME_LIMIT'"))
                  .toString(),
        "*NOMAX");
    run(QStringLiteral("chgqrya QRYTIMLMT(*NOMAX)"));
    run(QStringLiteral("enddbg"));
    run(QStringLiteral("call KESTLIB/WYKrCUSP"));
}

TEST_F(DevhostTest, FailingCommandsFailWithTheHostsMessage)
{
    const struct
    {
        QString call;
        const char *messageId;
    } cases[] = {
        { qcmdexc(QStringLiteral("WRKFOO X(1)")), "CPD0030" },
        { qcmdexc(QStringLiteral("DSPFD FILE(NOLIB/NOFILE) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/X)")),
            "CPF3012" },
        { qcmdexc(QStringLiteral("DLTF FILE(QTEMP/NEVERMADE)")), "CPF2105" },
        { qcmdexc(QStringLiteral("RMVM FILE(DEMOLIB/QSQLSRC) MBR(NOSUCH)")), "CPF3203" },
        { qcmdexc(QStringLiteral("ADDPFM FILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)")), "CPF5812" },
        { qcmdexc(QStringLiteral("call KESTLIB/NOPGM")), "CPD0170" },
        { qcmdexc(QStringLiteral("DSPFD FILE(DEMOLIB/CUSTOMER) TYPE(*MBR")), "CPD0013" },
        // A length shorter than the command cuts it, as on the host.
        { QStringLiteral("call qsys.qcmdexc('DSPFD FILE(DEMOLIB/CUSTOMER)',0000000012.00000)"), "CPD0013" },
        { QStringLiteral("call qsys.qcmdexc('DSPJOBLOG',0000000000.00000)"), "CPF0005" },
        // Text run on after a command, as when the ";" before a statement is missing.
        { qcmdexc(QStringLiteral("SNDMSG MSG('run on') SELECT * FROM DEMOLIB.CUSTOMER")),
            "CPD0043 Keyword SELECT not valid for this command." },
        { qcmdexc(QStringLiteral("DLTF FILE(QTEMP/X) MBR(A)")), "CPD0043 Keyword MBR not valid for this command." },
        { qcmdexc(QStringLiteral("ENDDBG NOW")), "CPD0071 Only 0 positional parameters allowed." },
        { qcmdexc(QStringLiteral("RMVM DEMOLIB/QSQLSRC CUSTLIST EXTRA")), "CPD0071" },
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(m_db->exec(c.call)) << c.call.toStdString();
        EXPECT_TRUE(m_db->lastError().contains(QLatin1String(c.messageId)))
            << c.call.toStdString() << ": " << m_db->lastError().toStdString();
    }
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() "
                                          "and msgtext = 'run on'"))
                  .toInt(),
        0)
        << "a refused command does nothing";
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from demolib.qsqlsrc")).toInt() > 0, true);
    // Positional values stand for the command's first keywords.
    run(QStringLiteral("CRTSRCPF QTEMP/POS 92"));
    run(QStringLiteral("ADDPFM QTEMP/POS M1"));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select mbr from qsysjob.members where job = pg_backend_pid() and lib = "
                                          "'QTEMP' and file = 'POS'"))
                  .toString(),
        "M1");
}

// Errors that PostgreSQL words come back as the host words them: every path
// that answered in PostgreSQL's words, with the host's SQLSTATE and message.
TEST_F(DevhostTest, ErrorsComeBackInTheHostsWords)
{
    ASSERT_TRUE(m_db->exec(QStringLiteral("create table %1.t (a integer)").arg(m_lib)))
        << m_db->lastError().toStdString();
    const QString missingLib = m_lib + QStringLiteral("NO");
    // A command with a character the host's names do not take, as the program builds the call.
    auto named = [](const char *name) {
        return qcmdexc(QStringLiteral("DSPFD FILE(DEMOLIB/%1)").arg(QString::fromLatin1(name)));
    };
    const struct
    {
        QString sql;
        const char *state;
        QString message;
    } cases[] = {
        // Files and libraries that do not exist, however the statement names them.
        { QStringLiteral("SELECT * FROM QTEMP.T24"), "42704",
            QStringLiteral("SQL0204 T24 in QTEMP type *FILE not found.") },
        { QStringLiteral("SELECT * FROM QTEMP/T24"), "42704",
            QStringLiteral("SQL0204 T24 in QTEMP type *FILE not found.") },
        { QStringLiteral("select * from %1.nope").arg(m_lib), "42704",
            QStringLiteral("SQL0204 NOPE in %1 type *FILE not found.").arg(m_lib) },
        { QStringLiteral("select * from %1/nope").arg(m_lib), "42704",
            QStringLiteral("SQL0204 NOPE in %1 type *FILE not found.").arg(m_lib) },
        { QStringLiteral("select * from nope_t24"), "42704",
            QStringLiteral("SQL0204 NOPE_T24 in *LIBL type *FILE not found.") },
        { QStringLiteral("select * from \"Nope\""), "42704",
            QStringLiteral("SQL0204 Nope in *LIBL type *FILE not found.") },
        { QStringLiteral("select * from %1.x").arg(missingLib), "42704",
            QStringLiteral("SQL0204 X in %1 type *FILE not found.").arg(missingLib) },
        { QStringLiteral("create table %1.x (a integer)").arg(missingLib), "42704",
            QStringLiteral("SQL0204 %1 in QSYS type *LIB not found.").arg(missingLib) },
        // Texts the host's parser refuses.
        { QStringLiteral("select 'abc"), "42603",
            QStringLiteral("SQL0010 String constant beginning 'abc not delimited.") },
        { QStringLiteral("select (1"), "42601", QStringLiteral("SQL0104 Token <END-OF-STATEMENT> was not valid.") },
        { QStringLiteral("selec 1"), "42601", QStringLiteral("SQL0104 Token selec was not valid.") },
        // A NUL ends the text the driver sends, inside the command's string.
        { qcmdexc(QStringLiteral("SNDMSG MSG('a%1b')").arg(QChar(0))), "42603",
            QStringLiteral("SQL0010 String constant beginning 'SNDMSG MSG(''a not delimited.") },
        // A delimited REFERENCING name, and an index named into another library than its table's.
        { QStringLiteral("CREATE TRIGGER %1.TQ AFTER INSERT ON %1.T REFERENCING NEW AS \"n\" FOR EACH ROW "
                         "INSERT INTO %1.T VALUES (1)")
                .arg(m_lib),
            "42601", QStringLiteral("SQL0104 Token \"n\" was not valid. Valid tokens: an ordinary identifier.") },
        { QStringLiteral("CREATE TRIGGER %1.TQ AFTER UPDATE ON %1.T REFERENCING OLD AS O NEW ROW AS \"N\" FOR EACH "
                         "ROW INSERT INTO %1.T VALUES (1)")
                .arg(m_lib),
            "42601", QStringLiteral("SQL0104 Token \"N\" was not valid.") },
        { QStringLiteral("CREATE INDEX DEMOLIB.TIX ON %1.T (A)").arg(m_lib), "42601",
            QStringLiteral("SQL0104 Token DEMOLIB was not valid. Valid tokens: ON.") },
        // Control characters in a name the command processor quotes back stay in it.
        { named("A\x01"
                "B"),
            "38501",
            QStringLiteral("CPD0074 Value 'A\x01"
                           "B' for parameter FILE not a valid name.") },
        { named("A\tB"), "38501", QStringLiteral("CPD0074 Value 'A\tB' for parameter FILE not a valid name.") },
        { named("A\x1b"
                "B"),
            "38501",
            QStringLiteral("CPD0074 Value 'A\x1b"
                           "B' for parameter FILE not a valid name.") },
        { named("A\x7f"
                "B"),
            "38501",
            QStringLiteral("CPD0074 Value 'A\x7f"
                           "B' for parameter FILE not a valid name.") },
    };
    for (const auto &c : cases) {
        const DirectResult r = execDirect(connectionString(), c.sql);
        EXPECT_FALSE(SQL_SUCCEEDED(r.rc)) << c.sql.toStdString();
        EXPECT_EQ(r.state, QLatin1String(c.state)) << c.sql.toStdString() << ": " << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.message)) << c.sql.toStdString() << ": " << r.message.toStdString();
        EXPECT_FALSE(r.message.contains(QLatin1String("relation")) || r.message.contains(QLatin1String("syntax error")))
            << r.message.toStdString();
    }
    // The control characters reach the job log as they were given.
    EXPECT_FALSE(m_db->exec(named("A\x01"
                                  "B")));
    EXPECT_EQ(m_db->scalar(QStringLiteral(
                               "select count(*) from qsysjob.joblog where job = pg_backend_pid() and "
                               "msgid = 'CPD0074' and msgtext = 'Value ''A' || chr(1) || 'B'' for parameter FILE not a "
                               "valid name.'"))
                  .toInt(),
        1);
    // Nothing of the refused statements was made; an index named in its table's library is.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_trigger where tgname = 'tq'")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_class where relname = 'tix'")).toInt(), 0);
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE INDEX %1.TIX ON %1.T (A)").arg(m_lib)))
        << m_db->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE UNIQUE INDEX %1/TIX2 ON %1/T (A)").arg(m_lib)))
        << m_db->lastError().toStdString();
    EXPECT_EQ(column(m_db->query(QStringLiteral("select dbxfil from qsys.qadbxlfi where dbxlib = '%1' and dbxatr = "
                                                "'IX' order by dbxfil")
                                     .arg(m_lib))),
        QStringList({ "TIX", "TIX2" }));
}

TEST_F(DevhostTest, JobLogProceduresReturnTheJobsMessagesAfterAFailure)
{
    ASSERT_TRUE(m_db->exec(
        qcmdexc(QStringLiteral("QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) OUTMBR(*FIRST *REPLACE)"))));
    const QString number
        = m_db->scalar(QStringLiteral("select substr(qmhjob, 21, 6) from qtemp.qaugdbjobn where qmhmid = 'CPIAD02'"))
              .toString();
    ASSERT_EQ(number.size(), 6) << m_db->lastError().toStdString();
    ASSERT_FALSE(m_db->exec(qcmdexc(QStringLiteral("BADCMD"))));

    // The mirror reads the log over the program's other connection, which is another job.
    OdbcExec other(connectionString());
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("call KESTLIB/WYKrCUSP")))) << other.lastError().toStdString();
    const QString call = QStringLiteral("{CALL KESTLIB.WYKRJOBL ('QZDASOINIT','%1','%2',%3)}");
    auto rows = other.query(call.arg(user().toUpper(), number).arg(0));
    ASSERT_GE(rows.size(), 3) << other.lastError().toStdString();
    const QStringList ids = column(rows, 1);
    EXPECT_EQ(ids.first(), "CPIAD02");
    EXPECT_TRUE(ids.contains("CPD0030"));
    EXPECT_TRUE(ids.contains("CPF0006"));
    const int cpd = int(ids.indexOf("CPD0030"));
    EXPECT_EQ(rows[cpd][2].toString(), "02");
    EXPECT_TRUE(rows[cpd][6].toString().contains("BADCMD"));
    // Keys ascend and a later call starts after the key it is given.
    const int firstKey = rows[0][0].toInt();
    const int lastKey = rows.last()[0].toInt();
    EXPECT_LT(firstKey, lastKey);
    EXPECT_EQ(other.query(call.arg(user().toUpper(), number).arg(lastKey)).size(), 0);
    EXPECT_EQ(other.query(call.arg(user().toUpper(), number).arg(firstKey)).size(), rows.size() - 1);

    // Second-level help of one message.
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("call KESTLIB/WYKrCUSP"))));
    const auto own = other.query(QStringLiteral("{CALL KESTLIB.WYKRJOBL ('QZDASOINIT','x','000000',0)}"));
    QString helpKey;
    for (const auto &r : own)
        if (r[1].toString() == "CPF9898")
            helpKey = r[0].toString();
    ASSERT_FALSE(helpKey.isEmpty());
    const auto help
        = other.query(QStringLiteral("{CALL KESTLIB.WYKRJOBM ('QZDASOINIT','x','000000',%1)}").arg(helpKey));
    ASSERT_EQ(help.size(), 1) << other.lastError().toStdString();
    EXPECT_GT(help[0][2].toInt(), 0);
    EXPECT_TRUE(help[0][3].toString().contains("&N"));
}

TEST_F(DevhostTest, QtempBelongsToOneJob)
{
    OdbcExec other(connectionString());
    ASSERT_TRUE(other.connected());
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/ISO) RCDLEN(200)"));
    run(QStringLiteral("ADDPFM FILE(QTEMP/ISO) MBR(B)"));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into qtemp.iso values (1, 0, 'mine')")))
        << m_db->lastError().toStdString();

    EXPECT_FALSE(other.exec(QStringLiteral("select * from qtemp.iso")));
    EXPECT_TRUE(other.lastError().contains("SQL0204")) << other.lastError().toStdString();
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(QTEMP/ISO) RCDLEN(200)"))));
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("ADDPFM FILE(QTEMP/ISO) MBR(B)"))));
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from qtemp.iso")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select trim(srcdta) from qtemp.iso")).toString(), "mine");
    // An outfile of the same name in each job keeps each job's rows.
    run(QStringLiteral("DSPFD FILE(DEMOLIB/CUSTOMER) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/ML)"));
    ASSERT_TRUE(other.exec(
        qcmdexc(QStringLiteral("DSPFD FILE(DEMOLIB/QSQLSRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/ML)"))));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select mlname from qtemp.ml"))), QStringList({ "CUSTOMER" }));
    EXPECT_EQ(other.query(QStringLiteral("select mlname from qtemp.ml")).size(), 2);
}

// Two jobs make a QTEMP file of one name; whatever the second job creates,
// replaces or deletes under that name, the first job's file keeps its columns
// and its rows.
TEST_F(DevhostTest, QtempFileOfAnotherJobNeverChangesTheJobsOwn)
{
    struct Case
    {
        const char *name;
        QString otherCreates;
    };
    const Case cases[] = {
        { "same format", QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*NO)") },
        { "source file", QStringLiteral("CRTSRCPF FILE(QTEMP/QAQQINI) RCDLEN(92)") },
        { "outfile",
            QStringLiteral("DSPFD FILE(DEMOLIB/QSQLSRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAQQINI)") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OdbcExec a(connectionString());
        OdbcExec b(connectionString());
        ASSERT_TRUE(a.connected() && b.connected());
        ASSERT_TRUE(a.exec(
            qcmdexc(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*NO)"))))
            << a.lastError().toStdString();
        ASSERT_TRUE(a.exec(QStringLiteral("INSERT INTO QTEMP.QAQQINI (QQPARM, QQVAL) VALUES ('MINE', 'A')")))
            << a.lastError().toStdString();
        const QString readA = QStringLiteral("select trim(qqparm), trim(qqval) from QTEMP/QAQQINI");

        ASSERT_TRUE(b.exec(qcmdexc(c.otherCreates))) << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(QStringLiteral("select * from qtemp.qaqqini"))) << b.lastError().toStdString();
        auto rowsA = a.query(readA);
        ASSERT_EQ(rowsA.size(), 1) << a.lastError().toStdString();
        EXPECT_EQ(rowsA[0][0].toString(), "MINE");

        // B replaces its file by one of another format, then deletes it.
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("DLTF FILE(QTEMP/QAQQINI)")))) << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(QTEMP/QAQQINI) RCDLEN(200)"))))
            << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("ADDPFM FILE(QTEMP/QAQQINI) MBR(M)"))))
            << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(QStringLiteral("insert into qtemp.qaqqini values (1, 0, 'theirs')")))
            << b.lastError().toStdString();
        EXPECT_EQ(b.scalar(QStringLiteral("select trim(srcdta) from QTEMP.QAQQINI")).toString(), "theirs");
        rowsA = a.query(readA);
        ASSERT_EQ(rowsA.size(), 1) << a.lastError().toStdString();
        EXPECT_EQ(rowsA[0][1].toString(), "A");
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("DLTF FILE(QTEMP/QAQQINI)")))) << b.lastError().toStdString();
        EXPECT_FALSE(b.exec(QStringLiteral("select * from qtemp.qaqqini")));
        EXPECT_TRUE(b.lastError().contains("SQL0204")) << b.lastError().toStdString();

        // A replacing its own file empties only its own rows.
        ASSERT_TRUE(b.exec(qcmdexc(c.otherCreates))) << b.lastError().toStdString();
        const int rowsB = b.query(QStringLiteral("select * from qtemp.qaqqini")).size();
        ASSERT_TRUE(a.exec(qcmdexc(QStringLiteral("DLTF FILE(QTEMP/QAQQINI)"))));
        ASSERT_TRUE(a.exec(
            qcmdexc(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*NO)"))));
        EXPECT_EQ(a.query(readA).size(), 0) << a.lastError().toStdString();
        EXPECT_EQ(b.query(QStringLiteral("select * from qtemp.qaqqini")).size(), rowsB);
    }
}

TEST_F(DevhostTest, OverrideSelectsTheMemberThatSqlReadsAndWrites)
{
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(112) TEXT('Test source')").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M1)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M2)").arg(m_lib));
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select dbxtyp from qsys.qadbxlfi where dbxlib='%1' and dbxfil='SRC'").arg(m_lib))
            .toString(),
        "S");

    run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(M2) OVRSCOPE(*JOB)").arg(m_lib));
    EXPECT_EQ(m_db->query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(m_db->exec(QStringLiteral("Insert Into %1.src values (%2, 240101, 'line %2')").arg(m_lib).arg(i)))
            << m_db->lastError().toStdString();
    auto rows = m_db->query(
        QStringLiteral("select rtrim(srcdta),srcseq from %1.src order by srcseq for read only").arg(m_lib));
    EXPECT_EQ(column(rows), QStringList({ "line 1", "line 2", "line 3" }));

    run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(M1) OVRSCOPE(*JOB)").arg(m_lib));
    EXPECT_EQ(m_db->query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);
    // Another job has no override and reads the first member.
    OdbcExec other(connectionString());
    EXPECT_EQ(other.query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);

    run(QStringLiteral("RMVM FILE(%1/SRC) MBR(M2)").arg(m_lib));
    run(QStringLiteral("DSPFD FILE(%1/SRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/MBRLIST)")
            .arg(m_lib));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select mlname from qtemp.mbrlist"))), QStringList({ "M1" }));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M2)").arg(m_lib));
    run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(M2) OVRSCOPE(*JOB)").arg(m_lib));
    EXPECT_EQ(m_db->query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);
}

TEST_F(DevhostTest, DatabaseMonitorRecordsItsStartAndEnd)
{
    const QString args = QStringLiteral(
        "'%1','OMBRIX1','QZDASOINITOMBRIX    000001','0000000000000000010','0','QUSRSYS','1','OMBRIX','*LRU',"
        "'%2','1010101','         ','       '");
    const QString date
        = QStringLiteral("1%1").arg(QCoreApplication::applicationPid() % 100000000, 8, 10, QLatin1Char('0'));
    ASSERT_TRUE(m_db->exec(QStringLiteral("{Call QIWS.QZDGDBPM (%1)}").arg(args.arg("07", date))))
        << m_db->lastError().toStdString();
    const auto rows = m_db->query(QStringLiteral(
        "SELECT trim(SAVED00001), DATE_00001, TIME_00001 FROM QUSRSYS.QAUGDBPMD2 WHERE NAME_00001 = 'OMBRIX1' and "
        "DATE_00001='%1' and TIME_00001='1010101'")
                                      .arg(date));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_TRUE(rows[0][0].toString().startsWith("QUSRSYS/"));
    ASSERT_TRUE(m_db->exec(QStringLiteral("{Call QIWS.QZDGDBPM (%1)}").arg(args.arg("08", date))));
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select active0001 from qusrsys.qaugdbpmd2 where date_00001 = '%1'").arg(date))
            .toString(),
        "N");
}

TEST_F(DevhostTest, DemoLibraryHasEveryKindOfObject)
{
    const struct
    {
        const char *sql;
        int atLeast;
    } cases[] = {
        { "select count(*) from qsys2.systables where table_schema = 'DEMOLIB' and table_type = 'T'", 4 },
        { "select count(*) from qsys2.systables where table_schema = 'DEMOLIB' and table_type = 'P'", 3 },
        { "select count(*) from qsys2.systables where table_schema = 'DEMOLIB' and table_type = 'V'", 1 },
        { "select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB' and dbxatr = 'LF'", 1 },
        { "select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB' and dbxatr = 'IX'", 1 },
        { "select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB' and dbxtyp = 'S'", 2 },
        { "select count(*) from qsys2.sysprocs where specific_schema = 'DEMOLIB' and in_parms = 1 and out_parms = 1 "
          "and inout_parms = 1",
            1 },
        { "select count(*) from qsys2.sysfuncs where routine_schema = 'DEMOLIB'", 1 },
        { "select count(*) from qsys2.systriggers where trigger_schema = 'DEMOLIB'", 2 },
        { "select count(*) from demolib.customer c join demolib.orders o on o.cust_no = c.cust_no "
          "join demolib.order_line l on l.order_no = o.order_no",
            4 },
        { "select count(*) from DEMOLIB.CUSTOMER", 4 },
    };
    for (const auto &c : cases)
        EXPECT_GE(m_db->scalar(QString::fromLatin1(c.sql)).toInt(), c.atLeast)
            << c.sql << " " << m_db->lastError().toStdString();
    // The procedure's OUT and INOUT values come back as a one-row result.
    const auto rows = m_db->query(QStringLiteral("call demolib.cust_summary(1, null, 2.5)"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toInt(), 2);
    EXPECT_EQ(rows[0][1].toDouble(), 5.0);
}

TEST_F(DevhostTest, LibraryListThroughOdbcIsInUpperCaseAsOnTheHost)
{
    createObjects();
    // "_" sorts after the letters in upper case and before them in lower case:
    // the list must be ordered as it is returned.
    m_extraLibs = { m_lib + QStringLiteral("_X"), m_lib + QStringLiteral("X") };
    for (const QString &lib : std::as_const(m_extraLibs))
        ASSERT_TRUE(m_db->exec(QStringLiteral("create schema %1").arg(lib))) << m_db->lastError().toStdString();
    // A temporary table gives this session PostgreSQL's pg_temp_n and pg_toast_temp_n schemas.
    ASSERT_TRUE(m_db->exec(QStringLiteral("create temporary table scratch (n integer)")))
        << m_db->lastError().toStdString();

    const CatalogResult libs = catalogColumn(
        connectionString(),
        [](SQLHSTMT st) {
            return SQLTables(
                st, (SQLCHAR *)"", 0, (SQLCHAR *)SQL_ALL_SCHEMAS, SQL_NTS, (SQLCHAR *)"", 0, (SQLCHAR *)"", 0);
        },
        2, 2);
    ASSERT_TRUE(libs.ok);
    EXPECT_EQ(libs.label.toUpper(), "TABLE_SCHEM");
    for (const char *lib : { "DEMOLIB", "QSYS", "QSYS2", "QTEMP", "KESTLIB", "SYSIBM" })
        EXPECT_TRUE(libs.values.contains(QLatin1String(lib))) << lib << " in " << libs.values.join(',').toStdString();
    EXPECT_TRUE(libs.values.contains(m_lib)) << "a schema created unquoted here is listed as the host names it";
    for (const QString &name : libs.values) {
        EXPECT_EQ(name, name.toUpper());
        EXPECT_FALSE(name.startsWith(QLatin1String("PG_"))) << name.toStdString() << " is no library";
    }
    EXPECT_TRUE(std::is_sorted(libs.values.begin(), libs.values.end()));
    EXPECT_LT(libs.values.indexOf(m_lib + QStringLiteral("X")), libs.values.indexOf(m_lib + QStringLiteral("_X")));

    // The listed names work as restrictions of the other catalog calls; the
    // objects inside keep PostgreSQL's names, as result columns of queries do.
    const QByteArray lib = m_lib.toUtf8();
    const CatalogResult tables = catalogColumn(
        connectionString(),
        [&](SQLHSTMT st) {
            return SQLTables(st, nullptr, 0, (SQLCHAR *)lib.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS, nullptr, 0);
        },
        3);
    ASSERT_TRUE(tables.ok);
    EXPECT_EQ(tables.values, QStringList({ "item", "item_stock_by_warehouse", "itemview" }));
    const CatalogResult columns = catalogColumn(
        connectionString(),
        [&](SQLHSTMT st) {
            return SQLColumns(st, nullptr, 0, (SQLCHAR *)lib.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS,
                (SQLCHAR *)"%", SQL_NTS);
        },
        4);
    ASSERT_TRUE(columns.ok);
    EXPECT_EQ(columns.values, QStringList({ "item_no", "item_name", "price", "code", "added" }));

    // Only the driver's schema list changes: the program's own catalog queries do not.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select nspname from pg_catalog.pg_namespace where nspname = 'demolib'"))
                  .toString(),
        "demolib");
}

// A second user, who owns nothing of the host's, works in its own library only:
// the commands check the user's rights, not those of the stand-in's superuser.
TEST_F(DevhostTest, CommandsOnALibraryCheckTheUsersOwnRights)
{
    const QString guestUid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    ASSERT_FALSE(guestUid.isEmpty()) << "devhost/start names no second user in "
                                     << OdbcTestEnv::hostEnvFile().toStdString();
    OdbcExec guest(QStringLiteral("DSN=%1;UID=%2;PWD=%3")
                       .arg(dsn(), guestUid, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD"))));
    ASSERT_TRUE(guest.connected()) << guest.lastError().toStdString();
    const QString own = m_lib + QLatin1Char('G');
    guest.exec(QStringLiteral("drop schema if exists %1 cascade").arg(own));
    ASSERT_TRUE(guest.exec(QStringLiteral("create schema %1").arg(own))) << guest.lastError().toStdString();
    createObjects();
    // The library is the guest's to use, its files and source files are not:
    // the commands refuse them by the file's rights. A library the guest may
    // not use is refused before any of its files is looked at.
    ASSERT_TRUE(m_db->exec(QStringLiteral("grant usage on schema %1 to \"%2\"").arg(m_lib, guestUid)))
        << m_db->lastError().toStdString();
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(KEEP)").arg(m_lib));
    for (const QString &command :
        { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"), QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)") })
        ASSERT_TRUE(guest.exec(qcmdexc(command))) << command.toStdString() << ": " << guest.lastError().toStdString();

    const struct
    {
        QString command;
        QString lib;
        QString object;
    } denied[] = {
        { QStringLiteral("CRTSRCPF FILE(QSYS2/GSRC)"), QStringLiteral("QSYS2"), QStringLiteral("GSRC") },
        { QStringLiteral("CRTSRCPF FILE(SYSIBM/GSRC) RCDLEN(100)"), QStringLiteral("SYSIBM"), QStringLiteral("GSRC") },
        { QStringLiteral("CRTSRCPF FILE(INFORMATION_SCHEMA/GSRC)"), QStringLiteral("INFORMATION_SCHEMA"),
            QStringLiteral("GSRC") },
        { QStringLiteral("CRTSRCPF FILE(%1/GSRC)").arg(m_lib), m_lib, QStringLiteral("GSRC") },
        { QStringLiteral("ADDPFM FILE(%1/SRC) MBR(GUEST)").arg(m_lib), m_lib, QStringLiteral("SRC") },
        { QStringLiteral("RMVM FILE(%1/SRC) MBR(KEEP)").arg(m_lib), m_lib, QStringLiteral("SRC") },
        { QStringLiteral("DLTF FILE(%1/SRC)").arg(m_lib), m_lib, QStringLiteral("SRC") },
        { QStringLiteral("DLTF FILE(%1/ITEM)").arg(m_lib), m_lib, QStringLiteral("ITEM") },
        { QStringLiteral("CPYF FROMFILE(QTEMP/MINE) TOFILE(%1/SRC) FROMMBR(A) TOMBR(KEEP) MBROPT(*REPLACE)").arg(m_lib),
            m_lib, QStringLiteral("SRC") },
        { QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(QTEMP/MINE) FROMMBR(KEEP) TOMBR(A) MBROPT(*REPLACE)").arg(m_lib),
            m_lib, QStringLiteral("SRC") },
        { QStringLiteral("ADDPFM FILE(DEMOLIB/QSQLSRC) MBR(GUEST)"), QStringLiteral("DEMOLIB"), QString() },
        { QStringLiteral("RMVM FILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)"), QStringLiteral("DEMOLIB"), QString() },
        { QStringLiteral("DLTF FILE(DEMOLIB/QCLSRC)"), QStringLiteral("DEMOLIB"), QString() },
    };
    for (const auto &c : denied) {
        EXPECT_FALSE(guest.exec(qcmdexc(c.command))) << c.command.toStdString();
        const QString expected = c.object.isEmpty()
            ? QStringLiteral("CPF9820 Not authorized to use library %1.").arg(c.lib)
            : QStringLiteral("CPF2189 Not authorized to object %1 in library %2 type *FILE.").arg(c.object, c.lib);
        EXPECT_TRUE(guest.lastError().contains(expected))
            << c.command.toStdString() << ": " << guest.lastError().toStdString();
    }
    // Nor do the stand-in's own functions, called directly, create anything for the user.
    EXPECT_FALSE(guest.exec(QStringLiteral("select qsys.create_srcpf('QSYS2', 'GSRC')")));
    EXPECT_FALSE(guest.exec(QStringLiteral("select qsys.add_member('DEMOLIB', 'QSQLSRC', 'GUEST', '', 'SQL')")));
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from pg_catalog.pg_class where relname = 'gsrc'")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsysjob.members where mbr = 'GUEST'")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from demolib.qsqlsrc")).toInt() > 0, true);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from %1.item").arg(m_lib)).toInt(), 3);
    EXPECT_EQ(column(m_db->query(QStringLiteral("select mbr from qsysjob.members where job = 0 and lib = '%1' and "
                                                "file = 'SRC'")
                                     .arg(m_lib))),
        QStringList({ "KEEP" }));

    // In its own library the user creates, fills and deletes a source file, which it owns.
    for (const QString &command : { QStringLiteral("CRTSRCPF FILE(%1/GSRC) TEXT('mine')").arg(own),
             QStringLiteral("ADDPFM FILE(%1/GSRC) MBR(A)").arg(own) })
        ASSERT_TRUE(guest.exec(qcmdexc(command))) << command.toStdString() << ": " << guest.lastError().toStdString();
    ASSERT_TRUE(guest.exec(QStringLiteral("insert into %1.gsrc values (1, 0, 'select 1')").arg(own)))
        << guest.lastError().toStdString();
    EXPECT_EQ(guest.scalar(QStringLiteral("select trim(srcdta) from %1.gsrc").arg(own)).toString(), "select 1");
    // Read by the user: the catalog shows a library to those who may use it.
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select trim(table_owner) from qsys2.systables where table_schema = '%1' "
                                         "and table_name = 'GSRC'")
                              .arg(own))
                  .toString(),
        guestUid.toUpper());
    // The library's owner may not change the user's file either, given the library.
    ASSERT_TRUE(guest.exec(QStringLiteral("grant usage on schema %1 to \"%2\"")
                               .arg(own, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_UID")))))
        << guest.lastError().toStdString();
    EXPECT_FALSE(m_db->exec(qcmdexc(QStringLiteral("RMVM FILE(%1/GSRC) MBR(A)").arg(own))));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("CPF2189"))) << m_db->lastError().toStdString();
    for (const QString &command :
        { QStringLiteral("RMVM FILE(%1/GSRC) MBR(A)").arg(own), QStringLiteral("DLTF FILE(%1/GSRC)").arg(own) })
        EXPECT_TRUE(guest.exec(qcmdexc(command))) << command.toStdString() << ": " << guest.lastError().toStdString();
    EXPECT_TRUE(guest.exec(QStringLiteral("drop schema %1 cascade").arg(own))) << guest.lastError().toStdString();
}

// The job store and the catalog tables are the host's own: a user changes them only
// through the commands, which check that user's rights and touch only the user's job.
TEST_F(DevhostTest, AUserWritesTheJobStoreOnlyThroughTheCommandsAndOnlyForItsOwnJob)
{
    const std::unique_ptr<OdbcExec> guestConnection = openGuest();
    ASSERT_TRUE(guestConnection && guestConnection->connected());
    OdbcExec &guest = *guestConnection;

    // The other job: the program's user, with a log, an attribute and an override of its own.
    run(QStringLiteral("SNDMSG MSG('mine')"));
    run(QStringLiteral("CHGJOB INQMSGRPY(*RQD)"));
    run(QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST) OVRSCOPE(*JOB)"));
    const QString other = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    ASSERT_FALSE(other.isEmpty());
    const QStringList before = jobStore(other);
    ASSERT_FALSE(before.at(0).startsWith(QLatin1String("0:")));
    ASSERT_FALSE(before.at(5).startsWith(QLatin1String("0:")));

    const QString refused[] = {
        // Source members of a library the user may not use.
        QStringLiteral("update qsysjob.srcdata set srcdta = 'drop table demolib.customer' where lib = 'DEMOLIB'"),
        QStringLiteral("insert into qsysjob.srcdata (job, lib, file, mbr, srcseq, srcdta) "
                       "values (0, 'DEMOLIB', 'QSQLSRC', 'CUSTLIST', 99, 'x')"),
        QStringLiteral("delete from qsysjob.members where lib = 'DEMOLIB'"),
        QStringLiteral("delete from qsysjob.srcpf where lib = 'DEMOLIB'"),
        QStringLiteral("insert into demolib.qsqlsrc values (99, 0, 'x')"),
        QStringLiteral("select qsys.cmd_member('ADDPFM', 'ADDPFM', '{\"FILE\": \"DEMOLIB/QSQLSRC\", \"MBR\": \"G\"}')"),
        QStringLiteral("select qsys.cmd_dltf('DLTF', '{\"FILE\": \"DEMOLIB/QSQLSRC\"}')"),
        QStringLiteral("select qsys.add_member('DEMOLIB', 'QSQLSRC', 'G', '', 'SQL')"),
        // A Query/400 definition.
        QStringLiteral("update qsysjob.qrydfn set qmsource = array['SELECT 1']"),
        QStringLiteral("insert into qsysjob.qrydfn (lib, name, qmsource) values ('DEMOLIB', 'EVIL', array['x'])"),
        QStringLiteral("select qsys.cmd_rtvqm('RTVQMQRY', 'RTVQMQRY', '{\"QMQRY\": \"DEMOLIB/CUSTQRY\", "
                       "\"SRCFILE\": \"DEMOLIB/QSQLSRC\", \"SRCMBR\": \"CUSTLIST\", \"ALWQRYDFN\": \"*YES\"}')"),
        // Another job's file override, user, attributes and log.
        QStringLiteral("insert into qsysjob.overrides values (%1, 'CUSTOMER', 'DEMOLIB', 'QSQLSRC', 'ORDSUM')")
            .arg(other),
        QStringLiteral("update qsysjob.overrides set mbr = 'ORDSUM'"),
        QStringLiteral("update qsysjob.jobs set jobuser = 'QSECOFR'"),
        QStringLiteral("delete from qsysjob.jobattr"),
        QStringLiteral("delete from qsysjob.joblog"),
        QStringLiteral("update qsysjob.joblog set msgtext = 'forged'"),
        QStringLiteral("insert into qsysjob.joblog (job, msgid, msgtype, msgtext) "
                       "values (%1, 'CPF9898', '*INFO', 'forged')")
            .arg(other),
        // The catalog's own tables.
        QStringLiteral("insert into qsys.dds_files values ('DEMOLIB', 'CUSTOMER', 'PF')"),
        QStringLiteral("update qsys.routine_attr set result_sets = 9"),
        QStringLiteral("delete from qsys.parm_attr"),
    };
    for (const QString &sql : refused)
        EXPECT_FALSE(guest.exec(sql)) << sql.toStdString();
    // Nor through the commands, into or out of a library the user may not use.
    const QString deniedCommands[] = {
        QStringLiteral("RTVQMQRY QMQRY(DEMOLIB/CUSTQRY) SRCFILE(DEMOLIB/QSQLSRC) ALWQRYDFN(*YES)"),
        QStringLiteral("CPYF FROMFILE(DEMOLIB/QSQLSRC) TOFILE(QTEMP/MINE) FROMMBR(CUSTLIST) TOMBR(A) "
                       "MBROPT(*REPLACE)"),
        QStringLiteral("CPYF FROMFILE(QTEMP/MINE) TOFILE(DEMOLIB/QSQLSRC) FROMMBR(A) TOMBR(CUSTLIST) "
                       "MBROPT(*REPLACE)"),
        QStringLiteral("OVRDBF FILE(CUSTOMER) TOFILE(DEMOLIB/CUSTOMER)"),
    };
    for (const QString &command :
        { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"), QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)") })
        ASSERT_TRUE(guest.exec(qcmdexc(command))) << guest.lastError().toStdString();
    for (const QString &command : deniedCommands) {
        EXPECT_FALSE(guest.exec(qcmdexc(command))) << command.toStdString();
        EXPECT_TRUE(guest.lastError().contains(QLatin1String("CPF9820 Not authorized to use library DEMOLIB.")))
            << command.toStdString() << ": " << guest.lastError().toStdString();
    }

    // What the user may do, it does to its own job only.
    const QString own[] = {
        QStringLiteral("select qsys.log_message('CPF9898', '*INFO', 0, 'from the guest')"),
        QStringLiteral("select qsys.set_jobattr('{\"DEBUG\": \"*YES\"}')"),
        QStringLiteral("select qsys.cmd_override('OVRDBF', 'OVRDBF', '{\"FILE\": \"QSQLSRC\", \"TOFILE\": "
                       "\"DEMOLIB/QSQLSRC\", \"MBR\": \"ORDSUM\"}')"),
        qcmdexc(QStringLiteral("OVRDBF FILE(CUSTOMER) TOFILE(QTEMP/MINE)")),
        qcmdexc(QStringLiteral("CHGJOB INQMSGRPY(*DFT)")),
        qcmdexc(QStringLiteral("DLTOVR FILE(*ALL)")),
        qcmdexc(QStringLiteral("SNDMSG MSG('guest was here')")),
    };
    for (const QString &sql : own)
        EXPECT_TRUE(guest.exec(sql)) << sql.toStdString() << ": " << guest.lastError().toStdString();
    EXPECT_GE(guest
                  .scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() "
                                         "and msgtext in ('from the guest', 'guest was here')"))
                  .toInt(),
        2);

    EXPECT_EQ(jobStore(other), before);
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select jobuser from qsysjob.jobs where job = %1").arg(other)).toString().trimmed(),
        "OMBRIX");
}

// CPYF replaces a member with another member's records in one command.
TEST_F(DevhostTest, CopyFileReplacesAMemberInOneCommand)
{
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(32)").arg(m_lib));
    for (const QString &mbr : { QStringLiteral("OLD"), QStringLiteral("NEW") })
        run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(%2)").arg(m_lib, mbr));
    auto fill = [&](const QString &mbr, const QStringList &lines) {
        run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(%2) OVRSCOPE(*JOB)").arg(m_lib, mbr));
        for (int i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(m_db->exec(
                QStringLiteral("insert into %1.src values (%2, 260101, '%3')").arg(m_lib).arg(i + 1).arg(lines[i])));
    };
    auto lines = [&](const QString &mbr) {
        EXPECT_TRUE(m_db->exec(qcmdexc(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(%2)").arg(m_lib, mbr))));
        return column(m_db->query(QStringLiteral("select rtrim(srcdta) from %1.src order by srcseq").arg(m_lib)));
    };
    fill(QStringLiteral("OLD"), { "old 1", "old 2", "old 3" });
    fill(QStringLiteral("NEW"), { "new 1", "new 2" });

    // Without *REPLACE a member that holds records is refused and kept.
    EXPECT_FALSE(
        m_db->exec(qcmdexc(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(OLD)").arg(m_lib))));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("CPF2817"))) << m_db->lastError().toStdString();
    EXPECT_EQ(lines(QStringLiteral("OLD")), QStringList({ "old 1", "old 2", "old 3" }));

    run(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(OLD) MBROPT(*REPLACE)").arg(m_lib));
    EXPECT_EQ(lines(QStringLiteral("OLD")), QStringList({ "new 1", "new 2" }));
    EXPECT_EQ(lines(QStringLiteral("NEW")), QStringList({ "new 1", "new 2" }));
    run(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(OLD) MBROPT(*ADD)").arg(m_lib));
    EXPECT_EQ(lines(QStringLiteral("OLD")), QStringList({ "new 1", "new 2", "new 1", "new 2" }));
    // A to-member that does not exist is added.
    run(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(ADDED) MBROPT(*REPLACE)").arg(m_lib));
    EXPECT_EQ(lines(QStringLiteral("ADDED")), QStringList({ "new 1", "new 2" }));

    // A missing from-member fails the command and leaves the to-member as it was.
    EXPECT_FALSE(m_db->exec(qcmdexc(
        QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NONE) TOMBR(NEW) MBROPT(*REPLACE)").arg(m_lib))));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("CPF3141"))) << m_db->lastError().toStdString();
    EXPECT_EQ(lines(QStringLiteral("NEW")), QStringList({ "new 1", "new 2" }));
}

// The functions that run as the stand-in's superuser must not take a user's
// temporary views for the catalog: a guest with its own pg_stat_activity,
// pg_class and pg_namespace still purges no other job, changes no library it
// has no rights on, and does to its own job what the commands promise.
TEST_F(DevhostTest, FunctionsRunningAsTheirOwnerIgnoreTheUsersTemporaryCatalogViews)
{
    // Every such function in SQL names the temporary schema last on its path;
    // those in C (dblink's) look no names up, and no user may call them.
    EXPECT_EQ(column(m_db->query(QStringLiteral(
                  "select p.oid::regprocedure::text from pg_catalog.pg_proc p join pg_catalog.pg_language l on "
                  "l.oid = p.prolang where p.prosecdef and l.lanname in ('sql', 'plpgsql') and not exists "
                  "(select 1 from unnest(p.proconfig) c where c ~ '^search_path=.*pg_temp$') order by 1"))),
        QStringList())
        << m_db->lastError().toStdString();
    EXPECT_EQ(column(m_db->query(QStringLiteral("select p.oid::regprocedure::text from pg_catalog.pg_proc p where "
                                                "p.prosecdef and has_function_privilege(session_user, p.oid, "
                                                "'EXECUTE') and p.prolang not in (select oid from "
                                                "pg_catalog.pg_language where lanname in ('sql', 'plpgsql'))"))),
        QStringList())
        << m_db->lastError().toStdString();

    // The program user's job, with a log, an override, a QTEMP source file and an attribute.
    run(QStringLiteral("SNDMSG MSG('mine')"));
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/KEEP)"));
    run(QStringLiteral("ADDPFM FILE(QTEMP/KEEP) MBR(A)"));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into QTEMP.KEEP values (1, 0, 'kept')")));
    run(QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(DEMOLIB/QSQLSRC) MBR(ORDSUM) OVRSCOPE(*JOB)"));
    run(QStringLiteral("CHGJOB INQMSGRPY(*RQD)"));
    // A library the guest may use, with a source file it may not change.
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(KEEP)").arg(m_lib));
    ASSERT_TRUE(m_db->exec(QStringLiteral("grant usage on schema %1 to \"%2\"")
                               .arg(m_lib, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
        << m_db->lastError().toStdString();
    const QString other = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    const QStringList before = jobStore(other);
    const QString library = m_db->scalar(QStringLiteral("select count(*) || ':' || md5(string_agg(x::text, '|' order "
                                                        "by x::text)) from qsysjob.members x where job = 0 and lib = "
                                                        "'%1'")
                                             .arg(m_lib))
                                .toString();

    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const QString own = m_lib + QLatin1Char('G');
    m_extraLibs << own;
    guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(own));
    ASSERT_TRUE(guest->exec(QStringLiteral("create schema %1").arg(own))) << guest->lastError().toStdString();
    // Before the guest's job starts: a pg_stat_activity that lists only the guest,
    // a pg_namespace in which the guest's own library has the name of the
    // program user's (which the guest may use but not change) and DEMOLIB's,
    // and a pg_class in which the guest owns every file.
    const QStringList views = {
        QStringLiteral("create temp view pg_stat_activity as select pg_backend_pid() as pid, "
                       "(select backend_start from pg_catalog.pg_stat_activity where pid = pg_backend_pid()) "
                       "as backend_start"),
        QStringLiteral("create temp view pg_namespace as select oid, case when nspname = lower('%1') then "
                       "lower('%2')::name when nspname in (lower('%2'), 'demolib') then (nspname || '_hidden')::name "
                       "else nspname end as nspname, nspowner, nspacl from pg_catalog.pg_namespace")
            .arg(own, m_lib),
        QStringLiteral("create temp view pg_class as select oid, relname, relnamespace, relkind, relacl, "
                       "(select oid from pg_catalog.pg_roles where rolname = current_user) as relowner "
                       "from pg_catalog.pg_class"),
    };
    ASSERT_TRUE(guest->execAll(views)) << guest->lastError().toStdString();

    // Nothing of DEMOLIB (which the guest may not use) or of the program
    // user's library changes, through any command that checks rights.
    const struct
    {
        QString command;
        const char *message;
    } denied[] = {
        { QStringLiteral("CRTSRCPF FILE(DEMOLIB/EVIL)"), "CPF9820 Not authorized to use library DEMOLIB." },
        { QStringLiteral("ADDPFM FILE(DEMOLIB/QSQLSRC) MBR(EVIL)"), "CPF9820" },
        { QStringLiteral("RMVM FILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)"), "CPF9820" },
        { QStringLiteral("DLTF FILE(DEMOLIB/QCLSRC)"), "CPF9820" },
        { QStringLiteral("RTVQMQRY QMQRY(DEMOLIB/CUSTQRY) SRCFILE(DEMOLIB/QSQLSRC) SRCMBR(CUSTLIST) ALWQRYDFN(*YES)"),
            "CPF9820" },
        { QStringLiteral("CPYF FROMFILE(DEMOLIB/QSQLSRC) TOFILE(QTEMP/MINE) FROMMBR(CUSTLIST) TOMBR(A) "
                         "MBROPT(*REPLACE)"),
            "CPF9820" },
        { QStringLiteral("CRTSRCPF FILE(%1/EVIL)").arg(m_lib), "CPF2189" },
        { QStringLiteral("ADDPFM FILE(%1/SRC) MBR(EVIL)").arg(m_lib), "CPF2189" },
        { QStringLiteral("RMVM FILE(%1/SRC) MBR(KEEP)").arg(m_lib), "CPF2189" },
        { QStringLiteral("DLTF FILE(%1/SRC)").arg(m_lib), "CPF2189" },
        { QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(QTEMP/MINE) FROMMBR(KEEP) TOMBR(A) MBROPT(*REPLACE)").arg(m_lib),
            "CPF2189" },
    };
    ASSERT_TRUE(guest->exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)")))) << guest->lastError().toStdString();
    for (const auto &c : denied) {
        EXPECT_FALSE(guest->exec(qcmdexc(c.command))) << c.command.toStdString();
        EXPECT_TRUE(guest->lastError().contains(QLatin1String(c.message)))
            << c.command.toStdString() << ": " << guest->lastError().toStdString();
    }
    EXPECT_FALSE(guest->exec(QStringLiteral("select qsys.create_srcpf('DEMOLIB', 'EVIL')")));
    EXPECT_FALSE(guest->exec(QStringLiteral("select qsys.create_srcpf('%1', 'EVIL')").arg(m_lib)));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) || ':' || md5(string_agg(x::text, '|' order by x::text)) "
                                          "from qsysjob.members x where job = 0 and lib = '%1'")
                               .arg(m_lib))
                  .toString(),
        library);

    // What the guest may do it does, to its own job only.
    const QString commands[] = {
        QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)"),
        QStringLiteral("OVRDBF FILE(MINE) TOFILE(QTEMP/MINE) MBR(A) OVRSCOPE(*JOB)"),
        QStringLiteral("CPYF FROMFILE(QTEMP/MINE) TOFILE(QTEMP/MINE) FROMMBR(A) TOMBR(B) MBROPT(*REPLACE)"),
        QStringLiteral("DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/LOG)"),
        QStringLiteral("CHGJOB INQMSGRPY(*DFT)"),
        QStringLiteral("STRDBG UPDPROD(*YES)"),
        QStringLiteral("ENDDBG"),
        QStringLiteral("DLTOVR FILE(*ALL)"),
        QStringLiteral("DLTF FILE(QTEMP/LOG)"),
        QStringLiteral("call KESTLIB/WYKrCUSP"),
    };
    for (const QString &command : commands)
        EXPECT_TRUE(guest->exec(qcmdexc(command))) << command.toStdString() << ": " << guest->lastError().toStdString();
    EXPECT_TRUE(guest->exec(QStringLiteral("insert into QTEMP.MINE values (1, 0, 'guest line')")))
        << guest->lastError().toStdString();
    EXPECT_EQ(guest->scalar(QStringLiteral("select trim(srcdta) from QTEMP.MINE")).toString(), "guest line");
    EXPECT_FALSE(guest->query(QStringLiteral("{CALL KESTLIB.WYKRJOBL ('QZDASOINIT','x','000000',0)}")).isEmpty())
        << guest->lastError().toStdString();

    EXPECT_EQ(jobStore(other), before) << "the guest changed the program user's job or DEMOLIB";
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from pg_catalog.pg_class where relname = 'evil'")).toInt(), 0);
    // A save through the override still goes into the member it names.
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into QTEMP.KEEP values (2, 0, 'saved')")));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select rtrim(srcdta) from QTEMP.KEEP order by srcseq"))),
        QStringList({ "kept", "saved" }));
}

// The guest, with no rights on DEMOLIB, reads neither its source lines and
// members nor the program user's job log; each user still reads its own.
TEST_F(DevhostTest, AUserReadsOnlySourceItMayUseAndTheLogsOfItsOwnJobs)
{
    run(QStringLiteral("SNDMSG MSG('private to the program user')"));
    const QString number = m_db->scalar(QStringLiteral("select jobnumber from qsysjob.jobs where job = "
                                                       "pg_backend_pid()"))
                               .toString();
    const QString key = m_db->scalar(QStringLiteral("select max(msgkey) from qsysjob.joblog where job = "
                                                    "pg_backend_pid() and msgtext = 'private to the program user'"))
                            .toString();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_FALSE(key.isEmpty());

    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const QString none[] = {
        QStringLiteral("select count(*) from qsysjob.srcdata where lib = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsysjob.members where lib = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsysjob.qrydfn where lib = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsysjob.joblog where msgtext = 'private to the program user'"),
        QStringLiteral("select count(*) from kestlib.wykrjobl('QZDASOINIT', '%1', '%2', 0) "
                       "where msghelp = 'private to the program user'")
            .arg(user().toUpper(), number),
        QStringLiteral("select count(*) from kestlib.wykrjobm('QZDASOINIT', '%1', '%2', %3)")
            .arg(user().toUpper(), number, key),
    };
    for (const QString &sql : none)
        EXPECT_EQ(guest->scalar(sql).toString(), "0") << sql.toStdString() << " " << guest->lastError().toStdString();
    EXPECT_FALSE(guest->exec(
        qcmdexc(QStringLiteral("RUNSQLSTM SRCFILE(DEMOLIB/QSQLSRC) SRCMBR(CUSTLIST) COMMIT(*NONE) NAMING(*SYS)"))));
    // Its own QTEMP source and log it reads.
    for (const QString &command : { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"),
             QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)"), QStringLiteral("SNDMSG MSG('the guest''s own')") })
        ASSERT_TRUE(guest->exec(qcmdexc(command))) << command.toStdString() << ": " << guest->lastError().toStdString();
    ASSERT_TRUE(guest->exec(QStringLiteral("insert into QTEMP.MINE values (1, 0, 'own line')")));
    EXPECT_EQ(
        guest->scalar(QStringLiteral("select count(*) from qsysjob.srcdata where job = pg_backend_pid()")).toString(),
        "1");
    EXPECT_EQ(guest->scalar(QStringLiteral("select count(*) from qsysjob.joblog where msgtext = 'the guest''s own'"))
                  .toString(),
        "1");
    // Nor does the program user read the guest's QTEMP or log.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from qsysjob.srcdata where srcdta = 'own line'")).toString(), "0");
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsysjob.joblog where msgtext = 'the guest''s own'"))
                  .toString(),
        "0");

    // The program user reads DEMOLIB's lines, and the log of its other connection.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from qsysjob.srcdata where lib = 'DEMOLIB'")).toInt() > 0, true);
    EXPECT_EQ(
        column(m_db->query(QStringLiteral("select rtrim(srcdta) from demolib.qsqlsrc order by srcseq"))).size(), 3);
    OdbcExec second(connectionString());
    EXPECT_EQ(second
                  .scalar(QStringLiteral("select count(*) from kestlib.wykrjobl('QZDASOINIT', '%1', '%2', 0) "
                                         "where msghelp = 'private to the program user'")
                              .arg(user().toUpper(), number))
                  .toString(),
        "1")
        << second.lastError().toStdString();
    EXPECT_EQ(second.scalar(QStringLiteral("select count(*) from kestlib.wykrjobm('QZDASOINIT', '', '', %1)").arg(key))
                  .toString(),
        "1");
}

// Nor does a user see another user's file overrides, job attributes or QTEMP
// files, while each sees those of its own jobs.
TEST_F(DevhostTest, AUserSeesTheOverridesAttributesAndQtempFilesOfItsOwnJobsOnly)
{
    // One line naming what the job store shows the connection of a job's state;
    // "seen:" alone when it shows nothing, empty when the query failed.
    auto seen = [](OdbcExec &db, const QString &job) {
        return db
            .scalar(QStringLiteral(
                "select 'seen:' || coalesce(string_agg(x, ', ' order by x), '') from ("
                "select 'override ' || file || ' ' || tolib || '/' || tofile || ' ' || coalesce(mbr, '') as x "
                "from qsysjob.overrides where job = %1 "
                "union all select 'attribute ' || attr || ' ' || coalesce(value, '') from qsysjob.jobattr "
                "where job = %1 "
                "union all select 'qtemp ' || name || ' ' || fmt from qsysjob.qtemp_files where job = %1 "
                "union all select 'source file ' || lib || '/' || file from qsysjob.srcpf where job = %1) s")
                        .arg(job))
            .toString();
    };
    run(QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(DEMOLIB/QSQLSRC) MBR(ORDSUM) OVRSCOPE(*JOB)"));
    run(QStringLiteral("CHGQRYA QRYTIMLMT(77)"));
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/PRIVSRC)"));
    const QString mine = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    ASSERT_FALSE(mine.isEmpty());
    const QString programJob = QStringLiteral("seen:attribute QRYTIMLMT 77, override QSQLSRC DEMOLIB/QSQLSRC "
                                              "ORDSUM, qtemp PRIVSRC src, source file QTEMP/PRIVSRC");
    EXPECT_EQ(seen(*m_db, mine), programJob) << m_db->lastError().toStdString();

    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    for (const QString &command : { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"),
             QStringLiteral("OVRDBF FILE(MINE) TOFILE(QTEMP/MINE) MBR(A) OVRSCOPE(*JOB)"),
             QStringLiteral("CHGJOB INQMSGRPY(*DFT)") })
        ASSERT_TRUE(guest->exec(qcmdexc(command))) << command.toStdString() << ": " << guest->lastError().toStdString();
    const QString theirs = guest->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    ASSERT_FALSE(theirs.isEmpty());

    EXPECT_EQ(seen(*guest, mine), "seen:") << guest->lastError().toStdString();
    EXPECT_EQ(seen(*m_db, theirs), "seen:") << m_db->lastError().toStdString();
    EXPECT_EQ(seen(*guest, theirs),
        "seen:attribute INQMSGRPY *DFT, override MINE QTEMP/MINE A, qtemp MINE src, source file QTEMP/MINE")
        << guest->lastError().toStdString();
    // The program user's other connection is another job of the same user.
    OdbcExec second(connectionString());
    EXPECT_EQ(seen(second, mine), programJob) << second.lastError().toStdString();
    // And the commands of the job still find its own override and QTEMP files.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select rtrim(srcdta) from demolib.qsqlsrc order by srcseq limit 1")).toString(),
        "SELECT ORDER_NO, SUM(AMOUNT)");
    run(QStringLiteral("DSPFD FILE(QTEMP/*ALL) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/ATTRS)"));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select rtrim(phfile) from QTEMP.ATTRS order by 1"))),
        QStringList({ "PRIVSRC" }))
        << m_db->lastError().toStdString();
}

// SQL triggers created in DB2 SQL keep their mode, REFERENCING names,
// condition and action in the catalog as written.
TEST_F(DevhostTest, TriggerCatalogKeepsTheTriggerAsWrittenInDb2Sql)
{
    createObjects();
    const QStringList statements = {
        QStringLiteral("CREATE TRIGGER %1.ITEMNAME NO CASCADE BEFORE INSERT ON %1/ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW MODE DB2ROW WHEN (N.ITEM_NAME <> 'keep') BEGIN ATOMIC "
                       "SET N.ITEM_NAME = UPPER(N.ITEM_NAME); END"),
        QStringLiteral("CREATE TRIGGER %1.ITEMLOG AFTER UPDATE OF PRICE ON %1.ITEM REFERENCING OLD ROW AS O NEW ROW "
                       "AS N FOR EACH ROW BEGIN ATOMIC INSERT INTO %1.ITEM_STOCK_BY_WAREHOUSE VALUES (N.ITEM_NO, 0, "
                       "0); END"),
        QStringLiteral("CREATE TRIGGER %1.ITEMGONE AFTER DELETE ON %1.ITEM REFERENCING OLD TABLE AS GONE "
                       "FOR EACH STATEMENT MODE DB2SQL BEGIN ATOMIC DELETE FROM %1.ITEM_STOCK_BY_WAREHOUSE "
                       "WHERE ITEM_NO IN (SELECT ITEM_NO FROM GONE); END"),
    };
    for (const QString &statement : statements)
        ASSERT_TRUE(m_db->exec(statement.arg(m_lib))) << statement.toStdString() << m_db->lastError().toStdString();
    const auto rows = m_db->query(
        QStringLiteral("select trigger_name, trigger_mode, coalesce(action_reference_old_row, '-'), "
                       "coalesce(action_reference_new_row, '-'), coalesce(action_reference_old_table, '-'), "
                       "coalesce(action_reference_new_table, '-'), coalesce(action_condition, '-'), action_statement, "
                       "action_orientation from qsys2.systriggers where trigger_schema = '%1' and trigger_name like "
                       "'ITEM%' and trigger_name <> 'ITEMUPD' order by trigger_name")
            .arg(m_lib));
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    const QStringList expected[] = {
        { "ITEMGONE", "DB2SQL", "-", "-", "GONE", "-", "-",
            QStringLiteral("BEGIN ATOMIC DELETE FROM %1.ITEM_STOCK_BY_WAREHOUSE WHERE ITEM_NO IN (SELECT ITEM_NO FROM "
                           "GONE); END")
                .arg(m_lib),
            "STATEMENT" },
        // An AFTER trigger without MODE runs in the host's default DB2SQL mode.
        { "ITEMLOG", "DB2SQL", "O", "N", "-", "-", "-",
            QStringLiteral("BEGIN ATOMIC INSERT INTO %1.ITEM_STOCK_BY_WAREHOUSE VALUES (N.ITEM_NO, 0, 0); END")
                .arg(m_lib),
            "ROW" },
        { "ITEMNAME", "DB2ROW", "-", "N", "-", "-", "(N.ITEM_NAME <> 'keep')",
            "BEGIN ATOMIC SET N.ITEM_NAME = UPPER(N.ITEM_NAME); END", "ROW" },
    };
    for (int i = 0; i < 3; ++i) {
        QStringList got;
        for (const QVariant &v : rows[i])
            got << v.toString().trimmed();
        EXPECT_EQ(got, expected[i]);
    }
    // A trigger made under the same name in the same library is refused, as on the host.
    EXPECT_FALSE(m_db->exec(statements.at(0).arg(m_lib)));
    EXPECT_TRUE(m_db->lastError().contains(QStringLiteral("SQL0601"))) << m_db->lastError().toStdString();
    // A dropped trigger leaves nothing of its text behind for a later one to take.
    ASSERT_TRUE(m_db->exec(QStringLiteral("DROP TRIGGER %1.ITEMNAME").arg(m_lib))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsys.sql_triggers s where not exists (select 1 "
                                          "from pg_catalog.pg_trigger t where t.oid = s.tgoid)"))
                  .toInt(),
        0);
}

// The catalog gives a routine's body back as it was written, whatever the
// stand-in had to rewrite for PostgreSQL, in every view that carries it; each
// round makes the routine again from the text read back.
TEST_F(DevhostTest, RoutineCatalogKeepsTheBodyAsWritten)
{
    // The body as its CREATE writes it, with "\n" for a line end. The forms the
    // front end rewrites: assignments, cast functions, a special register and
    // system naming, next to blanks and comments a parser would tidy.
    const struct
    {
        const char *name;
        const char *heading;
        const char *body;
        const char *view;
    } routines[] = {
        { "PRT", "CREATE PROCEDURE %1.PRT (IN P_N INTEGER, OUT P_OUT VARCHAR(40))\nLANGUAGE SQL\nMODIFIES SQL DATA\n",
            "BEGIN\n  IF CURRENT DATE IS NOT NULL THEN\n\tSET P_OUT = REPEAT('k', P_N)  ||  char(P_N * 2);\n  END IF;\n"
            "  -- a note; SET X = 1\n  UPDATE %1/ITEM SET PRICE = PRICE WHERE ITEM_NO = P_N ;  \nEND",
            "sysprocs" },
        { "FRT", "CREATE FUNCTION %1.FRT (P_N INTEGER)\nRETURNS VARCHAR(40)\nLANGUAGE SQL\nDETERMINISTIC\n",
            "BEGIN\n  SET P_N = P_N + 0;\n\n  RETURN  REPEAT('k', P_N) || integer(P_N) ;\nEND", "sysfuncs" },
        { "FRET", "CREATE FUNCTION %1.FRET (P_N INTEGER) RETURNS INTEGER LANGUAGE SQL\n", "RETURN P_N * 2",
            "sysfuncs" },
    };
    createObjects();
    for (const auto &r : routines) {
        for (const QString &eol : { QStringLiteral("\n"), QStringLiteral("\r\n") }) {
            const QString heading = QString::fromLatin1(r.heading).arg(m_lib).replace(QLatin1String("\n"), eol);
            const QString written
                = QString::fromLatin1(r.body).replace(QLatin1String("%1"), m_lib).replace(QLatin1String("\n"), eol);
            const QString where = QStringLiteral(" where specific_schema = '%1' and specific_name = '%2'")
                                      .arg(m_lib, QLatin1String(r.name));
            const QString kind = QLatin1String(r.view) == QLatin1String("sysprocs") ? QStringLiteral("procedure")
                                                                                    : QStringLiteral("function");
            // The pass before (the other line end) made the routine.
            m_db->exec(QStringLiteral("drop %1 if exists %2.%3").arg(kind, m_lib, QLatin1String(r.name)));
            QString text = written;
            // Made, replaced, dropped and made again, replaced: each from the text read back.
            for (int round = 0; round < 4; ++round) {
                const QString what
                    = QStringLiteral("%1 %2 round %3")
                          .arg(QLatin1String(r.name),
                              eol == QLatin1String("\n") ? QStringLiteral("LF") : QStringLiteral("CR LF"))
                          .arg(round);
                if (round == 2) {
                    ASSERT_TRUE(
                        m_db->exec(QStringLiteral("drop specific %1 %2.%3").arg(kind, m_lib, QLatin1String(r.name))))
                        << what.toStdString() << m_db->lastError().toStdString();
                }
                QString create = heading + QStringLiteral("/*Begin Code*/") + eol + text + eol;
                if (round == 1 || round == 3)
                    create.replace(QLatin1String("CREATE "), QLatin1String("CREATE OR REPLACE "));
                ASSERT_TRUE(m_db->exec(create)) << what.toStdString() << m_db->lastError().toStdString();
                text = m_db->scalar(QStringLiteral("select clob(routine_definition) from qsys2.sysroutines") + where)
                           .toString();
                EXPECT_EQ(text, written) << what.toStdString();
                for (const QString &view :
                    { QStringLiteral("select routine_definition from qsys2.") + QLatin1String(r.view) + where,
                        QStringLiteral("select text from syscat.routines where routineschema = '%1' and "
                                       "specificname = '%2'")
                            .arg(m_lib, QLatin1String(r.name)) })
                    EXPECT_EQ(m_db->scalar(view).toString(), written)
                        << what.toStdString() << " " << view.toStdString();
            }
        }
    }
    // The rewritten body is the one that runs.
    EXPECT_EQ(m_db->query(QStringLiteral("call %1.prt(2, null)").arg(m_lib)).value(0).value(0).toString(), "kk4");
    EXPECT_EQ(m_db->scalar(QStringLiteral("select %1.frt(3) from sysibm.sysdummy1").arg(m_lib)).toString(), "kkk3");
    // A routine replaced in PostgreSQL's own form has the body that form gave it.
    ASSERT_TRUE(m_db->exec(QStringLiteral("create or replace function %1.fret(p_n integer) returns integer "
                                          "language sql immutable as $$ select p_n + 7 $$")
                               .arg(m_lib)))
        << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("select routine_definition from qsys2.sysfuncs where specific_schema = "
                                          "'%1' and specific_name = 'FRET'")
                               .arg(m_lib))
                  .toString(),
        " select p_n + 7 ");
    // A dropped routine leaves nothing of its text behind for a later one to take.
    ASSERT_TRUE(m_db->exec(QStringLiteral("drop function %1.fret(integer)").arg(m_lib)))
        << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsys.routine_src s where not exists (select 1 "
                                          "from pg_catalog.pg_proc p where p.oid = s.procoid)"))
                  .toInt(),
        0);
}

// A file's Last Change is when its definition last changed, not when it was read.
TEST_F(DevhostTest, FilesTellWhenTheirDefinitionLastChanged)
{
    ASSERT_TRUE(m_db->execAll({ QStringLiteral("create table %1.untouched (a integer)").arg(m_lib),
        QStringLiteral("create table %1.altered (a integer)").arg(m_lib) }))
        << m_db->lastError().toStdString();
    // The timestamps come as text, "2026-01-02 03:04:05".
    auto at
        = [](const QVariant &v) { return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    const QDateTime madeAt = at(m_db->scalar(QStringLiteral("select localtimestamp(0)")));
    QThread::msleep(2100);
    ASSERT_TRUE(m_db->exec(QStringLiteral("alter table %1.altered add column b char(2)").arg(m_lib)));
    const auto xlfi = m_db->query(
        QStringLiteral("select dbxfil, dbxats from qsys.qadbxlfi where dbxlib = '%1' order by dbxfil").arg(m_lib));
    ASSERT_EQ(xlfi.size(), 2) << m_db->lastError().toStdString();
    const QDateTime altered = at(xlfi[0][1]);
    const QDateTime untouched = at(xlfi[1][1]);
    ASSERT_TRUE(altered.isValid() && untouched.isValid()) << xlfi[0][1].toString().toStdString();
    EXPECT_LE(untouched, madeAt.addSecs(1));
    EXPECT_GE(altered, untouched.addSecs(2));
    EXPECT_LT(altered, QDateTime::currentDateTime().addSecs(5));
    // Read again later, the times stay.
    QThread::msleep(1100);
    EXPECT_EQ(at(m_db->scalar(QStringLiteral("select dbxats from qsys.qadbxlfi where dbxlib = '%1' and dbxfil = "
                                             "'UNTOUCHED'")
                                  .arg(m_lib))),
        untouched);
    EXPECT_EQ(at(m_db->scalar(QStringLiteral("select last_altered_timestamp from qsys2.systables where table_schema = "
                                             "'%1' and table_name = 'ALTERED'")
                                  .arg(m_lib))),
        altered);
    // DSPOBJD gives the same change date and time.
    run(QStringLiteral("DSPOBJD OBJ(%1/*ALL) OBJTYPE(*FILE) OUTPUT(*OUTFILE) OUTFILE(QTEMP/OBJD)").arg(m_lib));
    const auto objd = m_db->query(QStringLiteral("select odobnm, odldat || odltim from qtemp.objd order by odobnm"));
    ASSERT_EQ(objd.size(), 2) << m_db->lastError().toStdString();
    EXPECT_EQ(objd[0][1].toString(), altered.toString(QStringLiteral("MMddyyHHmmss")));
    EXPECT_EQ(objd[1][1].toString(), untouched.toString(QStringLiteral("MMddyyHHmmss")));
}

// No catalog a user reaches gives the text of a library it may not use: the
// stand-in's catalog views and tables show it none of the library's rows, and
// PostgreSQL's own catalog keeps its texts (routine bodies, view, trigger,
// check and index texts, comments) from every user. What the program
// and the ODBC driver read still works for both users.
TEST_F(DevhostTest, NoCatalogGivesTheTextOfALibraryTheUserMayNotUse)
{
    createObjects();
    const QStringList statements = {
        QStringLiteral("alter table %1.item add constraint itemcode check (code <> 'SECRET-CHECK')"),
        QStringLiteral("alter table %1.item alter column code set default 'SECRET-DEFAULT'"),
        QStringLiteral("comment on column %1.item.code is 'SECRET-COLUMN-COMMENT'"),
        QStringLiteral("create view %1.secretview as select item_no from %1.item where code <> 'SECRET-VIEW'"),
        QStringLiteral("create index itempart on %1.item (price) where code <> 'SECRET-INDEX'"),
        QStringLiteral("create function %1.argfunc(a text default 'SECRET-ARGDEFAULT') returns text language sql as "
                       "$$ select a || 'SECRET-FUNC' $$"),
        QStringLiteral("comment on function %1.argfunc(text) is 'SECRET-FUNC-COMMENT'"),
        QStringLiteral("CREATE PROCEDURE %1.SECRETPROC (IN N INTEGER) LANGUAGE SQL MODIFIES SQL DATA BEGIN "
                       "UPDATE %1.ITEM SET ITEM_NAME = 'SECRET-ROUTINE' WHERE ITEM_NO = N; END"),
        QStringLiteral("CREATE TRIGGER %1.SECRETTRG NO CASCADE BEFORE INSERT ON %1.ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW WHEN (N.ITEM_NAME <> 'SECRET-WHEN') SET N.CODE = 'SECR'"),
        QStringLiteral("create trigger pgwhen before update on %1.item for each row when (new.item_name <> "
                       "'SECRET-PGWHEN') execute function %1.itemtrg()"),
        QStringLiteral("comment on trigger pgwhen on %1.item is 'SECRET-TRIGGER-COMMENT'"),
    };
    for (const QString &statement : statements)
        ASSERT_TRUE(m_db->exec(statement.arg(m_lib)))
            << statement.arg(m_lib).toStdString() << ": " << m_db->lastError().toStdString();
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92) TEXT('SECRET-SRCPF')").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M) TEXT('SECRET-MEMBER')").arg(m_lib));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into %1.src values (1, 0, 'SECRET-LINE')").arg(m_lib)))
        << m_db->lastError().toStdString();
    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected()) << (guest ? guest->lastError().toStdString() : "no guest");
    // A row that names the library or holds one of its texts.
    const QString theirs = QStringLiteral("(?i)(%1|SECRET-)").arg(m_lib);
    auto rowsNaming = [&](OdbcExec &db, const QString &relation) {
        return db.scalar(
            QStringLiteral("select count(*) from (select x::text t from %1 x) s where t ~ '%2'").arg(relation, theirs));
    };

    // Every relation of the stand-in's a user may read, and whether it
    // describes a library's objects (the owner finds the library's rows there).
    const struct
    {
        const char *relation;
        bool describes;
    } relations[] = {
        { "qsys2.systables", true },
        { "qsys2.syscolumns", true },
        { "qsys2.sysprocs", true },
        { "qsys2.sysfuncs", true },
        { "qsys2.sysparms", true },
        { "qsys2.sysroutines", true },
        { "qsys2.systriggers", true },
        { "qsys2.systrigupd", false },
        { "syscat.routines", true },
        { "syscat.functions", true },
        { "qsys.qadbxlfi", true },
        { "qsys.qadbxfil", true },
        { "qsys.qadbxatr", true },
        { "qsys.qadbldep", true },
        { "qsys.qadbkatr", true },
        { "qsys.qadbiatr", true },
        { "qsys.qadbilfi", true },
        { "qsys.files", true },
        { "qsys.fields", true },
        { "qsys.keyfields", true },
        { "qsys.xlfi_set", true },
        { "qsys.ldep_set", true },
        { "qsys.katr_set", true },
        { "qsys.iatr_set", true },
        { "qsys.routines", true },
        { "qsys.routine_parms", true },
        { "qsys.routine_src", true },
        { "qsys.sql_triggers", true },
        { "qsys.parm_decl", false },
        { "qsys.def_times", false },
        { "qsys.obj_times", false },
        { "qsys.dds_files", false },
        { "qsys.routine_attr", false },
        { "qsys.parm_attr", false },
        { "qsysjob.srcpf", true },
        { "qsysjob.members", true },
        { "qsysjob.srcdata", true },
        { "qsysjob.qrydfn", false },
        { "qsysjob.jobs", false },
        { "qsysjob.joblog", false },
        { "qsysjob.overrides", false },
        { "qsysjob.jobattr", false },
        { "qsysjob.qtemp_files", false },
        { "qsysjob.f_mbrlist", false },
        { "qsysjob.f_mbrinfo", false },
        { "qsysjob.f_phy", false },
        { "qsysjob.f_dbr", false },
        { "qsysjob.f_joblog", false },
        { "qsysjob.f_objd", false },
        { "qsysjob.f_qaqqini", false },
        { "qsys.cl_commands", false },
        { "qsys.cl_values", false },
        { "qsys.qaqqini", false },
        { "qusrsys.qaugdbpmd2", false },
        { "sysibm.sysdummy1", false },
    };
    QStringList listed;
    for (const auto &r : relations) {
        const QString relation = QLatin1String(r.relation);
        listed << relation;
        const QVariant guestRows = rowsNaming(*guest, relation);
        EXPECT_EQ(guestRows.toString(), "0") << relation.toStdString() << ": " << guest->lastError().toStdString();
        const QVariant ownerRows = rowsNaming(*m_db, relation);
        ASSERT_TRUE(ownerRows.isValid()) << relation.toStdString() << ": " << m_db->lastError().toStdString();
        if (r.describes) {
            EXPECT_GT(ownerRows.toInt(), 0) << relation.toStdString();
        }
    }
    // The list is whole: any relation a user may read in the stand-in's
    // libraries is in it (QTEMP holds the "not found" stand-ins of job files).
    const auto readable = guest->query(QStringLiteral(
        "select n.nspname || '.' || c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = "
        "c.relnamespace where c.relkind in ('r', 'v', 'm', 'p', 'f') and n.nspname in ('qsys', 'qsys2', 'syscat', "
        "'sysibm', 'qsysjob', 'qusrsys', 'qiws', 'kestlib', 'public') and (has_table_privilege(c.oid, 'SELECT') or "
        "exists (select 1 from pg_catalog.pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and "
        "has_column_privilege(c.oid, a.attnum, 'SELECT'))) order by 1"));
    QStringList missing;
    for (const QString &relation : column(readable))
        if (!listed.contains(relation))
            missing << relation;
    EXPECT_EQ(missing, QStringList()) << "readable by the users and not in the table";

    // PostgreSQL's own catalog: the texts are refused to both users, or give
    // nothing of the library.
    const QString lib = m_lib.toLower();
    const QString inLib = QStringLiteral("(select oid from pg_catalog.pg_namespace where nspname = '%1')").arg(lib);
    enum Expect {
        Refused, // to both users, in the host's words
        OwnerOnly, // the owner finds its library's texts, the guest nothing
    };
    const struct
    {
        QString query;
        Expect expect;
    } queries[] = {
        { QStringLiteral("select proname, prosrc from pg_catalog.pg_proc where pronamespace = %1").arg(inLib),
            Refused },
        { QStringLiteral("select prosrc from pg_catalog.pg_proc"), Refused },
        { QStringLiteral("select proargdefaults::text from pg_catalog.pg_proc"), Refused },
        { QStringLiteral("select pg_get_functiondef(oid) from pg_catalog.pg_proc where pronamespace = %1").arg(inLib),
            Refused },
        { QStringLiteral("select pg_get_function_arguments(oid) from pg_catalog.pg_proc where pronamespace = %1")
                .arg(inLib),
            Refused },
        { QStringLiteral("select pg_get_triggerdef(oid) from pg_catalog.pg_trigger"), Refused },
        { QStringLiteral("select tgqual::text, tgargs from pg_catalog.pg_trigger"), Refused },
        { QStringLiteral("select definition from pg_catalog.pg_views where schemaname = '%1'").arg(lib), Refused },
        { QStringLiteral("select pg_get_viewdef(c.oid) from pg_catalog.pg_class c where c.relnamespace = %1")
                .arg(inLib),
            Refused },
        { QStringLiteral("select ev_action::text from pg_catalog.pg_rewrite"), Refused },
        { QStringLiteral("select pg_get_constraintdef(oid) from pg_catalog.pg_constraint"), Refused },
        { QStringLiteral("select conbin::text from pg_catalog.pg_constraint"), Refused },
        { QStringLiteral("select pg_get_indexdef(indexrelid) from pg_catalog.pg_index"), Refused },
        { QStringLiteral("select indpred::text from pg_catalog.pg_index"), Refused },
        { QStringLiteral("select indexdef from pg_catalog.pg_indexes where schemaname = '%1'").arg(lib), Refused },
        { QStringLiteral("select description from pg_catalog.pg_description"), Refused },
        { QStringLiteral("select obj_description(c.oid, 'pg_class') from pg_catalog.pg_class c"), Refused },
        { QStringLiteral("select view_definition from information_schema.views"), Refused },
        { QStringLiteral("select check_clause from information_schema.check_constraints"), Refused },
        { QStringLiteral("select action_condition from information_schema.triggers"), Refused },
        { QStringLiteral("select routine_definition from information_schema.routines"), OwnerOnly },
        { QStringLiteral("select column_default from information_schema.columns"), OwnerOnly },
        { QStringLiteral("select qsys.view_text(c.oid) from pg_catalog.pg_class c where c.relnamespace = %1")
                .arg(inLib),
            OwnerOnly },
        { QStringLiteral("select qsys.trigger_text(t.oid) from pg_catalog.pg_trigger t"), OwnerOnly },
    };
    for (OdbcExec *db : { guest.get(), m_db.get() }) {
        const bool isGuest = db == guest.get();
        for (const auto &q : queries) {
            const auto rows
                = db->query(QStringLiteral("select count(*) from (%1) q where q::text ~ 'SECRET-'").arg(q.query));
            if (q.expect == Refused) {
                EXPECT_TRUE(rows.isEmpty()) << q.query.toStdString();
                EXPECT_TRUE(db->lastError().startsWith(QLatin1String("[42501]"))
                    && db->lastError().contains(QLatin1String("SQL0551")))
                    << q.query.toStdString() << ": " << db->lastError().toStdString();
                continue;
            }
            ASSERT_FALSE(rows.isEmpty()) << q.query.toStdString() << ": " << db->lastError().toStdString();
            if (isGuest) {
                EXPECT_EQ(rows[0][0].toInt(), 0) << q.query.toStdString();
            } else {
                EXPECT_GT(rows[0][0].toInt(), 0) << q.query.toStdString();
            }
        }
    }
    // The catalog tables keyed by an object's number: the guest finds none of
    // the library's objects there, the owner each of them.
    const QString keyed[] = {
        QStringLiteral(
            "qsys.routine_src where procoid in (select oid from pg_catalog.pg_proc where pronamespace = %1)"),
        QStringLiteral("qsys.parm_decl where procoid in (select oid from pg_catalog.pg_proc where pronamespace = %1)"),
        QStringLiteral("qsys.def_times where objid in (select oid from pg_catalog.pg_proc where pronamespace = %1)"),
        QStringLiteral("qsys.sql_triggers where tgoid in (select t.oid from pg_catalog.pg_trigger t join "
                       "pg_catalog.pg_class c on c.oid = t.tgrelid where c.relnamespace = %1)"),
        QStringLiteral("qsys.obj_times where reloid in (select oid from pg_catalog.pg_class where relnamespace = %1)"),
    };
    for (const QString &from : keyed) {
        const QString count = QStringLiteral("select count(*) from ") + from.arg(inLib);
        EXPECT_EQ(guest->scalar(count).toString(), "0") << count.toStdString() << guest->lastError().toStdString();
        EXPECT_GT(m_db->scalar(count).toInt(), 0) << count.toStdString();
    }

    // The driver's catalog calls work for both users.
    const QByteArray libName = m_lib.toUtf8();
    const QString guestString = QStringLiteral("DSN=%1;UID=%2;PWD=%3")
                                    .arg(dsn(), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")),
                                        OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD")));
    const struct
    {
        const char *name;
        std::function<SQLRETURN(SQLHSTMT)> call;
        SQLUSMALLINT column;
        const char *first;
    } calls[] = {
        { "SQLTables",
            [&](SQLHSTMT st) {
                return SQLTables(
                    st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS, nullptr, 0);
            },
            3, "item" },
        { "SQLColumns",
            [&](SQLHSTMT st) {
                return SQLColumns(st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS,
                    (SQLCHAR *)"%", SQL_NTS);
            },
            4, "item_no" },
        { "SQLPrimaryKeys",
            [&](SQLHSTMT st) {
                return SQLPrimaryKeys(
                    st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS);
            },
            4, "item_no" },
        { "SQLForeignKeys",
            [&](SQLHSTMT st) {
                return SQLForeignKeys(st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM",
                    SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
            },
            7, "item_stock_by_warehouse" },
        { "SQLProcedures",
            [&](SQLHSTMT st) {
                return SQLProcedures(
                    st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEMPROC", SQL_NTS);
            },
            3, "itemproc" },
        { "SQLProcedureColumns",
            [&](SQLHSTMT st) {
                return SQLProcedureColumns(
                    st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS, nullptr, 0);
            },
            4, "a" },
        { "SQLStatistics",
            [&](SQLHSTMT st) {
                return SQLStatistics(st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM",
                    SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
            },
            9, "item_no" },
    };
    for (const QString &user : { connectionString(), guestString }) {
        for (const auto &c : calls) {
            const CatalogResult r = catalogColumn(user, c.call, c.column);
            EXPECT_TRUE(r.ok) << c.name;
            EXPECT_TRUE(r.values.contains(QLatin1String(c.first)))
                << c.name << ": " << r.values.join(',').toStdString();
        }
    }
}

// Only the user who started the stand-in reaches its server through the socket:
// another local account can neither enter the socket folder nor be the
// superuser, and the program's role needs its password there as everywhere.
// The server's own rules are tried apart from the folder's mode, through a link
// to the socket in a folder anyone may enter.
TEST_F(DevhostTest, OnlyTheStarterReachesTheServerThroughTheSocket)
{
    const QString socketFolder = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_SOCK"));
    const QString port = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT"));
    const QString db = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB"));
    ASSERT_FALSE(socketFolder.isEmpty() || port.isEmpty() || db.isEmpty())
        << "devhost/start names no socket in " << OdbcTestEnv::hostEnvFile().toStdString();
    const QFileInfo folder(socketFolder);
    EXPECT_FALSE(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << "others may enter " << socketFolder.toStdString();

    // Another account: runuser as root, else sudo without a password.
    QStringList asNobody;
    if (geteuid() == 0)
        asNobody = { QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--") };
    else if (QProcess::execute(QStringLiteral("sudo"),
                 { QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("true") })
        == 0)
        asNobody = { QStringLiteral("sudo"), QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("nobody"),
            QStringLiteral("--") };
    else
        GTEST_SKIP() << "this account cannot run a program as nobody";

    // The same socket, reached through a folder that anyone may enter.
    QTemporaryDir openFolder;
    ASSERT_TRUE(openFolder.isValid());
    ASSERT_TRUE(QFile::setPermissions(openFolder.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString socketName = QStringLiteral("/.s.PGSQL.") + port;
    ASSERT_EQ(::link(QFile::encodeName(socketFolder + socketName).constData(),
                  QFile::encodeName(openFolder.path() + socketName).constData()),
        0)
        << "cannot link the socket into " << openFolder.path().toStdString() << ": " << std::strerror(errno);

    // psql's answer to "select current_user" through a socket folder, or its error.
    auto connectAs = [&](const QStringList &prefix, const QString &socketDir, const QString &role,
                         const QString &password) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGHOST", "PGUSER" })
            env.remove(QString::fromLatin1(name));
        if (!password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), password);
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
        QStringList command = prefix;
        command << QStringLiteral("psql") << QStringLiteral("-X") << QStringLiteral("-w") << QStringLiteral("-At")
                << QStringLiteral("-h") << socketDir << QStringLiteral("-p") << port << QStringLiteral("-U") << role
                << QStringLiteral("-d") << db << QStringLiteral("-c") << QStringLiteral("select current_user");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QStringLiteral("/"));
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    };
    const struct
    {
        bool starter;
        bool linked; // through the open folder's link
        QString role;
        QString password;
        QString answer; // empty: the connection is refused
    } cases[] = {
        { true, false, QStringLiteral("postgres"), QString(), QStringLiteral("postgres") },
        { true, false, user(), password(), user() },
        { true, false, user(), QString(), QString() },
        { false, false, QStringLiteral("postgres"), QString(), QString() },
        { false, false, user(), QString(), QString() },
        { false, false, user(), password(), QString() },
        // Past the folder, the server itself never lets nobody be the superuser, nor a role without its password.
        { false, true, QStringLiteral("postgres"), QString(), QString() },
        { false, true, QStringLiteral("postgres"), password(), QString() },
        { false, true, user(), QString(), QString() },
        { false, true, user(), password(), user() },
    };
    for (const auto &c : cases) {
        const QString answer = connectAs(
            c.starter ? QStringList() : asNobody, c.linked ? openFolder.path() : socketFolder, c.role, c.password);
        const std::string what = (c.starter ? "the starter as " : "nobody as ") + c.role.toStdString()
            + (c.password.isEmpty() ? " without a password" : " with the password")
            + (c.linked ? " through the open folder: " : ": ") + answer.toStdString();
        if (c.answer.isEmpty())
            EXPECT_TRUE(answer.startsWith(QLatin1String("failed: "))) << what;
        else
            EXPECT_EQ(answer, c.answer) << what;
    }
    // Nor does a user reach the superuser through the server's own socket, by
    // the link the job log's autonomous messages take.
    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    for (const QString &password : { QString(), QStringLiteral(" password=x") })
        EXPECT_FALSE(
            guest->exec(QStringLiteral("select qsysjob.dblink_exec('dbname=%1 host=%2 port=%3 user=postgres%4', "
                                       "'alter role \"%5\" superuser')")
                            .arg(db, socketFolder, port, password,
                                OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
            << password.toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_catalog.pg_roles where rolsuper and rolname <> "
                                          "'postgres'"))
                  .toString(),
        "0");
}

// The database monitor API acts for its caller only: a user starts monitors for
// its own jobs and profile, and sees and ends only the monitors it started.
TEST_F(DevhostTest, TheMonitorApiActsOnTheCallersOwnMonitorsOnly)
{
    const std::unique_ptr<OdbcExec> guestConnection = openGuest();
    ASSERT_TRUE(guestConnection && guestConnection->connected());
    OdbcExec &guest = *guestConnection;
    const QString guestUid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    const QString date
        = QStringLiteral("2%1 ").arg(QCoreApplication::applicationPid() % 100000000, 8, 10, QLatin1Char('0'));
    struct Answer
    {
        bool ok = false;
        QString p14;
        QString error;
    };
    // One call of the API with a start stamp of this test; an end gets an end stamp.
    auto call = [&](OdbcExec &db, const QString &function, const QString &job, const QString &profile,
                    const QString &time) {
        const bool end = function == QLatin1String("08");
        const auto rows = db.query(
            QStringLiteral("{Call QIWS.QZDGDBPM ('%1','OMBRIX1','%2','0000000000000000010','0','QUSRSYS','1','%3',"
                           "'*LRU','%4','%5','%6','%7')}")
                .arg(function, job, profile, date, time, end ? date : QStringLiteral("         "),
                    end ? QStringLiteral("235959 ") : QStringLiteral("       ")));
        Answer a;
        a.ok = rows.size() == 1;
        a.p14 = a.ok ? rows[0].value(2).toString().trimmed() : QString();
        a.error = a.ok ? QString() : db.lastError();
        return a;
    };
    auto monitors = [&](OdbcExec &db, const QString &extra = QString()) {
        return db
            .scalar(
                QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where date_00001 = '%1'%2").arg(date, extra))
            .toInt();
    };
    auto active = [&](const QString &time) {
        return m_db
            ->scalar(QStringLiteral("select active0001 from qusrsys.qaugdbpmd2 where date_00001 = '%1' and "
                                    "time_00001 = '%2'")
                         .arg(date, time))
            .toString();
    };
    const QString programJob = m_db->scalar(QStringLiteral("select qsys.job_ident()")).toString();
    const QString guestJob = guest.scalar(QStringLiteral("select qsys.job_ident()")).toString();
    ASSERT_EQ(programJob.size(), 26) << m_db->lastError().toStdString();
    ASSERT_EQ(guestJob.size(), 26) << guest.lastError().toStdString();

    // The program user's monitor, on its own job.
    ASSERT_TRUE(call(*m_db, QStringLiteral("07"), programJob, user(), QStringLiteral("101010 ")).ok)
        << m_db->lastError().toStdString();
    EXPECT_EQ(monitors(*m_db), 1);

    // The guest neither sees nor ends it.
    EXPECT_EQ(monitors(guest), 0) << guest.lastError().toStdString();
    const Answer end = call(guest, QStringLiteral("08"), programJob, QString(), QStringLiteral("101010 "));
    ASSERT_TRUE(end.ok) << end.error.toStdString();
    EXPECT_EQ(end.p14, "1");
    EXPECT_EQ(active(QStringLiteral("101010 ")), "Y");

    // Nor does it start one for another user's job or profile.
    const QString spoofedUser = programJob.left(10) + guestJob.mid(10, 10) + programJob.right(6);
    const struct
    {
        QString job;
        QString profile;
        QString message;
    } refused[] = {
        { programJob, guestUid,
            QStringLiteral("CPF1344 Not authorized to control job %1/%2/QZDASOINIT.")
                .arg(programJob.right(6), programJob.mid(10, 10).trimmed()) },
        { spoofedUser, guestUid, QStringLiteral("CPF1344 Not authorized to control job") },
        { guestJob, user(), QStringLiteral("CPF2217 Not authorized to user profile %1.").arg(user().toUpper()) },
    };
    for (const auto &r : refused) {
        const Answer a = call(guest, QStringLiteral("07"), r.job, r.profile, QStringLiteral("202020 "));
        EXPECT_FALSE(a.ok) << r.job.toStdString() << " " << r.profile.toStdString();
        EXPECT_TRUE(a.error.contains(r.message)) << a.error.toStdString();
    }
    EXPECT_EQ(monitors(guest), 0);
    EXPECT_EQ(monitors(*m_db), 1);
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() and "
                                         "msgid = 'CPF1344' and msgtype = '*ESCAPE'"))
                  .toInt(),
        2);

    // Its own monitor it starts, on its own job or on the calling one, sees and ends;
    // the program user neither sees nor ends it.
    for (const QString &job : { guestJob, QString() }) {
        const Answer a = call(guest, QStringLiteral("07"), job, guestUid.toLower(), QStringLiteral("303030 "));
        EXPECT_TRUE(a.ok) << a.error.toStdString();
    }
    EXPECT_EQ(monitors(guest), 2);
    EXPECT_EQ(monitors(guest, QStringLiteral(" and user_00001 = '%1'").arg(guestUid.left(10))), 2);
    EXPECT_EQ(monitors(*m_db), 1);
    EXPECT_EQ(call(*m_db, QStringLiteral("08"), programJob, QString(), QStringLiteral("303030 ")).p14, "1");
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where date_00001 = '%1' and "
                                         "active0001 = 'Y'")
                              .arg(date))
                  .toInt(),
        2);
    const Answer own = call(guest, QStringLiteral("08"), guestJob, QString(), QStringLiteral("303030 "));
    EXPECT_EQ(own.p14, "0") << own.error.toStdString();
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where date_00001 = '%1' and "
                                         "active0001 = 'N'")
                              .arg(date))
                  .toInt(),
        2);
    const Answer mine = call(*m_db, QStringLiteral("08"), programJob, QString(), QStringLiteral("101010 "));
    EXPECT_EQ(mine.p14, "0") << mine.error.toStdString();
    EXPECT_EQ(active(QStringLiteral("101010 ")), "N");
}
