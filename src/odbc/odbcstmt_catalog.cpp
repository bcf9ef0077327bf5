// The catalog functions: one ODBC catalog call, its whole result as a
// VariantMatrix (column from 1, row from 0).
#include <ombODBC400/odbcstmt.h>

#include "OdbcMemory.h"
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcmodules.h>

#include <ombRuntime/DbNull.h>
#include <ombRuntime/OdbcCatalogCalls.h>

#include <QList>

#include <sqlext.h>

using namespace odbcmodules;
using namespace ombodbc::detail;

namespace {

// A name argument as the call passes it: absent (null pointer, length 0) or its
// UTF-8 bytes.
struct NameArg
{
    bool absent = true;
    QByteArray bytes;

    // The pointer aims into bytes, so each NameArg must live until the catalog call returns; the
    // callers keep them as locals captured by reference.
    SQLCHAR *ptr() { return absent ? nullptr : reinterpret_cast<SQLCHAR *>(bytes.data()); }
    SQLSMALLINT len() const { return absent ? 0 : SQLSMALLINT(bytes.size()); }
};

// Rule N: Null is absent, anything else its text.
NameArg byNull(const QVariant &v)
{
    NameArg a;
    // An invalid QVariant counts as absent too.
    if (!omb::isDbNull(v) && v.isValid()) {
        a.absent = false;
        a.bytes = v.toString().toUtf8();
    }
    return a;
}

// Rule E: the empty string is absent.
NameArg byEmpty(const QString &s)
{
    NameArg a;
    if (!s.isEmpty()) {
        a.absent = false;
        a.bytes = s.toUtf8();
    }
    return a;
}

// Rule Z: always passed, the empty string as a zero-length name.
NameArg always(const QString &s)
{
    NameArg a;
    a.absent = false;
    a.bytes = s.toUtf8();
    return a;
}

// These are the kind values of CatalogColumn: text is bound as SQL_C_CHAR, short as SQL_C_SSHORT
// and long as SQL_C_SLONG.
enum { SlotText = 0, SlotShort = 16, SlotLong = 32 };

// Text slots are sized for UTF-8: names of 128 characters need up to 512 bytes.
int textWidth(int width)
{
    // Widths include the terminator: 129 gives 128 * 4 + 1 = 513 bytes and 255 gives 1017, while
    // widths up to 4, such as 2 or 4, stay as they are.
    return width <= 4 ? width : (width - 1) * 4 + 1;
}

} // namespace

