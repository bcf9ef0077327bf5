// Life cycle, options, the describe accessors and the diagnostics.
#include <ombODBC400/odbcstmt.h>

#include "Hourglass.h"
#include "OdbcLayout.h"
#include "OdbcTrap.h"
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcmodules.h>

#include <sqlext.h>

using namespace odbcmodules;
using namespace ombodbc::detail;

odbcstmt::odbcstmt()
{
    clear();
}

odbcstmt::~odbcstmt() = default;

// Every driver call passes through here, so OK and the diagnostic readers reflect the latest call,
// with diagnostics starting again at record 1.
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

// m_h is cleared before reset, so reset touches no driver attributes here; killBody and the
// constructor rely on that.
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
    // Index 0 of each describe vector is unused, because columns and parameters count from 1 and
    // the accessors check the index against m_ncols or m_nparms.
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
    // Runs only when parameter-array attributes were set, and puts back a parameter set size of 1
    // with no status or offset pointers.
    if (!m_h || !m_paramArrayAttrs)
        return;
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAMSET_SIZE, OdbcLayout::intAttr(1), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_OPERATION_PTR, nullptr, 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_BIND_OFFSET_PTR, nullptr, 0);
    m_paramArrayAttrs = false;
}

// ---- Make, Kill, Cancel ------------------------------------------------------

void odbcstmt::makeBody(const std::shared_ptr<odbccon> &C)
{
    // An existing handle is freed first, so Make on a live statement replaces it.
    if (m_h)
        Kill();
    SQLHSTMT h = SQL_NULL_HSTMT;
    // A null connection passes SQL_NULL_HDBC, which fails to allocate and raises before C is used.
    track(SQLAllocHandle(SQL_HANDLE_STMT, C ? C->HANDLE() : SQL_NULL_HDBC, &h));
    if (!SqlOK(m_rc))
        RaiseOdbcError(11003);
    m_h = h;
    m_connection = C;
    // The connection keeps a shared_ptr to this statement until Kill, or the connection's
    // disconnect, drops it.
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
    // The driver's free result is kept, raised only after the object is cleared, and put back into
    // m_rc, which clear zeroed.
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
    // Does nothing unless the statement is marked in use.
    if (!m_inUse)
        return;
    track(SQLCancel(m_h));
    if (!SqlOK(m_rc))
        RaiseOdbcError(11040);
    // After the cancel, column bindings and parameters are released and the cursor is closed; only
    // the close result decides the second error.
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

// Forces the in-use mark so the full cancel sequence runs, which unbinds columns even when no
// cursor is open.
bool odbcstmt::Cancel_unc()
{
    m_inUse = true;
    return Cancel();
}

// ---- Options -----------------------------------------------------------------

void odbcstmt::setOptionBody(int o, std::int32_t v)
{
    track(SQLSetStmtAttr(m_h, SQLINTEGER(o), OdbcLayout::intAttr(v), 0));
    if (!SqlOK(m_rc))
        RaiseOdbcError(11060);
}

bool odbcstmt::SetOption(int o, std::int32_t v)
{
    // Options whose value is an address would hand the driver a number as pointer.
    switch (o) {
    // Rejected without any driver call; m_vberr is set directly because no trap runs.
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

// Unlike SetOption, this refuses no attribute and raises nothing: the driver's return code is the
// result, and m_vberr is left untouched.
QVariant odbcstmt::SetStmtAttr(std::int32_t Attr, std::int32_t Vlu, std::int32_t Strl)
{
    track(SQLSetStmtAttr(m_h, Attr, OdbcLayout::intAttr(Vlu), Strl));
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
        // Each attribute is set only if the previous one succeeded, and the rowset size is left
        // alone while the statement is in use.
        track(SQLSetStmtAttr(m_h, SQL_ATTR_CONCURRENCY, OdbcLayout::intAttr(conc), 0));
        if (SqlOK(m_rc))
            track(SQLSetStmtAttr(m_h, SQL_ATTR_CURSOR_TYPE, OdbcLayout::intAttr(cursorType), 0));
        if (SqlOK(m_rc) && ks > 0)
            track(SQLSetStmtAttr(m_h, SQL_ATTR_KEYSET_SIZE, OdbcLayout::intAttr(ks), 0));
        if (SqlOK(m_rc) && rs > 0 && !m_inUse)
            track(SQLSetStmtAttr(m_h, SQL_ROWSET_SIZE, OdbcLayout::intAttr(rs), 0));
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
        // One byte is kept back for the terminator; a name longer than 256 bytes is reported at
        // full length and cut to 256 below.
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
    // -1 marks a failed call, since 0 is a valid count.
    return OK() ? n : -1;
}

int odbcstmt::RowStatus(int r) const
{
    // Rows here count from 0, and with a rowset of one row the answer is always 0.
    if (m_rowSetSize >= 2 && r >= 0 && r < m_rowSetSize)
        return m_rowStatus[size_t(r)];
    return 0;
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
    // The match ignores case and surrounding spaces, the first matching column wins, and 0 means
    // no match.
    const QString wanted = n.toString().trimmed().toUpper();
    for (int i = 1; i <= m_ncols; ++i) {
        if (m_colName[size_t(i)].trimmed().toUpper() == wanted)
            return i;
    }
    return 0;
}

int odbcstmt::pType(int C) const
{
    // Both m_nparms and the vector size bound the index, so a count larger than the described
    // vectors answers 0.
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
    // The record is also kept in m_lastError as a list.
    m_lastError = r.toList();
    return r;
}

// Errd shows the message text and returns the native code, while Errnum returns the code without
// showing it.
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
