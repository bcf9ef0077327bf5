// Parameters: single-row binding, parameter arrays and bulk adds.
#include <ombODBC400/odbcstmt.h>

#include "OdbcLayout.h"
#include "OdbcParmKind.h"
#include "OdbcTrap.h"
#include "ParmValueWriter.h"
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbcmodules.h>

#include <ombRuntime/DbNull.h>

#include <QDateTime>

#include <sqlext.h>

#include <algorithm>
#include <limits>

using namespace odbcmodules;
using namespace ombodbc::detail;

using WriteResult = ParmValueWriter::Result;
using TextFrom = ParmValueWriter::TextFrom;

namespace {

// A date for a slot the driver reads as its text, in the form the server reads
// whatever its settings; what is no date comes back as the error value, which
// the writer refuses.
QVariant dateAsDriverText(const QVariant &v, bool dateOnly)
{
    // DbNull passes through unchanged.
    if (omb::isDbNull(v))
        return v;
    const QVariant d = SafeCDate(v);
    if (VbErrorValue::is(d))
        return d;
    const QDateTime dt = d.toDateTime();
    // Gives ISO order, year-month-day, and for timestamps a 24-hour time with milliseconds.
    return dateOnly ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

SQLLEN &odbcstmt::parmInd(int r, int C)
{
    // Indicator rows are numbered from m_parmIndBase (0 after BindArray and MrRebind, 1 after
    // BindVM), with m_parmIndRows entries per parameter. With base 1 and 5 rows, parameter 3 at
    // row 2 is entry 2*5+1 = 11. Anything out of range raises runtime error 9.
    const int row = r - m_parmIndBase;
    if (C < 1 || C > m_nparms || row < 0 || row >= m_parmIndRows
        || size_t(C - 1) * size_t(m_parmIndRows) + size_t(row) >= m_parmInd.size())
        RaiseRuntimeError(9);
    return m_parmInd[size_t(C - 1) * size_t(m_parmIndRows) + size_t(row)];
}

// ---- Single-row values ---------------------------------------------------------

bool odbcstmt::Bind(const QVariantList &v)
{
    // An empty list succeeds only for a statement with no parameters.
    if (v.isEmpty())
        return m_nparms == 0;
    const QVariantList copy = v;
    return BindArray(copy);
}

void odbcstmt::bindArrayBody(const QVariantList &v)
{
    if (v.isEmpty()) {
        if (m_nparms > 0)
            RaiseOdbcError(11034);
        return;
    }
    if (!m_h)
        RaiseOdbcError(11031);
    if (v.size() != m_nparms)
        RaiseOdbcError(11032);
    // Statements prepared for parameter arrays of more than one row refuse single-row binding with
    // 11201.
    if (m_mrPrepRows > 1)
        RaiseOdbcError(11201);
    SQLFreeStmt(m_h, SQL_RESET_PARAMS);
    // Clears any earlier parameter array so the driver reads one row of values.
    clearParamArrayAttrs();

    const size_t n = size_t(m_nparms);
    m_parmIndBase = 0;
    m_parmIndRows = 1;
    // One indicator per parameter, at m_parmInd[k-1]. m_parmBindType is indexed 1 to n, so its
    // entry 0 is unused.
    m_parmInd.assign(n, 0);
    m_parmBindType.assign(n + 1, 0);
    // The C type follows the value's type.
    std::vector<SQLLEN> offset(n + 1, 0), bufferLength(n + 1, 0);
    SQLLEN running = 0;
    for (int i = 1; i <= m_nparms; ++i) {
        const QVariant &value = v.at(i - 1);
        const size_t k = size_t(i);
        m_failIndex = i - 1;
        SQLSMALLINT &bindType = m_parmBindType[k];
        SQLLEN room = 0;
        // DbNull is bound as a one-byte character slot.
        if (omb::isDbNull(value)) {
            bindType = SQL_C_CHAR;
            bufferLength[k] = 1;
            room = 1;
        } else {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
                bindType = SQL_C_LONG;
                bufferLength[k] = room = 4;
                break;
            case QMetaType::LongLong:
                bindType = SQL_C_SBIGINT;
                bufferLength[k] = room = 8;
                break;
            case QMetaType::QDateTime:
            case QMetaType::QDate:
            case QMetaType::QTime:
                bindType = SQL_C_TIMESTAMP;
                bufferLength[k] = room = 16;
                break;
            case QMetaType::QString:
                // Byte counts, not character counts: the text goes out as UTF-8, with a closing zero.
                bindType = SQL_C_CHAR;
                // A five-character ASCII string gives bufferLength 5 and room 6.
                bufferLength[k] = value.toString().toUtf8().size();
                room = bufferLength[k] + 1;
                break;
            case QMetaType::Float:
            case QMetaType::Double:
                bindType = SQL_C_DOUBLE;
                bufferLength[k] = room = 8;
                break;
            // Any other value type raises 11035 while slots are still being sized, before
            // m_parmBuf is touched.
            default:
                RaiseOdbcError(11035);
            }
        }
        // Slots are packed end to end in the order of the values. An int then a three-byte string
        // gives offsets 0 and 4, and 8 bytes in all.
        offset[k] = running;
        running += room;
    }
    m_parmBuf.assign(size_t(qMax<SQLLEN>(running, 1)), 0);
    for (int i = 1; i <= m_nparms; ++i) {
        const size_t k = size_t(i);
        m_failIndex = i - 1;
        unsigned char *p = m_parmBuf.data() + offset[k];
        const ParmSlot slot { p, m_parmBindType[k], false, bufferLength[k], std::numeric_limits<SQLLEN>::max() };
        // Any result other than Written raises 11035 for this parameter.
        if (ParmValueWriter::write(v.at(i - 1), slot, m_parmInd[k - 1], TextFrom::TextOnly) != WriteResult::Written)
            RaiseOdbcError(11035);
        m_failIndex = i;
        const SQLSMALLINT sqlType
            = m_parmType.size() > k && m_parmType[k] != 0 ? m_parmType[k] : SQLSMALLINT(SQL_VARCHAR);
        const SQLULEN size = m_parmSize.size() > k ? m_parmSize[k] : 0;
        SQLSMALLINT scale = m_parmScale.size() > k ? m_parmScale[k] : 0;
        // ODBC reads a timestamp's scale as its fractional-second digits, so at least 3 keeps the
        // milliseconds.
        if (m_parmBindType[k] == SQL_C_TIMESTAMP && sqlType == SQL_TIMESTAMP)
            scale = qMax<SQLSMALLINT>(scale, 3);
        // Bound as input-output, so the driver may write returned values back into m_parmBuf and
        // m_parmInd, where GetParm reads them. The column size is at least the byte length and at
        // least 1.
        track(SQLBindParameter(m_h, SQLUSMALLINT(i), SQL_PARAM_INPUT_OUTPUT, OdbcLayout::toOdbc3(m_parmBindType[k]),
            OdbcLayout::toOdbc3(sqlType), qMax<SQLULEN>(size, SQLULEN(qMax<SQLLEN>(bufferLength[k], 1))), scale, p,
            bufferLength[k], &m_parmInd[k - 1]));
        if (!OK())
            RaiseOdbcError(11036);
    }
    m_failIndex = 0;
}

bool odbcstmt::BindArray(const QVariantList &v)
{
    // m_vberr is put back after the trapped call, so a bind failure shows only in the returned
    // false.
    const std::int32_t kept = m_vberr;
    const bool ok = odbcTrapped(m_vberr, [&] { bindArrayBody(v); });
    m_vberr = kept;
    return ok;
}

ParmSlot odbcstmt::parmSlot(int C, qsizetype offset)
{
    const size_t k = size_t(C);
    ParmSlot slot;
    slot.data = m_parmBuf.data() + offset;
    // A parameter of kind pkNone gets C type 0. A double bound as character text is marked
    // decimal, so the writer treats it as exact text.
    slot.cType = m_parmKind[k] == pkNone ? SQLSMALLINT(0) : m_parmCType[k];
    slot.decimal = m_parmKind[k] == pkDouble && m_parmCType[k] == SQL_C_CHAR;
    slot.maxBytes = m_parmMaxLen[k];
    slot.maxChars = m_parmMaxChars[k];
    return slot;
}

bool odbcstmt::BindProcParm(const QVariant &v, int C)
{
    if (C < 1 || C > m_nparms || size_t(C) >= m_parmKind.size() || m_mrPrepRows != 1)
        return false;
    const size_t k = size_t(C);
    if (size_t(m_parmStart[k]) + size_t(qMax<SQLLEN>(m_parmWidth[k], 0)) > m_parmBuf.size())
        return false; // not laid out by ProcPrep
    try {
        // Slots the driver reads as text get dates in the fixed text form first.
        const QVariant value = m_parmDateText[k] ? dateAsDriverText(v, m_parmKind[k] == pkDate) : v;
        // Writes to the indicator at m_parmIndBase; an error raised while writing gives false.
        return ParmValueWriter::write(
                   value, parmSlot(C, qsizetype(m_parmStart[k])), parmInd(m_parmIndBase, C), TextFrom::AnyValue, true)
            == WriteResult::Written;
    } catch (const OmbError &) {
        return false;
    }
}

bool odbcstmt::BindProcParmA(const QVariantList &v)
{
    if (v.isEmpty())
        return m_nparms == 0;
    const QVariantList copy = v;
    // Binding stops at the first value that fails, and values before it stay written.
    for (int i = 0; i < copy.size(); ++i) {
        if (!BindProcParm(copy.at(i), i + 1))
            return false;
    }
    return true;
}

QVariant odbcstmt::ProcParmDefault(int C) const
{
    if (C < 1 || C > m_nparms || size_t(C) >= m_parmKind.size())
        return VbErrorValue::make(1);
    switch (m_parmKind[size_t(C)]) {
    case pkLong:
    case pkDouble:
    case pkBigInt:
        // Numeric kinds default to a 16-bit zero.
        return QVariant::fromValue(std::int16_t(0));
    case pkChar:
        // A character default is spaces for the described size, capped at 1<<20 (1,048,576)
        // characters.
        return QString(int(qMin<SQLULEN>(m_parmSize[size_t(C)], 1u << 20)), QLatin1Char(' '));
    case pkDate:
    case pkTimestamp:
        return QDateTime::currentDateTime();
    default:
        return VbErrorValue::make(2);
    }
}

// ---- Parameter arrays ------------------------------------------------------------

void odbcstmt::mrPrepBody(const QString &S, int rs, bool describe)
{
    // The number of rows in the array must lie between 1 and 1000, or 11070 is raised.
    if (rs < 1 || rs > 1000)
        RaiseOdbcError(11070);
    releaseForPrepare();
    if (!m_h) {
        m_rc = -99;
        RaiseOdbcError(11047);
    }
    m_mrPrepRows = rs;
    {
        PushHourglass();
        QByteArray text = S.toUtf8();
        // The text goes out as UTF-8 terminated by zero, and the local byte array keeps it alive
        // for the call.
        track(SQLPrepare(m_h, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS));
        PopHourglass();
    }
    if (!OK())
        RaiseOdbcError(11050);
    m_inUse = true;
    // Result-column state is reset: no rowset, one status entry, no columns.
    m_rowSetSize = 0;
    m_rowStatus.assign(1, 0);
    m_ncols = 0;
    SQLSMALLINT parms = 0;
    track(SQLNumParams(m_h, &parms));
    if (!OK())
        RaiseOdbcError(11052);
    m_nparms = parms;
    if (m_nparms > 0) {
        // With describe, describeParms lays the parameters out, the buffer is sized to the end of
        // the last block plus one byte, and MrRebind binds them. Without it, the caller describes
        // each parameter with MRDescribeParam and then calls MRDescribeFinish.
        if (describe) {
            describeParms(false);
            m_parmBuf.assign(size_t(m_parmStart[size_t(m_nparms) + 1]) + 1, 0);
            if (!MrRebind())
                RaiseOdbcError(11203);
        } else {
            resetParmLayout(rs, 0);
        }
    }
    m_inUse = true;
}

bool odbcstmt::MrPrep(const QString &S, int rs)
{
    return odbcTrapped(m_vberr, [&] { mrPrepBody(S, rs, true); });
}

bool odbcstmt::MrManualPrep(const QString &S, int rs)
{
    return odbcTrapped(m_vberr, [&] { mrPrepBody(S, rs, false); });
}

void odbcstmt::MRDescribeParam(int ParmNum, int ParmType, int ParmPrecision, int ParmScale, int ParmNullable)
{
    // The scale passed in is ignored and every scale is stored as 0.
    Q_UNUSED(ParmScale);
    if (ParmNum < 1 || ParmNum > m_nparms || size_t(ParmNum) >= m_parmKind.size())
        RaiseRuntimeError(9);
    const size_t k = size_t(ParmNum);
    m_parmStart[1] = 0;
    // Sets only the type, size, kind and width fields; the buffer offsets are worked out later by
    // MRDescribeFinish.
    auto set = [&](SQLULEN size, int kind, SQLSMALLINT ctype, SQLLEN width, SQLLEN maxLen, SQLLEN maxChars) {
        m_parmType[k] = SQLSMALLINT(ParmType);
        m_parmSize[k] = size;
        m_parmScale[k] = 0;
        m_parmNullable[k] = SQLSMALLINT(ParmNullable);
        m_parmKind[k] = kind;
        m_parmCType[k] = ctype;
        m_parmWidth[k] = width;
        m_parmMaxLen[k] = maxLen;
        m_parmMaxChars[k] = maxChars;
    };
    switch (ParmType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: {
        // Character parameters take textBytes of the precision (at least 1), plus one byte for the
        // terminator, and keep the precision as their character limit.
        const SQLLEN bytes = OdbcLayout::textBytes(SQLULEN(qMax(ParmPrecision, 1)));
        set(SQLULEN(ParmPrecision) + 1, pkChar, SQL_C_CHAR, bytes + 1, bytes, qMax(ParmPrecision, 0));
        break;
    }
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        // Supplied descriptions carry no scale: the value travels as a double.
        set(8, pkDouble, SQL_C_DOUBLE, 8, 8, 8);
        m_parmType[k] = SQL_DOUBLE;
        break;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
        set(4, pkLong, SQL_C_LONG, 4, 4, 4);
        break;
    case SQL_BIGINT:
        set(8, pkBigInt, SQL_C_SBIGINT, 8, 8, 8);
        break;
    case SQL_DATE:
        set(6, pkDate, SQL_C_DATE, 6, 6, 6);
        break;
    case SQL_TIME:
        set(6, pkTime, SQL_C_TIME, 6, 6, 6);
        break;
    case SQL_TIMESTAMP:
        set(16, pkTimestamp, SQL_C_TIMESTAMP, 16, 16, 16);
        break;
    default:
        // An unhandled type becomes pkNone with zero width, so it takes no room in the buffer. Its
        // SQL type, size and nullable fields keep what they held before.
        m_parmKind[k] = pkNone;
        m_parmCType[k] = 0;
        m_parmWidth[k] = 0;
        m_parmMaxLen[k] = 0;
        m_parmMaxChars[k] = 0;
        break;
    }
}

void odbcstmt::MRDescribeFinish()
{
    m_parmStart[1] = 0;
    for (int i = 1; i <= m_nparms; ++i)
        m_parmStart[size_t(i) + 1] = m_parmStart[size_t(i)] + SQLLEN(m_mrPrepRows) * m_parmWidth[size_t(i)];
    m_parmBuf.assign(size_t(m_parmStart[size_t(m_nparms) + 1]) + 1, 0);
    if (!MrRebind())
        RaiseOdbcError(11203);
}

bool odbcstmt::MrRebind()
{
    // Parameters are reset before the checks, so a check that fails leaves nothing bound.
    track(SQLFreeStmt(m_h, SQL_RESET_PARAMS));
    if (!OK())
        return false;
    // There must be one indicator per parameter per row, and a buffer reaching the last block's
    // end.
    if (m_parmInd.size() < size_t(m_nparms) * size_t(m_mrPrepRows)
        || m_parmBuf.size() < size_t(m_parmStart.empty() ? 0 : m_parmStart.back()))
        return false;
    m_parmIndBase = 0;
    m_parmIndRows = m_mrPrepRows;
    m_arrayRowOffset = 0;
    for (int i = 1; i <= m_nparms; ++i) {
        const size_t k = size_t(i);
        m_failIndex = i;
        for (int r = 0; r < m_mrPrepRows; ++r)
            m_parmInd[(k - 1) * size_t(m_mrPrepRows) + size_t(r)] = SQL_NULL_DATA;
        // pkNone parameters are bound as character data and a zero SQL type as SQL_VARCHAR,
        // matching BindArray's default. Unlike BindArray and BindVM, they are bound as input only.
        const SQLSMALLINT ctype = m_parmKind[k] == pkNone ? SQLSMALLINT(SQL_C_CHAR) : m_parmCType[k];
        const SQLSMALLINT sqlType = m_parmType[k] == 0 ? SQLSMALLINT(SQL_VARCHAR) : m_parmType[k];
        track(SQLBindParameter(m_h, SQLUSMALLINT(i), SQL_PARAM_INPUT, OdbcLayout::toOdbc3(ctype),
            OdbcLayout::toOdbc3(sqlType), qMax<SQLULEN>(m_parmSize[k], 1), m_parmScale[k],
            m_parmBuf.data() + m_parmStart[k], m_parmWidth[k], &m_parmInd[(k - 1) * size_t(m_mrPrepRows)]));
        if (!OK()) {
            // On failure, the bindings already made are dropped too.
            SQLFreeStmt(m_h, SQL_RESET_PARAMS);
            return false;
        }
    }
    return true;
}

bool odbcstmt::MrRebindAtOffset(std::int64_t vOffset)
{
    track(SQLFreeStmt(m_h, SQL_RESET_PARAMS));
    // Only the MrPrep layout qualifies: base 0 and one indicator row per prepared row.
    if (vOffset < 0 || vOffset >= m_mrPrepRows || m_parmIndRows != m_mrPrepRows || m_parmIndBase != 0)
        return false;
    // Rebinding at row vOffset makes the next array start there. MrReExecute then allows at most
    // m_parmIndRows minus vOffset rows, so 100 rows at offset 40 allow 60. Indicators are not
    // reset here.
    m_arrayRowOffset = int(vOffset);
    for (int i = 1; i <= m_nparms; ++i) {
        const size_t k = size_t(i);
        m_failIndex = i;
        const SQLSMALLINT ctype = m_parmKind[k] == pkNone ? SQLSMALLINT(SQL_C_CHAR) : m_parmCType[k];
        const SQLSMALLINT sqlType = m_parmType[k] == 0 ? SQLSMALLINT(SQL_VARCHAR) : m_parmType[k];
        track(SQLBindParameter(m_h, SQLUSMALLINT(i), SQL_PARAM_INPUT, OdbcLayout::toOdbc3(ctype),
            OdbcLayout::toOdbc3(sqlType), qMax<SQLULEN>(m_parmSize[k], 1), m_parmScale[k],
            m_parmBuf.data() + m_parmStart[k] + vOffset * m_parmWidth[k], m_parmWidth[k],
            &m_parmInd[(k - 1) * size_t(m_mrPrepRows) + size_t(vOffset)]));
        if (!OK())
            return false;
    }
    return true;
}

bool odbcstmt::MrBindParm(const QVariant &v, int C, int r)
{
    // The layout must still be MrPrep's; after BindVM (base 1) this returns false.
    if (C < 1 || C > m_nparms || r < 0 || r >= m_mrPrepRows || size_t(C) >= m_parmKind.size()
        || m_parmIndRows != m_mrPrepRows || m_parmIndBase != 0)
        return false;
    const size_t k = size_t(C);
    try {
        // Row r of parameter C sits at its block start plus r times its width: with width 21, row
        // 3 is 63 bytes in.
        return ParmValueWriter::write(v, parmSlot(C, qsizetype(m_parmStart[k] + SQLLEN(r) * m_parmWidth[k])),
                   parmInd(r, C), TextFrom::AnyValue)
            == WriteResult::Written;
    } catch (const OmbError &) {
        return false;
    }
}

void odbcstmt::sizeParamArray(int n, bool)
{
    // The driver keeps the addresses of these arrays and of the members set below, so the arrays
    // must not be reallocated while the attributes are set. Every row starts as SQL_PARAM_PROCEED.
    m_paramStatus.assign(size_t(n) + 1, 0);
    m_paramOperation.assign(size_t(n) + 1, SQL_PARAM_PROCEED);
    // m_bindOffset is set as the bind offset; MrExecute sets it to zero before running.
    track(SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &m_bindOffset, 0));
    track(SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_OPERATION_PTR, m_paramOperation.data(), 0));
    track(SQLSetStmtAttr(m_h, SQL_ATTR_PARAMSET_SIZE, OdbcLayout::intAttr(n), 0));
    track(SQLSetStmtAttr(m_h, SQL_ATTR_PARAM_STATUS_PTR, m_paramStatus.data(), 0));
    track(SQLSetStmtAttr(m_h, SQL_ATTR_PARAMS_PROCESSED_PTR, &m_paramsProcessed, 0));
    m_paramArrayAttrs = true;
}

