/*
 * Drives a FlexGrid widget with real Qt mouse, key and drag events through Google Test cases, and
 * checks both the grid's own row and column API and the Qt view it feeds. The fixture builds a
 * shown three-column grid with a heading row and three data rows, and each test then edits,
 * selects, sorts, sizes, outlines or clicks it. A QAbstractItemModelTester watches the grid model
 * in fatal mode, so any model change that breaks Qt's model contract aborts the test. Grid rows
 * count the heading as row 0, while view rows start after the fixed rows, so grid row r is view
 * row r - 1 in many checks. View checks usually follow refresh or processEvents so that pending
 * grid changes reach the view first.
 */
#include "EventWait.h"
#include "FlexGrid.h"
#include "FlexGridDelegate.h"
#include "PostedEvents.h"
#include <ombRuntime/Twips.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace omb;
using namespace omb::flex;

// Shared fixture for the widget tests: a 600 by 400 grid whose row 0 holds the headings Name, Dir.
// and Bold?, and whose rows 1 to 3 hold alpha, beta and gamma.
class FlexGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object name set next is checked by the first test.
        grid = std::make_unique<FlexGrid>();
        grid->setObjectName(QStringLiteral("gridOutParms"));
        // The tester is created before any row or column exists, so every later insertion and
        // change is checked against the model contract.
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid->resize(600, 400);
        grid->setCols(3);
        grid->setTextMatrix(0, 0, QStringLiteral("Name"));
        grid->setTextMatrix(0, 1, QStringLiteral("Dir."));
        grid->setTextMatrix(0, 2, QStringLiteral("Bold?"));
        // Items are tab-separated cells, so "alpha\tIN\t" fills column 0 with alpha and column 1
        // with IN, and leaves column 2 empty. The three items become grid rows 1, 2 and 3.
        grid->addItem(QStringLiteral("alpha\tIN\t"));
        grid->addItem(QStringLiteral("beta\tOUT\t"));
        grid->addItem(QStringLiteral("gamma\tINOUT\t"));
        grid->show();
        // The grid must be exposed before tests ask for cell rectangles or send mouse events,
        // since visualRect gives no usable geometry for a hidden view.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get(), eventwait::kLimitMs));
        grid->refresh();
    }

    // Takes grid coordinates and converts them with indexOf, so cellRect(2, 1) is the view cell
    // holding OUT even though that cell sits in view row 1.
    QRect cellRect(int row, int col) const { return grid->visualRect(grid->gridModel()->indexOf(row, col)); }

    // An open editor takes the focus, so the focus widget is the active editor.
    QWidget *activeEditor() const { return QApplication::focusWidget(); }

    std::unique_ptr<FlexGrid> grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// With one fixed row the headings become the horizontal header and only the three data rows are
// model rows. With no fixed rows the header hides and row 0 becomes a fourth model row.
TEST_F(FlexGridTest, HeadingRowIsTheHeaderAndDataRowsAreCells)
{
    EXPECT_EQ(grid->objectName(), QStringLiteral("gridOutParms"));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Dir."));
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    // Grid row 2 is the second added item.
    EXPECT_EQ(grid->gridModel()->indexOf(2, 0).data().toString(), QStringLiteral("beta"));
    // A grid without fixed rows shows row 0 as a plain row.
    grid->setFixedRows(0);
    grid->refresh();
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->gridModel()->indexOf(0, 0).data().toString(), QStringLiteral("Name"));
}

// Checks that one committed edit raises beforeEdit, validateEdit and afterEdit once each in that
// order, and that the text a validateEdit handler writes back is the text that gets stored.
TEST_F(FlexGridTest, EditingRaisesBeforeValidateAfterInOrderAndValidateMayRewrite)
{
    grid->setEditable(true);
    QStringList order;
    QObject::connect(grid.get(), &FlexGrid::beforeEdit,
        [&](int r, int c, bool *) { order << QStringLiteral("before %1,%2").arg(r).arg(c); });
    // The handler gets the text by pointer and rewrites it, so typing delta stores DELTA.
    QObject::connect(grid.get(), &FlexGrid::validateEdit, [&](int r, int c, bool *, QString *text) {
        order << QStringLiteral("validate %1,%2 %3").arg(r).arg(c).arg(*text);
        *text = text->toUpper();
    });
    QObject::connect(
        grid.get(), &FlexGrid::afterEdit, [&](int r, int c) { order << QStringLiteral("after %1,%2").arg(r).arg(c); });

    ASSERT_TRUE(grid->editCell(2, 0));
    EXPECT_TRUE(grid->isEditing());
    auto *line = qobject_cast<QLineEdit *>(activeEditor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("beta"));
    QTest::keyClicks(line, QStringLiteral("delta")); // the text was selected: typing replaces it
    EXPECT_EQ(grid->editText(), QStringLiteral("delta"));
    // Return commits the edit; processEvents lets any queued part of the commit run before the
    // checks.
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->textMatrix(2, 0), QStringLiteral("DELTA"));
    EXPECT_EQ(order, QStringList({ "before 2,0", "validate 2,0 delta", "after 2,0" }));
}

