#pragma once
#include <ombRuntime/RowSink.h>

#include <QList>
#include <QStringList>
#include <QVariant>

class CSVAggr;

// Reduces each row a ResultCursor hands on to one observation of the
// aggregator: the dimension fields' values, then the aggregate fields' values,
// fields found by name (ignoring case). Values of NUMERIC and DECIMAL fields
// stay exact (CrossTabDecimal). A value the provider cannot deliver counts as
// NULL and is counted in unreadable().
class CrossTabLoader : public RowSink
{
public:
    CrossTabLoader(CSVAggr &aggregator, QStringList dimensionFields, QStringList aggregateFields);

    // Raises OmbError when a field is not in the result.
    void begin(const AdoFields &fields) override;
    void row(const ResultRow &row) override;

    qint64 rows() const { return m_rows; }
    qint64 unreadable() const { return m_unreadable; }

private:
    CSVAggr &m_aggregator;
    QStringList m_names;
    QList<int> m_indexes;
    QList<bool> m_decimal;
    QList<QVariant> m_observation;
    qint64 m_rows = 0;
    qint64 m_unreadable = 0;
};
