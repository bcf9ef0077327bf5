#pragma once
#include <ombODBC400/OdbcExport.h>

#include <QList>
#include <QMetaType>
#include <QVariant>

// A two-dimensional array of values with VB bounds on both dimensions, as the
// catalog functions and the row readers return it: element (c, r) is column c
// of row r, and each dimension keeps its own lower bound (columns usually from
// 1, rows from 0).
class OMB_ODBC_EXPORT VariantMatrix
{
public:
    VariantMatrix() = default;
    VariantMatrix(int lower1, int upper1, int lower2, int upper2);

    int lbound(int dimension) const { return dimension == 1 ? m_lower1 : m_lower2; }
    int ubound(int dimension) const { return dimension == 1 ? m_upper1 : m_upper2; }
    int size(int dimension) const { return ubound(dimension) - lbound(dimension) + 1; }
    bool isEmpty() const { return size(1) <= 0 || size(2) <= 0; }
    bool contains(int i, int j) const;

    // Out-of-range indexes read as Empty and are ignored on write.
    QVariant at(int i, int j) const;
    void set(int i, int j, const QVariant &value);

    // ReDim Preserve: only the upper bound of the last dimension changes.
    void growRows(int upper2);

    static bool is(const QVariant &v) { return v.metaType() == QMetaType::fromType<VariantMatrix>(); }
    static VariantMatrix from(const QVariant &v) { return v.value<VariantMatrix>(); }

private:
    qsizetype index(int i, int j) const;

    int m_lower1 = 0;
    int m_upper1 = -1;
    int m_lower2 = 0;
    int m_upper2 = -1;
    QList<QVariant> m_data; // second dimension varies slowest, so rows grow at the end
};