// A validateEdit handler that sets cancel for empty text makes the cell keep alpha, and afterEdit
// is not raised.
TEST_F(FlexGridTest, ValidateThatCancelsKeepsTheOldTextAndSkipsAfterEdit)
{
    grid->setEditable(true);
    QSignalSpy after(grid.get(), &FlexGrid::afterEdit);
    QObject::connect(grid.get(), &FlexGrid::validateEdit, [](int, int, bool *cancel, QString *text) {
        if (text->isEmpty())
            *cancel = true;
    });
    ASSERT_TRUE(grid->editCell(1, 0));
    auto *line = qobject_cast<QLineEdit *>(activeEditor());
    ASSERT_NE(line, nullptr);
    line->clear();
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->textMatrix(1, 0), QStringLiteral("alpha"));
    EXPECT_EQ(after.count(), 0);

    // A before-edit that cancels opens no editor at all.
    QObject::connect(grid.get(), &FlexGrid::beforeEdit, [](int, int c, bool *cancel) { *cancel = c == 0; });
    // The beforeEdit handler cancels column 0 only, so editCell(1, 0) is refused while editCell(1,
    // 1) opens an editor.
    EXPECT_FALSE(grid->editCell(1, 0));
    EXPECT_FALSE(grid->isEditing());
    EXPECT_TRUE(grid->editCell(1, 1));
    grid->finishEditing(false);
    EXPECT_FALSE(grid->isEditing());
}

// F2 on the current cell starts an edit only in editable columns. A beforeEdit count of 1 after
// both keys shows that the refused column 0 raised no beforeEdit at all.
TEST_F(FlexGridTest, TypingIntoAnEditableGridStartsAnEdit)
{
    grid->setEditable(true);
    grid->setColEditable(0, false);
    QSignalSpy before(grid.get(), &FlexGrid::beforeEdit);
    grid->select(3, 0);
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_FALSE(grid->isEditing()); // column 0 takes no edits
    grid->select(3, 1);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(before.count(), 1);
    grid->finishEditing(false);
}

// A column list written as "#n;text" entries separated by '|' stores the number and shows the
// text, spaces kept: stored "0" is shown as " Sum ". The editor is a read-only combo box named
// flexComboEditor.
TEST_F(FlexGridTest, DropDownListsStoreTheItemValue)
{
    grid->setEditable(true);
    grid->setColComboList(2, QStringLiteral("#0; Sum |#1; Count|#2; % Total"));
    grid->setTextMatrix(1, 2, QStringLiteral("0"));
    EXPECT_EQ(grid->textDisplay(1, 2), QStringLiteral(" Sum "));
    QSignalSpy after(grid.get(), &FlexGrid::afterEdit);
    ASSERT_TRUE(grid->editCell(1, 2));
    auto *combo = qobject_cast<QComboBox *>(activeEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->objectName(), QStringLiteral("flexComboEditor"));
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral(" Sum "));
    // Choosing an item ends the edit with the item's stored number.
    QTest::keyClick(combo, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->textMatrix(1, 2), QStringLiteral("1"));
    EXPECT_EQ(grid->textDisplay(1, 2), QStringLiteral(" Count"));
    EXPECT_EQ(after.count(), 1);
}

// A list given with setComboList inside beforeEdit is used by that edit only: afterwards comboList
// is empty and column 0 opens a line edit. Items without "#n;" store their own text.
TEST_F(FlexGridTest, ListSetInBeforeEditAppliesToThatEditOnly)
{
    grid->setEditable(true);
    QObject::connect(grid.get(), &FlexGrid::beforeEdit, [this](int, int c, bool *) {
        if (c == 1)
            grid->setComboList(QStringLiteral("IN|OUT|INOUT"));
    });
    ASSERT_TRUE(grid->editCell(1, 1));
    auto *combo = qobject_cast<QComboBox *>(activeEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("IN"));
    // Index 2 of "IN|OUT|INOUT" is INOUT, the value expected after the commit.
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    grid->finishEditing(true);
    EXPECT_EQ(grid->textMatrix(1, 1), QStringLiteral("INOUT"));
    EXPECT_TRUE(grid->comboList().isEmpty());
    ASSERT_TRUE(grid->editCell(1, 0));
    EXPECT_NE(qobject_cast<QLineEdit *>(activeEditor()), nullptr);
    grid->finishEditing(false);
}

