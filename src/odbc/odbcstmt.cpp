// Life cycle, options, prepare, describe and the result buffers.
#include <ombODBC400/odbcstmt.h>

#include "OdbcLayout.h"
#include "OdbcMemory.h"
#include "OdbcParmKind.h"
#include "OdbcTrap.h"
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>

#include <sqlext.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace odbcmodules;
using namespace ombodbc::detail;

namespace {

struct Hourglass
{
    Hourglass() { PushHourglass(); }
    ~Hourglass() { PopHourglass(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

SQLPOINTER intAttr(SQLLEN v)
{
    return reinterpret_cast<SQLPOINTER>(v);
}

} // namespace

odbcstmt::odbcstmt()
{
    clear();
}

odbcstmt::~odbcstmt() = default;

int odbcstmt::track(int rc)
{
    m_rc = rc;
    m_diagNext = 1;
    return rc;
}

bool odbcstmt::OK() const
{
    return SqlOK(m_rc);
}

void odbcstmt::clear()
{
    m_h = nullptr;
    m_inUse = false;
    m_rc = 0;
    m_connection.reset();
    m_paramArrayAttrs = false;
    m_bulkAttrs = false;
    reset();
}

void odbcstmt::reset()
{
    if (m_h) {
        // The driver must not keep addresses into arrays that shrink below.
        SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        clearParamArrayAttrs();
    }
    m_rowSetSize = 1;
    m_mrPrepRows = 1;
    m_ncols = 0;
    m_nparms = 0;
    m_colName.assign(1, QString());
    m_colType.assign(1, 0);
    m_colPrecision.assign(1, 0);
    m_colScale.assign(1, 0);
    m_colNullable.assign(1, 0);
    m_parmType.assign(1, 0);
    m_parmSize.assign(1, 0);
    m_parmScale.assign(1, 0);
    m_parmNullable.assign(1, 0);
    m_parmBindType.assign(1, 0);
    m_parmInd.assign(1, 0);
    m_parmIndBase = 0;
    m_parmIndRows = 1;
    m_arrayRowOffset = 0;
    m_colBuf.assign(1, 0);
    m_rowStatus.assign(1, 0);
}

void odbcstmt::clearParamArrayAttrs()
{
    if (!m_h || !m_paramArrayAttrs)
        return;
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAMSET_SIZE, intAttr(1), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_OPERATION_PTR, nullptr, 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_BIND_OFFSET_PTR, nullptr, 0);
    m_paramArrayAttrs = false;
}

// ---- Make, Kill, Cancel ------------------------------------------------------

void odbcstmt::makeBody(const std::shared_ptr<odbccon> &C)
{
    if (m_h)
        Kill();
    SQLHSTMT h = SQL_NULL_HSTMT;
    track(SQLAllocHandle(SQL_HANDLE_STMT, C ? C->HANDLE() : SQL_NULL_HDBC, &h));
    if (!SqlOK(m_rc))
        RaiseOdbcError(11003);
    m_h = h;
    m_connection = C;
    C->AddStmt(shared_from_this());
}

bool odbcstmt::Make(const std::shared_ptr<odbccon> &C)
{
    return odbcTrapped(m_vberr, [&] { makeBody(C); });
}

void odbcstmt::killBody()
{
    if (!m_h)
        return;
    // The connection's reference may be the last one.
    const std::shared_ptr<odbcstmt> self = shared_from_this();
    const int rc = track(SQLFreeHandle(SQL_HANDLE_STMT, m_h));
    if (m_connection)
        m_connection->DropStmt(m_h);
    // The handle is gone either way: do not touch it in the clear.
    m_h = nullptr;
    clear();
    if (!SqlOK(rc)) {
        m_rc = rc;
        RaiseOdbcError(11002);
    }
}

bool odbcstmt::Kill()
{
    return odbcTrapped(m_vberr, [&] { killBody(); });
}

void odbcstmt::cancelBody()
{
    if (!m_inUse)
        return;
    track(SQLCancel(m_h));
    if (!SqlOK(m_rc))
        RaiseOdbcError(11040);
    SQLFreeStmt(m_h, SQL_UNBIND);
    SQLFreeStmt(m_h, SQL_RESET_PARAMS);
    const int closeRc = track(SQLFreeStmt(m_h, SQL_CLOSE));
    m_inUse = false;
    reset();
    m_rc = closeRc;
    if (!SqlOK(closeRc))
        RaiseOdbcError(11041);
}

bool odbcstmt::Cancel()
{
    return odbcTrapped(m_vberr, [&] { cancelBody(); });
}

bool odbcstmt::Cancel_unc()
{
    m_inUse = true;
    return Cancel();
}

// ---- Options -----------------------------------------------------------------

void odbcstmt::setOptionBody(int o, std::int32_t v)
{
    track(SQLSetStmtAttr(m_h, SQLINTEGER(o), intAttr(v), 0));
    if (!SqlOK(m_rc))
        RaiseOdbcError(11060);
}

bool odbcstmt::SetOption(int o, std::int32_t v)
{
    // Options whose value is an address would hand the driver a number as pointer.
    switch (o) {
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
    case SQL_ATTR_PARAM_OPERATION_PTR:
    case SQL_ATTR_PARAM_STATUS_PTR:
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
    case SQL_ATTR_ROW_OPERATION_PTR:
    case SQL_ATTR_ROW_STATUS_PTR:
    case SQL_ATTR_ROWS_FETCHED_PTR:
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
    case SQL_ATTR_PARAMSET_SIZE:
    case SQL_ATTR_ROW_BIND_TYPE:
    case SQL_ATTR_PARAM_BIND_TYPE:
        // Sizes and addresses belong to the buffers this object lays out.
        m_rc = SQL_ERROR;
        m_vberr = errorNumber(11060);
        return false;
    default:
        return odbcTrapped(m_vberr, [&] { setOptionBody(o, v); });
    }
}

QVariant odbcstmt::SetStmtAttr(std::int32_t Attr, std::int32_t Vlu, std::int32_t Strl)
{
    track(SQLSetStmtAttr(m_h, Attr, intAttr(Vlu), Strl));
    return QVariant::fromValue(std::int32_t(m_rc));
}

bool odbcstmt::SetScrollOptions(int conc, std::int32_t ks, int rs)
{
    return odbcTrapped(m_vberr, [&] {
        // SQLSetScrollOptions as the ODBC 3 driver manager maps it.
        SQLLEN cursorType = SQL_CURSOR_FORWARD_ONLY;
        if (ks == SQL_SCROLL_DYNAMIC)
            cursorType = SQL_CURSOR_DYNAMIC;
        else if (ks == SQL_SCROLL_KEYSET_DRIVEN || ks > 0)
            cursorType = SQL_CURSOR_KEYSET_DRIVEN;
        else if (ks == SQL_SCROLL_STATIC)
            cursorType = SQL_CURSOR_STATIC;
        track(SQLSetStmtAttr(m_h, SQL_ATTR_CONCURRENCY, intAttr(conc), 0));
        if (SqlOK(m_rc))
            track(SQLSetStmtAttr(m_h, SQL_ATTR_CURSOR_TYPE, intAttr(cursorType), 0));
        if (SqlOK(m_rc) && ks > 0)
            track(SQLSetStmtAttr(m_h, SQL_ATTR_KEYSET_SIZE, intAttr(ks), 0));
        if (SqlOK(m_rc) && rs > 0 && !m_inUse)
            track(SQLSetStmtAttr(m_h, SQL_ROWSET_SIZE, intAttr(rs), 0));
        if (!SqlOK(m_rc))
            RaiseOdbcError(11061);
    });
}

bool odbcstmt::SetCursorName(const QString &S)
{
    return odbcTrapped(m_vberr, [&] {
        QByteArray name = S.toUtf8();
        track(SQLSetCursorName(m_h, reinterpret_cast<SQLCHAR *>(name.data()), SQLSMALLINT(name.size())));
        if (!SqlOK(m_rc))
            RaiseOdbcError(11093);
    });
}

QVariant odbcstmt::GetCursorName()
{
    if (!m_h)
        return QString();
    QVariant out;
    odbcSilent([&] {
        std::vector<unsigned char> buf(257, 0);
        SQLSMALLINT length = 0;
        track(SQLGetCursorName(m_h, buf.data(), SQLSMALLINT(buf.size() - 1), &length));
        if (!SqlOK(m_rc))
            RaiseOdbcError(11091);
        if (length < 0)
            RaiseOdbcError(11092);
        out = BufToStr(buf, 0, qMin<qsizetype>(length, qsizetype(buf.size()) - 1));
    });
    return out;
}

int odbcstmt::ancols()
{
    SQLSMALLINT n = 0;
    track(SQLNumResultCols(m_h, &n));
    return OK() ? n : -1;
}

int odbcstmt::RowStatus(int r) const
{
    if (m_rowSetSize >= 2 && r >= 0 && r < m_rowSetSize)
        return m_rowStatus[size_t(r)];
    return 0;
}

// ---- Prepare -----------------------------------------------------------------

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

