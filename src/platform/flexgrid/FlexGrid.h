#pragma once
#include "FlexGridModel.h"
#include "FlexPrintSource.h"

#include <QTableView>
#include <functional>

class AdoRecordset;

namespace omb {

class FlexGridDelegate;

// The grid control of every grid window: list grids, editing grids, the result
// grid with totals and outlines. Row 0 is the heading row; rows and columns are
// grid coordinates as in FlexGridModel, whose members this class repeats so
// that windows talk to one object. Widths and heights are in twips.
//
// Events are signals; those with a cancel flag or a text to rewrite pass
// pointers that a directly connected handler may write.
class FlexGrid : public QTableView, public FlexPrintSource
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    FlexGridModel *gridModel() const { return m_model; }

    // --- shape and text ---
    int rows() const { return m_model->rows(); }
    void setRows(int n) { m_model->setRows(n); }
    int cols() const { return m_model->cols(); }
    void setCols(int n) { m_model->setCols(n); }
    int fixedRows() const { return m_model->fixedRows(); }
    void setFixedRows(int n) { m_model->setFixedRows(n); }
    int fixedCols() const { return m_model->fixedCols(); }
    void setFixedCols(int n) { m_model->setFixedCols(n); }
    void clear() { m_model->clear(); }
    QString textMatrix(int row, int col) const { return m_model->textMatrix(row, col); }
    void setTextMatrix(int row, int col, const QString &text) { m_model->setTextMatrix(row, col, text); }
    // A row's cells from firstCol on, set at once (see FlexGridModel::setRowTexts).
    void setRowTexts(int row, std::span<const QString> texts, int firstCol = 0)
    {
        m_model->setRowTexts(row, texts, firstCol);
    }
    void setRowTexts(int row, const QStringList &texts, int firstCol = 0)
    {
        m_model->setRowTexts(row, texts, firstCol);
    }
    QString textDisplay(int row, int col) const { return m_model->textDisplay(row, col); }
    // The current cell's text.
    QString text() const { return m_model->textMatrix(row(), col()); }
    void setText(const QString &text) { m_model->setTextMatrix(row(), col(), text); }
    int addItem(const QString &tabbedText, int index = -1) { return m_model->addItem(tabbedText, index); }
    int addRow(const QStringList &texts, int index = -1) { return m_model->addRow(texts, index); }
    int addRow(std::span<const QString> texts, int index = -1) { return m_model->addRow(texts, index); }
    int addRow(std::span<const QStringView> texts, int index = -1) { return m_model->addRow(texts, index); }
    int addRowUtf8(const char *bytes, std::span<const quint32> ends, int index = -1)
    {
        return m_model->addRowUtf8(bytes, ends, index);
    }
    void reserveRows(int rows) { m_model->reserveRows(rows); }
    void removeItem(int row) { m_model->removeItem(row); }
    void loadArray(const QList<QVariantList> &rowsOfValues, int firstRow = -1, int firstCol = -1,
        const QString &nullText = QString())
    {
        m_model->loadArray(rowsOfValues, firstRow, firstCol, nullText);
    }
    // Binds a recordset as the data source: a heading row of field names after the
    // fixed columns, then one row per record from the first (the recordset is
    // moved to its first record when it can be, and is left at its end). By
    // default NULL shows as an empty cell, Booleans as "True" and "False";
    // cellText gives the texts of the caller's choice instead.
    void setDataSource(AdoRecordset &rs, const std::function<QString(const QVariant &)> &cellText = {});
    // Drawing off while many changes are made; on again shows them all at once.
    bool redraw() const { return m_model->redraw(); }
    void setRedraw(bool on);
    // Applies pending layout (widths, hidden rows, merges) and repaints now.
    void refresh();

