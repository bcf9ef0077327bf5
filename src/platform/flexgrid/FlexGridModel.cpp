#include "FlexGridModel.h"

#include "DbNull.h"
#include "FlexAggregator.h"
#include "VbFormat.h"

#include <QBrush>
#include <QFont>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace omb {

using namespace flex;

namespace {

Qt::Alignment qtAlignment(int code)
{
    Qt::Alignment h = Qt::AlignLeft;
    if (code / 3 == 1)
        h = Qt::AlignHCenter;
    else if (code / 3 == 2)
        h = Qt::AlignRight;
    Qt::Alignment v = Qt::AlignVCenter;
    if (code % 3 == 0)
        v = Qt::AlignTop;
    else if (code % 3 == 2)
        v = Qt::AlignBottom;
    return h | v;
}

bool sameBytes(std::pair<const char *, int> a, std::pair<const char *, int> b)
{
    return a.second == b.second && (a.second == 0 || std::memcmp(a.first, b.first, std::size_t(a.second)) == 0);
}

QString headingText(QString t)
{
    // Headings written by the program break lines with a lone CR, designed ones with CR LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

FlexGridModel::FlexGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_store.setColCount(1);
    m_colInfo.resize(1);
    m_store.setRowCount(1);
}

FlexGridModel::~FlexGridModel() = default;

// ---------------------------------------------------------------- notification

void FlexGridModel::beginBulk()
{
    if (!m_resetOpen) {
        beginResetModel();
        m_resetOpen = true;
    }
}

void FlexGridModel::endBulk()
{
    invalidateMerges();
    if (m_resetOpen && m_redraw) {
        m_resetOpen = false;
        endResetModel();
        emit layoutSettingsChanged();
    }
}

void FlexGridModel::setRedraw(bool on)
{
    if (m_redraw == on)
        return;
    m_redraw = on;
    if (on) {
        if (m_resetOpen) {
            m_resetOpen = false;
            endResetModel();
        }
        emit layoutSettingsChanged();
        emit appearanceChanged();
    }
}

void FlexGridModel::cellsChanged(int row1, int col1, int row2, int col2)
{
    if (m_mergeCells != MergeNever)
        invalidateMerges();
    if (bulk() || !m_redraw) {
        return;
    }
    if (row1 < m_fixedRows)
        emit headerDataChanged(Qt::Horizontal, col1, col2);
    const int r1 = std::max(row1, m_fixedRows) - m_fixedRows;
    const int r2 = row2 - m_fixedRows;
    if (r2 >= r1 && r2 >= 0)
        emit dataChanged(index(r1, col1), index(r2, col2));
}

void FlexGridModel::settingsChanged()
{
    if (m_redraw && !bulk())
        emit layoutSettingsChanged();
}

void FlexGridModel::invalidateMerges()
{
    m_mergesValid = false;
}

void FlexGridModel::clampCursor()
{
    const int oldRow = m_row, oldCol = m_col;
    auto clampTo = [](int v, int hi) { return hi < 0 ? -1 : std::clamp(v, -1, hi); };
    m_row = clampTo(m_row, rows() - 1);
    m_rowSel = clampTo(m_rowSel, rows() - 1);
    m_col = clampTo(m_col, cols() - 1);
    m_colSel = clampTo(m_colSel, cols() - 1);
    if (oldRow != m_row || oldCol != m_col)
        emit rowColChanged();
}

// ---------------------------------------------------------------- shape

void FlexGridModel::setRows(int n)
{
    n = std::max(0, n);
    if (n == rows())
        return;
    const bool touchesFixed = std::min(n, rows()) < m_fixedRows;
    if (bulk() || !m_redraw || touchesFixed) {
        beginBulk();
        m_store.setRowCount(n);
        m_fixedRows = std::min(m_fixedRows, n);
        endBulk();
    } else if (n > rows()) {
        beginInsertRows(QModelIndex(), rows() - m_fixedRows, n - m_fixedRows - 1);
        m_store.setRowCount(n);
        endInsertRows();
        invalidateMerges();
    } else {
        beginRemoveRows(QModelIndex(), n - m_fixedRows, rows() - m_fixedRows - 1);
        m_store.setRowCount(n);
        endRemoveRows();
        invalidateMerges();
    }
    clampCursor();
}

void FlexGridModel::setCols(int n)
{
    n = std::max(0, n);
    if (n == cols())
        return;
    beginBulk();
    m_store.setColCount(n);
    m_colInfo.resize(static_cast<std::size_t>(n));
    m_fixedCols = std::min(m_fixedCols, n);
    endBulk();
    clampCursor();
}

void FlexGridModel::setFixedRows(int n)
{
    n = std::max(0, n);
    if (n == m_fixedRows)
        return;
    beginBulk();
    if (n > rows())
        m_store.setRowCount(n);
    m_fixedRows = n;
    endBulk();
}

void FlexGridModel::setFixedCols(int n)
{
    n = std::clamp(n, 0, cols());
    if (n == m_fixedCols)
        return;
    beginBulk();
    m_fixedCols = n;
    endBulk();
}

void FlexGridModel::clear()
{
    beginBulk();
    const int r = rows(), c = cols();
    // Rebuilding is cheaper than emptying a million rows one cell at a time.
    m_store.setRowCount(0);
    m_store.setColCount(0);
    m_store.setColCount(c);
    m_store.setRowCount(r);
    endBulk();
}

// ---------------------------------------------------------------- text

void FlexGridModel::setTextMatrix(int row, int col, const QString &text)
{
    if (!validCell(row, col))
        return;
    m_store.setText(row, col, text);
    cellsChanged(row, col, row, col);
}

QString FlexGridModel::formatForDisplay(int row, int col, const QString &raw) const
{
    if (raw.isEmpty() || row < m_fixedRows)
        return raw;
    const ColumnInfo &ci = m_colInfo[std::size_t(col)];
    if (!ci.comboList.isEmpty() && ci.comboList.startsWith(QLatin1Char('#'))) {
        for (const ComboItem &item : parseComboList(ci.comboList))
            if (item.value == raw)
                return item.text;
    }
    if (!ci.format.isEmpty() && col >= m_fixedCols) {
        double v;
        if (m_store.number(row, col, &v))
            return vbFormat(QVariant(v), ci.format);
        if (ci.dataType == TypeDate || vbIsDate(raw))
            return vbFormat(QVariant(raw), ci.format);
    }
    return raw;
}

QString FlexGridModel::textDisplay(int row, int col) const
{
    if (!validCell(row, col))
        return QString();
    return formatForDisplay(row, col, m_store.text(row, col));
}

template <typename Fill> int FlexGridModel::insertRow(int index, Fill fill)
{
    const int at = (index < 0 || index > rows()) ? rows() : index;
    const bool viaReset = bulk() || !m_redraw || at < m_fixedRows;
    if (viaReset)
        beginBulk();
    else
        beginInsertRows(QModelIndex(), at - m_fixedRows, at - m_fixedRows);
    if (at == rows())
        m_store.setRowCount(rows() + 1);
    else
        m_store.insertRows(at, 1);
    fill(at);
    invalidateMerges();
    if (viaReset)
        endBulk();
    else
        endInsertRows();
    if (at <= m_row && m_row >= 0 && at < rows() - 1)
        ++m_row;
    return at;
}

int FlexGridModel::addItem(const QString &tabbedText, int index)
{
    return insertRow(index, [&](int row) { m_store.setRowFromTabbed(row, tabbedText); });
}

int FlexGridModel::addRow(std::span<const QString> texts, int index)
{
    return insertRow(index, [&](int row) { m_store.setRowTexts(row, texts); });
}

int FlexGridModel::addRow(std::span<const QStringView> texts, int index)
{
    return insertRow(index, [&](int row) { m_store.setRowTexts(row, texts); });
}

void FlexGridModel::removeItem(int row)
{
    if (!validRow(row))
        return;
    const bool viaReset = bulk() || !m_redraw || row < m_fixedRows;
    if (viaReset) {
        beginBulk();
        if (row < m_fixedRows)
            --m_fixedRows;
    } else {
        beginRemoveRows(QModelIndex(), row - m_fixedRows, row - m_fixedRows);
    }
    m_store.removeRows(row, 1);
    invalidateMerges();
    if (viaReset)
        endBulk();
    else
        endRemoveRows();
    clampCursor();
}

void FlexGridModel::loadArray(
    const QList<QVariantList> &rowsOfValues, int firstRow, int firstCol, const QString &nullText)
{
    if (firstRow < 0)
        firstRow = m_fixedRows;
    if (firstCol < 0)
        firstCol = m_fixedCols;
    int width = 0;
    for (const QVariantList &r : rowsOfValues)
        width = std::max(width, int(r.size()));
    beginBulk();
    if (firstCol + width > cols()) {
        m_store.setColCount(firstCol + width);
        m_colInfo.resize(static_cast<std::size_t>(firstCol + width));
    }
    if (firstRow + int(rowsOfValues.size()) > rows()) {
        m_store.reserveRows(firstRow + int(rowsOfValues.size()));
        m_store.setRowCount(firstRow + int(rowsOfValues.size()));
    }
    QStringList texts;
    for (int i = 0; i < int(rowsOfValues.size()); ++i) {
        texts.clear();
        for (const QVariant &v : rowsOfValues[i])
            texts << (isDbNull(v) ? nullText : vbFormat(v, QString()));
        m_store.setRowTexts(
            firstRow + i, std::span<const QString>(texts.constData(), std::size_t(texts.size())), firstCol);
    }
    endBulk();
}

// ---------------------------------------------------------------- columns

QString FlexGridModel::colKey(int col) const
{
    return validCol(col) ? m_colInfo[std::size_t(col)].key : QString();
}

void FlexGridModel::setColKey(int col, const QString &key)
{
    if (validCol(col))
        m_colInfo[std::size_t(col)].key = key;
}

int FlexGridModel::colIndex(const QString &key) const
{
    for (int c = 0; c < cols(); ++c)
        if (m_colInfo[std::size_t(c)].key.compare(key, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void FlexGridModel::setColPosition(int col, int position)
{
    if (!validCol(col) || !validCol(position) || col == position)
        return;
    beginBulk();
    m_store.moveColumn(col, position);
    ColumnInfo moved = std::move(m_colInfo[std::size_t(col)]);
    m_colInfo.erase(m_colInfo.begin() + col);
    m_colInfo.insert(m_colInfo.begin() + position, std::move(moved));
    endBulk();
}

int FlexGridModel::colWidth(int col) const
{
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
    if (!hidden && ci.widthTwips == 0)
        ci.widthTwips = -1;
    settingsChanged();
}

QString FlexGridModel::colFormat(int col) const
{
    return validCol(col) ? m_colInfo[std::size_t(col)].format : QString();
}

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
    if (validCol(col))
        m_colInfo[std::size_t(col)].editable = on;
}

// ---------------------------------------------------------------- rows

int FlexGridModel::rowHeight(int row) const
{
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
    if (validRow(row))
        m_store.setRowData(row, data);
}

// ---------------------------------------------------------------- cells

QVariant FlexGridModel::cell(CellProperty prop, int row, int col) const
{
    if (!validCell(row, col))
        return QVariant();
    const FlexCellStore::CellStyle st = m_store.cellStyle(row, col);
    switch (prop) {
    case CellText:
        return m_store.text(row, col);
    case CellTextDisplay:
        return textDisplay(row, col);
    case CellBackColor:
        return (st.has & FlexCellStore::CellStyle::HasBack) ? QVariant(QColor::fromRgba(st.back)) : QVariant();
    case CellForeColor:
        return (st.has & FlexCellStore::CellStyle::HasFore) ? QVariant(QColor::fromRgba(st.fore)) : QVariant();
    case CellFontBold:
        return effectiveBold(row, col);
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

void FlexGridModel::setCell(CellProperty prop, int row1, int col1, int row2, int col2, const QVariant &value)
{
    if (row2 < 0)
        row2 = row1;
    if (col2 < 0)
        col2 = col1;
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, rows() - 1);
    col2 = std::min(col2, cols() - 1);
    if (row1 > row2 || col1 > col2)
        return;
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
                st.has |= FlexCellStore::CellStyle::HasBold;
                st.bold = value.toBool();
                break;
            case CellAlignment:
                st.has |= FlexCellStore::CellStyle::HasAlign;
                st.align = qint8(std::clamp(value.toInt(), 0, 9));
                break;
            }
            m_store.setCellStyle(r, c, st);
        }
    }
    cellsChanged(row1, col1, row2, col2);
}

// ---------------------------------------------------------------- appearance

void FlexGridModel::setBackColor(const QColor &c)
{
    m_backColor = c;
    emit appearanceChanged();
}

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
    m_gridLines = std::clamp(style, 0, 13);
    emit appearanceChanged();
}

