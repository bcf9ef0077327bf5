/*
 * Aggregates observations into one row per distinct combination of dimension codes and answers
 * cross-tab queries over those rows. Each observation's dimension values go through that
 * dimension's CSVenum to codes, which form a RowKeyT looked up in m_rowIndex. Rows live in flat
 * arrays grown in CapacityStep blocks: the keys, then the count and double sums, then the exact
 * sums. Total sorts every dictionary, rewrites the stored codes as ranks and drops the index.
 * After that, Qry1, Qry2, Qry3, Layer and SumsExact scan the rows and add each one into its cell
 * and into the marginal cells at rank 0. Calls must go Setup, then AddObsV or AddObsVA, then
 * Total, then the queries.
 */
#include "CSVAggr.h"

#include "CrossTabDecimal.h"
#include <ombRuntime/DbNull.h>

#include <stdexcept>
#include <string>

void CSVAggr::Setup(int kc, int vc)
{
    // MaxKeys is 3, so a kc of 0 or 4 and a vc of -1 are refused; a vc of 0 keeps only the counts.
    if (kc < 1 || kc > MaxKeys || vc < 0)
        throw std::invalid_argument("CSVAggr::Setup: 1 to 3 dimensions and no negative value count");
    m_keyCount = kc;
    m_valueCount = vc;
    m_rowCount = 0;
    // Storage for the first CapacityStep rows is made up front; addObservation grows it by the
    // same step.
    m_rowCapacity = CapacityStep;
    m_rowKeys.assign(std::size_t(kc) * std::size_t(m_rowCapacity), 0);
    // Each row has vc + 1 doubles: slot 0 is the observation count and slots 1 .. vc are the sums.
    m_rowValues.assign(std::size_t(vc + 1) * std::size_t(m_rowCapacity), 0.0);
    // Every aggregate starts exact; addExact clears the flag at the first value it cannot sum
    // exactly.
    m_exact.assign(std::size_t(vc), 1);
    m_rowSums.assign(std::size_t(vc) * std::size_t(m_rowCapacity), CrossTabSum());
    m_rowIndex.clear();
    m_dimensions.assign(std::size_t(kc), CSVenum());
    m_sortedValues.assign(std::size_t(kc), {});
    m_distinctCounts.assign(std::size_t(kc), 0);
    m_totaled = false;
}

void CSVAggr::checkDimension(int k) const
{
    if (k < 1 || k > m_keyCount)
        throw std::invalid_argument("CSVAggr: no such dimension");
}

void CSVAggr::checkQuery(std::initializer_list<int> dims) const
{
    // Queries read the stored codes as ranks, which holds only after Total.
    if (!m_totaled)
        throw std::invalid_argument("CSVAggr: query before Total");
    for (int k : dims)
        checkDimension(k);
}

std::int32_t CSVAggr::NumVals(int k) const
{
    checkDimension(k);
    return m_distinctCounts[std::size_t(k - 1)];
}

const QList<QVariant> &CSVAggr::Keylist(int k) const
{
    checkDimension(k);
    return m_sortedValues[std::size_t(k - 1)];
}

const CSVenum &CSVAggr::Dimension(int k) const
{
    checkDimension(k);
    return m_dimensions[std::size_t(k - 1)];
}

std::int32_t CSVAggr::FindRow(const RowKeyT &key) const
{
    // Rows are numbered from 1, so 0 marks a key that has no row yet.
    return m_rowIndex.value(key, 0);
}

double CSVAggr::numberOf(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<CrossTabDecimal>())
        return value.value<CrossTabDecimal>().toDouble();
    if (omb::isDbNull(value))
        return 0.0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

void CSVAggr::checkObservation(std::span<const QVariant> v, const char *member) const
{
    // m_keyCount is 0 only before the first Setup, so this refuses adding without Setup as well as
    // adding after Total.
    if (m_totaled || m_keyCount == 0)
        throw std::logic_error(std::string("CSVAggr::") + member + ": observations go in after Setup and before Total");
    // Values beyond KeyCount + ValueCount are ignored.
    if (v.size() < std::size_t(m_keyCount + m_valueCount))
        throw std::invalid_argument(std::string("CSVAggr::") + member + ": too few values in the observation");
}

void CSVAggr::AddObsV(std::span<const QVariant> v)
{
    checkObservation(v, "AddObsV");
    std::vector<double> aggregates(static_cast<std::size_t>(m_valueCount));
    for (int j = 1; j <= m_valueCount; ++j)
        aggregates[std::size_t(j - 1)] = numberOf(v[std::size_t(m_keyCount + j - 1)]);
    addObservation(v, aggregates);
}

