#pragma once
#include <QList>
#include <QString>

namespace omb {

// The values a chart shows: series by points of doubles, a legend per series
// and a label per point shared by all series. Positions count from 0.
class ChartValueTable
{
public:
    // Empties the table and makes it series x points zeros with empty legends;
    // a negative count counts as 0.
    void reset(int series, int points);

    int seriesCount() const { return int(m_legends.size()); }
    int pointCount() const { return int(m_labels.size()); }
    bool validSeries(int series) const { return series >= 0 && series < seriesCount(); }
    bool validPoint(int point) const { return point >= 0 && point < pointCount(); }

    // The callers check the positions (valid*); out of range is a programming error.
    double value(int series, int point) const { return m_values.at(qsizetype(series) * pointCount() + point); }
    void setValue(int series, int point, double value) { m_values[qsizetype(series) * pointCount() + point] = value; }
    QString seriesLegend(int series) const { return m_legends.at(series); }
    void setSeriesLegend(int series, const QString &text) { m_legends[series] = text; }
    QString pointLegend(int point) const { return m_labels.at(point); }
    void setPointLegend(int point, const QString &text) { m_labels[point] = text; }

    // The smallest and largest value in the table; both 0 for an empty table.
    double minimum() const;
    double maximum() const;

private:
    QList<double> m_values;
    QList<QString> m_legends;
    QList<QString> m_labels;
};

} // namespace omb
