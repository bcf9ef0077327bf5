// Results copied into disconnected recordsets of the ADO stand-in.
#include <ombODBC400/odbcstmt.h>

#include <ombRuntime/AdoRecordset.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sqlext.h>

// Returns null when the statement has no result columns; otherwise returns an opened, empty
// recordset with one field per column, column i becoming field i-1.
std::shared_ptr<AdoRecordset> odbcstmt::GetRecordSet() const
{
    if (m_ncols == 0)
        return nullptr;
    auto rs = AdoRecordset::create();
    for (int i = 1; i <= m_ncols; ++i) {
        const int nullable = ColNullable(i);
        // Both the nullable and the no-nulls answers give adFldIsNullable; any other nullability
        // value, such as unknown, gives adFldMayBeNull.
        const long attributes = nullable == SQL_NULLABLE || nullable == SQL_NO_NULLS ? adFldIsNullable : adFldMayBeNull;
        rs->Fields().Append(
            ColName(i), ColTypeAdo(i), long(qMin<std::int64_t>(ColPrecision(i), 0x7fffffff)), attributes);
        // Only decimal and numeric columns carry a scale and a precision onto their field.
        if (ColType(i) == SQL_DECIMAL || ColType(i) == SQL_NUMERIC) {
            AdoField &f = rs->Fields().Item(i - 1);
            f.setNumericScale(quint8(ColScale(i).toInt()));
            f.setPrecision(int(ColPrecision(i)));
        }
    }
    rs->Open();
    return rs;
}

// With FetchRest false, one ExtFetchNext call appends the rows it reports. With FetchRest true, an
// extended fetch is tried first and a single Fetch second, until both fail; it returns 0 in every
// case.
int odbcstmt::PopulateRecSetNext(AdoRecordset &r, bool FetchRest)
{
    auto append = [&](int rows) {
        for (int k = 0; k < rows; ++k) {
            r.AddNew();
            for (int j = 1; j <= m_ncols; ++j)
                r.Fields().Item(j - 1).setValue(Getc(j, k));
            r.Update();
        }
    };
    QVariant n;
    if (!FetchRest) {
        if (ExtFetchNext(n))
            append(n.toInt());
        return 0;
    }
    for (;;) {
        if (ExtFetchNext(n))
            append(n.toInt());
        else if (Fetch())
            append(1);
        else
            break;
    }
    return 0;
}
