/*
 * Sorts key subscripts with a top-down merge sort that halves each range and merges the halves
 * through one shared work buffer. Also builds the text tail of an equality or in predicate from
 * quoted values.
 */
#include "CatalogUtilities.h"

#include "CatalogSql.h"

void SortIndex(const QStringList &keys, int lowerBound, QList<int> &index)
{
    const int n = int(keys.size());
    if (n < 2)
        return;
    // index is filled with lowerBound, lowerBound + 1, and so on, so each key is read at the index
    // value minus lowerBound.
    index.resize(n);
    for (int i = 0; i < n; ++i)
        index[i] = lowerBound + i;
    QList<int> work(n);
    MergeSortRange(work, index, keys, lowerBound, 0, n);
}

void MergeSortRange(QList<int> &work, QList<int> &index, const QStringList &keys, int lowerBound, int start, int count)
{
    if (count < 2)
        return;
    const int half = count / 2;
    MergeSortRange(work, index, keys, lowerBound, start, half);
    MergeSortRange(work, index, keys, lowerBound, start + half, count - half);
    MergeRuns(work, index, keys, lowerBound, start, half, count - half);
}

void MergeRuns(
    QList<int> &work, QList<int> &index, const QStringList &keys, int lowerBound, int start, int first, int second)
{
    int a = start;
    const int aEnd = start + first;
    int b = aEnd;
    const int bEnd = aEnd + second;
    int out = 0;
    while (a < aEnd && b < bEnd) {
        const QString &ka = keys[index[a] - lowerBound];
        const QString &kb = keys[index[b] - lowerBound];
        if (QString::compare(ka, kb, Qt::CaseSensitive) < 0)
            work[out++] = index[a++];
        else
            work[out++] = index[b++];
    }
    while (a < aEnd)
        work[out++] = index[a++];
    while (b < bEnd)
        work[out++] = index[b++];
    // work is filled from 0 for each merge, so one buffer of n slots serves every merge.
    for (int i = 0; i < out; ++i)
        index[start + i] = work[i];
}

QString MakeInClause(const QStringList &values)
{
    if (values.size() == 1)
        return QStringLiteral(" = '") + CatalogSql::literalBody(values.first()) + QStringLiteral("' ");
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString &v : values)
        quoted << CatalogSql::literalBody(v);
    // e.g. {"A","O'N"} gives " in ('A','O''N') ".
    return QStringLiteral(" in ('") + quoted.join(QStringLiteral("','")) + QStringLiteral("') ");
}