void CSVAggr::AddObsVA(std::span<const QVariant> v)
{
    checkObservation(v, "AddObsVA");
    // Without the Null rule every aggregate value must be a number: one that is
    // not is refused before anything is counted.
    std::vector<double> aggregates(static_cast<std::size_t>(m_valueCount));
    for (int j = 1; j <= m_valueCount; ++j) {
        const QVariant &a = v[std::size_t(m_keyCount + j - 1)];
        bool ok = false;
        double d = 0;
        if (a.typeId() == qMetaTypeId<CrossTabDecimal>()) {
            d = a.value<CrossTabDecimal>().toDouble();
            ok = true;
        } else if (!omb::isDbNull(a) && a.isValid()) {
            d = a.toDouble(&ok);
        }
        if (!ok)
            throw std::invalid_argument("CSVAggr::AddObsVA: aggregate value " + std::to_string(j) + " is no number");
        aggregates[std::size_t(j - 1)] = d;
    }
    addObservation(v, aggregates);
}

void CSVAggr::addObservation(std::span<const QVariant> v, const std::vector<double> &aggregates)
{
    RowKeyT key;
    // The unused code slots stay 0 when there are fewer than three dimensions, so keys differ only
    // in the used slots.
    for (int i = 0; i < m_keyCount; ++i)
        key.codes[std::size_t(i)] = m_dimensions[std::size_t(i)].Encode(v[std::size_t(i)]);
    std::int32_t row = FindRow(key);
    const std::size_t width = std::size_t(m_valueCount) + 1;
    // An existing row gets one more observation, and each aggregate is added to its sum.
    if (row != 0) {
        double *values = &m_rowValues[std::size_t(row - 1) * width];
        values[0] += 1.0;
        for (int j = 1; j <= m_valueCount; ++j)
            values[j] += aggregates[std::size_t(j - 1)];
        addExact(row, v, false);
        return;
    }
    // A new row takes the next number; with CapacityStep 1024, the 1025th row grows every array to
    // 2048 rows.
    row = ++m_rowCount;
    m_rowIndex.insert(key, row);
    if (m_rowCount > m_rowCapacity) {
        m_rowCapacity += CapacityStep;
        m_rowKeys.resize(std::size_t(m_keyCount) * std::size_t(m_rowCapacity), 0);
        m_rowValues.resize(width * std::size_t(m_rowCapacity), 0.0);
        // The exact sums are grown only while they are kept; once addExact has dropped them, they
        // stay empty.
        if (!m_rowSums.empty())
            m_rowSums.resize(std::size_t(m_valueCount) * std::size_t(m_rowCapacity));
    }
    // With newRow set, addExact starts each still-exact sum from an empty CrossTabSum before
    // adding.
    addExact(row, v, true);
    for (int i = 0; i < m_keyCount; ++i)
        m_rowKeys[std::size_t(row - 1) * std::size_t(m_keyCount) + std::size_t(i)] = key.codes[std::size_t(i)];
    double *values = &m_rowValues[std::size_t(row - 1) * width];
    // The first observation sets the row outright: a count of 1, and sums equal to its values.
    values[0] = 1.0;
    for (int j = 1; j <= m_valueCount; ++j)
        values[j] = aggregates[std::size_t(j - 1)];
}

void CSVAggr::addExact(std::int32_t row, std::span<const QVariant> v, bool newRow)
{
    // Empty means no aggregate is exact any more, so there is nothing to keep.
    if (m_rowSums.empty())
        return;
    bool anyExact = false;
    for (int j = 1; j <= m_valueCount; ++j) {
        char &exact = m_exact[std::size_t(j - 1)];
        // Once inexact, an aggregate stays inexact until the next Setup; its sum slots are left as
        // they are.
        if (!exact)
            continue;
        CrossTabSum &sum = m_rowSums[std::size_t(row - 1) * std::size_t(m_valueCount) + std::size_t(j - 1)];
        if (newRow)
            sum = CrossTabSum();
        const QVariant &a = v[std::size_t(m_keyCount + j - 1)];
        switch (a.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::ULong:
            // Signed and narrower unsigned integers fit in 64 bits and are added as integers.
            sum.add(std::int64_t(a.toLongLong()));
            break;
        case QMetaType::ULongLong:
            // An unsigned 64-bit value may exceed the signed range, so it goes in as decimal text.
            sum.addDecimal(QString::number(a.toULongLong()));
            break;
        default:
            // NULL and Empty add nothing and keep the aggregate exact.
            if (omb::isDbNull(a) || omb::isEmptyValue(a))
                break;
            // A decimal, or its NaN or infinity (which is no valid CrossTabDecimal).
            if (a.typeId() == qMetaTypeId<CrossTabDecimal>() && sum.addDecimal(a.value<CrossTabDecimal>().canonical()))
                break;
            // A Bool, which no case above lists, also ends here and makes the aggregate inexact.
            exact = 0; // a double, a text: this aggregate's sums are the doubles'
            break;
        }
        anyExact = anyExact || exact;
    }
    // No aggregate is exact any more: the sums' memory is let go.
    if (!anyExact)
        m_rowSums = {};
}