bool odbcstmt::MrExecute(int n)
{
    m_bindOffset = 0;
    return MrReExecute(n);
}

bool odbcstmt::MrReExecute(int NumRowsTotal)
{
    // More rows than the blocks hold would have the driver read past them.
    if (NumRowsTotal < 1 || NumRowsTotal > m_parmIndRows - m_arrayRowOffset) {
        m_rc = SQL_ERROR;
        return false;
    }
    sizeParamArray(NumRowsTotal, false);
    if (!OK())
        return false;
    // The processed count is cleared before the driver fills it.
    m_paramsProcessed = 0;
    return Execute();
}

bool odbcstmt::BindVM(const VariantMatrix &v)
{
    return odbcTrapped(m_vberr, [&] {
        if (!m_h)
            RaiseOdbcError(11310);
        if (m_nparms <= 0)
            RaiseOdbcError(11311);
        if (v.size(1) != m_nparms)
            RaiseOdbcError(11312);
        // The matrix's first dimension is the parameters and its second the rows.
        const int rows = v.size(2);
        SQLFreeStmt(m_h, SQL_RESET_PARAMS);
        // Parameters are already reset here, so a matrix with no rows leaves nothing bound.
        if (rows <= 0)
            RaiseOdbcError(11075);
        sizeParamArray(rows, true);
        if (!OK())
            RaiseOdbcError(11074);
        std::vector<SQLLEN> start(size_t(m_nparms) + 1, 0);
        SQLLEN running = 0;
        for (int i = 1; i <= m_nparms; ++i) {
            m_failIndex = i;
            // Every parameter must have a described kind; pkNone raises 11314 before any memory is
            // laid out.
            if (m_parmKind[size_t(i)] == pkNone)
                RaiseOdbcError(11314);
            start[size_t(i)] = running;
            // Blocks are packed in parameter order, each one its width times the row count.
            running += m_parmWidth[size_t(i)] * rows;
        }
        m_parmBuf.assign(size_t(qMax<SQLLEN>(running, 1)), 0);
        // Indicator rows count from 1 here, so PutBD is given rows 1 to rows.
        m_parmIndBase = 1;
        m_parmIndRows = rows;
        m_arrayRowOffset = 0;
        m_parmInd.assign(size_t(rows) * size_t(m_nparms), SQL_NULL_DATA);
        for (int r = 1; r <= rows; ++r) {
            for (int i = 1; i <= m_nparms; ++i) {
                m_failIndex = i;
                // Elements are read from the matrix's lower bounds, so any base works. Row r is
                // written at its block start plus width*(r-1).
                PutBD(r, i, v.at(v.lbound(1) + i - 1, v.lbound(2) + r - 1),
                    start[size_t(i)] + m_parmWidth[size_t(i)] * (r - 1));
            }
        }
        for (int i = 1; i <= m_nparms; ++i) {
            const size_t k = size_t(i);
            m_failIndex = i;
            track(SQLBindParameter(m_h, SQLUSMALLINT(i), SQL_PARAM_INPUT_OUTPUT, OdbcLayout::toOdbc3(m_parmCType[k]),
                OdbcLayout::toOdbc3(m_parmType[k]), qMax<SQLULEN>(m_parmSize[k], 1), m_parmScale[k],
                m_parmBuf.data() + start[k], m_parmWidth[k], &m_parmInd[(k - 1) * size_t(rows)]));
            if (!OK())
                RaiseOdbcError(11315);
        }
        // The blocks now start where this matrix put them.
        for (int i = 1; i <= m_nparms; ++i)
            m_parmStart[size_t(i)] = start[size_t(i)];
        // The end of the last block is stored after the last start, as MrRebind and
        // MRDescribeFinish expect.
        m_parmStart[size_t(m_nparms) + 1] = running;
    });
}

