#include "AdoOdbc.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>

namespace AdoOdbc {

SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h) != SQL_SUCCESS)
            return SQLHENV(SQL_NULL_HENV);
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

long numberForState(const QString &s)
{
    if (s == QLatin1String("HYT00") || s == QLatin1String("HYT01"))
        return AdoErrorCode::DB_E_ABORTLIMITREACHED;
    if (s.startsWith(QLatin1String("28")))
        return AdoErrorCode::DB_SEC_E_AUTH_FAILED;
    if (s.startsWith(QLatin1String("42")) || s == QLatin1String("37000"))
        return AdoErrorCode::DB_E_ERRORSINCOMMAND;
    if (s.startsWith(QLatin1String("23")))
        return AdoErrorCode::DB_E_INTEGRITYVIOLATION;
    return AdoErrorCode::E_FAIL;
}

QList<AdoError> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, bool failed)
{
    QList<AdoError> out;
    if (!handle)
        return out;
    for (SQLSMALLINT rec = 1; rec < 64; ++rec) {
        SQLCHAR state[6] = { 0 };
        SQLINTEGER native = 0;
        SQLCHAR text[4096];
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, rec, state, &native, text, sizeof text, &len);
        if (!succeeded(rc))
            break;
        const QString st = QString::fromLatin1(reinterpret_cast<char *>(state));
        const QString desc = QString::fromUtf8(reinterpret_cast<char *>(text), qMin<int>(len, sizeof text - 1));
        // A warning only counts as an error number when the call itself failed.
        const bool warning = st.startsWith(QLatin1String("01")) || st == QLatin1String("00000");
        const long number = (failed && !(warning && rec > 1)) ? numberForState(st) : (warning ? 0 : numberForState(st));
        out.append(AdoError(number, desc, st, native, providerSource()));
    }
    return out;
}

void raise(long number, const QString &description, const QString &source)
{
    throw OmbError(number, source.isEmpty() ? QStringLiteral("ADODB") : source, description);
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, AdoConnection *connection, const QString &what)
{
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_NEED_DATA)
        return;
    const bool failed = !succeeded(rc);
    QList<AdoError> errs = diagnostics(handleType, handle, failed);
    if (failed && errs.isEmpty())
        errs.append(AdoError(AdoErrorCode::E_FAIL, QStringLiteral("%1 failed (ODBC return code %2)").arg(what).arg(rc),
            QString(), 0, providerSource()));
    if (connection && !errs.isEmpty())
        connection->Errors().replace(errs);
    if (failed)
        raise(errs.first().Number(), errs.first().Description(), providerSource());
}

QString getInfoString(SQLHDBC dbc, SQLUSMALLINT info)
{
    char buf[1024] = { 0 };
    SQLSMALLINT len = 0;
    if (!succeeded(SQLGetInfo(dbc, info, buf, sizeof buf, &len)))
        return QString();
    return QString::fromUtf8(buf, qMin<int>(len, sizeof buf - 1));
}

qint64 getInfoNumber(SQLHDBC dbc, SQLUSMALLINT info, int bytes)
{
    if (bytes == 2) {
        SQLUSMALLINT v = 0;
        if (succeeded(SQLGetInfo(dbc, info, &v, sizeof v, nullptr)))
            return v;
        return -1;
    }
    SQLUINTEGER v = 0;
    if (succeeded(SQLGetInfo(dbc, info, &v, sizeof v, nullptr)))
        return v;
    return -1;
}

QVariant getText(SQLHSTMT stmt, SQLUSMALLINT column)
{
    QByteArray acc;
    char buf[2048];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!succeeded(rc))
            return acc.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(acc));
        if (ind == SQL_NULL_DATA)
            return QVariant();
        const qsizetype got
            = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf)) ? qsizetype(sizeof buf - 1) : qsizetype(ind);
        acc.append(buf, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return QString::fromUtf8(acc);
}

} // namespace AdoOdbc