void FlexGridModel::setGridLinesFixed(int style)
{
    m_gridLinesFixed = std::clamp(style, 0, 13);
    emit appearanceChanged();
}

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
    if (isNumericType(colDataType(col)) || m_store.number(row, col, &v))
        return AlignRightCenter;
    return AlignLeftCenter;
}

// ---------------------------------------------------------------- cursor and selection

void FlexGridModel::setRow(int row)
{
    row = std::clamp(row, -1, rows() - 1);
    const bool changed = row != m_row;
    m_row = row;
    m_rowSel = row;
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
    m_rowSel = std::clamp(row2 < 0 ? row1 : row2, -1, rows() - 1);
    m_colSel = std::clamp(col2 < 0 ? col1 : col2, -1, cols() - 1);
    if (oldRow != m_row || oldCol != m_col)
        emit rowColChanged();
    emit selChanged();
}

FlexCellRange FlexGridModel::selection() const
{
    return { std::min(m_row, m_rowSel), std::min(m_col, m_colSel), std::max(m_row, m_rowSel),
        std::max(m_col, m_colSel) };
}

bool FlexGridModel::isSelected(int row) const
{
    if (!validRow(row))
        return false;
    if (m_selectionMode == SelectionListBox)
        return m_store.rowFlag(row, FlexCellStore::RowSelected);
    const FlexCellRange s = selection();
    return row >= s.row1 && row <= s.row2;
}

