/*
 * Exercises the grid model with GoogleTest. It covers cell texts and styles, row insertion and
 * removal, batched updates and column moves. It also covers sorting, subtotals and outlines,
 * merges, clipboard text, range aggregates, search, display formats, colours and bulk loads. The
 * helpers at the top build a grid with a heading row and read back a column or a whole row as
 * text, so most checks compare strings. Tests on the fixture run the model under
 * QAbstractItemModelTester, which checks each change signal it emits; the other tests build a
 * CheckedGridModel through makeGrid.
 */
#include "CheckedGridModel.h"
#include "FlexGridModel.h"
#include <ombRuntime/DbNull.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

using namespace omb;
using namespace omb::flex;

namespace {

// Fills a grid with one heading row and the given data rows (TAB separated).
void fill(FlexGridModel &m, int cols, const QStringList &rows, const QStringList &headings = {})
{
    // Columns are set first so the heading row written below has room. setRows(1) after
    // setFixedRows(1) cuts the grid back to the heading row alone, so the data rows are appended
    // after it by addItem, which splits each text at TAB.
    m.setCols(cols);
    m.setFixedRows(1);
    m.setRows(1);
    // Headings are optional: only as many heading cells as are given get written, and the rest
    // stay empty.
    for (int c = 0; c < headings.size(); ++c)
        m.setTextMatrix(0, c, headings[c]);
    for (const QString &r : rows)
        m.addItem(r);
}

// Builds a CheckedGridModel on the heap and fills it the same way fill does; the returned pointer
// owns the grid. It is passed wherever a FlexGridModel reference is taken.
std::unique_ptr<CheckedGridModel> makeGrid(int cols, const QStringList &rows, const QStringList &headings = {})
{
    auto m = std::make_unique<CheckedGridModel>();
    fill(*m, cols, rows, headings);
    return m;
}

// Reads one column from firstRow to the last row. The default of 1 skips the heading row that fill
// makes, so a list of data values compares directly with an expectation.
QStringList column(const FlexGridModel &m, int col, int firstRow = 1)
{
    QStringList out;
    for (int r = firstRow; r < m.rows(); ++r)
        out << m.textMatrix(r, col);
    return out;
}

// Joins every cell of the row with '|' so empty cells stay visible: a three-column row holding
// only "a" reads "a||".
QString rowText(const FlexGridModel &m, int row)
{
    QStringList cells;
    for (int c = 0; c < m.cols(); ++c)
        cells << m.textMatrix(row, c);
    return cells.join(QLatin1Char('|'));
}

} // namespace