    // --- columns ---
    QString colKey(int col) const { return m_model->colKey(col); }
    void setColKey(int col, const QString &key) { m_model->setColKey(col, key); }
    int colIndex(const QString &key) const { return m_model->colIndex(key); }
    void setColPosition(int col, int position) { m_model->setColPosition(col, position); }
    int colWidth(int col) const;
    void setColWidth(int col, int twips) { m_model->setColWidth(col, twips); }
    bool colHidden(int col) const { return m_model->colHidden(col); }
    void setColHidden(int col, bool hidden) { m_model->setColHidden(col, hidden); }
    QString colFormat(int col) const { return m_model->colFormat(col); }
    void setColFormat(int col, const QString &format) { m_model->setColFormat(col, format); }
    int colDataType(int col) const { return m_model->colDataType(col); }
    void setColDataType(int col, int type) { m_model->setColDataType(col, type); }
    int colAlignment(int col) const { return m_model->colAlignment(col); }
    void setColAlignment(int col, int alignment) { m_model->setColAlignment(col, alignment); }
    QString colComboList(int col) const { return m_model->colComboList(col); }
    void setColComboList(int col, const QString &list) { m_model->setColComboList(col, list); }
    int colSort(int col) const { return m_model->colSort(col); }
    void setColSort(int col, int code) { m_model->setColSort(col, code); }
    bool mergeCol(int col) const { return m_model->mergeCol(col); }
    void setMergeCol(int col, bool merge) { m_model->setMergeCol(col, merge); }
    bool colSwatch(int col) const { return m_model->colSwatch(col); }
    void setColSwatch(int col, bool on) { m_model->setColSwatch(col, on); }
    bool colEditable(int col) const { return m_model->colEditable(col); }
    void setColEditable(int col, bool on) { m_model->setColEditable(col, on); }
    // Fits the widths of columns col1..col2 to their texts plus extraTwips;
    // equal gives them all the widest width.
    void autoSize(int col1, int col2 = -1, bool equal = false, int extraTwips = 0);
    // The pixels a cell keeps around its text, which autoSize adds to a text's
    // width: a text wider than its column less this is cut.
    int textMargin() const;
    // Fits the heights of rows row1..row2 (row 0: the heading) to their line count.
    void autoSizeRows(int row1, int row2 = -1);