// A column list of "..." gives an editor with a tool button named flexCellButton inside the
// viewport. Clicking it raises cellButtonClick with the grid row and column, here 3 and 0.
TEST_F(FlexGridTest, CellButtonEditorReportsItsButton)
{
    grid->setEditable(true);
    grid->setColComboList(0, QStringLiteral("..."));
    QSignalSpy clicked(grid.get(), &FlexGrid::cellButtonClick);
    ASSERT_TRUE(grid->editCell(3, 0));
    auto *button = grid->viewport()->findChild<QToolButton *>(QStringLiteral("flexCellButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 0);
    grid->finishEditing(false);
}

// Check boxes toggle on a mouse click on the box or Space on the current cell. Each toggle raises
// beforeEdit and afterEdit but leaves no editor open, and a cancelled beforeEdit leaves the box
// unchanged.
TEST_F(FlexGridTest, CheckBoxesToggleByMouseAndSpaceWithEditNotifications)
{
    grid->setEditable(true);
    for (int r = 1; r <= 3; ++r)
        grid->setCellChecked(r, 2, r == 1 ? CheckChecked : CheckUnchecked);
    QSignalSpy before(grid.get(), &FlexGrid::beforeEdit);
    QSignalSpy after(grid.get(), &FlexGrid::afterEdit);

    const QRect r = cellRect(2, 2);
    // A point 9 pixels inside the cell's left edge at mid-height, where the box is expected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 9, r.center().y()));
    EXPECT_EQ(grid->cellChecked(2, 2), int(CheckChecked));
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(after.count(), 1);
    EXPECT_FALSE(grid->isEditing());

    grid->select(1, 2);
    grid->setFocus();
    // Row 1 was set checked above, so Space unchecks it.
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_EQ(grid->cellChecked(1, 2), int(CheckUnchecked));

    // A refused before-edit leaves the box as it was.
    QObject::connect(grid.get(), &FlexGrid::beforeEdit, [](int, int, bool *cancel) { *cancel = true; });
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_EQ(grid->cellChecked(1, 2), int(CheckUnchecked));

    // Boolean columns show their text as a box.
    grid->setColDataType(1, TypeBoolean);
    // In a TypeBoolean column the text "True" is given as Qt::Checked in the check-state role, and
    // the display role is empty, so the cell shows a box and no text.
    grid->setTextMatrix(3, 1, QStringLiteral("True"));
    EXPECT_EQ(grid->gridModel()->indexOf(3, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(grid->gridModel()->indexOf(3, 1).data().isValid());
}

// Mouse selection sets row/col as the anchor and rowSel/colSel as the far corner, and clip joins
// the block's cells with tabs and its rows with '\r', with no separator at the end.
TEST_F(FlexGridTest, UserSelectionReachesRowColAndClip)
{
    // Showing the grid made its first cell current; start elsewhere.
    grid->select(3, 2);
    QSignalSpy rowCol(grid.get(), &FlexGrid::rowColChange);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(1, 0).center());
    EXPECT_EQ(grid->row(), 1);
    EXPECT_EQ(grid->col(), 0);
    EXPECT_GE(rowCol.count(), 1);
    // Shift-click keeps the anchor at (1, 0) and moves the far corner to (2, 1), so the clip
    // covers two rows of two cells.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellRect(2, 1).center());
    EXPECT_EQ(grid->row(), 1);
    EXPECT_EQ(grid->rowSel(), 2);
    EXPECT_EQ(grid->colSel(), 1);
    EXPECT_EQ(grid->clip(), QStringLiteral("alpha\tIN\rbeta\tOUT"));

    // The program's selection shows in the view.
    grid->select(3, 2, 2, 0);
    EXPECT_EQ(grid->currentIndex(), grid->gridModel()->indexOf(3, 2));
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 6);
    // Select all, heading row included.
    grid->select(0, 0, grid->rows() - 1, grid->cols() - 1);
    EXPECT_TRUE(grid->clip().startsWith(QStringLiteral("Name\tDir.\tBold?\r")));
}

// Each case sets a selection mode, acts with mouse or keys, and then checks that every highlighted
// cell lies in selectionRange, that the highlighted count matches the clip, and that clip and a
// block built from row/col and rowSel/colSel give the same text.
TEST_F(FlexGridTest, WhatIsHighlightedIsWhatIsCopiedWhereverTheCurrentCellIs)
{
    grid->setTextMatrix(1, 2, QStringLiteral("x"));
    grid->setTextMatrix(2, 2, QStringLiteral("y"));
    grid->setTextMatrix(3, 2, QStringLiteral("z"));
    const QString rows[]
        = { QStringLiteral("alpha\tIN\tx"), QStringLiteral("beta\tOUT\ty"), QStringLiteral("gamma\tINOUT\tz") };
    const QString middleColumn = QStringLiteral("IN\rOUT\rINOUT");
    struct Case
    {
        const char *what;
        int mode;
        std::function<void()> act;
        QString clip;
    };
    const Case cases[] = {
        { "Ctrl+A with the current cell in the middle", SelectionFree,
            [&] {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, 1).center());
                QTest::keyClick(grid.get(), Qt::Key_A, Qt::ControlModifier);
            },
            rows[0] + '\r' + rows[1] + '\r' + rows[2] },
        { "whole rows, shift-clicked in the middle column", SelectionByRow,
            [&] {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellRect(2, 1).center());
            },
            rows[0] + '\r' + rows[1] },
        { "a whole column, clicked in the middle row", SelectionByColumn,
            [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, 1).center()); }, middleColumn },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid->setSelectionMode(c.mode);
        // Each case starts from current cell (1, 0), so no case inherits the previous case's
        // selection.
        grid->select(1, 0);
        c.act();
        int highlighted = 0;
        for (const QModelIndex &index : grid->selectionModel()->selectedIndexes()) {
            // gridRow turns the view index into a grid row, which is what selectionRange uses.
            const int row = grid->gridModel()->gridRow(index);
            EXPECT_TRUE(grid->selectionRange().contains(row, index.column()))
                << "highlighted but not selected: " << row << "," << index.column();
            ++highlighted;
        }
        // The number of cells in a clip is its tabs plus its row breaks plus one. Example:
        // "IN\rOUT\rINOUT" has 0 tabs and 2 breaks, giving 3 cells; three full rows give 6 tabs
        // and 2 breaks, giving 9 cells.
        EXPECT_EQ(highlighted, c.clip.count('\t') + c.clip.count('\r') + 1);
        EXPECT_EQ(grid->clip(), c.clip);
        // The result window copies the block between the cursor and rowSel/colSel.
        const FlexCellRange block { std::min(grid->row(), grid->rowSel()), std::min(grid->col(), grid->colSel()),
            std::max(grid->row(), grid->rowSel()), std::max(grid->col(), grid->colSel()) };
        EXPECT_EQ(grid->gridModel()->clipText(block), c.clip);
    }
}

