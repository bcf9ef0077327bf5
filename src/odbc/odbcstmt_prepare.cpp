// Prepare: the column and parameter layouts a prepared statement describes,
// and the parameter directions of a procedure call.
#include <ombODBC400/odbcstmt.h>

#include "Hourglass.h"
#include "OdbcLayout.h"
#include "OdbcMemory.h"
#include "OdbcParmKind.h"
#include "OdbcTrap.h"
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcmodules.h>
#include <ombRuntime/DriverDates.h>
#include <ombRuntime/OdbcCatalogCalls.h>
#include <ombRuntime/SqlText.h>

#include <sqlext.h>

#include <QRegularExpression>

#include <algorithm>

using namespace odbcmodules;
using namespace ombodbc::detail;

void odbcstmt::releaseForPrepare()
{
    if (m_inUse) {
        // A statement whose cancel failed is not prepared again: the driver may
        // still hold addresses into the old buffers.
        if (!Cancel())
            throw OmbError(m_vberr, QString(), QString());
        track(SQLFreeStmt(m_h, SQL_UNBIND));
        if (!OK())
            RaiseOdbcError(11041);
    }
    reset();
}

namespace {

int rowsetArgument(const QVariant &ra)
{
    if (!ra.isValid())
        return 1;
    int v = 0;
    if (ra.metaType() == QMetaType::fromType<int>()) {
        // An int, the usual argument, is taken as it is: the general conversion
        // registers the error value's type at its first use, and those heap
        // blocks, placed between psqlODBC's connection and its first fetch,
        // slowed every later fetch by a sixth (bench_odbc_fetch).
        v = *static_cast<const int *>(ra.constData());
    } else {
        const QVariant n = SafeCLng(ra);
        if (VbErrorValue::is(n))
            RaiseRuntimeError(13);
        v = n.toInt();
    }
    if (v < -32768 || v > 32767)
        RaiseRuntimeError(6);
    return v;
}

} // namespace

bool odbcstmt::layoutColumns(bool proc, bool raise)
{
    auto fail = [&](int code) {
        if (raise)
            RaiseOdbcError(code);
        return false;
    };
    const size_t n = size_t(m_ncols) + 1;
    m_colName.assign(n, QString());
    m_colType.assign(n, 0);
    m_colPrecision.assign(n, 0);
    m_colScale.assign(n, 0);
    m_colNullable.assign(n, 0);
    m_colStart.assign(n, 0);
    m_colCType.assign(n, 0);
    m_colDateText.assign(n, 0);
    m_colWidth.assign(n, 0);

    std::vector<unsigned char> nameBuf(513, 0);
    for (int i = 1; i <= m_ncols; ++i) {
        m_failIndex = i;
        SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN precision = 0;
        track(SQLDescribeCol(
            m_h, SQLUSMALLINT(i), nameBuf.data(), 512, &nameLength, &type, &precision, &scale, &nullable));
        if (!OK())
            return fail(11053);
        m_colName[size_t(i)] = BufToStr(nameBuf, 0, std::clamp<qsizetype>(nameLength, 0, 511));
        m_colType[size_t(i)] = OdbcLayout::toOdbc2(type);
        m_colPrecision[size_t(i)] = precision;
        m_colScale[size_t(i)] = scale;
        m_colNullable[size_t(i)] = nullable;
    }

    const bool datesAsText = m_connection && omb::datesReadAsText(m_connection->HANDLE());
    SQLLEN offset = 0;
    for (int i = 1; i <= m_ncols; ++i) {
        m_failIndex = i;
        const SQLULEN prec = m_colPrecision[size_t(i)];
        SQLLEN width = 0;
        SQLSMALLINT ctype = 0;
        const SQLSMALLINT sqlType = m_colType[size_t(i)];
        if (datesAsText && (sqlType == SQL_DATE || sqlType == SQL_TIMESTAMP)) {
            // The driver's structure would hold a day it made up for a value
            // it cannot parse; its text tells such a value apart.
            m_colDateText[size_t(i)] = 1;
            width = omb::driverDateTextBytes;
            ctype = SQL_C_CHAR;
        }
        // A column laid out above takes none of the layouts below.
        switch (ctype ? SQLSMALLINT(0) : sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
            width = OdbcLayout::textBytes(prec) + 1;
            ctype = SQL_C_CHAR;
            break;
        case SQL_LONGVARCHAR:
            width = proc ? OdbcLayout::textBytes(prec) + 1 : 32001;
            ctype = SQL_C_CHAR;
            break;
        case SQL_BINARY:
            if (!proc) {
                width = SQLLEN(qMin<SQLULEN>(prec, 32000)) + 1;
                ctype = SQL_C_BINARY;
            }
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            // As text: a double would lose digits beyond the fifteenth.
            width = OdbcLayout::decimalBytes(prec);
            ctype = SQL_C_CHAR;
            break;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            width = 8;
            ctype = SQL_C_DOUBLE;
            break;
        case SQL_INTEGER:
        case SQL_SMALLINT:
            width = 4;
            ctype = SQL_C_LONG;
            break;
        case SQL_BIGINT:
            width = 8;
            ctype = SQL_C_SBIGINT;
            break;
        case SQL_DATE:
            width = 6;
            ctype = SQL_C_DATE;
            break;
        case SQL_TIME:
            width = 6;
            ctype = SQL_C_TIME;
            break;
        case SQL_TIMESTAMP:
            width = 16;
            ctype = SQL_C_TIMESTAMP;
            break;
        default:
            break;
        }
        if (ctype == 0) {
            m_rc = -199;
            return fail(11055);
        }
        m_colWidth[size_t(i)] = width;
        m_colCType[size_t(i)] = ctype;
        m_colStart[size_t(i)] = offset;
        offset += SQLLEN(m_rowSetSize) * width;
    }
    m_colStart[0] = offset; // total, read by the ProcPrep size check

    if (proc && raise && offset > 1048576 && m_rowSetSize > 2)
        return false; // the caller prepares again with fewer rows

    m_colBuf.assign(size_t(qMax<SQLLEN>(offset, 1)), 0);
    m_colInd.assign(size_t(m_rowSetSize) * size_t(m_ncols), 0);
    for (int i = 1; i <= m_ncols; ++i) {
        m_failIndex = i;
        track(SQLBindCol(m_h, SQLUSMALLINT(i), OdbcLayout::toOdbc3(m_colCType[size_t(i)]),
            m_colBuf.data() + m_colStart[size_t(i)], m_colWidth[size_t(i)], &colInd(0, i)));
        if (!OK()) {
            SQLFreeStmt(m_h, SQL_UNBIND);
            return fail(11056);
        }
    }
    m_failIndex = 0;
    return true;
}

