/*
 * Keeps the sparse side table for rows that carry more than text: outline level, row style,
 * height, row data, and per-cell style, check state and data. A row's meta word holds its RowExtra
 * index + 1 above the flag byte, so 0 there means the row has none. Freed slots go on a free list
 * for reuse, and the whole table is emptied once every slot is free. Cell extras are kept sorted
 * by column and found by binary search. Setters given a default value (empty style, zero check,
 * invalid data, level 0, negative height) never create an entry; they only reset one that already
 * exists. Styles are interned so that equal styles share one index.
 */
#include "FlexCellStore.h"

#include <algorithm>

namespace omb {

// ---------------------------------------------------------------- extras

FlexCellStore::RowExtra *FlexCellStore::rowExtra(int row)
{
    // extraOf yields -1 when the index bits are 0, so a row without extras maps to nullptr. The
    // row index is not checked here; the caller must pass a row below rowCount().
    const int id = extraOf(m_rows[row]);
    return id < 0 ? nullptr : &m_extras[std::size_t(id)];
}

const FlexCellStore::RowExtra *FlexCellStore::rowExtra(int row) const
{
    const int id = extraOf(m_rows[row]);
    return id < 0 ? nullptr : &m_extras[std::size_t(id)];
}

FlexCellStore::RowExtra &FlexCellStore::ensureRowExtra(int row)
{
    Row &r = m_rows[row];
    if (extraOf(r) < 0) {
        // A freed slot is reused first, so the table does not grow while rows keep gaining and
        // losing their settings.
        if (!m_freeExtras.empty()) {
            setExtraOf(r, m_freeExtras.back());
            m_freeExtras.pop_back();
        } else {
            // MaxExtras keeps id + 1 within the 24 bits above the flag byte: the largest id given
            // out is 0xFFFFFD. Past that, a length_error is thrown instead of wrapping into the
            // flag byte.
            if (m_extras.size() >= MaxExtras)
                throw std::length_error("too many grid rows with their own settings");
            setExtraOf(r, int(m_extras.size()));
            m_extras.emplace_back();
        }
    }
    // The entry is read again through the meta word because emplace_back may have moved m_extras;
    // any RowExtra or CellExtra pointer taken before this call is invalid once the vector grows.
    return m_extras[std::size_t(extraOf(r))];
}

void FlexCellStore::releaseExtra(qint32 id)
{
    // The slot is reset to defaults, so the next row that takes it starts with no cells, no data,
    // style -1, height -1 and level 0.
    m_extras[std::size_t(id)] = RowExtra();
    m_freeExtras.push_back(id);
    // Once every slot is free, both vectors are cleared. For example, with 3 extras all released,
    // the next ensureRowExtra hands out id 0 again instead of popping a stale free index.
    if (m_freeExtras.size() == m_extras.size()) {
        m_extras.clear();
        m_freeExtras.clear();
    }
}

FlexCellStore::CellExtra *FlexCellStore::extraFor(int row, int col, bool create)
{
    RowExtra *x = rowExtra(row);
    if (!x) {
        if (!create)
            return nullptr;
        x = &ensureRowExtra(row);
    }
    auto &cells = x->cells;
    // Cells are sorted by col, so lower_bound either finds the entry or gives the position where
    // inserting a new one keeps the order.
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const CellExtra &e, int c) { return e.col < c; });
    if (it != cells.end() && it->col == col)
        return &*it;
    if (!create)
        return nullptr;
    CellExtra e;
    e.col = col;
    // Inserting may reallocate the cells vector, so the returned pointer stays valid only until
    // the next insert into this row.
    return &*cells.insert(it, std::move(e));
}

const FlexCellStore::CellExtra *FlexCellStore::extraFor(int row, int col) const
{
    // Out-of-range rows give nullptr, so the const getters return their defaults (-1, 0, an
    // invalid QVariant) instead of indexing past m_rows.
    if (row < 0 || row >= rowCount())
        return nullptr;
    const RowExtra *x = rowExtra(row);
    if (!x)
        return nullptr;
    const auto &cells = x->cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const CellExtra &e, int c) { return e.col < c; });
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

// Drops the cell extras at columns firstCol and beyond: for firstCol 3, the entries for columns
// 0–2 stay. The RowExtra itself is kept even if it is left with no cells.
void FlexCellStore::dropExtrasFrom(Row &row, int firstCol)
{
    if (extraOf(row) < 0)
        return;
    auto &cells = m_extras[std::size_t(extraOf(row))].cells;
    cells.erase(
        std::remove_if(cells.begin(), cells.end(), [firstCol](const CellExtra &e) { return e.col >= firstCol; }),
        cells.end());
}