    // --- rows ---
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips) { m_model->setRowHeight(row, twips); }
    bool rowHidden(int row) const { return m_model->rowHidden(row); }
    void setRowHidden(int row, bool hidden) { m_model->setRowHidden(row, hidden); }
    bool mergeRow(int row) const { return m_model->mergeRow(row); }
    void setMergeRow(int row, bool merge) { m_model->setMergeRow(row, merge); }
    QVariant rowData(int row) const { return m_model->rowData(row); }
    void setRowData(int row, const QVariant &value) { m_model->setRowData(row, value); }

    // --- cells ---
    QVariant cell(FlexGridModel::CellProperty prop, int row, int col) const { return m_model->cell(prop, row, col); }
    void setCell(FlexGridModel::CellProperty prop, int row1, int col1, int row2, int col2, const QVariant &value)
    {
        m_model->setCell(prop, row1, col1, row2, col2, value);
    }
    void setCell(FlexGridModel::CellProperty prop, int row, int col, const QVariant &value)
    {
        m_model->setCell(prop, row, col, value);
    }
    int cellChecked(int row, int col) const { return m_model->cellChecked(row, col); }
    void setCellChecked(int row, int col, int state) { m_model->setCellChecked(row, col, state); }

    // --- appearance; colours are QColors (convert Windows values with omb::fromWinColor) ---
    QColor backColor() const { return m_model->backColor(); }
    void setBackColor(const QColor &c) { m_model->setBackColor(c); }
    QColor backColorAlt() const { return m_model->backColorAlt(); }
    void setBackColorAlt(const QColor &c) { m_model->setBackColorAlt(c); }
    QColor foreColor() const { return m_model->foreColor(); }
    void setForeColor(const QColor &c) { m_model->setForeColor(c); }
    QColor backColorFixed() const { return m_model->backColorFixed(); }
    void setBackColorFixed(const QColor &c) { m_model->setBackColorFixed(c); }
    QColor foreColorFixed() const { return m_model->foreColorFixed(); }
    void setForeColorFixed(const QColor &c) { m_model->setForeColorFixed(c); }
    QColor gridColor() const { return m_model->gridColor(); }
    void setGridColor(const QColor &c) { m_model->setGridColor(c); }
    int gridLines() const { return m_model->gridLines(); }
    void setGridLines(int style) { m_model->setGridLines(style); }
    int gridLinesFixed() const { return m_model->gridLinesFixed(); }
    void setGridLinesFixed(int style) { m_model->setGridLinesFixed(style); }
    // Lets the user drag column widths and row heights (0 none, 1 columns, 2 rows, 3 both).
    int allowUserResizing() const { return m_allowUserResizing; }
    void setAllowUserResizing(int mode);
    bool wordWrap() const { return QTableView::wordWrap(); }
    void setWordWrap(bool on) { QTableView::setWordWrap(on); }

    // --- cursor, selection, scrolling ---
    int row() const { return m_model->row(); }
    void setRow(int row) { m_model->setRow(row); }
    int col() const { return m_model->col(); }
    void setCol(int col) { m_model->setCol(col); }
    int rowSel() const { return m_model->rowSel(); }
    void setRowSel(int row) { m_model->setRowSel(row); }
    int colSel() const { return m_model->colSel(); }
    void setColSel(int col) { m_model->setColSel(col); }
    void select(int row1, int col1, int row2 = -1, int col2 = -1) { m_model->select(row1, col1, row2, col2); }
    FlexCellRange selectionRange() const { return m_model->selection(); }
    int selectionMode() const { return m_model->selectionMode(); }
    void setSelectionMode(int mode);
    bool isSelected(int row) const { return m_model->isSelected(row); }
    void setIsSelected(int row, bool selected) { m_model->setIsSelected(row, selected); }
    int selectedRows() const { return m_model->selectedRows(); }
    int selectedRow(int index) const { return m_model->selectedRow(index); }
    void showCell(int row, int col);
    int topRow() const;
    void setTopRow(int row);
    int leftCol() const;
    void setLeftCol(int col);
    // Where a point of the viewport falls; -1 outside the cells.
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }

    // --- clipboard text ---
    QString clip() const { return m_model->clip(); }
    void setClip(const QString &text) { m_model->setClip(text); }
    QString htmlTable(const FlexCellRange &range) const { return m_model->htmlTable(range); }

    // --- search, aggregates, sorting ---
    int findRow(
        const QString &text, int startRow = -1, int col = -1, bool caseSensitive = true, bool fullMatch = true) const
    {
        return m_model->findRow(text, startRow, col, caseSensitive, fullMatch);
    }
    double aggregate(int function, int row1, int col1, int row2, int col2) const
    {
        return m_model->aggregate(function, row1, col1, row2, col2);
    }
    // A sort by the program: the heading's sort arrow, which shows the order of
    // the last heading click, goes.
    void sort(int code);
    void sortRange(int row1, int col1, int row2, int col2, int code);
    int explorerBar() const { return m_explorerBar; }
    void setExplorerBar(int mode);

    // --- subtotals, outline, merging ---
    void subtotal(int function, int groupOn = -1, int totalOn = -1, const QString &format = QString(),
        const QColor &backColor = QColor(), const QColor &foreColor = QColor(), bool bold = false,
        const QString &caption = QString(), int matchFrom = -1, bool totalOnly = false)
    {
        m_model->subtotal(
            function, groupOn, totalOn, format, backColor, foreColor, bold, caption, matchFrom, totalOnly);
    }
    bool multiTotals() const { return m_model->multiTotals(); }
    void setMultiTotals(bool on) { m_model->setMultiTotals(on); }
    int subtotalPosition() const { return m_model->subtotalPosition(); }
    void setSubtotalPosition(int position) { m_model->setSubtotalPosition(position); }
    bool isSubtotal(int row) const { return m_model->isSubtotal(row); }
    int rowOutlineLevel(int row) const { return m_model->rowOutlineLevel(row); }
    bool isCollapsed(int row) const { return m_model->isCollapsed(row); }
    void setCollapsed(int row, bool collapsed);
    void outline(int level) { m_model->outline(level); }
    int outlineBar() const { return m_model->outlineBar(); }
    void setOutlineBar(int bar) { m_model->setOutlineBar(bar); }
    int outlineCol() const { return m_model->outlineCol(); }
    void setOutlineCol(int col) { m_model->setOutlineCol(col); }
    int mergeCells() const { return m_model->mergeCells(); }
    void setMergeCells(int mode) { m_model->setMergeCells(mode); }
    FlexCellRange mergedRange(int row, int col) const { return m_model->mergedRange(row, col); }

    // --- editing ---
    bool editable() const { return m_model->editable(); }
    void setEditable(bool on);
    // Starts editing the current cell, or the given one (before-edit may refuse).
    bool editCell(int row = -1, int col = -1);
    bool isEditing() const;
    // The list of the edit about to start: set it in beforeEdit. "a|b" takes only the
    // items, "|a|b" also free text, "#1;One|#2;Two" stores the number and shows the text,
    // "..." gives a text box with a button (cellButtonClick).
    QString comboList() const { return m_comboList; }
    void setComboList(const QString &list) { m_comboList = list; }
    // Set in beforeEdit, like the list: the edit about to start takes several
    // lines. Shift+Enter breaks the line ("\n"), Enter ends the edit.
    bool editMultiLine() const { return m_editMultiLine; }
    void setEditMultiLine(bool on) { m_editMultiLine = on; }
    QString editText() const;
    void setEditText(const QString &text);
    // Ends the edit in progress, keeping (commit) or dropping its text.
    void finishEditing(bool commit = true);
    // Toggles a check box cell as a click would: before-edit, the toggle, after-edit.
    bool toggleCheck(int row, int col);

    // Text drags started from the grid (the text defaults to the selection's clip text).
    bool oleDragEnabled() const { return m_oleDrag; }
    void setOleDragEnabled(bool on);
    // Whether dropped text is offered to textDropped.
    void setOleDropEnabled(bool on);

    // --- FlexPrintSource ---
    int printRowCount() const override { return rows(); }
    int printColCount() const override { return cols(); }
    int printFixedRows() const override { return fixedRows(); }
    int printFixedCols() const override { return fixedCols(); }
    bool printRowVisible(int row) const override { return m_model->rowVisible(row); }
    bool printColVisible(int col) const override { return !m_model->colHidden(col); }
    int printColWidthTwips(int col) const override { return colWidth(col); }
    int printRowHeightTwips(int row) const override { return rowHeight(row); }
    Cell printCell(int row, int col) const override;
    FlexCellRange printMergedRange(int row, int col) const override { return m_model->mergedRange(row, col); }
    int printGridLines(bool fixedCells) const override { return fixedCells ? gridLinesFixed() : gridLines(); }
    QColor printGridColor() const override;

    // Used by the delegate.
    bool commitEdit(int row, int col, const QString &text);
    QString effectiveComboList(int row, int col) const;
    void emitCellButtonClick(int row, int col) { emit cellButtonClick(row, col); }
    void noteEditor(QWidget *editor) { m_editor = editor; }