void odbcstmt::resetParmLayout(int rows, SQLLEN indicator)
{
    const size_t n = size_t(m_nparms) + 1;
    m_parmType.assign(n, 0);
    m_parmSize.assign(n, 0);
    m_parmScale.assign(n, 0);
    m_parmNullable.assign(n, 0);
    m_parmBindType.assign(n, 0);
    m_parmKind.assign(n, pkNone);
    m_parmCType.assign(n, 0);
    m_parmDateText.assign(n, 0);
    m_parmWidth.assign(n, 0);
    m_parmStart.assign(n + 1, 0);
    m_parmMaxLen.assign(n, 0);
    m_parmMaxChars.assign(n, 0);
    m_parmIndBase = 0;
    m_parmIndRows = rows;
    m_parmInd.assign(size_t(rows) * size_t(m_nparms), indicator);
}

void odbcstmt::describeParms(bool proc)
{
    resetParmLayout(m_mrPrepRows, SQL_NULL_DATA);
    // A procedure's dates come back through the buffer, where the driver's
    // structure would hold a day it made up for a value it cannot parse.
    const bool datesAsText = proc && m_connection && omb::datesReadAsText(m_connection->HANDLE());

    for (int i = 1; i <= m_nparms; ++i) {
        m_failIndex = i;
        SQLSMALLINT type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        track(SQLDescribeParam(m_h, SQLUSMALLINT(i), &type, &size, &scale, &nullable));
        if (!OK())
            RaiseOdbcError(11058);
        m_parmType[size_t(i)] = OdbcLayout::toOdbc2(type);
        m_parmSize[size_t(i)] = size;
        m_parmScale[size_t(i)] = scale;
        m_parmNullable[size_t(i)] = nullable;
    }
    for (int i = 1; i <= m_nparms; ++i) {
        const size_t k = size_t(i);
        const SQLULEN size = m_parmSize[k];
        int kind = pkNone;
        SQLSMALLINT ctype = 0;
        SQLLEN width = 0;
        SQLLEN maxChars = 0;
        switch (m_parmType[k]) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
            kind = pkChar;
            ctype = SQL_C_CHAR;
            width = OdbcLayout::textBytes(size) + 1;
            maxChars = size > 0 && size < 0x7fffffff ? SQLLEN(size) : width - 1;
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
            if (proc) {
                kind = pkChar;
                ctype = SQL_C_BINARY;
                width = SQLLEN(qMin<SQLULEN>(size, 32000)) + 1;
                maxChars = width - 1;
            }
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            kind = pkDouble;
            ctype = SQL_C_CHAR; // exact decimal text
            width = OdbcLayout::decimalBytes(size);
            maxChars = width - 1;
            break;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            kind = pkDouble;
            ctype = SQL_C_DOUBLE;
            width = 8;
            break;
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT:
            kind = pkLong;
            ctype = SQL_C_LONG;
            width = 4;
            break;
        case SQL_BIGINT:
            kind = pkBigInt;
            ctype = SQL_C_SBIGINT;
            width = 8;
            break;
        case SQL_DATE:
            kind = pkDate;
            ctype = SQL_C_DATE;
            width = 6;
            break;
        case SQL_TIME:
            kind = pkTime;
            ctype = SQL_C_TIME;
            width = 6;
            break;
        case SQL_TIMESTAMP:
            kind = pkTimestamp;
            ctype = SQL_C_TIMESTAMP;
            width = 16;
            break;
        default:
            break;
        }
        if (datesAsText && (kind == pkDate || kind == pkTimestamp)) {
            m_parmDateText[k] = 1;
            ctype = SQL_C_CHAR;
            width = omb::driverDateTextBytes;
            maxChars = width - 1;
        }
        m_parmKind[k] = kind;
        m_parmCType[k] = ctype;
        m_parmWidth[k] = width;
        m_parmMaxLen[k] = kind == pkChar || ctype == SQL_C_CHAR ? width - 1 : width;
        m_parmMaxChars[k] = maxChars > 0 ? maxChars : width;
        m_parmStart[k + 1] = m_parmStart[k] + width * m_mrPrepRows;
    }
    m_failIndex = 0;
    if (!proc)
        return;

    m_parmBuf.assign(size_t(m_parmStart[size_t(m_nparms) + 1]) + 1, 0);
    odbcmem::fill(m_parmBuf.data(), 0, qsizetype(m_parmBuf.size()));
    for (int i = 1; i <= m_nparms; ++i) {
        const size_t k = size_t(i);
        m_failIndex = i;
        parmInd(0, i) = SQL_NULL_DATA;
        // A parameter without a value kind is bound as a NULL text of no length.
        const SQLSMALLINT ctype = m_parmKind[k] == pkNone ? SQLSMALLINT(SQL_C_CHAR) : m_parmCType[k];
        const SQLSMALLINT sqlType = m_parmType[k] == 0 ? SQLSMALLINT(SQL_VARCHAR) : m_parmType[k];
        const SQLSMALLINT direction = m_procDirections.size() == size_t(m_nparms) ? m_procDirections[k - 1]
                                                                                  : SQLSMALLINT(SQL_PARAM_INPUT_OUTPUT);
        track(
            SQLBindParameter(m_h, SQLUSMALLINT(i), direction, OdbcLayout::toOdbc3(ctype), OdbcLayout::toOdbc3(sqlType),
                m_parmSize[k], m_parmScale[k], m_parmBuf.data() + m_parmStart[k], m_parmMaxLen[k], &parmInd(0, i)));
        if (!OK()) {
            SQLFreeStmt(m_h, SQL_RESET_PARAMS);
            RaiseOdbcError(11059);
        }
    }
    m_failIndex = 0;
}

