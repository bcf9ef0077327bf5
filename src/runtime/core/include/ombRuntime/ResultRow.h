#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QVariant>

// The row a ResultCursor hands its RowSink: the recordset's current row, read
// in place, so that handing a row on costs nothing per value. Valid only during
// RowSink::row().
class ResultRow
{
public:
    ResultRow(const AdoRecordset &rs, qint64 number)
        : m_rs(rs)
        , m_number(number)
    {
    }

    // 1 for the first row of the result, counting every row the cursor read.
    qint64 number() const { return m_number; }
    int count() const { return m_rs.Fields().Count(); }
    // The ADO type of field `index`.
    int type(int index) const { return m_rs.Fields().Item(index).Type(); }
    // The value of field `index` (recordset order); raises what the provider
    // raises for a value it cannot deliver, so the consumer decides what such a
    // value looks like.
    QVariant value(int index) const { return m_rs.fieldValue(index); }
    // value(), but a timestamp with digits beyond the milliseconds of its
    // QDateTime as an AdoTimestamp that keeps them: for the readers that write
    // values as text.
    QVariant exactValue(int index) const { return m_rs.fieldExactValue(index); }
    // The text of field `index` where the provider has it as text already (in
    // out's own buffer, without a QVariant); false: read value() instead.
    bool text(int index, QString &out) const { return m_rs.fieldText(index, out); }
    // Field `index` as the provider's bound bytes (C type, place, length), in
    // place; false: read value() instead.
    bool bytes(int index, AdoFieldBytes &out) const { return m_rs.fieldBytes(index, out); }

private:
    const AdoRecordset &m_rs;
    qint64 m_number;
};
