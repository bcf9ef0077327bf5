#pragma once
#include <QList>
#include <QVariant>

#include <cstdint>
#include <vector>

// The stable index sort of the cross-tab's value dictionaries: a merge sort of
// an index array over an array of values, then one in-place reordering of the
// values along the sorted index. Positions are indexes into the arrays; the
// index holds positions of the values array. Whole runs of the index move as
// byte moves through the primitive library's cfmove.
namespace CSVsorts {

using Values = QList<QVariant>;
using Index = std::vector<std::int32_t>;

// The order of the values: numbers by value (integers, floating, decimal
// alike), dates and times in time order, texts by code unit, then other
// values; numbers before dates before times before texts. -1, 0 or 1.
int compareValues(const QVariant &a, const QVariant &b);
inline bool greater(const QVariant &a, const QVariant &b)
{
    return compareValues(a, b) > 0;
}

// Entry point: index(i) must be i over start .. start + count - 1. Afterwards
// values(start + k) is the (k + 1)-th smallest of the range (ties keep their
// order) and index holds the starting positions in sorted order.
void SortIndexed(Values &values, Index &index, int start, int count);
void MergeSortIndex(const Values &values, Index &index, int start, int count, Index &scratch, int scratchStart);
void BubbleSortIndex(const Values &values, Index &index, int start, int count);
void MergeIndexRuns(
    const Values &values, Index &index, int start, int leftCount, int rightCount, Index &scratch, int scratchStart);
// values(p) = old values(index(p)) over the range, each value moved once.
void ApplyIndexPermutation(Values &values, const Index &index, int start, int count);

} // namespace CSVsorts
