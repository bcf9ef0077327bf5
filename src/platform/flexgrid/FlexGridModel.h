#pragma once
#include "FlexCellRange.h"
#include "FlexCellStore.h"
#include "FlexGridTypes.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <span>
#include <vector>

namespace omb {

// The grid's data and its operations, in grid coordinates: row 0 is the first
// fixed (heading) row, columns are counted in display order (moving a column
// moves its cells). The item model shows the fixed rows as the horizontal
// header and the other rows as model rows, so model row = grid row - fixedRows().
//
// Sorting, subtotals, outlines, merging and formats live here, usable and
// testable without a window.
class FlexGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Cell properties for cell()/setCell() over a block.
    enum CellProperty {
        CellText,
        CellTextDisplay,
        CellBackColor,
        CellForeColor,
        CellFontBold,
        CellAlignment,
        CellChecked,
        CellData,
    };

    // Item-model roles beyond Qt's.
    enum Role {
        GridRowRole = Qt::UserRole + 1, // grid row of a model index
        CellDataRole, // hidden cell data
        SubtotalRole, // bool: the row is a subtotal row
        OutlineLevelRole, // int
        CollapsedRole, // bool
        FixedCellRole, // bool: a fixed column's cell
        AlignmentCodeRole, // int: omb::flex::Alignment resolved from General
    };

    explicit FlexGridModel(QObject *parent = nullptr);
    ~FlexGridModel() override;