// In list-box mode a ctrl-click adds a row instead of replacing the selection. selectedRow(i)
// gives the i-th selected grid row, so with rows 1 and 3 picked, selectedRow(1) is 3.
TEST_F(FlexGridTest, ListBoxSelectionPicksRowsOneByOne)
{
    grid->setSelectionMode(SelectionListBox);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(1, 0).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellRect(3, 1).center());
    EXPECT_TRUE(grid->isSelected(1));
    EXPECT_FALSE(grid->isSelected(2));
    EXPECT_TRUE(grid->isSelected(3));
    EXPECT_EQ(grid->selectedRows(), 2);
    EXPECT_EQ(grid->selectedRow(1), 3);
    grid->setIsSelected(2, true);
    // Grid row 2 is view row 1.
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, QModelIndex()));
}

TEST_F(FlexGridTest, SortArrowFitsBesideItsHeadingAndGoesWithAnotherSort)
{
    // Columns fitted to their headings; the sort arrow of a heading click
    // needs room beside the text, and a sort the program makes afterwards
    // (the result window's "Sort by R#") leaves no arrow on the old column.
    grid->setTextMatrix(0, 1, QStringLiteral("Direction of the parameter"));
    grid->setExplorerBar(ExplorerSort);
    // The header's size hint for each section is taken as the width the heading needs with its
    // arrow, and every fitted column must be at least that wide.
    grid->autoSize(0, 2);
    grid->refresh();
    QHeaderView *h = grid->horizontalHeader();
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << "fitting leaves room for the arrow, col " << c;

    // Fitting done with sorting off and sorting switched on afterwards: the heading click must
    // still widen column 1 enough.
    grid->setExplorerBar(ExplorerSelect);
    grid->autoSize(0, 2);
    grid->setExplorerBar(ExplorerSort);
    grid->refresh();
    const QPoint heading(h->sectionViewportPosition(1) + h->sectionSize(1) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, heading);
    grid->refresh();
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    EXPECT_GE(h->sectionSize(1), h->sectionSizeHint(1)) << "a click widens a column the arrow would clip";
    // The screenshot goes to an artifacts folder under the working directory, created if missing.
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(grid->grab().save(dir + "/flexgrid-sort-arrow.png"));

    grid->setCol(0);
    // Sorting on current column 0 descending puts gamma first and clears the arrow from column 1;
    // -1 means no section shows it.
    grid->sort(SortGenericDescending);
    EXPECT_EQ(h->sortIndicatorSection(), -1) << "the arrow goes with a sort on another key";
    EXPECT_EQ(grid->textMatrix(1, 0), QStringLiteral("gamma"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, heading);
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder) << "a click after the program's sort starts ascending";
    // A range sort also clears the arrow.
    grid->sortRange(1, 0, 3, 0, SortGenericAscending);
    EXPECT_EQ(h->sortIndicatorSection(), -1);
}

