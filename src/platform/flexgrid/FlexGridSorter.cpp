/*
 * Reorders grid rows in place by one or more key columns. sort turns the current selection into a
 * block and calls sortRange. sortRange picks the key columns and their codes and reads every key
 * once into a table. It then stable-sorts an index order and hands that order to the store's
 * permuteRows. Subtotal rows split the block into runs that are sorted one after another, inside
 * one beginBulk/endBulk pair; a custom callback is called with absolute row numbers during the
 * sort.
 */
#include "FlexGridSorter.h"

#include "FlexGridModel.h"
#include <ombRuntime/VbFormat.h>

#include <algorithm>
#include <vector>

namespace omb {

using namespace flex;

FlexGridSorter::FlexGridSorter(FlexGridModel &model)
    : m_model(model)
{
}

void FlexGridSorter::sort(int code)
{
    const FlexCellRange s = m_model.selection();
    // With no selected column there is nothing to sort on.
    if (s.col1 < 0)
        return;
    // When a single row is selected, all scrollable rows are sorted on the selected columns; a
    // taller selection sorts just its own rows.
    if (s.row1 == s.row2)
        sortRange(m_model.fixedRows(), s.col1, m_model.rows() - 1, s.col2, code);
    else
        sortRange(s.row1, s.col1, s.row2, s.col2, code);
}

void FlexGridSorter::sortRange(int row1, int col1, int row2, int col2, int code)
{
    const FlexCellRange block = m_model.clippedRange(row1, col1, row2, col2, m_model.fixedRows());
    row1 = block.row1;
    col1 = block.col1;
    row2 = block.row2;
    col2 = block.col2;
    // Fewer than two rows, no columns or SortNone leave the grid untouched.
    if (row1 >= row2 || col1 > col2 || code == SortNone)
        return;

    struct KeyCol
    {
        int col;
        int code;
    };
    std::vector<KeyCol> keys;
    for (int c = col1; c <= col2; ++c) {
        // SortUseColSort takes each column's colSort. A code outside
        // SortGenericAscending..SortCustom, or SortCustom without a callback, drops that column
        // from the keys.
        const int k = code == SortUseColSort ? m_model.colSort(c) : code;
        if (k >= SortGenericAscending && k <= SortCustom && (k != SortCustom || m_customCompare))
            keys.push_back({ c, k });
    }
    if (keys.empty())
        return;

    struct Key
    {
        double num = 0.0;
        QString text;
        quint8 kind = 0; // 0 empty, 1 number, 2 text
    };

    FlexCellStore &store = m_model.m_store;
    m_model.beginBulk();
    // Subtotal rows stay where they are; the runs of rows between them are sorted on their own.
    int a = row1;
    while (a <= row2) {
        if (store.rowFlag(a, FlexCellStore::RowSubtotal)) {
            ++a;
            continue;
        }
        int b = a;
        while (b + 1 <= row2 && !store.rowFlag(b + 1, FlexCellStore::RowSubtotal))
            ++b;
        const int n = b - a + 1;
        if (n > 1) {
            std::vector<std::vector<Key>> table(keys.size(), std::vector<Key>(static_cast<std::size_t>(n)));
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const int c = keys[k].col;
                const int kc = keys[k].code;
                for (int i = 0; i < n; ++i) {
                    Key &key = table[k][std::size_t(i)];
                    // Custom keys are compared through the callback, so no key is stored for them.
                    if (kc == SortCustom)
                        continue;
                    const int r = a + i;
                    if (store.isEmptyCell(r, c)) {
                        key.kind = 0;
                    } else if (store.number(r, c, &key.num)) {
                        key.kind = 1;
                    } else {
                        key.kind = 2;
                        // Numeric sorts turn text into a number with vbVal, while empty cells keep
                        // num at 0.
                        if (kc == SortNumericAscending || kc == SortNumericDescending)
                            key.num = vbVal(store.text(r, c));
                    }
                    // Text keys keep the displayed text. Every code except the two case-sensitive
                    // string sorts compares a case-folded copy, so "apple" and "Apple" tie.
                    if (kc != SortNumericAscending && kc != SortNumericDescending && key.kind != 0) {
                        key.text = store.text(r, c);
                        if (kc != SortStringAscending && kc != SortStringDescending)
                            key.text = key.text.toCaseFolded();
                    }
                }
            }
            std::vector<int> order(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                order[std::size_t(i)] = i;
            auto compareKeys = [&](int x, int y) {
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    const int kc = keys[k].code;
                    int r = 0;
                    if (kc == SortCustom) {
                        // The callback receives rows as they stand before this run is permuted,
                        // plus the key column.
                        r = m_customCompare(a + x, a + y, keys[k].col);
                    } else {
                        const Key &p = table[k][std::size_t(x)];
                        const Key &q = table[k][std::size_t(y)];
                        switch (kc) {
                        case SortGenericAscending:
                        case SortGenericDescending:
                            // Generic order is empty, then numbers, then text; numbers compare by
                            // value and text by its folded string.
                            if (p.kind != q.kind)
                                r = p.kind < q.kind ? -1 : 1;
                            else if (p.kind == 1)
                                r = p.num < q.num ? -1 : (p.num > q.num ? 1 : 0);
                            else
                                r = p.text.compare(q.text);
                            break;
                        case SortNumericAscending:
                        case SortNumericDescending:
                            r = p.num < q.num ? -1 : (p.num > q.num ? 1 : 0);
                            break;
                        default:
                            r = p.text.compare(q.text);
                            break;
                        }
                        // Descending flips the sign for each key column separately, so ascending
                        // and descending keys can be mixed.
                        if (kc == SortGenericDescending || kc == SortNumericDescending
                            || kc == SortStringNoCaseDescending || kc == SortStringDescending)
                            r = -r;
                    }
                    // The first key column that differs decides the order. Ties fall through to
                    // the next column and, after the last, keep their original order because the
                    // sort is stable.
                    if (r != 0)
                        return r < 0;
                }
                return false;
            };
            std::stable_sort(order.begin(), order.end(), compareKeys);
            // order lists the run offsets in sorted sequence, and the store moves the whole run in
            // one step.
            store.permuteRows(a, order);
        }
        // Scanning resumes after the run; b + 1 is either a subtotal row or past the end of the
        // block.
        a = b + 1;
    }
    m_model.endBulk();
}

} // namespace omb
