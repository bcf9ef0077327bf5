#pragma once
#include <optional>

namespace omb {

// Running statistics for one aggregate cell (subtotal rows, aggregate over a
// range). Only numeric cells are added; count also takes the others.
class FlexAggregator
{
public:
    void add(double value);
    void addNonNumeric() { ++m_rows; }
    // The result for an aggregate code (omb::flex::Aggregate). No value when the
    // function is undefined for what was added (average of nothing, sample
    // deviation of one value). Percent needs the whole grid's sum.
    std::optional<double> result(int function, double grandSum = 0.0) const;
    int numericCount() const { return m_n; }
    double sum() const { return m_sum; }

private:
    int m_n = 0;
    int m_rows = 0;
    double m_sum = 0.0;
    // Welford's running mean and squared deviations: stable for large sums.
    double m_mean = 0.0;
    double m_m2 = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
};

} // namespace omb