// In sort mode each heading click sorts by that column, alternating direction. IN, INOUT and OUT
// sort ascending with OUT last, and the second click puts OUT first; afterSort carries the order
// as its second argument.
TEST_F(FlexGridTest, HeadingClicksSortOrMoveByExplorerBarMode)
{
    auto headingPoint = [this](int col) {
        QHeaderView *h = grid->horizontalHeader();
        return QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    };
    QSignalSpy sorted(grid.get(), &FlexGrid::afterSort);
    grid->setExplorerBar(ExplorerSort);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, headingPoint(1));
    EXPECT_EQ(grid->textMatrix(1, 1), QStringLiteral("IN"));
    EXPECT_EQ(grid->textMatrix(3, 1), QStringLiteral("OUT"));
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, headingPoint(1));
    EXPECT_EQ(grid->textMatrix(1, 1), QStringLiteral("OUT"));
    ASSERT_EQ(sorted.count(), 2);
    EXPECT_EQ(sorted.at(1).at(1).toInt(), int(SortGenericDescending));

    // In move mode a header section move moves the grid's column, and column keys go with their
    // columns: NAME moves from 0 to 2 and BOLD shifts from 2 to 1.
    grid->setExplorerBar(ExplorerMove);
    grid->setColKey(0, QStringLiteral("NAME"));
    grid->setColKey(2, QStringLiteral("BOLD"));
    QSignalSpy moved(grid.get(), &FlexGrid::afterMoveColumn);
    grid->horizontalHeader()->moveSection(0, 2); // as a heading drag does
    QCoreApplication::processEvents();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 2);
    EXPECT_EQ(grid->colIndex(QStringLiteral("NAME")), 2);
    EXPECT_EQ(grid->colIndex(QStringLiteral("BOLD")), 1);
    EXPECT_EQ(grid->textMatrix(0, 2), QStringLiteral("Name"));
    // After the move the header's visual order matches its logical order, because the cells
    // themselves moved.
    EXPECT_EQ(grid->horizontalHeader()->visualIndex(2), 2); // the header shows cells in grid order
}

// Widths and heights are given in twips and the view gets twipsToPixels of them. A width of 0
// hides the column and leaves it out of printing.
TEST_F(FlexGridTest, WidthsHeightsAndHiddenColumnsInTwips)
{
    grid->setColWidth(0, 1500);
    grid->refresh();
    EXPECT_EQ(grid->columnWidth(0), twipsToPixels(1500));
    EXPECT_EQ(grid->colWidth(0), 1500);
    grid->setColWidth(1, 0);
    grid->refresh();
    EXPECT_TRUE(grid->isColumnHidden(1));
    EXPECT_FALSE(grid->printColVisible(1));
    grid->setTextMatrix(2, 2, QStringLiteral("a considerably longer text than the others"));
    // The extra 200 twips are added to the fitted width, so fitting again without them yields
    // exactly 200 twips less.
    grid->autoSize(0, 2, false, 200);
    grid->refresh();
    EXPECT_FALSE(grid->isColumnHidden(1)); // sizing shows a hidden column again
    EXPECT_GT(grid->columnWidth(2), grid->columnWidth(1));
    const int fitted = grid->colWidth(2);
    grid->autoSize(2, 2);
    EXPECT_EQ(grid->colWidth(2), fitted - 200);

    // Row 0 is the header, so its height sets the header height. Grid row 2 is view row 1, and
    // QTableView::rowHeight is named to get the view's pixels rather than FlexGrid's twips.
    grid->setRowHeight(0, 480);
    grid->setRowHeight(2, 500);
    grid->refresh();
    EXPECT_EQ(grid->horizontalHeader()->height(), twipsToPixels(480));
    EXPECT_EQ(grid->QTableView::rowHeight(1), twipsToPixels(500));
    EXPECT_EQ(grid->rowHeight(2), 500);
}

TEST(FlexGridAutoSize, ALargeGridFitsItsLongestTextsWhereverTheyAre)
{
    // Past a few dozen rows only the longest texts are measured; the widest
    // text must be among them whether it is near the top or the last row.
    FlexGrid grid;
    QAbstractItemModelTester tester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.setCols(2);
    // Redraw stays off while 20000 rows are added, so the view is not updated row by row.
    grid.setRedraw(false);
    QStringList cells(2);
    for (int r = 0; r < 20000; ++r) {
        cells[0] = QString::number(r);
        // Column 1 texts are short, x0 to x96, so a single wide text decides the fitted width.
        cells[1] = QStringLiteral("x%1").arg(r % 97);
        grid.addRow(cells);
    }
    grid.setRedraw(true);
    const QFontMetrics fm(grid.font());
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    // Rows 1, 9000 and 20000 put the wide text at the top, middle and last row. Each pass restores
    // "x", so only one wide text exists at a time.
    for (const int row : { 1, 9000, 20000 }) {
        grid.setTextMatrix(row, 1, wide);
        grid.autoSize(1, 1);
        EXPECT_GE(twipsToPixels(grid.colWidth(1)), fm.horizontalAdvance(wide)) << "row " << row;
        grid.setTextMatrix(row, 1, QStringLiteral("x"));
    }
    // With every wide text gone, fitting must shrink the column below the wide text's width.
    grid.autoSize(1, 1);
    EXPECT_LT(twipsToPixels(grid.colWidth(1)), fm.horizontalAdvance(wide));
}