void odbcstmt::PutBD(int r, int C, const QVariant &v, std::int64_t o)
{
    // Error values are refused with 11300 before anything else is checked.
    if (VbErrorValue::is(v))
        RaiseOdbcError(11300);
    if (C < 1 || C > m_nparms || size_t(C) >= m_parmKind.size())
        RaiseRuntimeError(9);
    const size_t k = size_t(C);
    // parmInd checks r against the current indicator base and rows, and raises runtime error 9
    // when it is out of range.
    SQLLEN &ind = parmInd(r, C);
    // Never write outside the parameter buffer, whatever offset the caller gives.
    if (o < 0 || size_t(o) + size_t(qMax<SQLLEN>(m_parmWidth[k], 1)) > m_parmBuf.size())
        RaiseRuntimeError(9);
    // Writer results become errors: NotConverted raises run-time error 13, NotText 11303, TooLong
    // 11304, and NoValueType falls through to 11301.
    switch (ParmValueWriter::write(v, parmSlot(C, qsizetype(o)), ind, TextFrom::TextOnly)) {
    case WriteResult::Written:
        return;
    case WriteResult::NotConverted:
        RaiseRuntimeError(13);
    case WriteResult::NotText:
        RaiseOdbcError(11303);
    case WriteResult::TooLong:
        RaiseOdbcError(11304);
    case WriteResult::NoValueType:
        break;
    }
    RaiseOdbcError(11301);
}

