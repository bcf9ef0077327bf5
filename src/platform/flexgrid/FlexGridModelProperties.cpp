/*
 * Holds the grid model's per-column, per-row and per-cell properties, plus its colors, cursor and
 * selection. Column settings live in m_colInfo, which is kept index-aligned with the columns of
 * the cell store m_store. Row flags, heights, cell text and cell styles live in m_store itself.
 * Setters ignore indices out of range; most then emit settingsChanged, cellsChanged,
 * appearanceChanged, rowColChanged or selChanged. The effective* methods work out what is drawn:
 * they fall back from the cell's own style to fixed-area colors, then the row style, then
 * model-wide colors.
 */
#include "FlexGridModel.h"

#include <ombRuntime/DbNull.h>
#include <ombRuntime/VbFormat.h>

#include <algorithm>

namespace omb {

using namespace flex;

// ---------------------------------------------------------------- columns

QString FlexGridModel::colKey(int col) const
{
    // An out-of-range column reads as an empty key rather than failing.
    return validCol(col) ? m_colInfo[std::size_t(col)].key : QString();
}

void FlexGridModel::setColKey(int col, const QString &key)
{
    if (validCol(col))
        m_colInfo[std::size_t(col)].key = key;
}

int FlexGridModel::colIndex(const QString &key) const
{
    // This is a linear, case-insensitive scan where the first matching column wins, so a duplicate
    // key hides later columns; the result is -1 when nothing matches.
    for (int c = 0; c < cols(); ++c)
        if (m_colInfo[std::size_t(c)].key.compare(key, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void FlexGridModel::setColPosition(int col, int position)
{
    // An invalid index on either side, or moving a column onto itself, does nothing.
    if (!validCol(col) || !validCol(position) || col == position)
        return;
    // beginBulk and endBulk bracket both the store move and the info move, and must stay paired on
    // this path.
    beginBulk();
    m_store.moveColumn(col, position);
    // Erasing and then inserting means position counts in the list without the moved column:
    // moving 1 to 3 in A,B,C,D,E gives A,C,D,B,E, with B at index 3.
    ColumnInfo moved = std::move(m_colInfo[std::size_t(col)]);
    m_colInfo.erase(m_colInfo.begin() + col);
    m_colInfo.insert(m_colInfo.begin() + position, std::move(moved));
    endBulk();
}

int FlexGridModel::colWidth(int col) const
{
    // An invalid column gives -1; a hidden column reads as 0 whatever width it keeps.
    if (!validCol(col))
        return -1;
    const ColumnInfo &ci = m_colInfo[std::size_t(col)];
    return ci.hidden ? 0 : ci.widthTwips;
}

void FlexGridModel::setColWidth(int col, int twips)
{
    if (!validCol(col))
        return;
    ColumnInfo &ci = m_colInfo[std::size_t(col)];
    ci.widthTwips = twips;
    // A width of 0 hides the column; any other width shows it again.
    ci.hidden = twips == 0;
    settingsChanged();
}

bool FlexGridModel::colHidden(int col) const
{
    return validCol(col) && m_colInfo[std::size_t(col)].hidden;
}

void FlexGridModel::setColHidden(int col, bool hidden)
{
    if (!validCol(col))
        return;
    ColumnInfo &ci = m_colInfo[std::size_t(col)];
    ci.hidden = hidden;
    // Showing a column whose stored width is 0 would leave colWidth at 0, so the width is reset to
    // -1 instead.
    if (!hidden && ci.widthTwips == 0)
        ci.widthTwips = -1;
    settingsChanged();
}

QString FlexGridModel::colFormat(int col) const
{
    return validCol(col) ? m_colInfo[std::size_t(col)].format : QString();
}

// Only the column's scrollable cells, from m_fixedRows down, are reported changed; the data type,
// alignment, combo list and swatch setters use the same range.
void FlexGridModel::setColFormat(int col, const QString &format)
{
    if (!validCol(col))
        return;
    m_colInfo[std::size_t(col)].format = format;
    cellsChanged(m_fixedRows, col, rows() - 1, col);
}

int FlexGridModel::colDataType(int col) const
{
    return validCol(col) ? m_colInfo[std::size_t(col)].dataType : 0;
}

void FlexGridModel::setColDataType(int col, int type)
{
    if (!validCol(col))
        return;
    m_colInfo[std::size_t(col)].dataType = type;
    cellsChanged(m_fixedRows, col, rows() - 1, col);
}

int FlexGridModel::colAlignment(int col) const
{
    return validCol(col) ? m_colInfo[std::size_t(col)].alignment : AlignGeneral;
}

void FlexGridModel::setColAlignment(int col, int alignment)
{
    if (!validCol(col))
        return;
    // Alignment codes are clamped into 0..9, so 12 stores 9 and -3 stores 0.
    m_colInfo[std::size_t(col)].alignment = std::clamp(alignment, 0, 9);
    cellsChanged(m_fixedRows, col, rows() - 1, col);
}

QString FlexGridModel::colComboList(int col) const
{
    return validCol(col) ? m_colInfo[std::size_t(col)].comboList : QString();
}

void FlexGridModel::setColComboList(int col, const QString &list)
{
    if (!validCol(col))
        return;
    m_colInfo[std::size_t(col)].comboList = list;
    cellsChanged(m_fixedRows, col, rows() - 1, col);
}

int FlexGridModel::colSort(int col) const
{
    return validCol(col) ? m_colInfo[std::size_t(col)].sort : 0;
}

void FlexGridModel::setColSort(int col, int code)
{
    // The sort code is stored without any signal; FlexGridSorter reads it when a sort uses each
    // column's own code.
    if (validCol(col))
        m_colInfo[std::size_t(col)].sort = code;
}

bool FlexGridModel::mergeCol(int col) const
{
    return validCol(col) && m_colInfo[std::size_t(col)].merge;
}

void FlexGridModel::setMergeCol(int col, bool merge)
{
    if (!validCol(col))
        return;
    m_colInfo[std::size_t(col)].merge = merge;
    // Merging depends on this flag, so merges are invalidated before the settings signal goes out.
    invalidateMerges();
    settingsChanged();
}

bool FlexGridModel::colSwatch(int col) const
{
    return validCol(col) && m_colInfo[std::size_t(col)].swatch;
}

void FlexGridModel::setColSwatch(int col, bool on)
{
    if (!validCol(col))
        return;
    m_colInfo[std::size_t(col)].swatch = on;
    cellsChanged(m_fixedRows, col, rows() - 1, col);
}

bool FlexGridModel::colEditable(int col) const
{
    return validCol(col) && m_colInfo[std::size_t(col)].editable;
}

void FlexGridModel::setColEditable(int col, bool on)
{
    // Like setColSort, this stores the flag without emitting anything.
    if (validCol(col))
        m_colInfo[std::size_t(col)].editable = on;
}

// ---------------------------------------------------------------- rows

int FlexGridModel::rowHeight(int row) const
{
    // Heights are held by the store in twips; -1 marks an invalid row.
    return validRow(row) ? m_store.rowHeightTwips(row) : -1;
}

void FlexGridModel::setRowHeight(int row, int twips)
{
    if (!validRow(row))
        return;
    m_store.setRowHeightTwips(row, twips);
    settingsChanged();
}

bool FlexGridModel::rowHidden(int row) const
{
    // This reports only the user's hidden flag; rows folded away by the outline show up only
    // through rowVisible.
    return validRow(row) && m_store.rowFlag(row, FlexCellStore::RowHidden);
}

void FlexGridModel::setRowHidden(int row, bool hidden)
{
    if (!validRow(row))
        return;
    m_store.setRowFlag(row, FlexCellStore::RowHidden, hidden);
    settingsChanged();
}

bool FlexGridModel::rowVisible(int row) const
{
    // A row is visible only when neither the user's hidden flag nor the outline-hidden flag set by
    // subtotal collapsing is on.
    return validRow(row) && (m_store.rowFlags(row) & (FlexCellStore::RowHidden | FlexCellStore::RowOutlineHidden)) == 0;
}

bool FlexGridModel::mergeRow(int row) const
{
    return validRow(row) && m_store.rowFlag(row, FlexCellStore::RowMerge);
}

void FlexGridModel::setMergeRow(int row, bool merge)
{
    if (!validRow(row))
        return;
    m_store.setRowFlag(row, FlexCellStore::RowMerge, merge);
    invalidateMerges();
    settingsChanged();
}

void FlexGridModel::setRowData(int row, const QVariant &data)
{
    // Row data goes to the store with no change signal.
    if (validRow(row))
        m_store.setRowData(row, data);
}

// ---------------------------------------------------------------- cells

QVariant FlexGridModel::cell(CellProperty prop, int row, int col) const
{
    // Any invalid cell gives an invalid QVariant, whatever property is asked for.
    if (!validCell(row, col))
        return QVariant();
    const FlexCellStore::CellStyle st = m_store.cellStyle(row, col);
    switch (prop) {
    case CellText:
        return m_store.text(row, col);
    case CellTextDisplay:
        return textDisplay(row, col);
    // Back and fore colors report only a color set on this cell; row styles, banding and model
    // colors are not consulted, so an unstyled cell gives an invalid QVariant.
    case CellBackColor:
        return (st.has & FlexCellStore::CellStyle::HasBack) ? QVariant(QColor::fromRgba(st.back)) : QVariant();
    case CellForeColor:
        return (st.has & FlexCellStore::CellStyle::HasFore) ? QVariant(QColor::fromRgba(st.fore)) : QVariant();
    // Bold, unlike the colors, is the effective value and takes the row style into account.
    case CellFontBold:
        return effectiveBold(row, col);
    // Without a cell alignment, fixed rows report AlignGeneral and other rows report the column's
    // alignment, which may itself be AlignGeneral; effectiveAlignment resolves that to left or
    // right.
    case CellAlignment:
        return (st.has & FlexCellStore::CellStyle::HasAlign)
            ? int(st.align)
            : (row < m_fixedRows ? int(AlignGeneral) : colAlignment(col));
    case CellChecked:
        return m_store.checkState(row, col);
    case CellData:
        return m_store.cellData(row, col);
    }
    return QVariant();
}

// Each pair is first put in ascending order, then rows are clipped to firstRow..rows()-1 and
// columns to 0..cols()-1. A block lying wholly outside, such as rows 50..60 in a 20-row grid,
// comes back as 50..19, so callers must check isValid or compare the ends.
FlexCellRange FlexGridModel::clippedRange(int row1, int col1, int row2, int col2, int firstRow) const
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    return { std::max(row1, firstRow), std::max(col1, 0), std::min(row2, rows() - 1), std::min(col2, cols() - 1) };
}

void FlexGridModel::setCell(CellProperty prop, int row1, int col1, int row2, int col2, const QVariant &value)
{
    // A negative end means a single cell: setCell(prop, 3, 2, -1, -1, v) touches only row 3,
    // column 2.
    if (row2 < 0)
        row2 = row1;
    if (col2 < 0)
        col2 = col1;
    const FlexCellRange block = clippedRange(row1, col1, row2, col2);
    if (!block.isValid())
        return;
    row1 = block.row1;
    col1 = block.col1;
    row2 = block.row2;
    col2 = block.col2;
    // Text, check state and cell data go straight to the store and continue past the style write.
    // The style cases edit a copy of the cell style and fall out of the switch so the copy is
    // stored.
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            FlexCellStore::CellStyle st = m_store.cellStyle(r, c);
            switch (prop) {
            case CellText:
            case CellTextDisplay:
                m_store.setText(r, c, value.toString());
                continue;
            case CellChecked:
                m_store.setCheckState(r, c, value.toInt());
                continue;
            case CellData:
                m_store.setCellData(r, c, value);
                continue;
            case CellBackColor:
                // An invalid QVariant removes the back-color override, so the cell falls back to
                // the effective color chain.
                if (value.isValid()) {
                    st.has |= FlexCellStore::CellStyle::HasBack;
                    st.back = value.value<QColor>().rgba();
                } else {
                    st.has &= ~FlexCellStore::CellStyle::HasBack;
                }
                break;
            case CellForeColor:
                if (value.isValid()) {
                    st.has |= FlexCellStore::CellStyle::HasFore;
                    st.fore = value.value<QColor>().rgba();
                } else {
                    st.has &= ~FlexCellStore::CellStyle::HasFore;
                }
                break;
            case CellFontBold:
                // Bold and alignment always become overrides, even when the value is false or 0.
                st.has |= FlexCellStore::CellStyle::HasBold;
                st.bold = value.toBool();
                break;
            case CellAlignment:
                st.has |= FlexCellStore::CellStyle::HasAlign;
                // Alignment is clamped like the column alignment, then narrowed to the stored
                // qint8.
                st.align = qint8(std::clamp(value.toInt(), 0, 9));
                break;
            }
            m_store.setCellStyle(r, c, st);
        }
    }
    // A single change signal covers the whole clipped block after the loop.
    cellsChanged(row1, col1, row2, col2);
}

// ---------------------------------------------------------------- appearance

void FlexGridModel::setBackColor(const QColor &c)
{
    m_backColor = c;
    emit appearanceChanged();
}

// An invalid alternate color turns banding off, because effectiveBackColor checks isValid before
// using it.
void FlexGridModel::setBackColorAlt(const QColor &c)
{
    m_backColorAlt = c;
    emit appearanceChanged();
}

void FlexGridModel::setForeColor(const QColor &c)
{
    m_foreColor = c;
    emit appearanceChanged();
}

void FlexGridModel::setBackColorFixed(const QColor &c)
{
    m_backColorFixed = c;
    emit appearanceChanged();
}

void FlexGridModel::setForeColorFixed(const QColor &c)
{
    m_foreColorFixed = c;
    emit appearanceChanged();
}

void FlexGridModel::setGridColor(const QColor &c)
{
    m_gridColor = c;
    emit appearanceChanged();
}

void FlexGridModel::setGridLines(int style)
{
    // Grid line styles are clamped into 0..13.
    m_gridLines = std::clamp(style, 0, 13);
    emit appearanceChanged();
}

void FlexGridModel::setGridLinesFixed(int style)
{
    m_gridLinesFixed = std::clamp(style, 0, 13);
    emit appearanceChanged();
}

// The order of precedence is the cell color, then the fixed-area color for fixed cells, then the
// row style, then banding, then m_backColor. Banding counts from the first scrollable row: with
// one fixed row, row 1 gets m_backColor, row 2 m_backColorAlt and row 3 m_backColor again.
QColor FlexGridModel::effectiveBackColor(int row, int col) const
{
    const FlexCellStore::CellStyle st = m_store.cellStyle(row, col);
    if (st.has & FlexCellStore::CellStyle::HasBack)
        return QColor::fromRgba(st.back);
    if (isFixedCell(row, col))
        return m_backColorFixed;
    const FlexCellStore::CellStyle rs = m_store.rowStyle(row);
    if (rs.has & FlexCellStore::CellStyle::HasBack)
        return QColor::fromRgba(rs.back);
    if (m_backColorAlt.isValid() && (row - m_fixedRows) % 2 == 1)
        return m_backColorAlt;
    return m_backColor;
}

// Uses the same chain as the back color, without banding.
QColor FlexGridModel::effectiveForeColor(int row, int col) const
{
    const FlexCellStore::CellStyle st = m_store.cellStyle(row, col);
    if (st.has & FlexCellStore::CellStyle::HasFore)
        return QColor::fromRgba(st.fore);
    if (isFixedCell(row, col))
        return m_foreColorFixed;
    const FlexCellStore::CellStyle rs = m_store.rowStyle(row);
    if (rs.has & FlexCellStore::CellStyle::HasFore)
        return QColor::fromRgba(rs.fore);
    return m_foreColor;
}

// A cell's bold overrides the row's bold; with neither set the text is not bold, and fixed cells
// get no special case.
bool FlexGridModel::effectiveBold(int row, int col) const
{
    const FlexCellStore::CellStyle st = m_store.cellStyle(row, col);
    if (st.has & FlexCellStore::CellStyle::HasBold)
        return st.bold;
    const FlexCellStore::CellStyle rs = m_store.rowStyle(row);
    return (rs.has & FlexCellStore::CellStyle::HasBold) && rs.bold;
}

int FlexGridModel::effectiveAlignment(int row, int col) const
{
    // The explicit cell alignment comes first, and scrollable rows then take the column's
    // alignment. Fixed rows stay General, so headings are decided below from the column's data
    // type.
    const FlexCellStore::CellStyle st = m_store.cellStyle(row, col);
    int a = AlignGeneral;
    if (st.has & FlexCellStore::CellStyle::HasAlign)
        a = st.align;
    else if (row >= m_fixedRows)
        a = colAlignment(col);
    if (a != AlignGeneral)
        return a;
    // General: numbers right, everything else left; a numeric column's headings follow it.
    double v;
    if (row < m_fixedRows)
        return isNumericType(colDataType(col)) ? AlignRightCenter : AlignLeftCenter;
    // A scrollable cell goes right when its column type is numeric or when the store can read the
    // cell itself as a number, as with "12.5" in a text column; otherwise it goes left.
    if (isNumericType(colDataType(col)) || m_store.number(row, col, &v))
        return AlignRightCenter;
    return AlignLeftCenter;
}

// ---------------------------------------------------------------- cursor and selection

void FlexGridModel::setRow(int row)
{
    // -1 means no current row, and larger values clamp to the last row; moving the cursor also
    // collapses the row selection onto it.
    row = std::clamp(row, -1, rows() - 1);
    const bool changed = row != m_row;
    m_row = row;
    m_rowSel = row;
    // rowColChanged fires only on a real move. selChanged always fires, since the selection extent
    // may have shrunk even when the row stays put.
    if (changed)
        emit rowColChanged();
    emit selChanged();
}

void FlexGridModel::setCol(int col)
{
    col = std::clamp(col, -1, cols() - 1);
    const bool changed = col != m_col;
    m_col = col;
    m_colSel = col;
    if (changed)
        emit rowColChanged();
    emit selChanged();
}

void FlexGridModel::setRowSel(int row)
{
    // Only the selection end moves; the cursor stays as the anchor.
    m_rowSel = std::clamp(row, -1, rows() - 1);
    emit selChanged();
}

void FlexGridModel::setColSel(int col)
{
    m_colSel = std::clamp(col, -1, cols() - 1);
    emit selChanged();
}

void FlexGridModel::select(int row1, int col1, int row2, int col2)
{
    const int oldRow = m_row, oldCol = m_col;
    m_row = std::clamp(row1, -1, rows() - 1);
    m_col = std::clamp(col1, -1, cols() - 1);
    // The first corner becomes the cursor and the second the selection end; a negative second
    // corner selects just the first cell.
    m_rowSel = std::clamp(row2 < 0 ? row1 : row2, -1, rows() - 1);
    m_colSel = std::clamp(col2 < 0 ? col1 : col2, -1, cols() - 1);
    if (oldRow != m_row || oldCol != m_col)
        emit rowColChanged();
    emit selChanged();
}

FlexCellRange FlexGridModel::selection() const
{
    // The cursor and the selection end are ordered into a top-left to bottom-right block,
    // whichever direction the selection was made in.
    return { std::min(m_row, m_rowSel), std::min(m_col, m_colSel), std::max(m_row, m_rowSel),
        std::max(m_col, m_colSel) };
}

bool FlexGridModel::isSelected(int row) const
{
    if (!validRow(row))
        return false;
    // In list-box mode each row carries its own selected flag; otherwise a row is selected when it
    // lies within the block's row span.
    if (m_selectionMode == SelectionListBox)
        return m_store.rowFlag(row, FlexCellStore::RowSelected);
    const FlexCellRange s = selection();
    return row >= s.row1 && row <= s.row2;
}

void FlexGridModel::setIsSelected(int row, bool selected)
{
    if (!validRow(row))
        return;
    // Sets the list-box flag whatever the current selection mode is.
    m_store.setRowFlag(row, FlexCellStore::RowSelected, selected);
    emit selChanged();
}

int FlexGridModel::selectedRows() const
{
    // Block mode counts the rows in the span, or 0 when there is no cursor row; list-box mode
    // counts flagged rows over every row, fixed ones included.
    if (m_selectionMode != SelectionListBox) {
        const FlexCellRange s = selection();
        return s.row1 < 0 ? 0 : s.row2 - s.row1 + 1;
    }
    int n = 0;
    for (int r = 0; r < rows(); ++r)
        n += m_store.rowFlag(r, FlexCellStore::RowSelected) ? 1 : 0;
    return n;
}

int FlexGridModel::selectedRow(int index) const
{
    if (m_selectionMode != SelectionListBox) {
        const FlexCellRange s = selection();
        // In block mode the index is an offset from the top row: with rows 4..6 selected, index 2
        // gives 6 and index 3 gives -1.
        return index >= 0 && s.row1 >= 0 && s.row1 + index <= s.row2 ? s.row1 + index : -1;
    }
    for (int r = 0; r < rows(); ++r)
        if (m_store.rowFlag(r, FlexCellStore::RowSelected) && index-- == 0)
            return r;
    return -1;
}

} // namespace omb
