/*
 * Sizes a flat list of values stored series after series, plus one legend per series and one label
 * per point, and scans the values for their extremes.
 */
#include "ChartValueTable.h"

#include <algorithm>

namespace omb {

void ChartValueTable::reset(int series, int points)
{
    series = std::max(series, 0);
    points = std::max(points, 0);
    // The values are stored series after series, so with 3 points, series 1 point 2 sits at index
    // 1 * 3 + 2 = 5.
    m_values = QList<double>(qsizetype(series) * points, 0.0);
    m_legends = QList<QString>(series);
    m_labels = QList<QString>(points);
}

double ChartValueTable::minimum() const
{
    return m_values.isEmpty() ? 0.0 : *std::min_element(m_values.cbegin(), m_values.cend());
}

double ChartValueTable::maximum() const
{
    return m_values.isEmpty() ? 0.0 : *std::max_element(m_values.cbegin(), m_values.cend());
}

} // namespace omb