QVariant odbcstmt::CheckParmStatus(std::int64_t RecordNumber) const
{
    // An out-of-range record gives the text "ERROR" rather than a number; a status is returned as
    // a 16-bit value.
    if (RecordNumber < 0 || RecordNumber >= std::int64_t(m_paramStatus.size()))
        return QStringLiteral("ERROR");
    return QVariant::fromValue(std::int16_t(m_paramStatus[size_t(RecordNumber)]));
}

int odbcstmt::ParmArrayStatus(std::int64_t vOffset) const
{
    return vOffset >= 0 && vOffset < std::int64_t(m_paramStatus.size()) ? m_paramStatus[size_t(vOffset)] : 0;
}

int odbcstmt::ParmIndicatorArray(std::int64_t vOffset) const
{
    // Reads the operation entry the driver consults for row vOffset, or 0 out of range.
    return vOffset >= 0 && vOffset < std::int64_t(m_paramOperation.size()) ? m_paramOperation[size_t(vOffset)] : 0;
}

void odbcstmt::setParmIndicatorArray(std::int64_t vOffset, int value)
{
    // Setting an entry to SQL_PARAM_IGNORE has the driver skip that row on the next execute;
    // out-of-range offsets are ignored.
    if (vOffset >= 0 && vOffset < std::int64_t(m_paramOperation.size()))
        m_paramOperation[size_t(vOffset)] = SQLUSMALLINT(value);
}