bool CSVAggr::Exact(int j) const
{
    if (j < 1 || j > m_valueCount)
        throw std::invalid_argument("CSVAggr: no such value");
    // An aggregate whose flag is still set is not exact once m_rowSums was dropped, which happens
    // when every aggregate has turned inexact.
    return m_exact[std::size_t(j - 1)] != 0 && !m_rowSums.empty();
}

std::vector<CrossTabSum> CSVAggr::SumsExact(int j, int ka, int kb, int kc, int z) const
{
    checkQuery({ ka, kb });
    // A kc of 0 means no layer dimension, so it is not checked.
    if (kc != 0)
        checkDimension(kc);
    if (!Exact(j))
        throw std::invalid_argument("CSVAggr::SumsExact: the aggregate's values are not all exact");
    // The result is a (NumVals(ka) + 1) by ny grid flattened row by row; rank 0 on either axis is
    // the total over that axis.
    const int ny = NumVals(kb) + 1;
    std::vector<CrossTabSum> r(std::size_t(NumVals(ka) + 1) * std::size_t(ny));
    for (std::int32_t row = 0; row < m_rowCount; ++row) {
        const std::int32_t *keys = &m_rowKeys[std::size_t(row) * std::size_t(m_keyCount)];
        // With z 0, every row counts, giving the total over dimension kc.
        if (kc != 0 && z != 0 && keys[kc - 1] != z)
            continue;
        const int x = keys[ka - 1], y = keys[kb - 1];
        const CrossTabSum &v = m_rowSums[std::size_t(row) * std::size_t(m_valueCount) + std::size_t(j - 1)];
        // Each row goes into four cells: the grand total, its X total, its Y total and its own
        // cell. With NumVals(kb) 3, ny is 4, so a row at x 2, y 1 adds to elements 0, 8, 1 and 9.
        r[0].add(v);
        r[std::size_t(x) * std::size_t(ny)].add(v);
        r[std::size_t(y)].add(v);
        r[std::size_t(x) * std::size_t(ny) + std::size_t(y)].add(v);
    }
    return r;
}

void CSVAggr::Total()
{
    // A second call does nothing, so codes are never turned into ranks twice.
    if (m_totaled || m_keyCount == 0)
        return;
    std::vector<std::vector<std::int32_t>> ranks;
    ranks.resize(std::size_t(m_keyCount));
    for (int i = 0; i < m_keyCount; ++i) {
        const CSVenum &dim = m_dimensions[std::size_t(i)];
        // Sort has no result only for a dimension without values, which means no observation was
        // added; the rank loop below then does not run.
        if (std::optional<CSVenum::SortResult> r = dim.Sort()) {
            m_sortedValues[std::size_t(i)] = std::move(r->values);
            ranks[std::size_t(i)] = std::move(r->rank);
        }
        m_distinctCounts[std::size_t(i)] = dim.NumVals();
    }
    for (std::int32_t row = 1; row <= m_rowCount; ++row)
        for (int j = 0; j < m_keyCount; ++j) {
            std::int32_t &code = m_rowKeys[std::size_t(row - 1) * std::size_t(m_keyCount) + std::size_t(j)];
            // Every code in use has a rank of 1 or more, which keeps rank 0 free for the totals;
            // for example, the code of the value that sorts first becomes 1.
            code = ranks[std::size_t(j)][std::size_t(code)];
        }
    // Lookups by code end here; the index is the largest part of the memory.
    m_rowIndex = {};
    m_totaled = true;
}

std::int32_t CSVAggr::RowKey(std::int32_t row, int k) const
{
    checkDimension(k);
    if (row < 1 || row > m_rowCount)
        throw std::invalid_argument("CSVAggr: no such row");
    return m_rowKeys[std::size_t(row - 1) * std::size_t(m_keyCount) + std::size_t(k - 1)];
}

