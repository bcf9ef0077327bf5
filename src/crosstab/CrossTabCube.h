#pragma once
#include <cstddef>
#include <vector>

// A dense array of sums from the cross-tab aggregator: first the value index j
// (0 = number of observations, 1.. = sum of that aggregate), then one rank per
// dimension, where rank 0 stands for all values of that dimension together.
// Up to three dimensions; unused ones have extent 1.
class CrossTabCube
{
public:
    CrossTabCube() = default;
    // values: number of value indexes; x, y, z: extents (distinct values + 1).
    CrossTabCube(int values, int x, int y = 1, int z = 1)
        : m_values(values)
        , m_x(x)
        , m_y(y)
        , m_z(z)
        , m_data(std::size_t(values) * std::size_t(x) * std::size_t(y) * std::size_t(z), 0.0)
    {
    }

    int values() const { return m_values; }
    int extentX() const { return m_x; }
    int extentY() const { return m_y; }
    int extentZ() const { return m_z; }
    bool empty() const { return m_data.empty(); }

    double at(int j, int x, int y = 0, int z = 0) const { return m_data[offset(j, x, y, z)]; }
    double &at(int j, int x, int y = 0, int z = 0) { return m_data[offset(j, x, y, z)]; }

private:
    std::size_t offset(int j, int x, int y, int z) const
    {
        return ((std::size_t(j) * std::size_t(m_x) + std::size_t(x)) * std::size_t(m_y) + std::size_t(y))
            * std::size_t(m_z)
            + std::size_t(z);
    }

    int m_values = 0;
    int m_x = 0;
    int m_y = 0;
    int m_z = 0;
    std::vector<double> m_data;
};
