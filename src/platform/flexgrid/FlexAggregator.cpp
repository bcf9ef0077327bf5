/*
 * Accumulates one aggregate cell's running statistics and answers the value for a requested
 * aggregate code; add updates min, max, sum and a Welford mean and squared-deviation total, and
 * result only reads them, so it may be called at any point.
 */
#include "FlexAggregator.h"

#include "FlexGridTypes.h"

#include <cmath>

namespace omb {

void FlexAggregator::add(double value)
{
    // The first value seeds min and max; otherwise their zero defaults would win over data that is
    // all positive or all negative.
    if (m_n == 0) {
        m_min = m_max = value;
    } else {
        m_min = std::min(m_min, value);
        m_max = std::max(m_max, value);
    }
    ++m_n;
    ++m_rows;
    m_sum += value;
    const double delta = value - m_mean;
    m_mean += delta / m_n;
    // Worked example: after 2 the mean is 2 and m2 is 0; adding 4 gives delta 2, mean 3, m2 2·1 =
    // 2.
    m_m2 += delta * (value - m_mean);
}

std::optional<double> FlexAggregator::result(int function, double grandSum) const
{
    using namespace flex;
    switch (function) {
    case AggSum:
        return m_sum;
    case AggPercent:
        if (grandSum == 0.0)
            return std::nullopt;
        return m_sum / grandSum * 100.0;
    case AggCount:
        // Counts non-numeric cells too, via m_rows.
        return double(m_rows);
    case AggAverage:
        return m_n > 0 ? std::optional<double>(m_sum / m_n) : std::nullopt;
    case AggMax:
        return m_n > 0 ? std::optional<double>(m_max) : std::nullopt;
    case AggMin:
        return m_n > 0 ? std::optional<double>(m_min) : std::nullopt;
    case AggStdDev:
        // Sample deviation divides by n−1: with m2 2 over two values it is √2 ≈ 1.414.
        return m_n > 1 ? std::optional<double>(std::sqrt(m_m2 / (m_n - 1))) : std::nullopt;
    case AggVar:
        return m_n > 1 ? std::optional<double>(m_m2 / (m_n - 1)) : std::nullopt;
    case AggStdDevPop:
        return m_n > 0 ? std::optional<double>(std::sqrt(m_m2 / m_n)) : std::nullopt;
    case AggVarPop:
        return m_n > 0 ? std::optional<double>(m_m2 / m_n) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool flex::isNumericType(int dataType)
{
    switch (dataType) {
    case TypeShort:
    case TypeLong:
    case TypeSingle:
    case TypeDouble:
    case TypeCurrency:
    case TypeDecimal:
    case TypeLongLong:
        return true;
    default:
        return false;
    }
}

} // namespace omb