signals:
    void beforeEdit(int row, int col, bool *cancel);
    // The edit's text may be rewritten through `text`; cancel drops the edit and keeps the old text.
    void validateEdit(int row, int col, bool *cancel, QString *text);
    void afterEdit(int row, int col);
    void rowColChange();
    void enterCell();
    void selChange();
    void click();
    void dblClick();
    void mouseDown(int button, int shift, int x, int y);
    void mouseUp(int button, int shift, int x, int y);
    // The user dragged a column heading: the column that moved and its new position.
    void afterMoveColumn(int col, int position);
    void afterSort(int col, int order);
    void afterCollapse(int row, bool collapsed);
    void afterUserResize(int row, int col);
    void cellButtonClick(int row, int col);
    // Text dropped on the grid, with the cell under the drop (-1 outside the cells).
    void textDropped(const QString &text, int row, int col);
    // A drag is about to start from the grid; the handler may change its text.
    void oleStartDrag(QString *text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void syncColumns();
    void syncRows();
    void syncSpans();
    void syncAppearance();
    void scheduleSync();
    void pushSelectionToView();
    void pullSelectionFromView();
    void onHeaderClicked(int section);
    void clearSortIndicator();
    // The width in pixels the header needs for column col's heading with its
    // sort arrow, where arrows are shown; 0 otherwise.
    int headingWidthPx(int col) const;
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onSectionResized(int logical, int oldSize, int newSize);
    void rowResizedByUser(int logical, int oldSize, int newSize);
    int defaultRowHeightPx() const;
    void trackMouse(const QPoint &pos);

    FlexGridModel *m_model;
    FlexGridDelegate *m_delegate;
    int m_explorerBar = flex::ExplorerSelect;
    int m_allowUserResizing = 0;
    int m_sortCol = -1;
    bool m_sortAscending = true;
    bool m_syncPending = false;
    bool m_viewRowsSized = false; // a row of the view has been given a height of its own
    bool m_syncingSelection = false;
    bool m_syncingLayout = false;
    bool m_oleDrag = false;
    bool m_oleDrop = true;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    QString m_comboList;
    int m_editRow = -1;
    int m_editCol = -1;
    QWidget *m_editor = nullptr;
    bool m_editMultiLine = false;
    QPoint m_pressPos;
};

} // namespace omb