void FlexGridModel::setIsSelected(int row, bool selected)
{
    if (!validRow(row))
        return;
    m_store.setRowFlag(row, FlexCellStore::RowSelected, selected);
    emit selChanged();
}

int FlexGridModel::selectedRows() const
{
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
        return index >= 0 && s.row1 >= 0 && s.row1 + index <= s.row2 ? s.row1 + index : -1;
    }
    for (int r = 0; r < rows(); ++r)
        if (m_store.rowFlag(r, FlexCellStore::RowSelected) && index-- == 0)
            return r;
    return -1;
}

// ---------------------------------------------------------------- clipboard text

QString FlexGridModel::clipText(const FlexCellRange &range) const
{
    if (!range.isValid())
        return QString();
    QString out;
    const int r2 = std::min(range.row2, rows() - 1);
    const int c2 = std::min(range.col2, cols() - 1);
    for (int r = range.row1; r <= r2; ++r) {
        if (r > range.row1)
            out += QLatin1Char('\r');
        for (int c = range.col1; c <= c2; ++c) {
            if (c > range.col1)
                out += QLatin1Char('\t');
            out += m_store.text(r, c);
        }
    }
    return out;
}

void FlexGridModel::setClip(const QString &text)
{
    const FlexCellRange s = selection();
    if (s.row1 < 0 || s.col1 < 0)
        return;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList lines = t.split(QLatin1Char('\r'));
    int lastRow = s.row1, lastCol = s.col1;
    for (int i = 0; i < lines.size() && s.row1 + i < rows(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty() && i > 0)
            break;
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size() && s.col1 + j < cols(); ++j) {
            m_store.setText(s.row1 + i, s.col1 + j, cells[j]);
            lastCol = std::max(lastCol, s.col1 + j);
        }
        lastRow = s.row1 + i;
    }
    cellsChanged(s.row1, s.col1, lastRow, lastCol);
}