bool odbcstmt::prepBody(const QString &S, const QVariant &ra, bool proc)
{
    const int rowset = rowsetArgument(ra);
    if (rowset < 1 || (proc && rowset > 1000))
        RaiseOdbcError(11070);
    releaseForPrepare();
    if (!m_h) {
        m_rc = -99;
        RaiseOdbcError(11047);
    }
    if (proc)
        m_mrPrepRows = 1;
    // Under ODBC 3 the row array size also governs SQLFetch: it is always set,
    // so that a rowset of 1 never fetches into a buffer laid out for more.
    track(SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, OdbcLayout::intAttr(rowset), 0));
    if (!OK())
        RaiseOdbcError(11060);
    {
        Hourglass busy;
        QByteArray text = S.toUtf8();
        track(SQLPrepare(m_h, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS));
    }
    if (!OK())
        RaiseOdbcError(11050);
    m_rowSetSize = rowset;
    m_inUse = true;
    m_rowStatus.assign(size_t(rowset), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, &m_rowsFetched, 0);

    SQLSMALLINT cols = 0, parms = 0;
    track(SQLNumResultCols(m_h, &cols));
    if (!OK())
        RaiseOdbcError(11051);
    track(SQLNumParams(m_h, &parms));
    if (!OK())
        RaiseOdbcError(11052);
    m_ncols = cols;
    if (m_ncols > 0 && !layoutColumns(proc, true))
        return false; // ProcPrep: the buffer is too big for this rowset
    m_nparms = parms;
    m_procDirections.clear();
    if (proc && m_nparms > 0)
        m_procDirections = parameterDirections(S);
    if (m_nparms > 0)
        describeParms(proc);
    m_failIndex = 0;
    return true;
}

