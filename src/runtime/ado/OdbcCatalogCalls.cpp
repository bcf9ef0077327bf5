#include <ombRuntime/OdbcCatalogCalls.h>
#include <ombRuntime/SqlText.h>

#include <QByteArray>
#include <QString>

#include <cstring>

namespace {

// A name argument as text; a null QByteArray where none is given.
QByteArray nameArgument(const SQLCHAR *p, SQLSMALLINT length)
{
    if (!p)
        return QByteArray();
    const auto *text = reinterpret_cast<const char *>(p);
    return QByteArray(text, length == SQL_NTS ? qsizetype(std::strlen(text)) : qsizetype(length < 0 ? 0 : length));
}

} // namespace

namespace omb {

bool isPsqlOdbc(SQLHDBC connection)
{
    if (!connection)
        return false;
    char name[128] = { 0 };
    SQLSMALLINT length = 0;
    return SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_NAME, name, SQLSMALLINT(sizeof name), &length))
        && QByteArray(name).toLower().contains("psqlodbc");
}

SQLRETURN procedureColumns(SQLHDBC connection, SQLHSTMT statement, SQLCHAR *catalog, SQLSMALLINT catalogLength,
    SQLCHAR *schema, SQLSMALLINT schemaLength, SQLCHAR *procedure, SQLSMALLINT procedureLength, SQLCHAR *column,
    SQLSMALLINT columnLength)
{
    if (isPsqlOdbc(connection)) {
        // The driver's query reads pg_type and pg_attribute by their bare
        // names (through the user's path), calls has_function_privilege and
        // compares the names given with LIKE (= where names are not patterns).
        // The same here, every column of every row it takes read as one
        // value, so that what fails the driver's query fails this one first.
        SQLULEN metadataId = SQL_FALSE;
        SQLGetStmtAttr(statement, SQL_ATTR_METADATA_ID, &metadataId, 0, nullptr);
        const QString op = metadataId == SQL_TRUE ? QStringLiteral(" = ") : QStringLiteral(" like ");
        QString where = QStringLiteral("has_function_privilege(p.oid, 'EXECUTE')");
        if (const QByteArray s = nameArgument(schema, schemaLength); !s.isNull())
            where += QStringLiteral(" and n.nspname") + op + sqlLiteral(QString::fromUtf8(s));
        if (const QByteArray p = nameArgument(procedure, procedureLength); !p.isNull())
            where += QStringLiteral(" and p.proname") + op + sqlLiteral(QString::fromUtf8(p));
        const QByteArray check
            = QStringLiteral("select count(r) from (select p.proname, p.proretset, p.prorettype, p.pronargs, "
                             "p.proargtypes, n.nspname, p.oid, a.atttypid, a.attname, p.proargnames, p.proargmodes, "
                             "p.proallargtypes from pg_catalog.pg_namespace n join pg_catalog.pg_proc p on "
                             "p.pronamespace = n.oid join pg_type t on t.oid = p.prorettype left join pg_attribute a "
                             "on a.attrelid = t.typrelid and a.attnum > 0 and not a.attisdropped where %1) r")
                  .arg(where)
                  .toUtf8();
        const SQLRETURN rc = SQLExecDirect(statement, (SQLCHAR *)check.constData(), SQL_NTS);
        if (!SQL_SUCCEEDED(rc))
            return rc == SQL_NO_DATA ? SQL_ERROR : rc;
        SQLFreeStmt(statement, SQL_CLOSE);
    }
    return SQLProcedureColumns(
        statement, catalog, catalogLength, schema, schemaLength, procedure, procedureLength, column, columnLength);
}

} // namespace omb
