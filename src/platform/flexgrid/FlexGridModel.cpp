/*
 * Implements the grid model: cells live in a FlexCellStore, the fixed heading rows are shown as
 * the horizontal header, and grid row = model row + fixedRows(). Large changes run through
 * beginBulk/endBulk, which open one model reset and close it only while drawing is on. With
 * drawing off, the reset stays open until setRedraw(true). Single-row inserts and removals and
 * cell edits that leave the heading rows alone are announced precisely instead. Every change that
 * can alter merging invalidates the merge cache, and shape changes clamp the cursor afterwards.
 */
#include "FlexGridModel.h"

#include <ombRuntime/DbNull.h>
#include <ombRuntime/VbFormat.h>

#include <QBrush>
#include <QFont>
#include <QRegularExpression>
#include <algorithm>

namespace omb {

using namespace flex;

namespace {

// The code packs both axes: code / 3 picks horizontal (0 left, 1 centre, 2 right) and code % 3
// picks vertical (0 top, 1 centre, 2 bottom); e.g. 5 gives 5/3 = 1 centre and 5%3 = 2 bottom.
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

QString headingText(QString t)
{
    // Headings written by the program break lines with a lone CR, designed ones with CR LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // CR LF must become "\n" before lone CRs are replaced, or each CR LF would turn into two line
    // breaks.
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

FlexGridModel::FlexGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // With m_fixedRows starting at 1, the new grid is one heading row with zero model rows.
    m_store.setColCount(1);
    m_colInfo.resize(1);
    m_store.setRowCount(1);
}

FlexGridModel::~FlexGridModel() = default;

// ---------------------------------------------------------------- notification

void FlexGridModel::beginBulk()
{
    // Nested bulk calls share one reset; only the first opens it.
    if (!m_resetOpen) {
        beginResetModel();
        m_resetOpen = true;
    }
}

void FlexGridModel::endBulk()
{
    // Merges are invalidated even when the reset stays open: with drawing off, bulk() remains true
    // and later changes join the same reset until setRedraw(true) closes it.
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
    // Turning drawing on closes any reset left open by endBulk and makes the view re-read layout
    // and appearance.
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
    if (m_merges.mergeCells() != MergeNever)
        invalidateMerges();
    if (bulk() || !m_redraw) {
        return;
    }
    // Heading cells are header sections, so a change touching them is announced per column on the
    // horizontal header.
    if (row1 < m_fixedRows)
        emit headerDataChanged(Qt::Horizontal, col1, col2);
    // Maps to model rows: with 2 fixed rows, grid rows 0..3 become model rows 0..1; a change only
    // in headings (row2 = 1) gives r2 = -1 and no dataChanged.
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

void FlexGridModel::clampCursor()
{
    const int oldRow = m_row, oldCol = m_col;
    // -1 stands for no cursor; with no rows or columns every value becomes -1, otherwise it is
    // kept within -1..hi, e.g. row 9 with 5 rows becomes 4.
    auto clampTo = [](int v, int hi) { return hi < 0 ? -1 : std::clamp(v, -1, hi); };
    m_row = clampTo(m_row, rows() - 1);
    m_rowSel = clampTo(m_rowSel, rows() - 1);
    m_col = clampTo(m_col, cols() - 1);
    m_colSel = clampTo(m_colSel, cols() - 1);
    // Only cursor moves are signalled, not changes of the selection's far corner.
    if (oldRow != m_row || oldCol != m_col)
        emit rowColChanged();
}

// ---------------------------------------------------------------- shape

void FlexGridModel::setRows(int n)
{
    n = std::max(0, n);
    if (n == rows())
        return;
    // If the smaller of the old and new counts is below the fixed rows, heading rows appear or
    // vanish, which insert/remove notifications cannot express. E.g. 2 fixed rows and 5 → 1 rows
    // goes by reset and leaves 1 fixed row.
    const bool touchesFixed = std::min(n, rows()) < m_fixedRows;
    if (bulk() || !m_redraw || touchesFixed) {
        beginBulk();
        m_store.setRowCount(n);
        m_fixedRows = std::min(m_fixedRows, n);
        endBulk();
    } else if (n > rows()) {
        // Growing 3 → 5 rows with 1 fixed row inserts model rows 2..3.
        beginInsertRows(QModelIndex(), rows() - m_fixedRows, n - m_fixedRows - 1);
        m_store.setRowCount(n);
        endInsertRows();
        invalidateMerges();
    } else {
        // Shrinking 5 → 3 rows with 1 fixed row removes model rows 2..3.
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
    // m_colInfo is kept the same length as the store's columns, since data(), flags() and
    // formatting index it without a bounds check.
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
    // Fixed rows beyond the row count grow the grid so every heading row exists; fixed columns are
    // clamped instead.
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

void FlexGridModel::setRowTexts(int row, std::span<const QString> texts, int firstCol)
{
    if (!validRow(row) || !validCol(firstCol) || texts.empty())
        return;
    m_store.setRowTexts(row, texts, firstCol);
    // Clips to the last column: firstCol 3 with 5 texts in 6 columns gives min(8, 6) - 1 = 5.
    const int lastCol = int(std::min<std::size_t>(std::size_t(firstCol) + texts.size(), std::size_t(cols()))) - 1;
    cellsChanged(row, firstCol, row, lastCol);
}

QString FlexGridModel::formatForDisplay(int row, int col, const QString &raw) const
{
    // Heading rows and empty texts are shown as stored.
    if (raw.isEmpty() || row < m_fixedRows)
        return raw;
    const ColumnInfo &ci = m_colInfo[std::size_t(col)];
    // Only "#"-lists map a stored value to its shown text; the list is parsed on each call and the
    // first item with that value wins.
    if (!ci.comboList.isEmpty() && ci.comboList.startsWith(QLatin1Char('#'))) {
        for (const ComboItem &item : parseComboList(ci.comboList))
            if (item.value == raw)
                return item.text;
    }
    // Formats apply outside fixed columns: a text the store reads as a number is formatted as a
    // number, otherwise as a date when the column is a date column or the text looks like one.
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

QString FlexGridModel::textForFitting(int row, int col) const
{
    if (!validCell(row, col))
        return QString();
    auto [p, len] = m_store.rawText(row, col);
    // Up to four bytes a character: a shorter text is whole, and gets its format.
    constexpr int FitBytes = 4 * FitChars;
    if (len <= FitBytes)
        return textDisplay(row, col);
    // Cut on a character boundary: UTF-8 continuation bytes are 10xxxxxx.
    len = FitBytes;
    // p[len] is the first byte dropped; while it continues a multi-byte character, the cut moves
    // back so that character is dropped whole. This reads inside the text because len was above
    // FitBytes.
    while (len > 0 && (quint8(p[len]) & 0xC0) == 0x80)
        --len;
    // Up to 1024 bytes can decode to 1024 characters, so the result is cut to FitChars.
    return QString::fromUtf8(p, len).left(FitChars);
}

template <typename Fill> int FlexGridModel::insertRow(int index, Fill fill)
{
    // A negative index or one past the end appends.
    const int at = (index < 0 || index > rows()) ? rows() : index;
    // A row landing among the headings changes the header, so it goes by reset like bulk or
    // undrawn changes.
    const bool viaReset = bulk() || !m_redraw || at < m_fixedRows;
    if (viaReset)
        beginBulk();
    else
        beginInsertRows(QModelIndex(), at - m_fixedRows, at - m_fixedRows);
    if (at == rows())
        m_store.setRowCount(rows() + 1);
    else
        m_store.insertRows(at, 1);
    // The row is filled before the insert or reset is closed, so the view first sees it already
    // filled.
    fill(at);
    invalidateMerges();
    if (viaReset)
        endBulk();
    else
        endInsertRows();
    // The cursor follows its row when a row is inserted at or above it.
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

int FlexGridModel::addRowUtf8(const char *bytes, std::span<const quint32> ends, int index)
{
    return insertRow(index, [&](int row) { m_store.setRowUtf8(row, bytes, ends); });
}

void FlexGridModel::removeItem(int row)
{
    if (!validRow(row))
        return;
    // Removing a heading row shrinks the fixed-row count and the header, hence a reset.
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
    // Negative start positions mean the first non-fixed row or column.
    if (firstRow < 0)
        firstRow = m_fixedRows;
    if (firstCol < 0)
        firstCol = m_fixedCols;
    // The widest input row decides the column count; e.g. firstCol 1 and rows of 3 and 5 values
    // need 6 columns.
    int width = 0;
    for (const QVariantList &r : rowsOfValues)
        width = std::max(width, int(r.size()));
    beginBulk();
    if (firstCol + width > cols()) {
        m_store.setColCount(firstCol + width);
        m_colInfo.resize(static_cast<std::size_t>(firstCol + width));
    }
    if (firstRow + int(rowsOfValues.size()) > rows()) {
        // Reserving first lets the store grow once for the whole load.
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

// ---------------------------------------------------------------- item model

int FlexGridModel::rowCount(const QModelIndex &parent) const
{
    // Model rows exclude the heading rows, never going below zero.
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
    // Rejects indexes left over from before a shape change.
    if (!idx.isValid() || idx.row() >= rowCount() || idx.column() >= cols())
        return QVariant();
    const int r = gridRow(idx);
    const int c = idx.column();
    // Boolean columns outside the fixed columns show a check box instead of text.
    const bool boolCol = m_colInfo[std::size_t(c)].dataType == TypeBoolean && c >= m_fixedCols;
    switch (role) {
    case Qt::DisplayRole:
        if (boolCol)
            return QVariant();
        return textDisplay(r, c);
    case Qt::EditRole:
        // Editing works on the raw stored text, not the formatted one.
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
            // "True" in any letter case or a nonzero number counts as checked; e.g. "-1" is on and
            // "0" off.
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
        // Goes through setTextMatrix so merges and views are updated.
        setTextMatrix(r, c, value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        // Boolean columns keep their state as the cell text "True"/"False"; other columns use the
        // store's check state.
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
        // Row headers number grid rows: with 1 fixed row, model row 0 is labelled "1".
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return QString::number(section + m_fixedRows);
        return QVariant();
    }
    if (section < 0 || section >= cols())
        return QVariant();
    // Without heading rows each column header is an empty title.
    if (m_fixedRows == 0)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        QStringList lines;
        // Each fixed row adds one line to the column's header text.
        for (int r = 0; r < m_fixedRows; ++r)
            lines << headingText(m_store.text(r, section));
        return lines.join(QLatin1Char('\n'));
    }
    case Qt::BackgroundRole: {
        // The header's look is taken from the column's cell in row 0.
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
    // A cell is editable when the grid and its column are editable and it is not fixed, or when it
    // is the forced edit cell.
    if ((m_editable && !fixed && m_colInfo[std::size_t(c)].editable) || (r == m_forcedEditRow && c == m_forcedEditCol))
        f |= Qt::ItemIsEditable;
    // Boolean columns are checkable only outside the fixed cells; other cells only once they hold
    // a check state.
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
    // A leading '|' allows free text and is stripped before splitting, so "|a|b" gives items a and
    // b.
    const bool free = body.startsWith(QLatin1Char('|'));
    if (editable)
        *editable = free;
    if (free)
        body.remove(0, 1);
    if (body.isEmpty())
        return items;
    for (const QString &piece : body.split(QLatin1Char('|'))) {
        ComboItem item;
        // "#value;text" pieces split at the first ';', e.g. "#1;Shown|Other" gives (1, Shown) and
        // (Other, Other); the text part may hold line breaks.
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
