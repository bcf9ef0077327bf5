#include "AdoParametersCatalog.h"

#include "AdoOdbc.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/SqlText.h>

#include <QMap>
#include <QPair>

#include <sqlext.h>

namespace AdoParametersCatalog {

void describe(Declared &out, const QString &dataType, qint64 length, int precision, int scale, int ccsid)
{
    // The host's catalog spells a type short ("VARCHAR", "TIMESTMP") in some
    // releases and in full ("CHARACTER VARYING") in others.
    const QString type = dataType.trimmed().toUpper();
    const bool bitData = ccsid == 65535;
    const auto sized = [&](int sqlType) {
        out.sqlType = sqlType;
        out.size = SQLULEN(qMax<qint64>(length, 1));
        out.digits = 0;
    };
    const auto exact = [&](int sqlType, SQLULEN size, SQLSMALLINT digits) {
        out.sqlType = sqlType;
        out.size = size;
        out.digits = digits;
    };
    if (type == QLatin1String("CHAR") || type == QLatin1String("CHARACTER"))
        sized(bitData ? SQL_BINARY : SQL_CHAR);
    else if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHARACTER VARYING"))
        sized(bitData ? SQL_VARBINARY : SQL_VARCHAR);
    else if (type == QLatin1String("CLOB") || type == QLatin1String("CHARACTER LARGE OBJECT"))
        sized(SQL_LONGVARCHAR);
    else if (type == QLatin1String("GRAPHIC"))
        sized(SQL_WCHAR);
    else if (type == QLatin1String("VARG") || type == QLatin1String("VARGRAPHIC")
        || type == QLatin1String("GRAPHIC VARYING"))
        sized(SQL_WVARCHAR);
    else if (type == QLatin1String("DBCLOB"))
        sized(SQL_WLONGVARCHAR);
    else if (type == QLatin1String("BINARY"))
        sized(SQL_BINARY);
    else if (type == QLatin1String("VARBIN") || type == QLatin1String("VARBINARY"))
        sized(SQL_VARBINARY);
    else if (type == QLatin1String("BLOB") || type == QLatin1String("BINARY LARGE OBJECT"))
        sized(SQL_LONGVARBINARY);
    else if (type == QLatin1String("SMALLINT"))
        exact(SQL_SMALLINT, 5, 0);
    else if (type == QLatin1String("INTEGER"))
        exact(SQL_INTEGER, 10, 0);
    else if (type == QLatin1String("BIGINT"))
        exact(SQL_BIGINT, 19, 0);
    else if (type == QLatin1String("DECIMAL"))
        exact(SQL_DECIMAL, SQLULEN(qMax(precision, 1)), SQLSMALLINT(qMax(scale, 0)));
    else if (type == QLatin1String("NUMERIC"))
        exact(SQL_NUMERIC, SQLULEN(qMax(precision, 1)), SQLSMALLINT(qMax(scale, 0)));
    else if (type == QLatin1String("REAL"))
        exact(SQL_REAL, 7, 0);
    else if (type == QLatin1String("DOUBLE") || type == QLatin1String("DOUBLE PRECISION")
        || type == QLatin1String("FLOAT"))
        exact(SQL_DOUBLE, 15, 0);
    else if (type == QLatin1String("DATE"))
        exact(SQL_TYPE_DATE, 10, 0);
    else if (type == QLatin1String("TIME"))
        exact(SQL_TYPE_TIME, 8, 0);
    else if (type == QLatin1String("TIMESTMP") || type == QLatin1String("TIMESTAMP"))
        exact(SQL_TYPE_TIMESTAMP, 26, 6);
    else
        out.sqlType = 0;
}

namespace {

int directionOf(const QString &mode)
{
    const QString m = mode.trimmed().toUpper();
    if (m == QLatin1String("OUT"))
        return adParamOutput;
    if (m == QLatin1String("INOUT"))
        return adParamInputOutput;
    return adParamInput;
}

} // namespace

QList<Declared> read(AdoConnection &conn, const QStringList &nameParts, int markers, const QString &separator)
{
    if (nameParts.isEmpty() || markers <= 0)
        return {};
    // The host folds an ordinary name to upper case, and keeps a delimited one.
    const QStringList parts = omb::catalogNameParts(nameParts, omb::NameFold::Upper);
    const bool qualified = parts.size() >= 2;
    QByteArray routine = parts.last().toUtf8();
    QByteArray library = qualified ? parts.at(parts.size() - 2).toUtf8() : QByteArray();
    const QString sep = separator.isEmpty() ? QStringLiteral(".") : separator;
    // An unqualified call finds its procedure along the SQL path, as the host
    // resolves it: the first library of CURRENT PATH (its names delimited,
    // joined by commas) that has one of the name. Under system naming the
    // path is the library list (*LIBL), which no catalog row matches: the
    // driver's description stands.
    const QString at = QStringLiteral("LOCATE('\"' CONCAT RTRIM(R.ROUTINE_SCHEMA) CONCAT '\"', CURRENT PATH)");
    const QByteArray sql = (QStringLiteral("SELECT ") + (qualified ? QStringLiteral("0") : at)
        + QStringLiteral(", P.SPECIFIC_NAME, P.PARAMETER_MODE, P.PARAMETER_NAME, P.DATA_TYPE, "
                         "P.CHARACTER_MAXIMUM_LENGTH, P.NUMERIC_PRECISION, P.NUMERIC_SCALE, P.CCSID FROM QSYS2")
        + sep + QStringLiteral("SYSPARMS P JOIN QSYS2") + sep
        + QStringLiteral("SYSPROCS R ON R.SPECIFIC_SCHEMA = P.SPECIFIC_SCHEMA AND R.SPECIFIC_NAME = P.SPECIFIC_NAME "
                         "WHERE R.ROUTINE_NAME = ? AND ")
        + (qualified ? QStringLiteral("R.ROUTINE_SCHEMA = ?") : at + QStringLiteral(" > 0"))
        + QStringLiteral(" ORDER BY 1, P.SPECIFIC_NAME, P.ORDINAL_POSITION"))
                               .toUtf8();
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!AdoOdbc::succeeded(SQLAllocHandle(SQL_HANDLE_STMT, SQLHDBC(conn.handle()), &st)))
        return {};
    struct Free
    {
        SQLHSTMT h;
        ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } guard { st };
    SQLLEN routineLength = routine.size(), libraryLength = library.size();
    if (!AdoOdbc::succeeded(SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
            SQLULEN(qMax<qsizetype>(routine.size(), 1)), 0, routine.data(), routine.size() + 1, &routineLength))
        || (qualified
            && !AdoOdbc::succeeded(SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                SQLULEN(qMax<qsizetype>(library.size(), 1)), 0, library.data(), library.size() + 1, &libraryLength)))
        || !AdoOdbc::succeeded(SQLExecDirect(st, (SQLCHAR *)sql.constData(), SQL_NTS)))
        return {};
    // Each procedure of the name (the host overloads a procedure by its
    // number of parameters) by its place in the path and its specific name.
    QMap<QPair<qint64, QString>, QList<Declared>> procedures;
    while (AdoOdbc::succeeded(SQLFetch(st))) {
        Declared d;
        const qint64 place = AdoOdbc::getText(st, 1).toLongLong();
        const QString specific = AdoOdbc::getText(st, 2).toString();
        d.direction = directionOf(AdoOdbc::getText(st, 3).toString());
        d.name = AdoOdbc::getText(st, 4).toString().trimmed();
        const QString type = AdoOdbc::getText(st, 5).toString();
        const qint64 length = AdoOdbc::getText(st, 6).toLongLong();
        const int precision = AdoOdbc::getText(st, 7).toInt();
        const int scale = AdoOdbc::getText(st, 8).toInt();
        const int ccsid = AdoOdbc::getText(st, 9).toInt();
        describe(d, type, length, precision, scale, ccsid);
        procedures[{ place, specific }].append(d);
    }
    // The first library's procedure that takes as many parameters as the call
    // has markers; two of them there is no telling which.
    QList<Declared> out;
    qint64 found = -1;
    for (auto p = procedures.cbegin(); p != procedures.cend(); ++p) {
        if (p.value().size() != markers)
            continue;
        if (found >= 0 && p.key().first != found)
            break;
        if (found >= 0)
            return {};
        found = p.key().first;
        out = p.value();
    }
    return out;
}

} // namespace AdoParametersCatalog
