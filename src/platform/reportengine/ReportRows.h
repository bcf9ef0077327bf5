#pragma once
#include "ReportLayout.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class AdoRecordset;

// The bound rows as the layout reads them: every row of the recordset taken
// once, each value as its display text, split into the layout's groups.
class ReportRows
{
public:
    struct Group
    {
        // The group fields' texts, in layout order; empty without a group band.
        QStringList keys;
        QList<QStringList> rows;
    };

    ReportRows() = default;
    // Reads the recordset from its first row to its end; a missing field the
    // layout names raises OmbError, so a wrong layout never renders blanks.
    ReportRows(AdoRecordset &recordset, const ReportLayout &layout);
    // Rows given directly: cells in the order of the layout's group fields, then
    // its columns.
    static ReportRows fromCells(const ReportLayout &layout, const QList<QStringList> &cells);

    const QList<Group> &groups() const { return m_groups; }
    qsizetype rowCount() const { return m_rowCount; }

private:
    void add(const ReportLayout &layout, const QStringList &cells);

    QList<Group> m_groups;
    qsizetype m_rowCount = 0;
};
