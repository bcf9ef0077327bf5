/*
 * Reads a recordset into report rows. The constructor resolves every group and column field to an
 * index up front, then walks the recordset, turning each value into display text and passing each
 * row's cells to add. add splits the cells into group keys and detail cells, and starts a new
 * group whenever the keys differ from those of the last group. fromCells sends prepared cell lists
 * through the same add.
 */
#include "ReportRows.h"

#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

namespace {

int fieldIndex(const AdoRecordset &rs, const QString &name)
{
    const AdoFields &fields = rs.Fields();
    // Names match ignoring case and the first match wins; a name the recordset lacks raises at
    // once, before any row is read.
    for (int i = 0; i < fields.Count(); ++i)
        if (fields.Item(i).Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw OmbError(30005, QStringLiteral("ReportEngine"),
        QStringLiteral("The report reads the field \"%1\", which the data does not have.").arg(name));
}

QString displayText(const QVariant &value)
{
    // Null and invalid values both show as empty text.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float: {
        // Ratios read best with four decimals at most.
        QString t = QString::number(value.toDouble(), 'f', 4);
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
            t.chop(1);
        return t;
    }
    case QMetaType::QByteArray:
        return omb::binaryHex(value.toByteArray());
    default:
        break;
    }
    // Fixed-width host columns come padded; a report shows the text.
    QString text = value.toString();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

ReportRows::ReportRows(AdoRecordset &recordset, const ReportLayout &layout)
{
    QList<int> indexes;
    for (const ReportLayout::GroupField &g : layout.group)
        indexes.append(fieldIndex(recordset, g.field));
    for (const ReportLayout::Column &c : layout.columns)
        indexes.append(fieldIndex(recordset, c.field));
    // Eof and Bof together mean an empty recordset, which yields no groups and a row count of 0.
    if (recordset.Eof() && recordset.Bof())
        return;
    // A client cursor may have been read before; a server cursor stands on its first row.
    if (recordset.CursorLocation() == adUseClient)
        recordset.MoveFirst();
    qint64 n = 0;
    while (!recordset.Eof()) {
        QStringList cells;
        cells.reserve(indexes.size());
        // Cells follow the order of indexes, group fields first and then columns, which is the
        // split that add expects.
        for (int i : indexes)
            cells.append(displayText(recordset.Fields().Item(i).Value()));
        add(layout, cells);
        recordset.MoveNext();
        // Pending events are processed once every 500 rows during a long read.
        if (++n % 500 == 0)
            QCoreApplication::processEvents();
    }
}

ReportRows ReportRows::fromCells(const ReportLayout &layout, const QList<QStringList> &cells)
{
    ReportRows rows;
    for (const QStringList &row : cells)
        rows.add(layout, row);
    return rows;
}

void ReportRows::add(const ReportLayout &layout, const QStringList &cells)
{
    const qsizetype g = layout.group.size();
    // The first g cells are the keys, and mid returns fewer if cells is short; detail is padded
    // with empty strings up to the column count but never trimmed.
    QStringList keys = cells.mid(0, g);
    QStringList detail = cells.mid(g);
    while (detail.size() < layout.columns.size())
        detail.append(QString());
    // Only a change from the previous row starts a group, so a key that recurs after another forms
    // a new group: the keys A, B, A give three groups.
    if (m_groups.isEmpty() || m_groups.constLast().keys != keys)
        m_groups.append({ keys, {} });
    m_groups.last().rows.append(detail);
    ++m_rowCount;
}