QVariant odbcstmt::runCatalog(const std::function<SQLRETURN()> &call, const std::vector<CatalogColumn> &columns)
{
    // A cursor still open on this statement is cancelled before the catalog call reuses it.
    if (m_inUse)
        Cancel();
    // The buffers below hold one row: the driver must fetch one at a time.
    SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    track(call());
    // A failed catalog call returns error value 1 and leaves m_rc for the diagnostics.
    if (!OK())
        return VbErrorValue::make(1);

    const int n = int(columns.size());
    std::vector<SQLLEN> start(size_t(n), 0);
    std::vector<SQLLEN> width(size_t(n), 0);
    SQLLEN offset = 0;
    // Text slots are packed back to back, while numeric slots start on a 4-byte boundary and take
    // 4 bytes even for shorts. For ColumnList, columns 1 to 4 start at 0, 513, 1026 and 1539,
    // column 5 at 2052, column 6 at 2056 and column 7 at 2572, and column 12 ends at 3609.
    for (int i = 0; i < n; ++i) {
        const CatalogColumn &c = columns[size_t(i)];
        if (c.kind == SlotText) {
            width[size_t(i)] = textWidth(c.width);
        } else {
            width[size_t(i)] = c.kind == SlotShort ? 2 : 4;
            offset = (offset + 3) / 4 * 4;
        }
        start[size_t(i)] = offset;
        offset += c.kind == SlotText ? width[size_t(i)] : 4;
    }
    // One spare byte is kept beyond the last slot.
    std::vector<unsigned char> buffer(size_t(offset) + 1, 0);
    std::vector<SQLLEN> ind(size_t(n), 0);

    for (int i = 0; i < n; ++i) {
        const CatalogColumn &c = columns[size_t(i)];
        const SQLSMALLINT ctype = c.kind == SlotText ? SQL_C_CHAR : (c.kind == SlotShort ? SQL_C_SSHORT : SQL_C_SLONG);
        track(SQLBindCol(
            m_h, SQLUSMALLINT(c.column), ctype, buffer.data() + start[size_t(i)], width[size_t(i)], &ind[size_t(i)]));
        if (!OK()) {
            // The buffers die with this call: no binding may outlive them.
            const int rc = m_rc;
            Cancel_unc();
            m_rc = rc;
            // The error value names the failing result column as 10 plus its number.
            return VbErrorValue::make(10 + c.column);
        }
    }

    QList<QVariantList> rows;
    // The loop stops at the first Fetch that fails, and m_rc then decides below whether the set
    // ended or fetching broke off.
    while (Fetch()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const CatalogColumn &c = columns[size_t(i)];
            const SQLLEN len = ind[size_t(i)];
            const unsigned char *p = buffer.data() + start[size_t(i)];
            if (len == SQL_NULL_DATA) {
                row.append(omb::dbNull());
            } else if (c.kind == SlotText) {
                // A value longer than its slot comes back cut to the slot.
                qsizetype bytes = 0;
                // Without a total length, the byte count comes from odbcmem::locate over the slot
                // less its terminator byte.
                if (len == SQL_NO_TOTAL)
                    bytes = odbcmem::locate(0, p, width[size_t(i)] - 1);
                else if (len > 0)
                    bytes = qsizetype(qMin<SQLLEN>(len, width[size_t(i)] - 1));
                // A reported length of 600 in a 513-byte slot yields 512 bytes, and a length of 0
                // yields an empty string.
                row.append(BufToStr(buffer, qsizetype(start[size_t(i)]), bytes));
            } else if (c.kind == SlotShort) {
                row.append(QVariant::fromValue(odbcmem::getSW(p)));
            } else {
                row.append(QVariant::fromValue(odbcmem::getD(p)));
            }
        }
        rows.append(row);
    }

    QVariant out;
    // Any end other than SQL_NO_DATA discards the rows read so far and returns error value 100,
    // and an empty result set gives Null.
    if (m_rc != SQL_NO_DATA) {
        out = VbErrorValue::make(100);
    } else if (rows.isEmpty()) {
        out = omb::dbNull();
    } else {
        // Matrix columns are positions in columns, 1 to n, not result column numbers:
        // ProcedureList's column 7 lands in matrix column 4.
        VariantMatrix m(1, n, 0, int(rows.size()) - 1);
        for (int r = 0; r < rows.size(); ++r) {
            for (int i = 0; i < n; ++i)
                m.set(i + 1, r, rows.at(r).at(i));
        }
        out = QVariant::fromValue(m);
    }
    // m_rc is saved and restored around Cancel_unc so the caller sees the fetch's final code
    // rather than the cleanup's.
    const int rc = m_rc;
    Cancel_unc();
    m_rc = rc;
    return out;
}

QVariant odbcstmt::ColumnList(const QVariant &Qual, const QVariant &Owner, const QVariant &Name, const QVariant &Cname)
{
    // Every name follows rule N, so Null or an empty QVariant leaves the argument out, while an
    // empty string is passed as a zero-length name.
    NameArg q = byNull(Qual), o = byNull(Owner), t = byNull(Name), c = byNull(Cname);
    return runCatalog(
        [&] { return SQLColumns(m_h, q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len(), c.ptr(), c.len()); },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 4, SlotText, 129 }, { 5, SlotShort, 0 },
            { 6, SlotText, 129 }, { 7, SlotLong, 0 }, { 8, SlotLong, 0 }, { 9, SlotShort, 0 }, { 10, SlotShort, 0 },
            { 11, SlotShort, 0 }, { 12, SlotText, 255 } });
}

QVariant odbcstmt::TableList(const QVariant &Qual, const QString &Owner, const QString &Name, const QString &Ttype)
{
    // Only the qualifier can be left out; owner, name and type are passed even when empty.
    NameArg q = byNull(Qual), o = always(Owner), t = always(Name), y = always(Ttype);
    return runCatalog(
        [&] { return SQLTables(m_h, q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len(), y.ptr(), y.len()); },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 4, SlotText, 129 },
            { 5, SlotText, 255 } });
}

QVariant odbcstmt::TablePrivilegeList(const QString &Qual, const QString &Owner, const QString &Name)
{
    NameArg q = always(Qual), o = always(Owner), t = always(Name);
    return runCatalog([&] { return SQLTablePrivileges(m_h, q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len()); },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 4, SlotText, 129 }, { 5, SlotText, 129 },
            { 6, SlotText, 129 }, { 7, SlotText, 4 } });
}

QVariant odbcstmt::PrimaryKeyList(const QString &Qual, const QString &Owner, const QString &Name)
{
    NameArg q = always(Qual), o = always(Owner), t = always(Name);
    return runCatalog([&] { return SQLPrimaryKeys(m_h, q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len()); },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 4, SlotText, 129 }, { 5, SlotShort, 0 },
            { 6, SlotText, 129 } });
}