int odbcstmt::ParmStat()
{
    SQLPOINTER p = nullptr;
    track(SQLGetStmtAttr(m_h, SQL_ATTR_PARAM_STATUS_PTR, &p, 0, nullptr));
    track(SQLGetStmtAttr(m_h, SQL_ATTR_PARAMS_PROCESSED_PTR, &p, 0, nullptr));
    return 0;
}

// ---- Bulk add through the result-column buffers ----------------------------------

void odbcstmt::BulkOperationsPrep(int NumberRowsToWrite)
{
    // Result columns become the parameters; m_mrPrepRows is recorded even when there are no
    // columns.
    m_mrPrepRows = NumberRowsToWrite;
    m_nparms = m_ncols;
    if (m_ncols <= 0)
        return;
    resetParmLayout(qMax(NumberRowsToWrite, 1), 0);
}

bool odbcstmt::BulkBindParm(const QVariant &v, int C, int r)
{
    // Values go into row r of the result-column buffers and their indicators, in the layout
    // readColValue reads, so SQLBulkOperations adds them.
    if (C < 1 || C > m_ncols || r < 0 || r >= m_rowSetSize)
        return false;
    const size_t k = size_t(C);
    // Text may take the slot less its terminator byte, and at most the column's precision in
    // characters.
    ParmSlot slot { m_colBuf.data() + m_colStart[k] + SQLLEN(r) * m_colWidth[k], m_colCType[k], false,
        m_colWidth[k] - 1, SQLLEN(m_colPrecision[k]) };
    // Character, floating and date columns keep their bound C type, and numeric and decimal are
    // written as exact text.
    switch (m_colType[k]) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        slot.decimal = true;
        break;
    default:
        // Other columns take NULL alone.
        slot.cType = 0;
        break;
    }
    // Date columns the driver reads as text get the fixed text form first.
    const QVariant value = m_colDateText[k] ? dateAsDriverText(v, m_colType[k] == SQL_DATE) : v;
    return ParmValueWriter::write(value, slot, colInd(r, C), TextFrom::AnyValue) == WriteResult::Written;
}

QVariant odbcstmt::BulkOperationsAdd(std::int64_t NumberToWrite)
{
    // Adding more rows than the buffer holds would have the driver read past it.
    if (NumberToWrite < 1 || NumberToWrite > m_rowSetSize || m_ncols < 1) {
        m_rc = SQL_ERROR;
        return QVariant();
    }
    // Any parameter array is cleared first.
    clearParamArrayAttrs();
    // One status entry per row added, with room to spare.
    m_paramStatus.assign(size_t(NumberToWrite) + 2, 0);
    // The rowset size is set to the number of rows added, so the driver sends rows 0 to
    // NumberToWrite-1 of the column buffers.
    track(SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, OdbcLayout::intAttr(SQLLEN(NumberToWrite)), 0));
    track(SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, m_paramStatus.data(), 0));
    track(SQLBulkOperations(m_h, SQL_ADD));
    // The add's return code is kept so that the two restoring calls below cannot overwrite it. The
    // result is read from m_rc, since an invalid QVariant is always returned.
    const int rc = m_rc;
    // Later fetches get the buffer's own rowset and status array back.
    SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, OdbcLayout::intAttr(m_rowSetSize), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0);
    m_rc = rc;
    return QVariant();
}