TEST(FlexGridAutoSize, LongValuesAreFittedAndShownByTheirStart)
{
    // A value of a megabyte fits its column as its first characters do, and the
    // cell shows that start elided; short values beside it fit as before.
    FlexGrid grid;
    QAbstractItemModelTester tester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.resize(600, 300);
    grid.setCols(3);
    const QString head = QStringLiteral("The start of a long value, ");
    QString huge = head;
    while (huge.size() < (1 << 20))
        huge += QStringLiteral("0123456789 ");
    // the same value's start with a few accented letters, so that the cut falls inside a character
    const QString accented = QLatin1Char('a') + QString(FlexGridModel::FitChars * 3, QChar(0xE9));
    QStringList cells(3);
    for (int r = 0; r < 100; ++r) {
        cells[0] = QString::number(r);
        cells[1] = huge;
        cells[2] = accented;
        grid.addRow(cells);
    }
    // The widths fitted from the long values must equal the widths fitted from their first
    // FitChars characters alone.
    grid.autoSize(0, 2);
    const int fitted = grid.colWidth(1);
    const int fittedAccented = grid.colWidth(2);
    for (int r = 1; r <= 100; ++r) {
        grid.setTextMatrix(r, 1, huge.left(FlexGridModel::FitChars));
        grid.setTextMatrix(r, 2, accented.left(FlexGridModel::FitChars));
    }
    grid.autoSize(0, 2);
    EXPECT_EQ(grid.colWidth(1), fitted);
    EXPECT_EQ(grid.colWidth(2), fittedAccented);
    // textForFitting gives exactly the first FitChars characters of the cell.
    EXPECT_EQ(grid.gridModel()->textForFitting(1, 2), accented.left(FlexGridModel::FitChars));

    grid.setTextMatrix(1, 1, huge);
    // The subclass only exposes the protected initStyleOption, so the text and elide mode the
    // delegate would paint can be read.
    struct Delegate : FlexGridDelegate
    {
        using FlexGridDelegate::FlexGridDelegate;
        using FlexGridDelegate::initStyleOption;
    } delegate(&grid);
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.rect = QRect(0, 0, 200, 20);
    delegate.initStyleOption(&option, grid.gridModel()->indexOf(1, 1));
    EXPECT_TRUE(option.text.startsWith(head));
    // The text handed to the style stays bounded for a 200 pixel cell instead of carrying the
    // whole megabyte.
    EXPECT_LE(option.text.size(), 200 + 64);
    EXPECT_EQ(option.textElideMode, Qt::ElideRight);
}