QVariant odbcstmt::ForeignKeyList(const QString &Qual, const QString &Owner, const QString &Name, const QString &Fqual,
    const QString &Fowner, const QString &Fname)
{
    // Here an empty string leaves the argument out, for both the primary-key table and the
    // foreign-key table.
    NameArg q = byEmpty(Qual), o = byEmpty(Owner), t = byEmpty(Name), fq = byEmpty(Fqual), fo = byEmpty(Fowner),
            ft = byEmpty(Fname);
    return runCatalog(
        [&] {
            return SQLForeignKeys(m_h, q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len(), fq.ptr(), fq.len(),
                fo.ptr(), fo.len(), ft.ptr(), ft.len());
        },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 4, SlotText, 129 }, { 5, SlotText, 129 },
            { 6, SlotText, 129 }, { 7, SlotText, 129 }, { 8, SlotText, 129 }, { 9, SlotText, 129 },
            { 10, SlotShort, 0 }, { 11, SlotShort, 0 }, { 12, SlotText, 129 }, { 13, SlotText, 129 } });
}

QVariant odbcstmt::SpecialColumns(
    int ColType, const QString &Qual, const QString &Owner, const QString &Name, int Scope, int fNullable)
{
    // ColType, Scope and fNullable are cast straight to the driver's unsigned 16-bit codes.
    NameArg q = byEmpty(Qual), o = byEmpty(Owner), t = byEmpty(Name);
    return runCatalog(
        [&] {
            return SQLSpecialColumns(m_h, SQLUSMALLINT(ColType), q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len(),
                SQLUSMALLINT(Scope), SQLUSMALLINT(fNullable));
        },
        { { 1, SlotShort, 0 }, { 2, SlotText, 129 }, { 3, SlotShort, 0 }, { 4, SlotText, 129 }, { 5, SlotLong, 0 },
            { 6, SlotLong, 0 }, { 7, SlotShort, 0 }, { 8, SlotShort, 0 } });
}

QVariant odbcstmt::Statistics(
    const QString &Qual, const QString &Owner, const QString &Tname, int fUnique, int fAccuracy)
{
    NameArg q = always(Qual), o = always(Owner), t = always(Tname);
    // Column 10 has a 2-byte slot, which holds one byte of text plus the terminator.
    return runCatalog(
        [&] {
            return SQLStatistics(m_h, q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len(), SQLUSMALLINT(fUnique),
                SQLUSMALLINT(fAccuracy));
        },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 4, SlotShort, 0 }, { 5, SlotText, 129 },
            { 6, SlotText, 129 }, { 7, SlotShort, 0 }, { 8, SlotShort, 0 }, { 9, SlotText, 129 }, { 10, SlotText, 2 },
            { 11, SlotLong, 0 }, { 12, SlotLong, 0 }, { 13, SlotText, 129 } });
}

QVariant odbcstmt::ProcedureList(const QString &Qual, const QString &Owner, const QString &Name)
{
    // Only result columns 1, 2, 3, 7 and 8 are bound, so the matrix has five columns.
    NameArg q = always(Qual), o = always(Owner), t = always(Name);
    return runCatalog([&] { return SQLProcedures(m_h, q.ptr(), q.len(), o.ptr(), o.len(), t.ptr(), t.len()); },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 7, SlotText, 255 },
            { 8, SlotShort, 0 } });
}

QVariant odbcstmt::ProcColumns(
    const QString &Qual, const QString &Owner, const QString &ProcName, const QString &ColName)
{
    NameArg q = always(Qual), o = always(Owner), p = always(ProcName), c = always(ColName);
    return runCatalog(
        [&] {
            // The connection handle is passed along too, and is null when the statement has no
            // connection.
            return omb::procedureColumns(m_connection ? m_connection->HANDLE() : SQL_NULL_HDBC, m_h, q.ptr(), q.len(),
                o.ptr(), o.len(), p.ptr(), p.len(), c.ptr(), c.len());
        },
        { { 1, SlotText, 129 }, { 2, SlotText, 129 }, { 3, SlotText, 129 }, { 4, SlotText, 129 }, { 5, SlotShort, 0 },
            { 6, SlotShort, 0 }, { 7, SlotText, 129 }, { 8, SlotLong, 0 }, { 9, SlotLong, 0 }, { 10, SlotShort, 0 },
            { 11, SlotShort, 0 }, { 12, SlotShort, 0 }, { 13, SlotText, 255 } });
}
