#pragma once
// The host stand-in tests' fixture: a library of the test's own with a small
// table, its key, index, view, routines and triggers, and the helpers that
// call the host and read the ODBC driver's answers as the program does.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"
#include "TransactionJob.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include <sql.h>
#include <sqlext.h>

class DevhostTest : public DevhostLibraryTest
{
protected:
    // The host command processor call as the program builds it: quotes doubled,
    // length of the undoubled command in ten digits and five decimals.
    static QString qcmdexc(const QString &command)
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

    static DirectResult execDirect(const QString &connectionString, const QString &sql)
    {
        DirectResult r;
        onFreshStatement(connectionString, [&r, &sql](SQLHSTMT stmt) {
            // With its length, so that a text holding a NUL goes to the driver whole.
            QByteArray text = sql.toUtf8();
            r.rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), static_cast<SQLINTEGER>(text.size()));
            const StatementDiagnostic d = StatementDiagnostic::of(stmt);
            r.state = d.state;
            r.message = d.message;
        });
        return r;
    }

    static QStringList column(const QList<QList<QVariant>> &rows, int c = 0)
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

    static CatalogResult catalogColumn(const QString &connectionString, const std::function<SQLRETURN(SQLHSTMT)> &call,
        SQLUSMALLINT c, SQLUSMALLINT labelOf = 0)
    {
        return catalogColumn(
            connectionString, [&call](SQLHDBC, SQLHSTMT stmt) { return call(stmt); }, c, labelOf);
    }
    // The same, for a call given the statement's connection too (omb::procedureColumns).
    static CatalogResult catalogColumn(const QString &connectionString,
        const std::function<SQLRETURN(SQLHDBC, SQLHSTMT)> &call, SQLUSMALLINT c, SQLUSMALLINT labelOf = 0)
    {
        CatalogResult r;
        onFreshConnection(connectionString, true, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            r.ok = SQL_SUCCEEDED(call(dbc, stmt));
            if (r.ok && labelOf > 0)
                r.label = odbcColumnName(stmt, labelOf);
            while (r.ok && SQL_SUCCEEDED(SQLFetch(stmt))) {
                char text[256] = { 0 };
                SQLLEN ind = 0;
                SQLGetData(stmt, c, SQL_C_CHAR, text, sizeof text, &ind);
                r.values << (ind == SQL_NULL_DATA ? QString() : QString::fromUtf8(text));
            }
        });
        return r;
    }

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