// The delegate centres text vertically when a row is about one line high, whatever the column's
// vertical alignment, and keeps a top alignment in a row three lines high.
TEST_F(FlexGridTest, RowsShareOneVerticalAlignmentAndTheEmptyAreaIsNoRow)
{
    // Texts aligned to the top and numbers centred sit on one line in a row one
    // line high; a tall row keeps the top, so that it reads from its first line.
    grid->setColAlignment(0, AlignLeftTop);
    grid->setColAlignment(1, AlignRightCenter);
    struct Delegate : FlexGridDelegate
    {
        using FlexGridDelegate::FlexGridDelegate;
        using FlexGridDelegate::initStyleOption;
    } delegate(grid.get());
    const auto alignmentIn = [&](int col, int height) {
        QStyleOptionViewItem option;
        option.initFrom(grid.get());
        option.rect = QRect(0, 0, 100, height);
        delegate.initStyleOption(&option, grid->gridModel()->indexOf(1, col));
        return option.displayAlignment;
    };
    const int line = grid->fontMetrics().lineSpacing();
    EXPECT_EQ(alignmentIn(0, line + 6), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(alignmentIn(1, line + 6), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(alignmentIn(0, 3 * line), Qt::AlignLeft | Qt::AlignTop);

    // Right of the last column and below the last row the window shows, not the rows' colour.
    const QColor rows(255, 240, 200);
    // Equal main and alternate colours make every row paint the same, so any pixel in a row can be
    // compared with one colour.
    grid->setBackColor(rows);
    grid->setBackColorAlt(rows);
    grid->resize(700, 300);
    grid->refresh();
    // Posted events are handled before the grab, so the resize and refresh have reached the
    // viewport.
    handlePostedEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    // x is the right edge of the last column. The pixel 5 to its left is inside a row and the one
    // 10 to its right lies beyond the columns; the bottom-left pixel lies below the last row.
    const int x = grid->columnViewportPosition(2) + grid->columnWidth(2);
    ASSERT_LT(x + 10, shot.width());
    const int y = grid->rowViewportPosition(0) + grid->QTableView::rowHeight(0) / 2;
    EXPECT_EQ(QColor(shot.pixel(x - 5, y)), rows);
    EXPECT_EQ(QColor(shot.pixel(x + 10, y)), grid->palette().color(QPalette::Window));
    EXPECT_EQ(QColor(shot.pixel(5, shot.height() - 5)), grid->palette().color(QPalette::Window));
}

// A second alpha row is added and the rows sorted, so a count subtotal on column 0 puts an "alpha
// rows" node at grid row 3, with "%s" replaced by the group's value.
TEST_F(FlexGridTest, OutlineCollapseHidesRowsInTheView)
{
    grid->setOutlineBar(OutlineBarComplete);
    grid->addItem(QStringLiteral("alpha\tIN\t"));
    grid->select(1, 0);
    grid->sort(SortGenericAscending);
    grid->subtotal(AggCount, 0, 2, QString(), QColor(Qt::yellow), QColor(), true, QStringLiteral("%s rows"));
    grid->refresh();
    ASSERT_TRUE(grid->isSubtotal(3));
    EXPECT_EQ(grid->textMatrix(3, 0), QStringLiteral("alpha rows"));
    QSignalSpy collapsed(grid.get(), &FlexGrid::afterCollapse);
    // A click on the node's box collapses it.
    const QRect r = cellRect(3, 0);
    // The node's box lies OutlineIndent plus 6 pixels in from the cell's left edge.
    QTest::mouseClick(
        grid->viewport(), Qt::LeftButton, {}, QPoint(r.left() + FlexGridDelegate::OutlineIndent + 6, r.center().y()));
    EXPECT_TRUE(grid->isCollapsed(3));
    ASSERT_EQ(collapsed.count(), 1);
    grid->refresh();
    // Collapsing hides grid rows 1 and 2, the two alpha rows, which are view rows 0 and 1; view
    // row 2 is the node and stays visible.
    EXPECT_TRUE(grid->isRowHidden(0));
    EXPECT_TRUE(grid->isRowHidden(1));
    EXPECT_FALSE(grid->isRowHidden(2));
    // outline(-1) shows the collapsed rows again.
    grid->outline(-1);
    grid->refresh();
    EXPECT_FALSE(grid->isRowHidden(0));
}

// Hiding, showing and sizing a row reach the view, and a row's state goes with it: after
// setRows(1) drops every data row, new rows are visible and of the default height.
TEST_F(FlexGridTest, RowsHiddenOrSizedReachTheViewAndGoWithTheirRows)
{
    const int def = grid->verticalHeader()->defaultSectionSize();
    // Hidden, shown again, sized, then every row gone and new rows added: the
    // view follows each step, and the new rows are plain again.
    grid->setRowHidden(2, true);
    grid->refresh();
    EXPECT_TRUE(grid->isRowHidden(1));
    grid->setRowHidden(2, false);
    grid->refresh();
    EXPECT_FALSE(grid->isRowHidden(1));
    grid->setRowHeight(3, 600);
    grid->refresh();
    EXPECT_EQ(grid->QTableView::rowHeight(2), twipsToPixels(600));
    grid->setRowHidden(1, true);
    grid->setRows(1);
    grid->refresh();
    grid->addItem(QStringLiteral("delta\tIN\t"));
    grid->addItem(QStringLiteral("epsilon\tIN\t"));
    grid->addItem(QStringLiteral("zeta\tIN\t"));
    grid->refresh();
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_FALSE(grid->isRowHidden(r));
        EXPECT_EQ(grid->QTableView::rowHeight(r), def);
    }
    // And rows never hidden nor sized keep the default.
    grid->setRows(1);
    grid->setRows(2000);
    grid->refresh();
    EXPECT_EQ(grid->verticalHeader()->hiddenSectionCount(), 0);
    EXPECT_EQ(grid->QTableView::rowHeight(1998), def);
}

// With merging on column 0 the two gamma rows, grid rows 3 and 4, become one span of 2 starting at
// view row 2. Changing row 4's text ends the merge once events are processed.
TEST_F(FlexGridTest, MergedCellsBecomeSpans)
{
    grid->addItem(QStringLiteral("gamma\tX\t"));
    grid->setMergeCol(0, true);
    grid->setMergeCells(MergeFree);
    grid->refresh();
    EXPECT_EQ(grid->rowSpan(2, 0), 2);
    EXPECT_EQ(grid->rowSpan(0, 0), 1);
    grid->setTextMatrix(4, 0, QStringLiteral("omega"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->rowSpan(2, 0), 1);
}

TEST_F(FlexGridTest, DroppedTextIsReportedWithTheCell)
{
    QSignalSpy dropped(grid.get(), &FlexGrid::textDropped);
    QMimeData mime;
    mime.setText(QStringLiteral("ORDERS\tDEMOLIB"));
    const QPoint pos = cellRect(2, 1).center();
    // The drag must be accepted on enter before a drop is delivered.
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &drop);
    // textDropped carries the dropped text and the grid row and column under the drop point, here
    // 2 and 1.
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString(), QStringLiteral("ORDERS\tDEMOLIB"));
    EXPECT_EQ(dropped.at(0).at(1).toInt(), 2);
    EXPECT_EQ(dropped.at(0).at(2).toInt(), 1);
}