// Shared fixture: each test declared with TEST_F gets a fresh model, watched by the tester for its
// whole run.
class FlexGridModelTest : public ::testing::Test
{
protected:
    FlexGridModel model;
    // In Fatal mode a broken item-model contract, such as an inconsistent row count after an
    // insertion signal, stops the run at once instead of only logging.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

// Texts, styles, check state and cell data stay on the cell they were set on, survive a text
// change, and reach views through the item model roles.
TEST_F(FlexGridModelTest, TextAndStyleLiveWithTheirCells)
{
    model.setCols(3);
    model.setRows(4);
    model.setTextMatrix(0, 0, QStringLiteral("Name"));
    model.setTextMatrix(2, 1, QStringLiteral("Zürich ✓"));
    model.setTextMatrix(2, 2, QString(70000, QLatin1Char('x'))); // past 16-bit offsets
    model.setTextMatrix(3, 0, QStringLiteral("last"));
    EXPECT_EQ(model.textMatrix(2, 1), QStringLiteral("Zürich ✓"));
    EXPECT_EQ(model.textMatrix(2, 2).size(), 70000);
    EXPECT_EQ(model.textMatrix(3, 0), QStringLiteral("last"));
    // Cells never written, and rows far past the end such as row 99, read back as an empty string
    // rather than failing.
    EXPECT_TRUE(model.textMatrix(1, 1).isEmpty());
    EXPECT_TRUE(model.textMatrix(99, 1).isEmpty());

    // The range form covers rows 1 to 2 and columns 0 to 1, four cells in all; the check of (3, 1)
    // just below shows the range stops at its last row.
    model.setCell(FlexGridModel::CellBackColor, 1, 0, 2, 1, QColor(Qt::red));
    model.setCell(FlexGridModel::CellForeColor, 2, 1, QColor(Qt::blue));
    model.setCell(FlexGridModel::CellFontBold, 2, 1, true);
    model.setCell(FlexGridModel::CellAlignment, 2, 1, int(AlignCenterCenter));
    model.setCell(FlexGridModel::CellData, 3, 2, QVariant(42));
    model.setCellChecked(3, 1, CheckChecked);

    EXPECT_EQ(model.cell(FlexGridModel::CellBackColor, 1, 0).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model.cell(FlexGridModel::CellBackColor, 2, 1).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model.cell(FlexGridModel::CellBackColor, 3, 1).isValid());
    EXPECT_EQ(model.cell(FlexGridModel::CellForeColor, 2, 1).value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(model.cell(FlexGridModel::CellFontBold, 2, 1).toBool());
    EXPECT_FALSE(model.cell(FlexGridModel::CellFontBold, 2, 0).toBool());
    EXPECT_EQ(model.cell(FlexGridModel::CellAlignment, 2, 1).toInt(), int(AlignCenterCenter));
    EXPECT_EQ(model.cell(FlexGridModel::CellData, 3, 2).toInt(), 42);
    EXPECT_EQ(model.cellChecked(3, 1), int(CheckChecked));

    // Changing the text keeps the style, and the item model reports both.
    model.setTextMatrix(2, 1, QStringLiteral("other"));
    const QModelIndex idx = model.indexOf(2, 1);
    EXPECT_EQ(idx.data().toString(), QStringLiteral("other"));
    EXPECT_EQ(idx.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(idx.data(Qt::FontRole).value<QFont>().bold());
    // A check set with CheckChecked comes back through Qt::CheckStateRole as Qt::Checked.
    EXPECT_EQ(model.indexOf(3, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Row 0 acts as the heading: its text is what headerData returns for column 0.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));

    // Shrinking the columns drops cells and their styles; growing again brings back empties.
    model.setCols(1);
    // Regrowing to three columns gives new empty cells, while column 0, inside the kept width,
    // keeps its text.
    model.setCols(3);
    EXPECT_TRUE(model.textMatrix(2, 1).isEmpty());
    EXPECT_FALSE(model.cell(FlexGridModel::CellBackColor, 2, 1).isValid());
    EXPECT_EQ(model.textMatrix(3, 0), QStringLiteral("last"));
}

TEST_F(FlexGridModelTest, StylesAreSharedNotCopiedPerCell)
{
    model.setCols(10);
    model.setRows(2001);
    // Usage is measured before styling, so only the cost of colouring 2000 cells is counted; the
    // bound allows 200 bytes per touched row.
    const std::size_t before = model.memoryUsage();
    model.setCell(FlexGridModel::CellBackColor, 1, 0, 2000, 0, QColor(10, 20, 30));
    // One interned style, one small extra record per row touched.
    EXPECT_LT(model.memoryUsage() - before, std::size_t(2000 * 200));
    // Row 1500 lies in the middle of the styled range and must still resolve to the same colour.
    EXPECT_EQ(model.cell(FlexGridModel::CellBackColor, 1500, 0).value<QColor>(), QColor(10, 20, 30));
}

TEST_F(FlexGridModelTest, AddItemAndRemoveItemEdges)
{
    model.setCols(3);
    model.setRows(1);
    struct Case
    {
        QString text;
        QString expected;
    };
    // Each case appends one row and checks it through rowText. Empty input still makes a full row
    // of empty cells, pieces past the third column are dropped, and a trailing TAB adds no extra
    // cell.
    const Case cases[] = {
        { QString(), QStringLiteral("||") },
        { QStringLiteral("a"), QStringLiteral("a||") },
        { QStringLiteral("a\tb\tc"), QStringLiteral("a|b|c") },
        { QStringLiteral("a\tb\tc\td\te"), QStringLiteral("a|b|c") }, // more pieces than columns
        { QStringLiteral("\t\tc"), QStringLiteral("||c") },
        { QStringLiteral("a\t"), QStringLiteral("a||") },
    };
    for (const Case &c : cases) {
        const int r = model.addItem(c.text);
        // Without a position, addItem appends and returns the new row number, which is always the
        // last row here.
        EXPECT_EQ(r, model.rows() - 1);
        EXPECT_EQ(rowText(model, r), c.expected) << c.text.toStdString();
    }
    // With a position, the row goes in at 1 and the empty row from the first case moves down to
    // row 2. Eight rows are the heading, the six appended rows and this one.
    const int inserted = model.addItem(QStringLiteral("first"), 1);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(model.textMatrix(1, 0), QStringLiteral("first"));
    EXPECT_EQ(model.textMatrix(2, 0), QString());
    EXPECT_EQ(model.rows(), 8);

    // Removing row 1 brings the "a||" row back to row 2.
    model.removeItem(1);
    EXPECT_EQ(model.rows(), 7);
    EXPECT_EQ(model.textMatrix(2, 0), QStringLiteral("a"));
    // Positions below zero or past the last row leave the grid unchanged.
    model.removeItem(-1);
    model.removeItem(99);
    EXPECT_EQ(model.rows(), 7);
    // Dropping the last row, the one from the "a" plus TAB case, leaves the "||c" row last.
    model.removeItem(model.rows() - 1);
    EXPECT_EQ(rowText(model, model.rows() - 1), QStringLiteral("||c"));

    // Cutting back to the heading row.
    model.setRows(model.fixedRows());
    EXPECT_EQ(model.rows(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

// Unlike addItem, addRow takes one text per cell and never splits at TAB.
TEST_F(FlexGridModelTest, AddRowKeepsEachTextWholeInItsCell)
{
    model.setCols(3);
    model.setRows(1);
    struct Case
    {
        const char *name;
        QStringList texts;
        QStringList expected;
    };
    // Each case appends a row: short lists leave the remaining cells empty, and texts past the
    // third column are dropped.
    const Case cases[] = {
        { "no texts", {}, { QString(), QString(), QString() } },
        { "TAB inside a value", { QStringLiteral("a\tb"), QStringLiteral("c") },
            { QStringLiteral("a\tb"), QStringLiteral("c"), QString() } },
        { "only TABs", { QStringLiteral("\t\t") }, { QStringLiteral("\t\t"), QString(), QString() } },
        { "more texts than columns", { "x", "y", "z", "dropped" }, { "x", "y", "z" } },
        { "leading empties", { QString(), QString(), QStringLiteral("c") }, { QString(), QString(), "c" } },
        { "line breaks and non-ASCII", { QStringLiteral("l1\r\nl2"), QStringLiteral("Zürich ✓"), QStringLiteral("€") },
            { QStringLiteral("l1\r\nl2"), QStringLiteral("Zürich ✓"), QStringLiteral("€") } },
    };
    for (const Case &c : cases) {
        const int r = model.addRow(c.texts);
        ASSERT_EQ(r, model.rows() - 1) << c.name;
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(model.textMatrix(r, col), c.expected[col]) << c.name << " col " << col;
    }

    // Inserting in the middle is one row insertion for the view and moves the cursor along.
    model.setRow(2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The span overload takes string views; the TAB inside "v\t1" stays in the first cell, as in
    // the QStringList form.
    const QStringView views[] = { u"v\t1", u"v2" };
    EXPECT_EQ(model.addRow(std::span<const QStringView>(views), 1), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.row(), 3);
    EXPECT_EQ(model.textMatrix(1, 0), QStringLiteral("v\t1"));
    // Row 2 is now the former row 1 from the "no texts" case, and row 3 is the former row 2.
    EXPECT_EQ(model.textMatrix(2, 0), QString());
    EXPECT_EQ(model.textMatrix(3, 0), QStringLiteral("a\tb"));
    EXPECT_EQ(model.rows(), 8);
}

TEST_F(FlexGridModelTest, RowSetAtOnceReadsBackAsCellByCell)
{
    // A row set at once must hold what setting its cells one by one holds:
    // the cells left of firstCol and right of the texts, styles, check boxes
    // and cell data included; texts past the last column dropped.
    model.setFixedRows(0);
    // No fixed rows or columns, so every cell of the three rows and six columns is a data cell.
    model.setFixedCols(0);
    model.setRows(3);
    model.setCols(6);
    model.setTextMatrix(1, 0, QStringLiteral("head"));
    model.setTextMatrix(1, 2, QStringLiteral("old"));
    model.setTextMatrix(1, 5, QStringLiteral("tail"));
    // Cell settings are placed before the write: bold on a cell the texts will cover, and a check
    // box and cell data on cells they will not. The checks after the write show that only the
    // texts change.
    model.setCell(FlexGridModel::CellFontBold, 1, 2, -1, -1, true);
    model.setCell(FlexGridModel::CellChecked, 1, 3, -1, -1, 1);
    model.setCell(FlexGridModel::CellData, 1, 5, -1, -1, 42);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QStringList texts = { QStringLiteral("a\tb"), QString(), QStringLiteral("Zürich ✓") };
    // Three texts from column 1 fill columns 1 to 3. "head" at column 0 and "tail" at column 5 lie
    // outside that span and keep their text, and the TAB in "a\tb" is not a separator.
    model.setRowTexts(1, texts, 1);
    const QString expected[] = { "head", "a\tb", "", "Zürich ✓", "", "tail" };
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(model.textMatrix(1, c), expected[c]) << "col " << c;
    EXPECT_TRUE(model.cell(FlexGridModel::CellFontBold, 1, 2).toBool()) << "the style stays with its cell";
    EXPECT_EQ(model.cell(FlexGridModel::CellChecked, 1, 3).toInt(), 1);
    EXPECT_EQ(model.cell(FlexGridModel::CellData, 1, 5).toInt(), 42);
    // The whole write is reported as one dataChanged, from (1, 1) to (1, 3), the cells the texts
    // covered.
    ASSERT_EQ(changed.count(), 1) << "one change for the row";
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(1, 1));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), model.index(1, 3));

    // Past the last column: dropped; other rows untouched; a row out of range changes nothing.
    const QStringList wide = { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") };
    // From column 4 only x and y fit, into columns 4 and 5; z is dropped and the column count
    // stays 6.
    model.setRowTexts(2, wide, 4);
    EXPECT_EQ(model.textMatrix(2, 4), QStringLiteral("x"));
    EXPECT_EQ(model.textMatrix(2, 5), QStringLiteral("y"));
    EXPECT_EQ(model.cols(), 6);
    EXPECT_EQ(model.textMatrix(0, 0), QString());
    // Row 3 equals rows() and -1 is negative; both calls are ignored and the row count stays 3.
    model.setRowTexts(3, wide, 0);
    model.setRowTexts(-1, wide, 0);
    EXPECT_EQ(model.rows(), 3);

    // A wide row of thousands of cells reads back cell for cell.
    model.setCols(4001);
    QStringList many;
    for (int c = 1; c <= 4000; ++c)
        many << QString::number(c * 7);
    model.setRowTexts(0, many, 1);
    for (int c = 1; c <= 4000; ++c)
        ASSERT_EQ(model.textMatrix(0, c), QString::number(c * 7)) << "col " << c;
}

// While redraw is off, no per-row signals are sent; turning it back on sends one modelReset that
// covers everything.
TEST_F(FlexGridModelTest, RedrawOffBatchesChangesIntoOneReset)
{
    model.setCols(2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setRedraw(false);
    for (int i = 0; i < 100; ++i)
        model.addItem(QStringLiteral("%1\tx").arg(i));
    // A text write inside the batch is held back too, so the reset count is still zero before
    // redraw returns.
    model.setTextMatrix(5, 1, QStringLiteral("y"));
    EXPECT_EQ(reset.count(), 0);
    model.setRedraw(true);
    // The 100 rows arrived without any rowsInserted. The fixture's model starts with only its
    // fixed heading row, so rowCount is exactly the 100 added.
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 100);
    // With redraw on again, each addItem reports its own insertion.
    model.addItem(QStringLiteral("more"));
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(FlexGridModelTest, ClearEmptiesCellsButKeepsShape)
{
    model.setCols(2);
    model.addItem(QStringLiteral("a\tb"));
    model.setCell(FlexGridModel::CellBackColor, 1, 0, QColor(Qt::red));
    // clear empties texts and styles but keeps the shape, so the heading row and the one data row
    // remain, in two columns.
    model.clear();
    EXPECT_EQ(model.rows(), 2);
    EXPECT_EQ(model.cols(), 2);
    EXPECT_TRUE(model.textMatrix(1, 0).isEmpty());
    EXPECT_FALSE(model.cell(FlexGridModel::CellBackColor, 1, 0).isValid());
}

TEST_F(FlexGridModelTest, MovedColumnsKeepKeysCellsAndSettings)
{
    fill(model, 3, { QStringLiteral("a1\tb1\tc1"), QStringLiteral("a2\tb2\tc2") },
        { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    // Keys belong to columns and travel with them when the columns move.
    model.setColKey(0, QStringLiteral("R#"));
    model.setColKey(1, QStringLiteral("CUSTNAME"));
    model.setColKey(2, QStringLiteral("AMOUNT"));
    model.setColFormat(2, QStringLiteral("0.00"));
    model.setCell(FlexGridModel::CellBackColor, 1, 0, QColor(Qt::green));

    // Moving column 0 to position 2 shifts B and C left. Texts, the format and the green cell
    // style move with their columns: the format set on column 2 is now on column 1, and the green
    // cell now sits at (1, 2).
    model.setColPosition(0, 2); // R# to the end
    EXPECT_EQ(model.colIndex(QStringLiteral("R#")), 2);
    EXPECT_EQ(model.colIndex(QStringLiteral("custname")), 0); // keys ignore letter case
    EXPECT_EQ(model.colIndex(QStringLiteral("AMOUNT")), 1);
    // An unknown key gives -1.
    EXPECT_EQ(model.colIndex(QStringLiteral("nope")), -1);
    EXPECT_EQ(rowText(model, 0), QStringLiteral("B|C|A"));
    EXPECT_EQ(rowText(model, 2), QStringLiteral("b2|c2|a2"));
    EXPECT_EQ(model.colFormat(1), QStringLiteral("0.00"));
    EXPECT_EQ(model.cell(FlexGridModel::CellBackColor, 1, 2).value<QColor>(), QColor(Qt::green));
    EXPECT_FALSE(model.cell(FlexGridModel::CellBackColor, 1, 0).isValid());

    // Writing a batch by key after a move lands every value under its heading.
    const int r = model.addItem(QString());
    model.setTextMatrix(r, model.colIndex(QStringLiteral("R#")), QStringLiteral("3"));
    model.setTextMatrix(r, model.colIndex(QStringLiteral("CUSTNAME")), QStringLiteral("b3"));
    EXPECT_EQ(rowText(model, r), QStringLiteral("b3||3"));

    // Putting the columns back by remembered keys restores the order.
    const QStringList keys = { QStringLiteral("R#"), QStringLiteral("CUSTNAME"), QStringLiteral("AMOUNT") };
    // Each key is moved to its remembered position in turn. R# goes to 0, then CUSTNAME to 1,
    // which leaves AMOUNT at 2 and the headings reading A|B|C again.
    for (int p = 0; p < keys.size(); ++p)
        model.setColPosition(model.colIndex(keys[p]), p);
    EXPECT_EQ(rowText(model, 0), QStringLiteral("A|B|C"));
}

TEST(FlexGridSorterTest, EachSortCodeOrdersNumbersTextAndEmptyCells)
{
    // The values mix integers, a decimal, an empty cell and texts differing only in case. The
    // second column carries each value's input index.
    const QStringList values = { QStringLiteral("10"), QStringLiteral("9"), QString(), QStringLiteral("abc"),
        QStringLiteral("Abc"), QStringLiteral("2.5"), QStringLiteral("b") };
    struct Case
    {
        int code;
        QStringList expected;
    };
    const QString e;
    // In these expectations the empty cell comes first on ascending codes and last on the
    // descending generic and string codes. Numeric codes order 2.5, 9, 10 by value, while string
    // codes give 10, 2.5, 9 by character. Under numeric codes, texts keep their input order and
    // sit before the numbers ascending and after them descending. The no-case codes keep abc
    // before Abc in input order, while SortStringAscending puts Abc first.
    const Case cases[] = {
        { SortGenericAscending, { e, "2.5", "9", "10", "abc", "Abc", "b" } },
        { SortGenericDescending, { "b", "abc", "Abc", "10", "9", "2.5", e } },
        { SortNumericAscending, { e, "abc", "Abc", "b", "2.5", "9", "10" } },
        { SortNumericDescending, { "10", "9", "2.5", e, "abc", "Abc", "b" } },
        { SortStringNoCaseAscending, { e, "10", "2.5", "9", "abc", "Abc", "b" } },
        { SortStringNoCaseDescending, { "b", "abc", "Abc", "9", "2.5", "10", e } },
        { SortStringAscending, { e, "10", "2.5", "9", "Abc", "abc", "b" } },
        { SortStringDescending, { "b", "abc", "Abc", "9", "2.5", "10", e } },
    };
    for (const Case &c : cases) {
        QStringList rows;
        for (int i = 0; i < values.size(); ++i)
            rows << values[i] + QStringLiteral("\t") + QString::number(i);
        auto m = makeGrid(2, rows);
        // With a single-cell selection every data row takes part in the sort, keyed on column 0.
        m->select(1, 0);
        m->sort(c.code);
        EXPECT_EQ(column(*m, 0), c.expected) << "code " << c.code;
    }
}

TEST(FlexGridSorterTest, SelectionColSortAndSubtotalRowsBoundTheSort)
{
    auto m = makeGrid(2, { "b\t1", "a\t2", "b\t3", "a\t4", "c\t5" });
    // Only the selected rows 2..4 move.
    m->select(2, 0, 4, 0);
    // Rows 2 to 4 hold a2, b3 and a4; sorting them on column 0 gives a2, a4, b3, so column 1 reads
    // 1, 2, 4, 3, 5.
    m->sort(SortGenericAscending);
    EXPECT_EQ(column(*m, 1), QStringList({ "1", "2", "4", "3", "5" }));

    // Code 10: each column in its own direction, keys left to right.
    m->setColSort(0, SortGenericAscending);
    m->setColSort(1, SortNumericDescending);
    // The rows now read b1, a2, a4, b3, c5. Column 0 ascending, then column 1 numeric descending,
    // gives a4, a2, b3, b1, c5.
    m->sortRange(1, 0, m->rows() - 1, 1, SortUseColSort);
    EXPECT_EQ(column(*m, 1), QStringList({ "4", "2", "3", "1", "5" }));

    // Rows sort within the stretches between subtotal rows; the subtotal rows stay put.
    m->setIsSubtotal(3, true);
    // With row 3 marked, rows 1 and 2 (4, 2) and rows 4 and 5 (1, 5) sort on column 1 separately.
    // That gives 2, 4 and 1, 5 around the fixed 3.
    m->sortRange(1, 1, m->rows() - 1, 1, SortNumericAscending);
    EXPECT_EQ(column(*m, 1), QStringList({ "2", "4", "3", "1", "5" }));
}

TEST(FlexGridSorterTest, CustomCompareIsAskedForCode9)
{
    auto m = makeGrid(1, { "aaa", "b", "cc" });
    // The comparer receives two row numbers and a column, and returns a negative, zero or positive
    // int. Ordering by text length gives b, cc, aaa.
    m->setCustomCompare([&m](int r1, int r2, int col) {
        return int(m->textMatrix(r1, col).size()) - int(m->textMatrix(r2, col).size());
    });
    m->select(1, 0);
    m->sort(SortCustom);
    EXPECT_EQ(column(*m, 0), QStringList({ "b", "cc", "aaa" }));
}

struct AggregateCase
{
    int function;
    QStringList expected; // the aggregate text of groups A, B, C
};

class FlexGridSubtotalsTest : public ::testing::TestWithParam<AggregateCase>
{
};

TEST_P(FlexGridSubtotalsTest, OneRowPerGroupWithTheAggregate)
{
    // Group C has only an empty cell and text; group B has a NULL shown as text and one number.
    auto m = makeGrid(2, { "A\t1", "A\t2", "B\t4", "B\t#NULL#", "C\t", "C\tx" }, { "Grp", "Val" });
    // Groups on column 0 and aggregates column 1, formatted with four decimals.
    m->subtotal(GetParam().function, 0, 1, QStringLiteral("0.0000"));
    ASSERT_EQ(m->rows(), 10);
    const int subtotalRows[] = { 3, 6, 9 };
    for (int i = 0; i < 3; ++i) {
        const int r = subtotalRows[i];
        EXPECT_TRUE(m->isSubtotal(r)) << r;
        // Subtotal rows made with the default level sit at outline level 0 and carry the group key
        // in column 0.
        EXPECT_EQ(m->rowOutlineLevel(r), 0);
        EXPECT_EQ(m->textMatrix(r, 1), GetParam().expected[i]) << "group " << i;
        EXPECT_EQ(m->textMatrix(r, 0), QStringList({ "A", "B", "C" })[i]);
    }
    EXPECT_FALSE(m->isSubtotal(1));
    // Removing them gives back the data rows untouched.
    m->subtotal(AggClear);
    EXPECT_EQ(m->rows(), 7);
    EXPECT_EQ(column(*m, 1), QStringList({ "1", "2", "4", "#NULL#", "", "x" }));
}

// Worked values: A holds 1 and 2, B holds 4 beside the non-number #NULL#, and C holds no number.
// Sums are 3, 4 and 0. Percent of the total 7 gives 3/7 = 42.8571 and 4/7 = 57.1429. Count counts
// non-empty cells, so B gives 2 and C, one empty cell and x, gives 1. The sample deviation of 1
// and 2 is 0.7071, and B's single number has none. The population variance of A is 0.25.
INSTANTIATE_TEST_SUITE_P(Codes, FlexGridSubtotalsTest,
    ::testing::Values(AggregateCase { AggNone, { "", "", "" } },
        AggregateCase { AggSum, { "3.0000", "4.0000", "0.0000" } },
        AggregateCase { AggPercent, { "42.8571", "57.1429", "0.0000" } },
        AggregateCase { AggCount, { "2.0000", "2.0000", "1.0000" } },
        AggregateCase { AggAverage, { "1.5000", "4.0000", "" } }, AggregateCase { AggMax, { "2.0000", "4.0000", "" } },
        AggregateCase { AggMin, { "1.0000", "4.0000", "" } }, AggregateCase { AggStdDev, { "0.7071", "", "" } },
        AggregateCase { AggVar, { "0.5000", "", "" } }, AggregateCase { AggStdDevPop, { "0.5000", "0.0000", "" } },
        AggregateCase { AggVarPop, { "0.2500", "0.0000", "" } }));

TEST_F(FlexGridSubtotalsTest, CaptionColoursAndGrandTotalBelow)
{
    auto m = makeGrid(2, { "A\t1", "A\t2", "B\t4" });
    // After the format come a back colour, a fore colour, a flag, a caption whose %s takes the
    // group value, an outline level and a flag. The second call groups on -1, giving one grand
    // total over all rows.
    m->subtotal(AggSum, 0, 1, QString(), QColor(Qt::yellow), QColor(Qt::darkBlue), true,
        QStringLiteral("Totals for %s"), 0, true);
    m->subtotal(
        AggSum, -1, 1, QString(), QColor(Qt::gray), QColor(Qt::white), true, QStringLiteral("Grand Totals"), -1, true);
    // The caption replaces the group text in column 0. The grand total, 7, comes last at row 6, on
    // outline level -1.
    EXPECT_EQ(column(*m, 0), QStringList({ "A", "A", "Totals for A", "B", "Totals for B", "Grand Totals" }));
    EXPECT_EQ(column(*m, 1), QStringList({ "1", "2", "3", "4", "4", "7" }));
    EXPECT_EQ(m->rowOutlineLevel(6), -1);
    // Row 3 is the subtotal of A, and its subtotal colours show up through effectiveBackColor and
    // effectiveForeColor.
    EXPECT_EQ(m->effectiveBackColor(3, 1), QColor(Qt::yellow));
    EXPECT_EQ(m->effectiveForeColor(3, 0), QColor(Qt::darkBlue));
    EXPECT_TRUE(m->effectiveBold(6, 1));
    EXPECT_FALSE(m->effectiveBold(1, 1));
}

TEST_F(FlexGridSubtotalsTest, TwoLevelsSharedRowsAboveWithOutline)
{
    auto m = makeGrid(4, { "N\ta\t1\t10", "N\ta\t2\t20", "N\tb\t3\t30", "S\tb\t5\t50" });
    // SubtotalAbove puts each subtotal row before its group. setMultiTotals makes later calls with
    // the same grouping write into the rows already made instead of adding new ones.
    m->setSubtotalPosition(SubtotalAbove);
    m->setMultiTotals(true);
    // Heading rows per level, then two aggregates that share them, then the grand total.
    m->subtotal(AggNone, 0, 0, QString(), QColor(), QColor(), true, QStringLiteral("Region %s"), 0, true);
    m->subtotal(AggNone, 1, 1, QString(), QColor(), QColor(), false, QStringLiteral("City %s"), 1, true);
    // Each pass sums one of columns 2 and 3 at the region, city and grand levels into the shared
    // rows; the expected text shows both totals on one row.
    for (int totalOn : { 2, 3 }) {
        m->subtotal(AggSum, 0, totalOn, QString(), QColor(), QColor(), false, QString(), 0, true);
        m->subtotal(AggSum, 1, totalOn, QString(), QColor(), QColor(), false, QString(), 1, true);
        m->subtotal(AggSum, -1, totalOn, QString(), QColor(), QColor(), true, QStringLiteral("Grand Totals"), -1, true);
    }
    // City b appears twice because a city group breaks where its region changes, so N/b and S/b
    // are separate. Region N sums 1+2+3 = 6 and 10+20+30 = 60, and the grand total is 11 and 110.
    const QStringList expected = {
        "Grand Totals||11|110",
        "Region N||6|60",
        "|City a|3|30",
        "N|a|1|10",
        "N|a|2|20",
        "|City b|3|30",
        "N|b|3|30",
        "Region S||5|50",
        "|City b|5|50",
        "S|b|5|50",
    };
    QStringList actual;
    for (int r = 1; r < m->rows(); ++r)
        actual << rowText(*m, r);
    EXPECT_EQ(actual, expected);

    // Outline to level 1: city rows and up stay, details go.
    m->outline(1);
    auto visible = [&m] {
        QList<int> rows;
        for (int r = 1; r < m->rows(); ++r)
            if (m->rowVisible(r))
                rows << r;
        return rows;
    };
    EXPECT_EQ(visible(), QList<int>({ 1, 2, 3, 6, 8, 9 }));
    m->outline(-1);
    EXPECT_EQ(visible().size(), 10);
    // Collapsing region N hides its cities and rows, not region S.
    m->setCollapsed(2, true);
    EXPECT_EQ(visible(), QList<int>({ 1, 2, 8, 9, 10 }));
    m->setCollapsed(2, false);
    EXPECT_EQ(visible().size(), 10);
    // Collapsing the grand total hides everything below it.
    m->setCollapsed(1, true);
    EXPECT_EQ(visible(), QList<int>({ 1 }));
    m->outline(-1);

    // Running the whole thing again from scratch gives the same grid.
    m->subtotal(AggClear);
    EXPECT_EQ(m->rows(), 5);
    m->subtotal(AggNone, 0, 0, QString(), QColor(), QColor(), true, QStringLiteral("Region %s"), 0, true);
    m->subtotal(AggNone, 1, 1, QString(), QColor(), QColor(), false, QStringLiteral("City %s"), 1, true);
    for (int totalOn : { 2, 3 }) {
        m->subtotal(AggSum, 0, totalOn, QString(), QColor(), QColor(), false, QString(), 0, true);
        m->subtotal(AggSum, 1, totalOn, QString(), QColor(), QColor(), false, QString(), 1, true);
        m->subtotal(AggSum, -1, totalOn, QString(), QColor(), QColor(), true, QStringLiteral("Grand Totals"), -1, true);
    }
    QStringList again;
    for (int r = 1; r < m->rows(); ++r)
        again << rowText(*m, r);
    EXPECT_EQ(again, expected);
}

TEST_F(FlexGridSubtotalsTest, BelowWithoutSharingGivesOneRowPerCall)
{
    auto m = makeGrid(3, { "A\t1\t5", "B\t2\t6" });
    // Without multi totals, each call adds its own row per group below the group: A gets a sum row
    // and then a count row.
    m->subtotal(AggSum, 0, 1);
    m->subtotal(AggCount, 0, 2);
    // Column 1 holds the sum only in sum rows and column 2 the count only in count rows, so each
    // group reads data, sum, count.
    EXPECT_EQ(column(*m, 1), QStringList({ "1", "1", "", "2", "2", "" }));
    EXPECT_EQ(column(*m, 2), QStringList({ "5", "", "1", "6", "", "1" }));
    // Not total-only: the group's key is copied and the caption defaults to the value.
    EXPECT_EQ(column(*m, 0), QStringList({ "A", "A", "A", "B", "B", "B" }));
    // Collapsing a node below its group hides the rows before it.
    m->setCollapsed(2, true);
    // Row 2 is the sum row of A; collapsing it hides row 1 above it, while row 2 itself and the
    // count row 3 stay visible.
    EXPECT_FALSE(m->rowVisible(1));
    EXPECT_TRUE(m->rowVisible(2));
    EXPECT_TRUE(m->rowVisible(3));
    EXPECT_TRUE(m->rowVisible(4));
}

TEST_F(FlexGridSubtotalsTest, MatchFromDefaultsToTheFirstScrollableColumn)
{
    // Groups on column 1 break where column 0 changes too, unless matchFrom says otherwise.
    auto m = makeGrid(3, { "1\tx\t1", "2\tx\t2" });
    // With the default matchFrom, the differing column 0 splits the two x rows into two groups.
    // Two data rows, two subtotals and the heading make 5 rows.
    m->subtotal(AggSum, 1, 2);
    EXPECT_EQ(m->rows(), 5);
    m->subtotal(AggClear);
    // matchFrom 1 compares from column 1 only, so both rows form one group, whose sum 1+2 = 3
    // lands in row 3.
    m->subtotal(AggSum, 1, 2, QString(), QColor(), QColor(), false, QString(), 1, true);
    EXPECT_EQ(m->rows(), 4);
    EXPECT_EQ(m->textMatrix(3, 2), QStringLiteral("3"));
}

TEST(FlexGridMergesTest, ModesDecideWhichEqualNeighboursMerge)
{
    // Data rows 1 to 4 read A, A, A, B in column 0 and x, x, y, y in column 1; only columns 0 and
    // 1 are flagged for merging.
    auto m = makeGrid(3, { "A\tx\t1", "A\tx\t1", "A\ty\t2", "B\ty\t2" });
    m->setMergeCol(0, true);
    m->setMergeCol(1, true);

    m->setMergeCells(MergeNever);
    // Under MergeNever, every cell is its own range.
    EXPECT_TRUE(m->mergedRange(1, 0).isSingleCell());

    m->setMergeCells(MergeFree);
    // The range fields read row1, col1, row2, col2, so rows 1 to 3 of column 0 share A.
    EXPECT_EQ(m->mergedRange(2, 0), (FlexCellRange { 1, 0, 3, 0 }));
    EXPECT_EQ(m->mergedRange(1, 1), (FlexCellRange { 1, 1, 2, 1 }));
    EXPECT_EQ(m->mergedRange(4, 1), (FlexCellRange { 3, 1, 4, 1 }));
    EXPECT_TRUE(m->mergedRange(1, 2).isSingleCell()); // column 2 has no merge flag
    // Three ranges in all: A in column 0, and x and y in column 1.
    EXPECT_EQ(m->mergedRanges().size(), 3u);

    // Restricted columns: "y" of rows 3-4 straddles the A/B break of column 0.
    m->setMergeCells(MergeRestrictColumns);
    EXPECT_EQ(m->mergedRange(1, 1), (FlexCellRange { 1, 1, 2, 1 }));
    EXPECT_TRUE(m->mergedRange(3, 1).isSingleCell());
    EXPECT_TRUE(m->mergedRange(4, 1).isSingleCell());

    // Fixed only: merging happens in fixed columns alone.
    m->setFixedCols(1);
    // Column 0 is now fixed and merges, while column 1 is scrollable and does not. The fixed count
    // is reset afterwards, so later checks see no fixed columns.
    m->setMergeCells(MergeFixedOnly);
    EXPECT_EQ(m->mergedRange(1, 0), (FlexCellRange { 1, 0, 3, 0 }));
    EXPECT_TRUE(m->mergedRange(1, 1).isSingleCell());
    m->setFixedCols(0);

    // Rows with the merge flag merge across equal cells.
    auto h = makeGrid(4, { "q\tq\tq\tz", "q\tq\tq\tz" });
    // Row 1 is flagged, so q, q, q merge across columns 0 to 2 and z stays out; row 2 has the same
    // texts but no flag.
    h->setMergeRow(1, true);
    h->setMergeCells(MergeFree);
    EXPECT_EQ(h->mergedRange(1, 1), (FlexCellRange { 1, 0, 1, 2 }));
    EXPECT_TRUE(h->mergedRange(2, 1).isSingleCell());

    // A text change re-evaluates the merges.
    m->setMergeCells(MergeFree);
    // Row 2, column 1 no longer matches x in row 1, so the range at (1, 1) breaks apart.
    m->setTextMatrix(2, 1, QStringLiteral("other"));
    EXPECT_TRUE(m->mergedRange(1, 1).isSingleCell());
}

TEST(FlexGridMergesTest, SpillAndOutlineLetTextRunIntoEmptyNeighbours)
{
    // Row 1 has text in column 0, two empty cells, then v; row 2 has a and b followed by two empty
    // cells.
    auto m = makeGrid(4, { "long text\t\t\tv", "a\tb\t\t" });
    m->setMergeCells(MergeSpill);
    // With spill, the column 0 text runs over the two empty cells up to v, so any cell of that
    // stretch reports the range 0 to 2.
    EXPECT_EQ(m->mergedRange(1, 1), (FlexCellRange { 1, 0, 1, 2 }));
    EXPECT_EQ(m->mergedRange(2, 1).col1, 1);
    // In row 2, b cannot spill into a because a is not empty, so its range starts at column 1 and
    // runs over the two empty cells to column 3.
    EXPECT_EQ(m->mergedRange(2, 2), (FlexCellRange { 2, 1, 2, 3 }));

    m->setMergeCells(MergeOutline);
    EXPECT_TRUE(m->mergedRange(1, 1).isSingleCell()); // a plain row does not spill
    m->setIsSubtotal(1, true);
    // Once row 1 is a subtotal row, outline mode lets it spill the same way.
    EXPECT_EQ(m->mergedRange(1, 1), (FlexCellRange { 1, 0, 1, 2 }));
}

TEST(FlexGridClipboardTest, SelectionAsTabAndCrTextAndBack)
{
    auto m = makeGrid(3, { "a\tb\tc", "d\te\tf" }, { "H1", "H2", "H3" });
    m->select(0, 0, 2, 2);
    // Rows are joined with CR alone and cells with TAB; the selection from (0, 0) to (2, 2)
    // includes the heading row.
    EXPECT_EQ(m->clip(), QStringLiteral("H1\tH2\tH3\ra\tb\tc\rd\te\tf"));
    m->select(2, 2, 1, 1); // dragged up and left: the same block
    EXPECT_EQ(m->clip(), QStringLiteral("b\tc\re\tf"));
    m->select(1, 1);
    // Pasting at (1, 1): pieces past the last column are dropped, CR LF ends lines, and the
    // trailing line end adds no row. Cells the paste does not reach, such as f at (2, 2), keep
    // their text.
    m->setClip(QStringLiteral("X\tY\tZ-dropped\r\nP\r\n"));
    EXPECT_EQ(rowText(*m, 1), QStringLiteral("a|X|Y"));
    EXPECT_EQ(rowText(*m, 2), QStringLiteral("d|P|f"));
    // The range (1, 0) to (1, 1) gives a heading row of th cells taken from row 0 over those
    // columns, then the data row in td cells, with every line ended by CR LF.
    EXPECT_EQ(m->htmlTable({ 1, 0, 1, 1 }),
        QStringLiteral("<table><tr>\r\n<th>H1</th>\r\n<th>H2</th>\r\n</tr>\r\n<tr>\r\n<td>a</td>\r\n<td>X</td>\r\n"
                       "</tr>\r\n</table>"));
}

TEST(FlexGridSearchTest, RangeFunctionsOverNumericCells)
{
    // Rows 1 to 3 and columns 0 to 2 hold the numbers 1, 2, 3, 4 and 6, the texts x and #NULL#,
    // and two empty cells.
    auto m = makeGrid(3, { "1\t2\tx", "3\t\t4", "#NULL#\t6\t" });
    // Sum adds only the numeric cells: 1+2+3+4+6 = 16.
    EXPECT_DOUBLE_EQ(m->aggregate(AggSum, 1, 0, 3, 2), 16.0);
    EXPECT_DOUBLE_EQ(m->aggregate(AggCount, 1, 0, 3, 2), 7.0); // non-empty cells
    // Corners may be given in either order. The average divides by the five numeric cells, not by
    // the seven non-empty ones.
    EXPECT_DOUBLE_EQ(m->aggregate(AggAverage, 3, 2, 1, 0), 16.0 / 5);
    EXPECT_DOUBLE_EQ(m->aggregate(AggMax, 1, 0, 3, 2), 6.0);
    EXPECT_DOUBLE_EQ(m->aggregate(AggMin, 1, 0, 3, 2), 1.0);
    // 1, 2, 3, 4, 6: mean 3.2, squared deviations 14.8
    EXPECT_NEAR(m->aggregate(AggVar, 1, 0, 3, 2), 3.7, 1e-12);
    EXPECT_NEAR(m->aggregate(AggStdDev, 1, 0, 3, 2), std::sqrt(3.7), 1e-12);
    EXPECT_NEAR(m->aggregate(AggVarPop, 1, 0, 3, 2), 2.96, 1e-12);
    EXPECT_NEAR(m->aggregate(AggStdDevPop, 1, 0, 3, 2), std::sqrt(2.96), 1e-12);
    // A single value has no sample deviation, and a cell with only text has no average; both give
    // NaN rather than zero.
    EXPECT_TRUE(std::isnan(m->aggregate(AggStdDev, 1, 0, 1, 0)));
    EXPECT_TRUE(std::isnan(m->aggregate(AggAverage, 1, 2, 1, 2)));
}

TEST(FlexGridSearchTest, FindRowByText)
{
    auto m = makeGrid(2, { "alpha\t1", "Beta\t2", "beta\t3", "gamma\t4" });
    // With the defaults used here, the search runs down column 0 from the top, matching case and
    // the whole text. So beta finds row 3, not Beta on row 2.
    EXPECT_EQ(m->findRow(QStringLiteral("beta")), 3);
    // With case ignored, Beta on row 2 matches first.
    EXPECT_EQ(m->findRow(QStringLiteral("beta"), -1, 0, false), 2);
    // With whole-text matching off, gam matches gamma.
    EXPECT_EQ(m->findRow(QStringLiteral("gam"), -1, 0, true, false), 4);
    // Searching column 1 from row 1, the text 3 is found on row 3.
    EXPECT_EQ(m->findRow(QStringLiteral("3"), 1, 1), 3);
    // Starting at row 4, past the only exact beta on row 3, nothing is found and -1 comes back, as
    // it does for text no row holds.
    EXPECT_EQ(m->findRow(QStringLiteral("beta"), 4), -1);
    EXPECT_EQ(m->findRow(QStringLiteral("nothing")), -1);
}

TEST_F(FlexGridModelTest, ColumnFormatsAndComboTextsShapeTheDisplay)
{
    // No headings are passed, so the heading cells stay empty, and the headerData check below
    // expects an empty string.
    fill(model, 3, { "1234567.891\t0.25\t2", "text\t\t9" });
    model.setColFormat(0, QStringLiteral("#,###,###,###.00"));
    model.setColFormat(1, QStringLiteral("###,###.00%"));
    model.setColComboList(2, QStringLiteral("#0; Sum |#2; % Total"));
    // The format groups thousands and keeps two decimals, so 1234567.891 shows as 1,234,567.89,
    // while textMatrix still returns the stored text.
    EXPECT_EQ(model.textDisplay(1, 0), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(model.textMatrix(1, 0), QStringLiteral("1234567.891"));
    // The percent format scales by 100: 0.25 shows as 25.00%.
    EXPECT_EQ(model.textDisplay(1, 1), QStringLiteral("25.00%"));
    EXPECT_EQ(model.textDisplay(2, 0), QStringLiteral("text")); // text is shown as it stands
    // An empty cell stays empty under a numeric format.
    EXPECT_EQ(model.textDisplay(2, 1), QString());
    // The combo list maps stored values to texts: value 2 shows " % Total" with its leading space
    // kept, while 9, which has no item, shows as stored.
    EXPECT_EQ(model.textDisplay(1, 2), QStringLiteral(" % Total"));
    EXPECT_EQ(model.textDisplay(2, 2), QStringLiteral("9")); // no item: the stored text
    model.setColFormat(0, QStringLiteral("$#,###,###,###.00"));
    // The item model's display role uses the same formatting, including the leading $.
    EXPECT_EQ(model.indexOf(1, 0).data().toString(), QStringLiteral("$1,234,567.89"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());

    // A list starting with a bar parses into three items, and the third has INOUT as its value.
    const auto items = FlexGridModel::parseComboList(QStringLiteral("|IN|OUT|INOUT"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2].value, QStringLiteral("INOUT"));
}

TEST_F(FlexGridModelTest, GeneralAlignsNumbersRight)
{
    fill(model, 2, { "12\tabc" });
    // Under the general alignment, a numeric cell aligns right and a text cell aligns left.
    EXPECT_EQ(model.effectiveAlignment(1, 0), int(AlignRightCenter));
    EXPECT_EQ(model.effectiveAlignment(1, 1), int(AlignLeftCenter));
    // A column alignment overrides that, and it reaches views as Qt::AlignHCenter | Qt::AlignTop.
    model.setColAlignment(1, AlignCenterTop);
    EXPECT_EQ(model.effectiveAlignment(1, 1), int(AlignCenterTop));
    EXPECT_EQ(model.indexOf(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignHCenter | Qt::AlignTop);
    // An alignment set on the heading cell of column 1 is what headerData reports for that column.
    model.setCell(FlexGridModel::CellAlignment, 0, 1, int(AlignRightBottom));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
        Qt::AlignRight | Qt::AlignBottom);
}

TEST_F(FlexGridModelTest, AlternateAndFixedColours)
{
    fill(model, 2, { "a\tb", "c\td", "e\tf" });
    model.setFixedCols(1);
    model.setBackColor(Qt::white);
    model.setBackColorAlt(Qt::lightGray);
    model.setBackColorFixed(Qt::darkGray);
    // Data rows alternate, starting with the plain colour on row 1 and the alternate colour on row
    // 2. Fixed column 0 and heading row 0 use the fixed colour.
    EXPECT_EQ(model.effectiveBackColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(model.effectiveBackColor(2, 1), QColor(Qt::lightGray));
    EXPECT_EQ(model.effectiveBackColor(3, 1), QColor(Qt::white));
    EXPECT_EQ(model.effectiveBackColor(2, 0), QColor(Qt::darkGray));
    EXPECT_EQ(model.effectiveBackColor(0, 1), QColor(Qt::darkGray));
    // A colour set on the cell itself wins over the alternate colour.
    model.setCell(FlexGridModel::CellBackColor, 2, 1, QColor(Qt::red));
    EXPECT_EQ(model.effectiveBackColor(2, 1), QColor(Qt::red));
}

TEST_F(FlexGridModelTest, LoadArrayWritesValuesAndNulls)
{
    model.setCols(1);
    // Each inner list becomes one row: the grid grows from one to three columns, and to three rows
    // with the heading. The last argument is the text written for the null from omb::dbNull().
    model.loadArray({ { QVariant(1), QVariant(QStringLiteral("x")), omb::dbNull() },
                        { QVariant(2.5), QVariant(), QVariant(true) } },
        -1, -1, QStringLiteral("#NULL#"));
    EXPECT_EQ(model.rows(), 3);
    EXPECT_EQ(model.cols(), 3);
    EXPECT_EQ(rowText(model, 1), QStringLiteral("1|x|#NULL#"));
    // A double prints as 2.5, an invalid QVariant as an empty cell, and true as True.
    EXPECT_EQ(rowText(model, 2), QStringLiteral("2.5||True"));
}

TEST_F(FlexGridModelTest, LoadArrayKeepsTabsInsideValuesAndCellsOutsideTheBlock)
{
    model.setCols(4);
    model.addItem(QStringLiteral("k1\told\told\tright1"));
    model.addItem(QStringLiteral("k2\told\told\tright2"));
    // The block starts at row 1, column 1. "a\tb" stays whole in one cell, and columns 0 and 3,
    // outside the block, keep k1 and right1.
    model.loadArray(
        { { QVariant(QStringLiteral("a\tb")), QVariant(QStringLiteral("c")) }, { QVariant(QStringLiteral("\t")) } }, 1,
        1);
    EXPECT_EQ(model.cols(), 4);
    EXPECT_EQ(model.textMatrix(1, 0), QStringLiteral("k1"));
    EXPECT_EQ(model.textMatrix(1, 1), QStringLiteral("a\tb"));
    EXPECT_EQ(model.textMatrix(1, 2), QStringLiteral("c"));
    EXPECT_EQ(model.textMatrix(1, 3), QStringLiteral("right1"));
    // A shorter row of values leaves the cells right of it as they were.
    EXPECT_EQ(rowText(model, 2), QStringLiteral("k2|\t|old|right2"));
}

TEST_F(FlexGridModelTest, AMillionRowsOfTenColumnsStayCompact)
{
    model.setCols(10);
    // Redraw stays off during the load, so no per-row insertion signals reach the tester.
    model.setRedraw(false);
    std::size_t rawUtf8 = 0;
    QString line;
    for (int r = 0; r < 1000000; ++r) {
        line.clear();
        for (int c = 0; c < 10; ++c) {
            if (c)
                line += QLatin1Char('\t');
            line += QString::number(r * 10 + c);
        }
        // Each line's length less its nine TABs is the count of its digits. Digits are ASCII, so
        // this equals their UTF-8 size.
        rawUtf8 += std::size_t(line.size() - 9);
        model.addItem(line);
    }
    model.setRedraw(true);
    EXPECT_EQ(model.rows(), 1000001);
    // The last row holds 999999 * 10 + 9 = 9999999 in column 9.
    EXPECT_EQ(model.textMatrix(1000000, 9), QStringLiteral("9999999"));
    const std::size_t bytes = model.memoryUsage();
    // There are two limits: under 300 MiB overall, and under twice the raw digits plus 48 bytes
    // for each of the 1000001 rows, the heading included.
    EXPECT_LT(bytes, std::size_t(300) * 1024 * 1024);
    EXPECT_LT(bytes, 2 * rawUtf8 + std::size_t(48) * 1000001) << "raw " << rawUtf8 << " held " << bytes;
}
