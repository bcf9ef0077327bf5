#pragma once
#include "CatalogCollection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class AdoRecordset;

// An in-memory snapshot of a recordset, read and changed by field and row
// without going back to the recordset: the key loaders read a rowset more than
// once and rewrite some of its values.
class RSAbstract
{
public:
    // Field name -> 0-based column number.
    const CatalogCollection<int> &FX() const { return m_fx; }
    int Ncols() const { return int(m_names.size()); }
    int Nrecs() const { return m_grid.isEmpty() ? 0 : int(m_grid.first().size()); }

    // Copies every row from the first on. Raises on a recordset without rows and
    // on a second Setup of the same snapshot (the field names are present already).
    void Setup(AdoRecordset &recordset);
    // By field name without regard to case (a name the snapshot lacks raises) or
    // by column number; an invalid QVariant outside the grid.
    QVariant Value(const QString &field, int row) const;
    QVariant Value(int column, int row) const;
    void setValue(const QString &field, int row, const QVariant &value);
    void setValue(int column, int row, const QVariant &value);

private:
    int column(const QString &field) const;

    CatalogCollection<int> m_fx;
    QStringList m_names;
    QList<QList<QVariant>> m_grid; // [column][row]
};