bool odbcstmt::Prep(const QString &S, const QVariant &ra)
{
    return odbcTrapped(m_vberr, [&] { prepBody(S, ra, false); });
}

bool odbcstmt::ProcPrep(const QString &S, const QVariant &ra)
{
    return odbcTrapped(m_vberr, [&] {
        QVariant rows = ra;
        while (!prepBody(S, rows, true)) {
            const SQLLEN total = m_colStart[0];
            const SQLLEN rowWidth = total / m_rowSetSize;
            rows = MaxLong(int(1048576 / qMax<SQLLEN>(rowWidth, 1)), 2);
        }
    });
}

bool odbcstmt::ProcSRS()
{
    SQLSMALLINT cols = 0;
    track(SQLNumResultCols(m_h, &cols));
    if (!OK())
        return false;
    m_inUse = true;
    m_ncols = cols;
    if (m_ncols <= 0)
        return true;
    SQLFreeStmt(m_h, SQL_UNBIND);
    m_rowStatus.assign(size_t(m_rowSetSize), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, &m_rowsFetched, 0);
    try {
        return layoutColumns(true, false);
    } catch (const OmbError &) {
        return false;
    }
}

// The directions SQLProcedureColumns gives the parameters of a routine, by
// its name parts (library first) as the catalog keeps them.
std::vector<SQLSMALLINT> odbcstmt::catalogDirections(QStringList parts) const
{
    QByteArray proc = parts.takeLast().toUtf8();
    QByteArray schema = parts.isEmpty() ? QByteArray() : parts.takeLast().toUtf8();
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!SqlOK(SQLAllocHandle(SQL_HANDLE_STMT, m_connection->HANDLE(), &h)))
        return {};
    std::vector<SQLSMALLINT> directions;
    SQLRETURN rc = omb::procedureColumns(m_connection->HANDLE(), h, nullptr, 0,
        schema.isEmpty() ? nullptr : reinterpret_cast<SQLCHAR *>(schema.data()), SQLSMALLINT(schema.size()),
        reinterpret_cast<SQLCHAR *>(proc.data()), SQLSMALLINT(proc.size()), nullptr, 0);
    SQLSMALLINT columnType = 0;
    SQLLEN ind = 0;
    if (SqlOK(rc))
        rc = SQLBindCol(h, 5, SQL_C_SSHORT, &columnType, sizeof columnType, &ind);
    while (SqlOK(rc) && SqlOK(SQLFetch(h))) {
        switch (columnType) {
        case SQL_PARAM_INPUT:
        case SQL_PARAM_INPUT_OUTPUT:
        case SQL_PARAM_OUTPUT:
            directions.push_back(columnType);
            break;
        case SQL_RETURN_VALUE:
            directions.insert(directions.begin(), SQLSMALLINT(SQL_PARAM_OUTPUT));
            break;
        default:
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return directions;
}

// Directions of the markers of "call name(?, ...)" or "{? = call name(...)}",
// from the catalog: drivers that return output parameters as a result row
// (psqlODBC) map that row onto the output markers and refuse input-only
// parameters bound for output. Empty when the text or catalog does not tell.
std::vector<SQLSMALLINT> odbcstmt::parameterDirections(const QString &callText) const
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*\\{?\\s*(\\?\\s*=\\s*)?call\\s+([^\\s(]+)\\s*\\(([^()'\"]*)\\)\\s*\\}?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(callText);
    if (!m.hasMatch() || !m_connection)
        return {};
    // Every argument must be a marker, so that markers and parameters line up.
    const QStringList args = m.captured(3).split(QLatin1Char(','));
    for (const QString &a : args) {
        if (a.trimmed() != QLatin1String("?"))
            return {};
    }
    const bool returnValue = !m.captured(1).isEmpty();
    std::vector<SQLSMALLINT> directions;
    for (const omb::NameFold fold : omb::catalogNameFolds) {
        directions = catalogDirections(omb::catalogNameParts(m.captured(2).split(QLatin1Char('.')), fold));
        if (!directions.empty())
            break;
    }
    if (!returnValue && !directions.empty() && directions.size() == size_t(m_nparms) + 1)
        return {}; // a return value the text does not take
    return directions.size() == size_t(m_nparms) ? directions : std::vector<SQLSMALLINT>();
}