    // --- shape ---
    int rows() const { return m_store.rowCount(); }
    void setRows(int rows);
    int cols() const { return m_store.colCount(); }
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int n);
    // Empties every cell (texts, styles, check boxes, data); keeps rows and columns.
    void clear();

    // --- text ---
    QString textMatrix(int row, int col) const { return m_store.text(row, col); }
    void setTextMatrix(int row, int col, const QString &text);
    // The text as shown: column format, combo-list texts of "#n;text" items.
    QString textDisplay(int row, int col) const;
    // Appends (index < 0) or inserts a row filled from TAB-separated text; returns its index.
    int addItem(const QString &tabbedText, int index = -1);
    // Appends (index < 0) or inserts a row whose cell i holds texts[i] as it stands: a TAB
    // in a text stays in its cell. Texts beyond the last column are dropped; returns the row.
    int addRow(const QStringList &texts, int index = -1)
    {
        return addRow(std::span<const QString>(texts.constData(), std::size_t(texts.size())), index);
    }
    int addRow(std::span<const QString> texts, int index = -1);
    int addRow(std::span<const QStringView> texts, int index = -1);
    // Makes room for that many rows in all, so that a load of known size grows the grid once.
    void reserveRows(int rows) { m_store.reserveRows(rows); }
    void removeItem(int row);
    // Fills cells from a table of values starting at (firstRow, firstCol), growing the grid
    // as needed. A database NULL becomes nullText.
    void loadArray(const QList<QVariantList> &rowsOfValues, int firstRow = -1, int firstCol = -1,
        const QString &nullText = QString());

    // Drawing off: changes are not announced one by one; drawing on announces them at once.
    bool redraw() const { return m_redraw; }
    void setRedraw(bool on);

    // --- columns ---
    QString colKey(int col) const;
    void setColKey(int col, const QString &key);
    // The column with that key (letter case ignored), -1 when none.
    int colIndex(const QString &key) const;
    // Moves a column, its cells and settings, to a display position.
    void setColPosition(int col, int position);
    int colWidth(int col) const; // twips, -1 for the default
    void setColWidth(int col, int twips);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    QString colFormat(int col) const;
    void setColFormat(int col, const QString &format);
    int colDataType(int col) const;
    void setColDataType(int col, int type);
    int colAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    QString colComboList(int col) const;
    void setColComboList(int col, const QString &list);
    int colSort(int col) const;
    void setColSort(int col, int code);
    bool mergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    // Cells of the column show a colour swatch of the colour their text names.
    bool colSwatch(int col) const;
    void setColSwatch(int col, bool on);
    bool colEditable(int col) const;
    void setColEditable(int col, bool on);

    // --- rows ---
    int rowHeight(int row) const; // twips, -1 for the default
    void setRowHeight(int row, int twips);
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    // Hidden by the program or under a collapsed outline node.
    bool rowVisible(int row) const;
    bool mergeRow(int row) const;
    void setMergeRow(int row, bool merge);
    QVariant rowData(int row) const { return validRow(row) ? m_store.rowData(row) : QVariant(); }
    void setRowData(int row, const QVariant &data);

    // --- cells ---
    QVariant cell(CellProperty prop, int row, int col) const;
    // Sets a property on the block row1..row2, col1..col2 (row2/col2 < 0: the single cell).
    void setCell(CellProperty prop, int row1, int col1, int row2, int col2, const QVariant &value);
    void setCell(CellProperty prop, int row, int col, const QVariant &value) { setCell(prop, row, col, -1, -1, value); }
    int cellChecked(int row, int col) const { return m_store.checkState(row, col); }
    void setCellChecked(int row, int col, int state) { setCell(CellChecked, row, col, state); }

    // --- appearance ---
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &c);
    QColor backColorAlt() const { return m_backColorAlt; }
    void setBackColorAlt(const QColor &c);
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor &c);
    QColor backColorFixed() const { return m_backColorFixed; }
    void setBackColorFixed(const QColor &c);
    QColor foreColorFixed() const { return m_foreColorFixed; }
    void setForeColorFixed(const QColor &c);
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &c);
    int gridLines() const { return m_gridLines; }
    void setGridLines(int style);
    int gridLinesFixed() const { return m_gridLinesFixed; }
    void setGridLinesFixed(int style);

    // --- cursor and selection ---
    int row() const { return m_row; }
    int col() const { return m_col; }
    int rowSel() const { return m_rowSel; }
    int colSel() const { return m_colSel; }
    void setRow(int row);
    void setCol(int col);
    void setRowSel(int row);
    void setColSel(int col);
    // Cursor at (row1, col1), far corner at (row2, col2).
    void select(int row1, int col1, int row2 = -1, int col2 = -1);
    // The selected block, corners ordered.
    FlexCellRange selection() const;
    int selectionMode() const { return m_selectionMode; }
    void setSelectionMode(int mode) { m_selectionMode = mode; }
    // List-box selection: rows picked one by one.
    bool isSelected(int row) const;
    void setIsSelected(int row, bool selected);
    int selectedRows() const;
    int selectedRow(int index) const;

    // --- clipboard text ---
    // Cells of a row separated by TAB, rows by CR; hidden rows and columns are included.
    QString clip() const { return clipText(selection()); }
    QString clipText(const FlexCellRange &range) const;
    // Pastes TAB/CR text into the selection starting at its top-left cell.
    void setClip(const QString &text);
    // An HTML table of the block: row 0 texts as headings, then the rows (texts as they stand).
    QString htmlTable(const FlexCellRange &range) const;

    // --- search and aggregates ---
    // First row from startRow (default: first scrollable row) whose cell in col (default: 0)
    // matches; -1 when none.
    int findRow(
        const QString &text, int startRow = -1, int col = -1, bool caseSensitive = true, bool fullMatch = true) const;
    // An aggregate (omb::flex::Aggregate) over the numeric cells of a block; NaN when undefined.
    double aggregate(int function, int row1, int col1, int row2, int col2) const;

    // --- sorting ---
    // Sorts the selected rows (all scrollable rows when one row is selected) on the
    // selected columns, left to right. Code 10 takes each column's colSort().
    void sort(int code);
    void sortRange(int row1, int col1, int row2, int col2, int code);
    // Sort code 9 asks this: negative, zero or positive for row1 against row2.
    void setCustomCompare(std::function<int(int row1, int row2, int col)> compare)
    {
        m_customCompare = std::move(compare);
    }

    // --- subtotals and outline ---
    void subtotal(int function, int groupOn = -1, int totalOn = -1, const QString &format = QString(),
        const QColor &backColor = QColor(), const QColor &foreColor = QColor(), bool bold = false,
        const QString &caption = QString(), int matchFrom = -1, bool totalOnly = false);
    bool multiTotals() const { return m_multiTotals; }
    void setMultiTotals(bool on) { m_multiTotals = on; }
    int subtotalPosition() const { return m_subtotalPosition; }
    void setSubtotalPosition(int position) { m_subtotalPosition = position; }
    bool isSubtotal(int row) const;
    void setIsSubtotal(int row, bool on);
    int rowOutlineLevel(int row) const;
    void setRowOutlineLevel(int row, int level);
    bool isCollapsed(int row) const;
    void setCollapsed(int row, bool collapsed);
    // Level < 0 expands every node; otherwise nodes at that level and deeper are collapsed.
    void outline(int level);
    int outlineBar() const { return m_outlineBar; }
    void setOutlineBar(int bar);
    int outlineCol() const { return m_outlineCol; }
    void setOutlineCol(int col);

    // --- merging ---
    int mergeCells() const { return m_mergeCells; }
    void setMergeCells(int mode);
    // The merged block that holds the cell; the cell alone when not merged.
    FlexCellRange mergedRange(int row, int col) const;
    // Every merged block of more than one cell.
    std::vector<FlexCellRange> mergedRanges() const;

    // --- item model ---
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool editable() const { return m_editable; }
    void setEditable(bool on);
    // One cell that takes an edit even when the grid is not editable (a program-started edit).
    void setForcedEditCell(int row, int col)
    {
        m_forcedEditRow = row;
        m_forcedEditCol = col;
    }
    int gridRow(const QModelIndex &index) const { return index.row() + m_fixedRows; }
    QModelIndex indexOf(int row, int col) const;

    // Resolved look of a cell (used by the view, the delegate and printing).
    QColor effectiveBackColor(int row, int col) const;
    QColor effectiveForeColor(int row, int col) const;
    bool effectiveBold(int row, int col) const;
    int effectiveAlignment(int row, int col) const;

    std::size_t memoryUsage() const { return m_store.memoryUsage() + m_colInfo.capacity() * sizeof(ColumnInfo); }
    const FlexCellStore &store() const { return m_store; }

    // Parses "a|b|c", "|a|b" (free text allowed) and "#1;Shown|#2;Other" lists.
    struct ComboItem
    {
        QString value; // what the cell stores
        QString text; // what the list shows
    };
    static QList<ComboItem> parseComboList(const QString &list, bool *editable = nullptr);

