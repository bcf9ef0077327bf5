#pragma once
#include "CatalogCollection.h"

#include <QList>
#include <QString>
#include <QStringList>

// Sorting and SQL helpers shared by the catalog classes and their users.
//
// Keys compare by UTF-16 code units, case-sensitive, a prefix before any longer
// text. The merge sort is not stable: of two equal keys in different runs the
// one from the later run comes first, which callers that list equal names rely
// on seeing the same way every time.

// keys stand for an array with subscripts lowerBound .. lowerBound + size - 1.
// With at least two keys, index becomes the subscripts in ascending key order
// (positions 0 .. size - 1); with fewer it is left as it was.
void SortIndex(const QStringList &keys, int lowerBound, QList<int> &index);
// Sorts count elements of index from start on.
void MergeSortRange(QList<int> &work, QList<int> &index, const QStringList &keys, int lowerBound, int start, int count);
// Merges the adjacent sorted runs index[start, start + first) and
// index[start + first, start + first + second).
void MergeRuns(
    QList<int> &work, QList<int> &index, const QStringList &keys, int lowerBound, int start, int first, int second);

// A new collection without keys holding the items ordered by the text key(item)
// gives; key is not called for a collection of fewer than two items.
template <typename T, CatalogKeys Keys, typename KeyFn>
CatalogCollection<T, Keys> SortCollection(const CatalogCollection<T, Keys> &collection, KeyFn key)
{
    CatalogCollection<T, Keys> sorted;
    const std::vector<T> items = collection.items();
    if (items.size() < 2) {
        for (const T &item : items)
            sorted.Add(item);
        return sorted;
    }
    QStringList keys;
    keys.reserve(qsizetype(items.size()));
    for (const T &item : items)
        keys << key(item);
    QList<int> index;
    SortIndex(keys, 1, index);
    for (const int i : index)
        sorted.Add(items[std::size_t(i - 1)]);
    return sorted;
}

// The predicate tail for a column: " = 'X' " for one value, " in ('X','Y') "
// otherwise (" in ('') " for none, which would look for an empty name: callers
// leave empty lists out). Apostrophes inside values are doubled.
QString MakeInClause(const QStringList &values);