QString FlexGridModel::htmlTable(const FlexCellRange &range) const
{
    if (!range.isValid())
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("<table><tr>") + crlf;
    for (int c = range.col1; c <= range.col2; ++c)
        out += QStringLiteral("<th>") + m_store.text(0, c) + QStringLiteral("</th>") + crlf;
    out += QStringLiteral("</tr>") + crlf;
    for (int r = range.row1; r <= range.row2; ++r) {
        out += QStringLiteral("<tr>") + crlf;
        for (int c = range.col1; c <= range.col2; ++c)
            out += QStringLiteral("<td>") + m_store.text(r, c) + QStringLiteral("</td>") + crlf;
        out += QStringLiteral("</tr>") + crlf;
    }
    out += QStringLiteral("</table>");
    return out;
}

// ---------------------------------------------------------------- search and aggregates

int FlexGridModel::findRow(const QString &text, int startRow, int col, bool caseSensitive, bool fullMatch) const
{
    if (startRow < 0)
        startRow = m_fixedRows;
    if (col < 0)
        col = 0;
    if (!validCol(col))
        return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QByteArray needle = text.toUtf8();
    for (int r = startRow; r < rows(); ++r) {
        if (caseSensitive && fullMatch) {
            const auto raw = m_store.rawText(r, col);
            if (sameBytes(raw, { needle.constData(), int(needle.size()) }))
                return r;
            continue;
        }
        const QString t = m_store.text(r, col);
        if (fullMatch ? t.compare(text, cs) == 0 : t.startsWith(text, cs))
            return r;
    }
    return -1;
}

double FlexGridModel::aggregate(int function, int row1, int col1, int row2, int col2) const
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, rows() - 1);
    col2 = std::min(col2, cols() - 1);
    FlexAggregator agg;
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            double v;
            if (m_store.number(r, c, &v))
                agg.add(v);
            else if (!m_store.isEmptyCell(r, c))
                agg.addNonNumeric();
        }
    }
    // Percent of a block is the block's share of itself: always 100 when it has a sum.
    const auto res = agg.result(function, agg.sum());
    return res ? *res : std::numeric_limits<double>::quiet_NaN();
}

// ---------------------------------------------------------------- sorting

void FlexGridModel::sort(int code)
{
    const FlexCellRange s = selection();
    if (s.col1 < 0)
        return;
    if (s.row1 == s.row2)
        sortRange(m_fixedRows, s.col1, rows() - 1, s.col2, code);
    else
        sortRange(s.row1, s.col1, s.row2, s.col2, code);
}

void FlexGridModel::sortRange(int row1, int col1, int row2, int col2, int code)
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    row1 = std::max(row1, m_fixedRows);
    row2 = std::min(row2, rows() - 1);
    col1 = std::max(col1, 0);
    col2 = std::min(col2, cols() - 1);
    if (row1 >= row2 || col1 > col2 || code == SortNone)
        return;

    struct KeyCol
    {
        int col;
        int code;
    };
    std::vector<KeyCol> keys;
    for (int c = col1; c <= col2; ++c) {
        const int k = code == SortUseColSort ? colSort(c) : code;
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

    beginBulk();
    // Subtotal rows stay where they are; the runs of rows between them are sorted on their own.
    int a = row1;
    while (a <= row2) {
        if (m_store.rowFlag(a, FlexCellStore::RowSubtotal)) {
            ++a;
            continue;
        }
        int b = a;
        while (b + 1 <= row2 && !m_store.rowFlag(b + 1, FlexCellStore::RowSubtotal))
            ++b;
        const int n = b - a + 1;
        if (n > 1) {
            std::vector<std::vector<Key>> table(keys.size(), std::vector<Key>(static_cast<std::size_t>(n)));
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const int c = keys[k].col;
                const int kc = keys[k].code;
                for (int i = 0; i < n; ++i) {
                    Key &key = table[k][std::size_t(i)];
                    if (kc == SortCustom)
                        continue;
                    const int r = a + i;
                    if (m_store.isEmptyCell(r, c)) {
                        key.kind = 0;
                    } else if (m_store.number(r, c, &key.num)) {
                        key.kind = 1;
                    } else {
                        key.kind = 2;
                        if (kc == SortNumericAscending || kc == SortNumericDescending)
                            key.num = vbVal(m_store.text(r, c));
                    }
                    if (kc != SortNumericAscending && kc != SortNumericDescending && key.kind != 0) {
                        key.text = m_store.text(r, c);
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
                        r = m_customCompare(a + x, a + y, keys[k].col);
                    } else {
                        const Key &p = table[k][std::size_t(x)];
                        const Key &q = table[k][std::size_t(y)];
                        switch (kc) {
                        case SortGenericAscending:
                        case SortGenericDescending:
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
                        if (kc == SortGenericDescending || kc == SortNumericDescending
                            || kc == SortStringNoCaseDescending || kc == SortStringDescending)
                            r = -r;
                    }
                    if (r != 0)
                        return r < 0;
                }
                return false;
            };
            std::stable_sort(order.begin(), order.end(), compareKeys);
            m_store.permuteRows(a, order);
        }
        a = b + 1;
    }
    endBulk();
}