signals:
    void rowColChanged();
    void selChanged();
    // Widths, heights, hidden rows/columns, merging or the outline changed: the view re-reads them.
    void layoutSettingsChanged();
    void appearanceChanged();

private:
    struct ColumnInfo
    {
        QString key;
        QString format;
        QString comboList;
        int widthTwips = -1;
        int dataType = 0;
        int alignment = flex::AlignGeneral;
        int sort = 0;
        bool hidden = false;
        bool merge = false;
        bool swatch = false;
        bool editable = true;
    };

    bool validRow(int r) const { return r >= 0 && r < rows(); }
    bool validCol(int c) const { return c >= 0 && c < cols(); }
    bool validCell(int r, int c) const { return validRow(r) && validCol(c); }
    bool isFixedCell(int r, int c) const { return r < m_fixedRows || c < m_fixedCols; }
    bool bulk() const { return m_resetOpen; }
    void beginBulk();
    void endBulk();
    void cellsChanged(int row1, int col1, int row2, int col2);
    void settingsChanged();
    void clampCursor();
    template <typename Fill> int insertRow(int index, Fill fill);
    QString formatForDisplay(int row, int col, const QString &raw) const;
    void applyOutlineVisibility();
    void invalidateMerges();
    void computeMerges() const;
    void removeSubtotals();

    FlexCellStore m_store;
    std::vector<ColumnInfo> m_colInfo;
    int m_fixedRows = 1;
    int m_fixedCols = 0;
    bool m_redraw = true;
    bool m_resetOpen = false;
    bool m_editable = false;
    int m_forcedEditRow = -1;
    int m_forcedEditCol = -1;

    QColor m_backColor;
    QColor m_backColorAlt;
    QColor m_foreColor;
    QColor m_backColorFixed;
    QColor m_foreColorFixed;
    QColor m_gridColor;
    int m_gridLines = flex::GridFlat;
    int m_gridLinesFixed = flex::GridInset;

    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    int m_selectionMode = flex::SelectionFree;

    bool m_multiTotals = false;
    int m_subtotalPosition = flex::SubtotalBelow;
    int m_outlineBar = flex::OutlineBarNone;
    int m_outlineCol = 0;

    int m_mergeCells = flex::MergeNever;
    mutable bool m_mergesValid = false;
    mutable std::vector<std::vector<std::pair<int, int>>> m_vMerges; // per column: row runs
    mutable std::vector<FlexCellRange> m_hMerges; // horizontal runs, sorted by row

    std::function<int(int, int, int)> m_customCompare;
};

} // namespace omb