    SQLLEN offset = 0;
    for (int i = 1; i <= m_ncols; ++i) {
        m_failIndex = i;
        const SQLULEN prec = m_colPrecision[size_t(i)];
        SQLLEN width = 0;
        SQLSMALLINT ctype = 0;
        switch (m_colType[size_t(i)]) {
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
        m_parmKind[k] = kind;
        m_parmCType[k] = ctype;
        m_parmWidth[k] = width;
        m_parmMaxLen[k] = kind == pkChar || (kind == pkDouble && ctype == SQL_C_CHAR) ? width - 1 : width;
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
    track(SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, intAttr(rowset), 0));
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
    QStringList parts = m.captured(2).split(QLatin1Char('.'));
    for (QString &p : parts) {
        if (p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')) && p.size() >= 2)
            p = p.mid(1, p.size() - 2);
    }
    QByteArray proc = parts.takeLast().toUtf8();
    QByteArray schema = parts.isEmpty() ? QByteArray() : parts.takeLast().toUtf8();

    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!SqlOK(SQLAllocHandle(SQL_HANDLE_STMT, m_connection->HANDLE(), &h)))
        return {};
    std::vector<SQLSMALLINT> directions;
    SQLRETURN rc
        = SQLProcedureColumns(h, nullptr, 0, schema.isEmpty() ? nullptr : reinterpret_cast<SQLCHAR *>(schema.data()),
            SQLSMALLINT(schema.size()), reinterpret_cast<SQLCHAR *>(proc.data()), SQLSMALLINT(proc.size()), nullptr, 0);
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
    if (!returnValue && !directions.empty() && directions.size() == size_t(m_nparms) + 1)
        return {}; // a return value the text does not take
    return directions.size() == size_t(m_nparms) ? directions : std::vector<SQLSMALLINT>();
}

// ---- Column describe accessors ---------------------------------------------------

QString odbcstmt::ColName(int c) const
{
    return c >= 1 && c <= m_ncols ? m_colName[size_t(c)] : QString();
}

int odbcstmt::ColType(int c) const
{
    return c >= 1 && c <= m_ncols ? m_colType[size_t(c)] : 0;
}

std::int64_t odbcstmt::ColPrecision(int c) const
{
    return c >= 1 && c <= m_ncols ? std::int64_t(m_colPrecision[size_t(c)]) : 0;
}

int odbcstmt::ColNullable(int c) const
{
    return c >= 1 && c <= m_ncols ? m_colNullable[size_t(c)] : 0;
}

QVariant odbcstmt::ColScale(int c) const
{
    return QVariant::fromValue(std::int16_t(c >= 1 && c <= m_ncols ? m_colScale[size_t(c)] : 0));
}

int odbcstmt::ColTypeAdo(int c) const
{
    return ODBCtoADOType(ColType(c));
}

int odbcstmt::GetColNum(const QVariant &n) const
{
    const QString wanted = n.toString().trimmed().toUpper();
    for (int i = 1; i <= m_ncols; ++i) {
        if (m_colName[size_t(i)].trimmed().toUpper() == wanted)
            return i;
    }
    return 0;
}

int odbcstmt::pType(int C) const
{
    return C >= 1 && C <= m_nparms && size_t(C) < m_parmType.size() ? m_parmType[size_t(C)] : 0;
}

std::int64_t odbcstmt::Pprec(int C) const
{
    return C >= 1 && C <= m_nparms && size_t(C) < m_parmSize.size() ? std::int64_t(m_parmSize[size_t(C)]) : 0;
}

int odbcstmt::pScale(int C) const
{
    return C >= 1 && C <= m_nparms && size_t(C) < m_parmScale.size() ? m_parmScale[size_t(C)] : 0;
}

int odbcstmt::PNullable(int C) const
{
    return C >= 1 && C <= m_nparms && size_t(C) < m_parmNullable.size() ? m_parmNullable[size_t(C)] : 0;
}

// ---- Diagnostics -------------------------------------------------------------------

OdbcDiag::Record odbcstmt::readDiag()
{
    if (!m_h)
        return OdbcDiag::inactive();
    const OdbcDiag::Record r = OdbcDiag::read(SQL_HANDLE_STMT, m_h, m_diagNext);
    m_lastError = r.toList();
    return r;
}

int odbcstmt::Errd()
{
    const OdbcDiag::Record r = readDiag();
    showMessage(OdbcDiag::messageText(r));
    return r.native;
}

int odbcstmt::Errnum()
{
    return readDiag().native;
}

QString odbcstmt::ErrorDescription()
{
    return OdbcDiag::messageText(readDiag());
}