// ---------------------------------------------------------------- subtotals and outline

bool FlexGridModel::isSubtotal(int row) const
{
    return validRow(row) && m_store.rowFlag(row, FlexCellStore::RowSubtotal);
}

void FlexGridModel::setIsSubtotal(int row, bool on)
{
    if (!validRow(row))
        return;
    m_store.setRowFlag(row, FlexCellStore::RowSubtotal, on);
    applyOutlineVisibility();
    invalidateMerges();
    settingsChanged();
}

int FlexGridModel::rowOutlineLevel(int row) const
{
    return validRow(row) ? m_store.outlineLevel(row) : 0;
}

void FlexGridModel::setRowOutlineLevel(int row, int level)
{
    if (!validRow(row))
        return;
    m_store.setOutlineLevel(row, level);
    applyOutlineVisibility();
    settingsChanged();
}

bool FlexGridModel::isCollapsed(int row) const
{
    return validRow(row) && m_store.rowFlag(row, FlexCellStore::RowCollapsed);
}

void FlexGridModel::setCollapsed(int row, bool collapsed)
{
    if (!isSubtotal(row))
        return;
    m_store.setRowFlag(row, FlexCellStore::RowCollapsed, collapsed);
    applyOutlineVisibility();
    cellsChanged(row, 0, row, std::max(0, cols() - 1));
    settingsChanged();
}

void FlexGridModel::outline(int level)
{
    for (int r = m_fixedRows; r < rows(); ++r) {
        if (!m_store.rowFlag(r, FlexCellStore::RowSubtotal))
            continue;
        const int l = m_store.outlineLevel(r);
        m_store.setRowFlag(r, FlexCellStore::RowCollapsed, level >= 0 && l >= level);
    }
    applyOutlineVisibility();
    settingsChanged();
}

void FlexGridModel::setOutlineBar(int bar)
{
    m_outlineBar = bar;
    emit appearanceChanged();
}

void FlexGridModel::setOutlineCol(int col)
{
    m_outlineCol = std::max(0, col);
    emit appearanceChanged();
}

void FlexGridModel::applyOutlineVisibility()
{
    // A node's children are the rows on its side (after it when totals stand above
    // their groups, before it when below) up to the next node of its level or an outer one.
    const int first = m_fixedRows;
    const int last = rows() - 1;
    const bool above = m_subtotalPosition == SubtotalAbove;
    struct Node
    {
        int level;
        bool hides;
    };
    std::vector<Node> stack;
    int hiding = 0;
    for (int i = 0; i <= last - first; ++i) {
        const int r = above ? first + i : last - i;
        const bool sub = m_store.rowFlag(r, FlexCellStore::RowSubtotal);
        if (sub) {
            const int level = m_store.outlineLevel(r);
            while (!stack.empty() && stack.back().level >= level) {
                hiding -= stack.back().hides ? 1 : 0;
                stack.pop_back();
            }
            m_store.setRowFlag(r, FlexCellStore::RowOutlineHidden, hiding > 0);
            const bool hides = m_store.rowFlag(r, FlexCellStore::RowCollapsed);
            stack.push_back({ level, hides });
            hiding += hides ? 1 : 0;
        } else {
            m_store.setRowFlag(r, FlexCellStore::RowOutlineHidden, hiding > 0);
        }
    }
}

void FlexGridModel::removeSubtotals()
{
    beginBulk();
    const int fixed = m_fixedRows;
    const FlexCellStore &store = m_store;
    m_store.removeRowsIf([&store, fixed](int r) { return r >= fixed && store.rowFlag(r, FlexCellStore::RowSubtotal); });
    for (int r = 0; r < rows(); ++r)
        m_store.setRowFlag(r, FlexCellStore::RowOutlineHidden, false);
    endBulk();
    clampCursor();
}

