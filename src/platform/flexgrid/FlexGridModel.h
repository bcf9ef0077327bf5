#pragma once
#include "FlexCellRange.h"
#include "FlexCellStore.h"
#include "FlexGridClipboard.h"
#include "FlexGridMerges.h"
#include "FlexGridSearch.h"
#include "FlexGridSorter.h"
#include "FlexGridSubtotals.h"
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
// Cells, columns, rows, colours, formats and the cursor live here; sorting,
// subtotals and the outline, merging, clipboard text and search are parts of
// the model in classes of their own, reached through this one API. All of it is
// usable and testable without a window.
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
    // Writes texts[i] into cell (row, firstCol + i) in one rewrite of the row, where
    // setting the cells one by one rewrites the row's texts for each: the way to fill
    // a wide row. Texts beyond the last column are dropped; the row's other cells keep
    // what they held.
    void setRowTexts(int row, std::span<const QString> texts, int firstCol = 0);
    void setRowTexts(int row, const QStringList &texts, int firstCol = 0)
    {
        setRowTexts(row, std::span<const QString>(texts.constData(), std::size_t(texts.size())), firstCol);
    }
    // The text as shown: column format, combo-list texts of "#n;text" items.
    QString textDisplay(int row, int col) const;
    // What column fitting measures: the shown text, or of a longer one only its
    // first FitChars characters, decoded without the rest.
    static constexpr int FitChars = 256;
    QString textForFitting(int row, int col) const;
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
    // The same from the row's texts as UTF-8, cell c being bytes [ends[c - 1],
    // ends[c]): the store takes them in one copy (see FlexCellStore::setRowUtf8).
    int addRowUtf8(const char *bytes, std::span<const quint32> ends, int index = -1);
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
    // The block between two corners given in any order, clipped to the grid's
    // rows from firstRow on and to its columns; not valid when nothing is left.
    FlexCellRange clippedRange(int row1, int col1, int row2, int col2, int firstRow = 0) const;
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

    // --- clipboard text (FlexGridClipboard) ---
    QString clip() const { return clipText(selection()); }
    QString clipText(const FlexCellRange &range) const { return m_clipboard.clipText(range); }
    void setClip(const QString &text) { m_clipboard.setClip(text); }
    QString htmlTable(const FlexCellRange &range) const { return m_clipboard.htmlTable(range); }

    // --- search and aggregates (FlexGridSearch) ---
    int findRow(
        const QString &text, int startRow = -1, int col = -1, bool caseSensitive = true, bool fullMatch = true) const
    {
        return m_search.findRow(text, startRow, col, caseSensitive, fullMatch);
    }
    double aggregate(int function, int row1, int col1, int row2, int col2) const
    {
        return m_search.aggregate(function, row1, col1, row2, col2);
    }

    // --- sorting (FlexGridSorter) ---
    void sort(int code) { m_sorter.sort(code); }
    // The view's column sort of a model, which the grid does not offer: the
    // grid's own sort above is by a code. Declared without the base's default
    // order, so that sort(code) still names the grid's.
    void sort(int column, Qt::SortOrder order) override { QAbstractTableModel::sort(column, order); }
    void sortRange(int row1, int col1, int row2, int col2, int code)
    {
        m_sorter.sortRange(row1, col1, row2, col2, code);
    }
    void setCustomCompare(std::function<int(int row1, int row2, int col)> compare)
    {
        m_sorter.setCustomCompare(std::move(compare));
    }

    // --- subtotals and outline (FlexGridSubtotals) ---
    void subtotal(int function, int groupOn = -1, int totalOn = -1, const QString &format = QString(),
        const QColor &backColor = QColor(), const QColor &foreColor = QColor(), bool bold = false,
        const QString &caption = QString(), int matchFrom = -1, bool totalOnly = false)
    {
        m_subtotals.subtotal(
            function, groupOn, totalOn, format, backColor, foreColor, bold, caption, matchFrom, totalOnly);
    }
    bool multiTotals() const { return m_subtotals.multiTotals(); }
    void setMultiTotals(bool on) { m_subtotals.setMultiTotals(on); }
    int subtotalPosition() const { return m_subtotals.subtotalPosition(); }
    void setSubtotalPosition(int position) { m_subtotals.setSubtotalPosition(position); }
    bool isSubtotal(int row) const { return m_subtotals.isSubtotal(row); }
    void setIsSubtotal(int row, bool on) { m_subtotals.setIsSubtotal(row, on); }
    int rowOutlineLevel(int row) const { return m_subtotals.rowOutlineLevel(row); }
    void setRowOutlineLevel(int row, int level) { m_subtotals.setRowOutlineLevel(row, level); }
    bool isCollapsed(int row) const { return m_subtotals.isCollapsed(row); }
    void setCollapsed(int row, bool collapsed) { m_subtotals.setCollapsed(row, collapsed); }
    void outline(int level) { m_subtotals.outline(level); }
    int outlineBar() const { return m_subtotals.outlineBar(); }
    void setOutlineBar(int bar) { m_subtotals.setOutlineBar(bar); }
    int outlineCol() const { return m_subtotals.outlineCol(); }
    void setOutlineCol(int col) { m_subtotals.setOutlineCol(col); }

    // --- merging (FlexGridMerges) ---
    int mergeCells() const { return m_merges.mergeCells(); }
    void setMergeCells(int mode) { m_merges.setMergeCells(mode); }
    FlexCellRange mergedRange(int row, int col) const { return m_merges.mergedRange(row, col); }
    std::vector<FlexCellRange> mergedRanges() const { return m_merges.mergedRanges(); }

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
    // The parts change cells through the store and announce the changes through
    // the notification helpers below, as the model's own members do.
    friend class FlexGridSorter;
    friend class FlexGridSubtotals;
    friend class FlexGridMerges;
    friend class FlexGridClipboard;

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
    void invalidateMerges() { m_merges.invalidate(); }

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

    FlexGridSorter m_sorter { *this };
    FlexGridSubtotals m_subtotals { *this };
    FlexGridMerges m_merges { *this };
    FlexGridClipboard m_clipboard { *this };
    FlexGridSearch m_search { *this };
};

} // namespace omb