double CSVAggr::RowValue(std::int32_t row, int j) const
{
    // A j of 0 reads the observation count, and 1 .. ValueCount read the double sums.
    if (row < 1 || row > m_rowCount || j < 0 || j > m_valueCount)
        throw std::invalid_argument("CSVAggr: no such row or value");
    return m_rowValues[std::size_t(row - 1) * (std::size_t(m_valueCount) + 1) + std::size_t(j)];
}

CrossTabCube CSVAggr::Qry1(int ka) const
{
    checkQuery({ ka });
    // The cube is indexed by aggregate j (0 for the count) and by rank x, with x 0 holding the
    // total over all ranks.
    CrossTabCube r(m_valueCount + 1, NumVals(ka) + 1);
    const std::size_t width = std::size_t(m_valueCount) + 1;
    for (std::int32_t row = 0; row < m_rowCount; ++row) {
        // Rows are scanned 0-based here, unlike the 1-based row numbers of RowKey.
        const int x = m_rowKeys[std::size_t(row) * std::size_t(m_keyCount) + std::size_t(ka - 1)];
        const double *values = &m_rowValues[std::size_t(row) * width];
        for (int j = 0; j <= m_valueCount; ++j) {
            r.at(j, x) += values[j];
            r.at(j, 0) += values[j];
        }
    }
    return r;
}

CrossTabCube CSVAggr::Qry2(int ka, int kb) const
{
    checkQuery({ ka, kb });
    return sum2(ka, kb, 0, 0);
}

CrossTabCube CSVAggr::sum2(int ka, int kb, int kc, int z) const
{
    CrossTabCube r(m_valueCount + 1, NumVals(ka) + 1, NumVals(kb) + 1);
    const std::size_t width = std::size_t(m_valueCount) + 1;
    for (std::int32_t row = 0; row < m_rowCount; ++row) {
        const std::int32_t *keys = &m_rowKeys[std::size_t(row) * std::size_t(m_keyCount)];
        // A z of 0 skips the filter without reading kc, which Qry2 passes as 0.
        if (z != 0 && keys[kc - 1] != z)
            continue;
        const int x = keys[ka - 1], y = keys[kb - 1];
        const double *values = &m_rowValues[std::size_t(row) * width];
        for (int j = 0; j <= m_valueCount; ++j) {
            const double v = values[j];
            // Each row adds to the grand total, to its X and Y margins and to its own cell.
            r.at(j, 0, 0) += v;
            r.at(j, x, 0) += v;
            r.at(j, 0, y) += v;
            r.at(j, x, y) += v;
        }
    }
    return r;
}

CrossTabCube CSVAggr::Qry3(int ka, int kb, int kc) const
{
    checkQuery({ ka, kb, kc });
    CrossTabCube r(m_valueCount + 1, NumVals(ka) + 1, NumVals(kb) + 1, NumVals(kc) + 1);
    const std::size_t width = std::size_t(m_valueCount) + 1;
    for (std::int32_t row = 0; row < m_rowCount; ++row) {
        const std::int32_t *keys = &m_rowKeys[std::size_t(row) * std::size_t(m_keyCount)];
        const int x = keys[ka - 1], y = keys[kb - 1], z = keys[kc - 1];
        const double *values = &m_rowValues[std::size_t(row) * width];
        for (int j = 0; j <= m_valueCount; ++j) {
            const double v = values[j];
            // Each row adds to the eight cells where each axis is either its rank or 0. A row at
            // ranks 2, 1, 3 feeds (0,0,0), (2,0,0), (0,1,0), (2,1,0), (0,0,3), (2,0,3), (0,1,3)
            // and (2,1,3).
            r.at(j, 0, 0, 0) += v;
            r.at(j, x, 0, 0) += v;
            r.at(j, 0, y, 0) += v;
            r.at(j, x, y, 0) += v;
            r.at(j, 0, 0, z) += v;
            r.at(j, x, 0, z) += v;
            r.at(j, 0, y, z) += v;
            r.at(j, x, y, z) += v;
        }
    }
    return r;
}

CrossTabCube CSVAggr::Layer(int ka, int kb, int kc, int z) const
{
    checkQuery({ ka, kb, kc });
    // A z of 0 gives the same sums as Qry2 over ka and kb.
    if (z < 0 || z > NumVals(kc))
        throw std::invalid_argument("CSVAggr::Layer: no such layer");
    return sum2(ka, kb, kc, z);
}