void FlexGridModel::subtotal(int function, int groupOn, int totalOn, const QString &format, const QColor &backColor,
    const QColor &foreColor, bool bold, const QString &caption, int matchFrom, bool totalOnly)
{
    if (function == AggClear) {
        removeSubtotals();
        return;
    }
    if (groupOn >= cols() || totalOn >= cols())
        return;
    if (groupOn < -1)
        groupOn = -1;
    if (matchFrom < 0)
        matchFrom = m_fixedCols;
    matchFrom = std::min(matchFrom, std::max(groupOn, 0));

    struct Group
    {
        int first;
        int last;
        FlexAggregator agg;
    };
    std::vector<Group> groups;
    FlexAggregator grand;
    int prev = -1;
    bool barrier = false;
    for (int r = m_fixedRows; r < rows(); ++r) {
        if (m_store.rowFlag(r, FlexCellStore::RowSubtotal)) {
            const int l = m_store.outlineLevel(r);
            if (groupOn >= 0 && l >= 0 && l < groupOn)
                barrier = true;
            continue;
        }
        bool fresh = groups.empty() || barrier;
        if (!fresh && groupOn >= 0) {
            for (int c = matchFrom; c <= groupOn && !fresh; ++c)
                fresh = !sameBytes(m_store.rawText(prev, c), m_store.rawText(r, c));
        }
        if (fresh)
            groups.push_back({ r, r, {} });
        groups.back().last = r;
        barrier = false;
        prev = r;
        if (totalOn >= 0) {
            double v;
            if (m_store.number(r, totalOn, &v)) {
                groups.back().agg.add(v);
                grand.add(v);
            } else if (!m_store.isEmptyCell(r, totalOn)) {
                groups.back().agg.addNonNumeric();
            }
        }
    }
    if (groups.empty())
        return;

    beginBulk();
    const bool above = m_subtotalPosition == SubtotalAbove;
    // For each group: the existing row it fills (shared totals) or where its new row goes.
    std::vector<int> target(groups.size(), -1);
    std::vector<int> insertAt;
    std::vector<std::size_t> insertedFor;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group &grp = groups[g];
        if (above) {
            if (m_multiTotals)
                for (int q = grp.first - 1; q >= m_fixedRows && m_store.rowFlag(q, FlexCellStore::RowSubtotal); --q)
                    if (m_store.outlineLevel(q) == groupOn) {
                        target[g] = q;
                        break;
                    }
            if (target[g] < 0) {
                int p = grp.first;
                while (p - 1 >= m_fixedRows && m_store.rowFlag(p - 1, FlexCellStore::RowSubtotal)
                    && m_store.outlineLevel(p - 1) > groupOn)
                    --p;
                insertAt.push_back(p);
                insertedFor.push_back(g);
            }
        } else {
            if (m_multiTotals)
                for (int q = grp.last + 1; q < rows() && m_store.rowFlag(q, FlexCellStore::RowSubtotal); ++q)
                    if (m_store.outlineLevel(q) == groupOn) {
                        target[g] = q;
                        break;
                    }
            if (target[g] < 0) {
                int p = grp.last + 1;
                while (
                    p < rows() && m_store.rowFlag(p, FlexCellStore::RowSubtotal) && m_store.outlineLevel(p) >= groupOn)
                    ++p;
                insertAt.push_back(p);
                insertedFor.push_back(g);
            }
        }
    }
    // Group keys and first rows shift as rows go in; keep what the fill needs first.
    std::vector<QString> groupValue(groups.size());
    std::vector<std::vector<QString>> keyCells(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groupOn >= 0)
            groupValue[g] = m_store.text(groups[g].first, groupOn);
        if (!totalOnly && groupOn >= 0)
            for (int c = matchFrom; c <= groupOn; ++c)
                keyCells[g].push_back(m_store.text(groups[g].first, c));
    }
    m_store.insertRowsAt(insertAt);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (target[g] >= 0) {
            const auto shift = std::upper_bound(insertAt.begin(), insertAt.end(), target[g]) - insertAt.begin();
            target[g] += int(shift);
        }
    }
    for (std::size_t i = 0; i < insertAt.size(); ++i)
        target[insertedFor[i]] = insertAt[i] + int(i);

    std::vector<bool> isNew(groups.size(), false);
    for (std::size_t i = 0; i < insertedFor.size(); ++i)
        isNew[insertedFor[i]] = true;

    const int captionCol = groupOn >= 0 ? groupOn : std::min(m_fixedCols, cols() - 1);
    const double grandSum = grand.sum();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const int t = target[g];
        FlexCellStore::CellStyle rs = m_store.rowStyle(t);
        if (isNew[g]) {
            m_store.setRowFlag(t, FlexCellStore::RowSubtotal, true);
            m_store.setOutlineLevel(t, groupOn);
            if (!totalOnly && groupOn >= 0)
                for (int c = matchFrom; c <= groupOn; ++c)
                    m_store.setText(t, c, keyCells[g][std::size_t(c - matchFrom)]);
            QString text = caption;
            if (text.isEmpty())
                text = groupOn >= 0 ? QStringLiteral("%s") : QStringLiteral("Grand Total");
            text.replace(QLatin1String("%s"), groupValue[g]);
            if (captionCol >= 0)
                m_store.setText(t, captionCol, text);
        } else if (!caption.isEmpty() && captionCol >= 0) {
            QString text = caption;
            text.replace(QLatin1String("%s"), groupValue[g]);
            m_store.setText(t, captionCol, text);
        }
        if (backColor.isValid()) {
            rs.has |= FlexCellStore::CellStyle::HasBack;
            rs.back = backColor.rgba();
        }
        if (foreColor.isValid()) {
            rs.has |= FlexCellStore::CellStyle::HasFore;
            rs.fore = foreColor.rgba();
        }
        if (isNew[g] || bold) {
            rs.has |= FlexCellStore::CellStyle::HasBold;
            rs.bold = bold;
        }
        m_store.setRowStyle(t, rs);
        if (function != AggNone && totalOn >= 0) {
            const auto value = groups[g].agg.result(function, grandSum);
            m_store.setText(t, totalOn, value ? vbFormat(QVariant(*value), format) : QString());
        }
    }
    applyOutlineVisibility();
    endBulk();
}

// ---------------------------------------------------------------- merging

void FlexGridModel::setMergeCells(int mode)
{
    m_mergeCells = std::clamp(mode, 0, 7);
    invalidateMerges();
    settingsChanged();
}

