#pragma once
#include "CSVenum.h"
#include "CrossTabCube.h"
#include "CrossTabSum.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The cross-tab aggregator: each observation (one result row reduced to its
// one to three dimension values and its aggregate values) goes into the row of
// its combination of dimension values, which keeps the number of observations
// and the sum of each aggregate. Total sorts each dimension's values and turns
// the rows' codes into ranks; the queries then give dense arrays of sums with
// the marginal totals at rank 0, for any assignment of dimensions to axes.
//
// Memory grows with the distinct combinations, not with the observations.
// Codes and ranks are 32-bit: a dimension holds as many values as memory does.
class CSVAggr
{
public:
    static constexpr int MaxKeys = 3;
    static constexpr std::int32_t CapacityStep = 1024;

    // kc dimensions (1 to 3), vc aggregate values (0 or more); discards
    // everything held. Raises std::invalid_argument outside those bounds.
    void Setup(int kc, int vc);
    int KeyCount() const { return m_keyCount; }
    int ValueCount() const { return m_valueCount; }
    std::int32_t RowCount() const { return m_rowCount; }
    std::int32_t RowCapacity() const { return m_rowCapacity; }
    bool Totaled() const { return m_totaled; }

    // Distinct values of dimension k (1-based); 0 before Total.
    std::int32_t NumVals(int k) const;
    // Dimension k's values in rank order (element r - 1 holds rank r); empty before Total.
    const QList<QVariant> &Keylist(int k) const;
    // The dictionary of dimension k.
    const CSVenum &Dimension(int k) const;

    // One observation: KeyCount dimension values, then ValueCount aggregate
    // values. A NULL aggregate value adds 0 to the sum and 1 to the count; a
    // value that is no number adds 0 as well. Raises std::logic_error before
    // Setup or after Total, std::invalid_argument for too few values.
    void AddObsV(std::span<const QVariant> observation);
    // The same without the Null rule: every aggregate value is added as it is,
    // so each must be a number; a Null or a text refuses the whole observation
    // (std::invalid_argument) and nothing is counted.
    void AddObsVA(std::span<const QVariant> observation);

    // Sorts the dimensions and turns codes into ranks, once.
    void Total();

    // Query dimension numbers are 1-based and must lie in 1 .. KeyCount;
    // std::invalid_argument otherwise, or before Total.
    CrossTabCube Qry1(int ka) const;
    CrossTabCube Qry2(int ka, int kb) const;
    CrossTabCube Qry3(int ka, int kb, int kc) const;
    // One layer of Qry3 (ka, kb, kc) as a two-dimensional cube: z is a rank of
    // dimension kc, 0 for the total over it.
    CrossTabCube Layer(int ka, int kb, int kc, int z) const;

    // The row's codes (ranks after Total) and sums, for tests: rows count from 1.
    std::int32_t RowKey(std::int32_t row, int k) const;
    double RowValue(std::int32_t row, int j) const;

    // Whether every value of aggregate j (1-based) was a whole number or a
    // decimal (or NULL): its sums are then exact (SumsExact), where the
    // doubles of the cube keep fifteen or so digits.
    bool Exact(int j) const;
    // Aggregate j's exact sums for X rank x and Y rank y of dimensions ka and
    // kb (rank 0: the total over that axis), over layer z of dimension kc
    // (z 0, or kc 0: every row); element x * (NumVals(kb) + 1) + y. Raises
    // std::invalid_argument where aggregate j is not exact, or before Total.
    std::vector<CrossTabSum> SumsExact(int j, int ka, int kb, int kc = 0, int z = 0) const;

private:
    void checkObservation(std::span<const QVariant> observation, const char *member) const;
    void addObservation(std::span<const QVariant> observation, const std::vector<double> &aggregates);
    // Adds the observation's aggregate values to the row's exact sums, or
    // marks an aggregate whose value is no whole number or decimal inexact.
    void addExact(std::int32_t row, std::span<const QVariant> observation, bool newRow);

    struct RowKeyT
    {
        std::array<std::int32_t, MaxKeys> codes {};
        bool operator==(const RowKeyT &other) const = default;
        friend size_t qHash(const RowKeyT &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.codes[0], key.codes[1], key.codes[2]);
        }
    };

    std::int32_t FindRow(const RowKeyT &key) const;
    // Qry2 (ka, kb) over the rows of layer z of dimension kc (z 0: every row).
    CrossTabCube sum2(int ka, int kb, int kc, int z) const;
    void checkDimension(int k) const;
    void checkQuery(std::initializer_list<int> dims) const;
    static double numberOf(const QVariant &value);

    int m_keyCount = 0;
    int m_valueCount = 0;
    std::int32_t m_rowCount = 0;
    std::int32_t m_rowCapacity = 0;
    std::vector<std::int32_t> m_rowKeys; // KeyCount per row
    std::vector<double> m_rowValues; // ValueCount + 1 per row
    std::vector<CrossTabSum> m_rowSums; // ValueCount per row, while any aggregate is exact
    std::vector<char> m_exact; // per aggregate
    QHash<RowKeyT, std::int32_t> m_rowIndex;
    std::vector<CSVenum> m_dimensions;
    std::vector<QList<QVariant>> m_sortedValues;
    std::vector<std::int32_t> m_distinctCounts;
    bool m_totaled = false;
};