// The double-click sequence also produces presses, so click and mouseDown counts are checked as
// minimums. The last mouseDown, from the right button, carries grid row 2, and mouseRow/mouseCol
// keep the last pointer cell.
TEST_F(FlexGridTest, ClickDoubleClickAndRightButtonNotifications)
{
    QSignalSpy clicks(grid.get(), &FlexGrid::click);
    QSignalSpy doubles(grid.get(), &FlexGrid::dblClick);
    QSignalSpy downs(grid.get(), &FlexGrid::mouseDown);
    const QPoint p = cellRect(2, 1).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, p);
    EXPECT_GE(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
    ASSERT_GE(downs.count(), 2);
    EXPECT_EQ(downs.last().at(0).toInt(), 2);
    EXPECT_EQ(grid->mouseRow(), 2);
    EXPECT_EQ(grid->mouseCol(), 1);
}

TEST_F(FlexGridTest, RedrawOffDefersTheViewUntilOn)
{
    grid->setRedraw(false);
    for (int i = 0; i < 500; ++i)
        grid->addItem(QStringLiteral("row %1\t\t").arg(i));
    grid->subtotal(AggCount, -1, 0);
    grid->setRedraw(true);
    // 3 data rows plus 500 added rows plus the one row the subtotal adds gives 504 model rows.
    EXPECT_EQ(grid->model()->rowCount(), 504);
    // Showing the last row scrolls far enough that the top row passes 400, and setTopRow scrolls
    // back.
    grid->showCell(grid->rows() - 1, 0);
    EXPECT_GT(grid->topRow(), 400);
    grid->setTopRow(10);
    EXPECT_EQ(grid->topRow(), 10);
}

// The grid serves as its own FlexPrintSource. Print rows include the heading; cells come formatted
// as displayed, so "3.14159" under "0.00" prints as "3.14"; grid row 2 carries the alternate
// colour; the bold set on row 0, columns 0 to 2, shows in printCell.
TEST_F(FlexGridTest, PrintSourceGivesEveryCellAsShown)
{
    grid->setColFormat(1, QStringLiteral("0.00"));
    grid->setTextMatrix(1, 1, QStringLiteral("3.14159"));
    grid->setBackColorAlt(QColor(Qt::cyan));
    grid->setCell(FlexGridModel::CellFontBold, 0, 0, 0, 2, true);
    const FlexPrintSource &ps = *grid;
    EXPECT_EQ(ps.printRowCount(), 4);
    EXPECT_EQ(ps.printFixedRows(), 1);
    EXPECT_EQ(ps.printCell(1, 1).text, QStringLiteral("3.14"));
    EXPECT_EQ(ps.printCell(2, 0).backColor, QColor(Qt::cyan));
    EXPECT_TRUE(ps.printCell(0, 1).bold);
    EXPECT_EQ(ps.printCell(1, 1).alignment, int(AlignRightCenter));
    EXPECT_GT(ps.printColWidthTwips(0), 0);
    EXPECT_GT(ps.printRowHeightTwips(1), 0);
    EXPECT_TRUE(ps.printMergedRange(1, 1).isSingleCell());
}

// Colour texts in the "&H...&" form are read with the low byte as red, so "&H000000FF&" is red, as
// is the plain number 255. A colour name such as red gives an invalid colour.
TEST(FlexGridDelegateTest, ColourTextsNameColours)
{
    EXPECT_EQ(FlexGridDelegate::swatchColor(QStringLiteral("&H00E0E0E0&")), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(FlexGridDelegate::swatchColor(QStringLiteral("&H000000FF&")), QColor(255, 0, 0));
    EXPECT_EQ(FlexGridDelegate::swatchColor(QStringLiteral("255")), QColor(255, 0, 0));
    EXPECT_TRUE(FlexGridDelegate::swatchColor(QStringLiteral("-2147483643")).isValid());
    EXPECT_FALSE(FlexGridDelegate::swatchColor(QStringLiteral("red")).isValid());
}