void FlexGridModel::computeMerges() const
{
    if (m_mergesValid)
        return;
    m_mergesValid = true;
    m_vMerges.assign(static_cast<std::size_t>(cols()), {});
    m_hMerges.clear();
    const int mode = m_mergeCells;
    if (mode == MergeNever)
        return;
    const int nRows = rows(), nCols = cols();
    auto mergeable = [&](int r1, int c1, int r2, int c2) {
        const auto a = m_store.rawText(r1, c1);
        return a.second > 0 && sameBytes(a, m_store.rawText(r2, c2));
    };
    const bool restrictCols = mode == MergeRestrictColumns || mode == MergeRestrictAll;
    const bool restrictRows = mode == MergeRestrictRows || mode == MergeRestrictAll;

    if (mode != MergeSpill) {
        // Vertical runs; with restricted columns a run also breaks where the nearest
        // merging column to its left breaks, so inner groups never straddle outer ones.
        std::vector<int> leftRun(static_cast<std::size_t>(nRows), -1);
        bool haveLeft = false;
        for (int c = 0; c < nCols; ++c) {
            if (!m_colInfo[std::size_t(c)].merge)
                continue;
            std::vector<int> run(static_cast<std::size_t>(nRows));
            int runId = 0;
            for (int zone = 0; zone < 2; ++zone) {
                const int zFirst = zone == 0 ? 0 : m_fixedRows;
                const int zLast = zone == 0 ? m_fixedRows - 1 : nRows - 1;
                if (mode == MergeFixedOnly && zone == 1 && c >= m_fixedCols)
                    continue;
                int start = zFirst;
                for (int r = zFirst; r <= zLast; ++r) {
                    const bool joins = r > start && mergeable(r - 1, c, r, c)
                        && (!restrictCols || !haveLeft || leftRun[std::size_t(r)] == leftRun[std::size_t(r - 1)]);
                    if (!joins) {
                        if (r - 1 > start)
                            m_vMerges[std::size_t(c)].push_back({ start, r - 1 });
                        start = r;
                        ++runId;
                    }
                    run[std::size_t(r)] = runId;
                }
                if (zLast > start)
                    m_vMerges[std::size_t(c)].push_back({ start, zLast });
                ++runId;
            }
            leftRun.swap(run);
            haveLeft = true;
        }
    }
    auto inVertical = [&](int r, int c) {
        const auto &runs = m_vMerges[std::size_t(c)];
        auto it = std::upper_bound(runs.begin(), runs.end(), std::pair<int, int>(r, std::numeric_limits<int>::max()));
        return it != runs.begin() && std::prev(it)->second >= r;
    };

    int lastMergedRow = -1;
    std::vector<std::pair<int, int>> prevRowRuns;
    for (int r = 0; r < nRows; ++r) {
        const bool fixedRow = r < m_fixedRows;
        const bool spillRow
            = mode == MergeSpill ? !fixedRow : (mode == MergeOutline && m_store.rowFlag(r, FlexCellStore::RowSubtotal));
        const bool mergeRowFlag
            = m_store.rowFlag(r, FlexCellStore::RowMerge) && mode != MergeSpill && (mode != MergeFixedOnly || fixedRow);
        if (!spillRow && !mergeRowFlag)
            continue;
        std::vector<std::pair<int, int>> runs;
        int c = 0;
        while (c < nCols) {
            int e = c;
            if (!inVertical(r, c)) {
                if (spillRow) {
                    if (m_store.rawText(r, c).second > 0)
                        while (e + 1 < nCols && m_store.rawText(r, e + 1).second == 0 && !inVertical(r, e + 1))
                            ++e;
                } else {
                    while (e + 1 < nCols && mergeable(r, e, r, e + 1) && !inVertical(r, e + 1))
                        ++e;
                    if (restrictRows && lastMergedRow == r - 1 && e > c) {
                        // Only as far as the row above merged the same columns.
                        int limit = c;
                        for (const auto &pr : prevRowRuns)
                            if (pr.first <= c && pr.second >= c)
                                limit = pr.second;
                        e = std::min(e, limit);
                    } else if (restrictRows && r > 0) {
                        e = c;
                    }
                }
            }
            if (e > c) {
                m_hMerges.push_back({ r, c, r, e });
                runs.push_back({ c, e });
            }
            c = e + 1;
        }
        if (mergeRowFlag) {
            lastMergedRow = r;
            prevRowRuns = runs;
        }
    }
}

FlexCellRange FlexGridModel::mergedRange(int row, int col) const
{
    if (!validCell(row, col))
        return {};
    computeMerges();
    const auto &runs = m_vMerges[std::size_t(col)];
    auto it = std::upper_bound(runs.begin(), runs.end(), std::pair<int, int>(row, std::numeric_limits<int>::max()));
    if (it != runs.begin() && std::prev(it)->second >= row)
        return { std::prev(it)->first, col, std::prev(it)->second, col };
    auto h = std::lower_bound(
        m_hMerges.begin(), m_hMerges.end(), row, [](const FlexCellRange &m, int r) { return m.row1 < r; });
    for (; h != m_hMerges.end() && h->row1 == row; ++h)
        if (h->contains(row, col))
            return *h;
    return { row, col, row, col };
}