int FlexCellStore::cellStyleId(int row, int col) const
{
    const CellExtra *e = extraFor(row, col);
    return e ? e->style : -1;
}

void FlexCellStore::setCellStyle(int row, int col, const CellStyle &s)
{
    // Cells outside the grid are ignored silently.
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    // An empty style never creates an entry; it only resets an existing one to -1.
    if (s.isEmpty()) {
        if (CellExtra *e = extraFor(row, col, false))
            e->style = -1;
        return;
    }
    const int id = intern(s);
    extraFor(row, col, true)->style = id;
}

int FlexCellStore::checkState(int row, int col) const
{
    const CellExtra *e = extraFor(row, col);
    return e ? e->check : 0;
}

void FlexCellStore::setCheckState(int row, int col, int state)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    // A nonzero state creates the entry. A zero state only clears an existing one, so unchecked
    // cells cost nothing.
    if (CellExtra *e = extraFor(row, col, state != 0))
        e->check = state;
}

QVariant FlexCellStore::cellData(int row, int col) const
{
    const CellExtra *e = extraFor(row, col);
    return e ? e->data : QVariant();
}

void FlexCellStore::setCellData(int row, int col, const QVariant &data)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    // Only valid data creates an entry; an invalid QVariant overwrites existing data in place.
    if (CellExtra *e = extraFor(row, col, data.isValid()))
        e->data = data;
}

void FlexCellStore::setRowFlag(int row, RowFlag f, bool on)
{
    // Every RowFlag value fits in the low byte, so this leaves the side-table index in the upper
    // 24 bits untouched.
    quint32 &meta = m_rows[row].meta;
    meta = on ? (meta | f) : (meta & ~quint32(f));
    // Only hiding latches m_rowsShaped. Clearing a flag never resets it, because other rows may
    // still be hidden.
    if (on && (f & (RowHidden | RowOutlineHidden)))
        m_rowsShaped = true;
}

int FlexCellStore::outlineLevel(int row) const
{
    const RowExtra *x = rowExtra(row);
    return x ? x->level : 0;
}

void FlexCellStore::setOutlineLevel(int row, int level)
{
    if (RowExtra *x = rowExtra(row))
        x->level = level;
    else if (level != 0)
        ensureRowExtra(row).level = level;
}

int FlexCellStore::rowStyleId(int row) const
{
    const RowExtra *x = rowExtra(row);
    return x ? x->style : -1;
}

void FlexCellStore::setRowStyle(int row, const CellStyle &s)
{
    if (s.isEmpty()) {
        if (RowExtra *x = rowExtra(row))
            x->style = -1;
        return;
    }
    const int id = intern(s);
    ensureRowExtra(row).style = id;
}

int FlexCellStore::rowHeightTwips(int row) const
{
    const RowExtra *x = rowExtra(row);
    return x ? x->heightTwips : -1;
}

void FlexCellStore::setRowHeightTwips(int row, int twips)
{
    // Any explicit height (0 or more) latches m_rowsShaped; -1 means the default height and is
    // stored without creating an entry.
    if (twips >= 0)
        m_rowsShaped = true;
    if (RowExtra *x = rowExtra(row))
        x->heightTwips = twips;
    else if (twips >= 0)
        ensureRowExtra(row).heightTwips = twips;
}

QVariant FlexCellStore::rowData(int row) const
{
    const RowExtra *x = rowExtra(row);
    return x ? x->rowData : QVariant();
}

void FlexCellStore::setRowData(int row, const QVariant &data)
{
    if (RowExtra *x = rowExtra(row))
        x->rowData = data;
    else if (data.isValid())
        ensureRowExtra(row).rowData = data;
}

int FlexCellStore::intern(const CellStyle &s)
{
    // The key is built field by field, 1 + 1 + 1 + 4 + 4 = 11 bytes, instead of from the struct's
    // raw bytes. The padding byte before `back` could hold anything and would otherwise split
    // equal styles.
    QByteArray key(reinterpret_cast<const char *>(&s.has), 1);
    key.append(char(s.bold)).append(char(s.align));
    key.append(reinterpret_cast<const char *>(&s.back), sizeof s.back);
    key.append(reinterpret_cast<const char *>(&s.fore), sizeof s.fore);
    auto it = m_styleIndex.constFind(key);
    if (it != m_styleIndex.constEnd())
        return it.value();
    // A new style is appended, so its id is its position in m_styles.
    const int id = int(m_styles.size());
    m_styles.push_back(s);
    m_styleIndex.insert(key, id);
    return id;
}

} // namespace omb
