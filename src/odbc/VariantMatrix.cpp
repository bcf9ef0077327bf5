#include <ombODBC400/VariantMatrix.h>

VariantMatrix::VariantMatrix(int lower1, int upper1, int lower2, int upper2)
    : m_lower1(lower1)
    , m_upper1(upper1)
    , m_lower2(lower2)
    , m_upper2(upper2)
{
    if (!isEmpty())
        m_data.resize(qsizetype(size(1)) * size(2));
}

bool VariantMatrix::contains(int i, int j) const
{
    return i >= m_lower1 && i <= m_upper1 && j >= m_lower2 && j <= m_upper2;
}

qsizetype VariantMatrix::index(int i, int j) const
{
    return qsizetype(j - m_lower2) * size(1) + (i - m_lower1);
}

QVariant VariantMatrix::at(int i, int j) const
{
    return contains(i, j) ? m_data.at(index(i, j)) : QVariant();
}

void VariantMatrix::set(int i, int j, const QVariant &value)
{
    if (contains(i, j))
        m_data[index(i, j)] = value;
}

void VariantMatrix::growRows(int upper2)
{
    m_upper2 = upper2;
    m_data.resize(size(1) > 0 && size(2) > 0 ? qsizetype(size(1)) * size(2) : 0);
}