std::vector<FlexCellRange> FlexGridModel::mergedRanges() const
{
    computeMerges();
    std::vector<FlexCellRange> out;
    for (int c = 0; c < int(m_vMerges.size()); ++c)
        for (const auto &run : m_vMerges[std::size_t(c)])
            out.push_back({ run.first, c, run.second, c });
    out.insert(out.end(), m_hMerges.begin(), m_hMerges.end());
    return out;
}

// ---------------------------------------------------------------- item model

int FlexGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(0, rows() - m_fixedRows);
}

int FlexGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : cols();
}

QModelIndex FlexGridModel::indexOf(int row, int col) const
{
    return index(row - m_fixedRows, col);
}

QVariant FlexGridModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || idx.row() >= rowCount() || idx.column() >= cols())
        return QVariant();
    const int r = gridRow(idx);
    const int c = idx.column();
    const bool boolCol = m_colInfo[std::size_t(c)].dataType == TypeBoolean && c >= m_fixedCols;
    switch (role) {
    case Qt::DisplayRole:
        if (boolCol)
            return QVariant();
        return textDisplay(r, c);
    case Qt::EditRole:
        return m_store.text(r, c);
    case Qt::BackgroundRole: {
        const QColor color = effectiveBackColor(r, c);
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor color = effectiveForeColor(r, c);
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::FontRole:
        if (effectiveBold(r, c)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(effectiveAlignment(r, c)));
    case Qt::CheckStateRole: {
        int state = m_store.checkState(r, c);
        if (boolCol) {
            const QString t = m_store.text(r, c).trimmed();
            const bool on
                = t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (!t.isEmpty() && vbVal(t) != 0);
            state = on ? CheckChecked : CheckUnchecked;
        }
        if (state == CheckNone)
            return QVariant();
        return state == CheckChecked ? Qt::Checked : (state == CheckGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    case GridRowRole:
        return r;
    case CellDataRole:
        return m_store.cellData(r, c);
    case SubtotalRole:
        return m_store.rowFlag(r, FlexCellStore::RowSubtotal);
    case OutlineLevelRole:
        return m_store.outlineLevel(r);
    case CollapsedRole:
        return m_store.rowFlag(r, FlexCellStore::RowCollapsed);
    case FixedCellRole:
        return c < m_fixedCols;
    case AlignmentCodeRole:
        return effectiveAlignment(r, c);
    default:
        return QVariant();
    }
}

bool FlexGridModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    if (!idx.isValid() || idx.row() >= rowCount() || idx.column() >= cols())
        return false;
    const int r = gridRow(idx);
    const int c = idx.column();
    if (role == Qt::EditRole || role == Qt::DisplayRole) {
        setTextMatrix(r, c, value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        if (m_colInfo[std::size_t(c)].dataType == TypeBoolean)
            m_store.setText(r, c, on ? QStringLiteral("True") : QStringLiteral("False"));
        else
            m_store.setCheckState(r, c, on ? CheckChecked : CheckUnchecked);
        cellsChanged(r, c, r, c);
        return true;
    }
    if (role == CellDataRole) {
        m_store.setCellData(r, c, value);
        return true;
    }
    return false;
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return QString::number(section + m_fixedRows);
        return QVariant();
    }
    if (section < 0 || section >= cols())
        return QVariant();
    if (m_fixedRows == 0)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        QStringList lines;
        for (int r = 0; r < m_fixedRows; ++r)
            lines << headingText(m_store.text(r, section));
        return lines.join(QLatin1Char('\n'));
    }
    case Qt::BackgroundRole: {
        const QColor color = effectiveBackColor(0, section);
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor color = effectiveForeColor(0, section);
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::FontRole:
        if (effectiveBold(0, section)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(effectiveAlignment(0, section)));
    default:
        return QVariant();
    }
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    const int r = gridRow(idx);
    const int c = idx.column();
    if (r >= rows() || c >= cols())
        return f;
    const bool fixed = isFixedCell(r, c);
    if ((m_editable && !fixed && m_colInfo[std::size_t(c)].editable) || (r == m_forcedEditRow && c == m_forcedEditCol))
        f |= Qt::ItemIsEditable;
    if (m_store.checkState(r, c) != CheckNone || (m_colInfo[std::size_t(c)].dataType == TypeBoolean && !fixed))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void FlexGridModel::setEditable(bool on)
{
    m_editable = on;
}

QList<FlexGridModel::ComboItem> FlexGridModel::parseComboList(const QString &list, bool *editable)
{
    QList<ComboItem> items;
    QString body = list;
    const bool free = body.startsWith(QLatin1Char('|'));
    if (editable)
        *editable = free;
    if (free)
        body.remove(0, 1);
    if (body.isEmpty())
        return items;
    for (const QString &piece : body.split(QLatin1Char('|'))) {
        ComboItem item;
        static const QRegularExpression numbered(
            QStringLiteral("^#([^;]*);(.*)$"), QRegularExpression::DotMatchesEverythingOption);
        const auto m = numbered.match(piece);
        if (m.hasMatch()) {
            item.value = m.captured(1);
            item.text = m.captured(2);
        } else {
            item.value = piece;
            item.text = piece;
        }
        items << item;
    }
    return items;
}

} // namespace omb
