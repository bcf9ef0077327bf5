/*
 * Builds the columns window of one catalog table: a filter box, three filter choices and a
 * read-only grid with eleven headings. InvokeColumnsDisplay stores the library and table, fills
 * the grid and shows the window through MdiChild. The Filter button later refills the grid from
 * those stored names, using the box's text and the checked choice. RedrawColumns rebuilds the
 * heading row before it adds one banded row for each column that passes the filter, so a fill
 * never keeps the rows of an earlier one.
 */
#include "TableColumns.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "MdiChild.h"
#include "Ombrix40MainMod.h"
#include "ShellUtilities.h"
#include "TableDef.h"
#include "frmMain.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Headings and Alignments are parallel arrays indexed by grid column. ColumnCount comes from
// Headings, so the two arrays must keep the same length.
const char *const Headings[] = { " Column Name ", " Pos ", " Type ", " Len ", " Prec ", " Scale ", " Null? ",
    " Default? ", " Description ", " System Name ", " Header Text " };
const int Alignments[] = { omb::flex::AlignLeftCenter, omb::flex::AlignRightCenter, omb::flex::AlignLeftCenter,
    omb::flex::AlignRightCenter, omb::flex::AlignRightCenter, omb::flex::AlignRightCenter, omb::flex::AlignCenterCenter,
    omb::flex::AlignCenterCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter };
constexpr int ColumnCount = int(std::size(Headings));

// An invalid value or a database null shows as an empty cell.
QString valueText(const QVariant &v)
{
    return !v.isValid() || omb::isDbNull(v) ? QString() : v.toString();
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TableColumns::TableColumns(QWidget *parent)
    : QWidget(parent)
    , m_txtColumnFilter(new QLineEdit(this))
    , m_optColumnName(new QRadioButton(tr("Column Name"), this))
    , m_optDataType(new QRadioButton(tr("Column Header"), this))
    , m_optColumnText(new QRadioButton(tr("Column Text"), this))
    , m_cmdRefreshColumns(new QPushButton(tr("&Filter"), this))
    , m_ColumnsList(new omb::FlexGrid(this))
{
    setObjectName(QStringLiteral("TableColumns"));
    m_txtColumnFilter->setObjectName(QStringLiteral("txtColumnFilter"));
    m_optColumnName->setObjectName(QStringLiteral("optColumnName"));
    m_optDataType->setObjectName(QStringLiteral("optDataType"));
    m_optColumnText->setObjectName(QStringLiteral("optColumnText"));
    m_cmdRefreshColumns->setObjectName(QStringLiteral("cmdRefreshColumns"));
    m_ColumnsList->setObjectName(QStringLiteral("ColumnsList"));
    m_cmdRefreshColumns->setToolTip(tr("Refresh Table List"));
    // The starting size is 9000 by 5000 twips, converted to pixels.
    resize(omb::twipsToPixels(9000), omb::twipsToPixels(5000));

    auto *frame = new QGroupBox(tr("Find Filter Text In Column"), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    auto *options = new QHBoxLayout(frame);
    options->addWidget(m_optColumnName);
    options->addWidget(m_optDataType);
    options->addWidget(m_optColumnText);
    auto *filterBox = new QVBoxLayout;
    auto *label = new QLabel(tr("Optional Filter Text"), this);
    label->setObjectName(QStringLiteral("Label1"));
    filterBox->addWidget(label);
    filterBox->addWidget(m_txtColumnFilter);
    auto *top = new QHBoxLayout;
    top->addLayout(filterBox);
    top->addWidget(frame);
    top->addWidget(m_cmdRefreshColumns, 0, Qt::AlignBottom);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_ColumnsList, 1);

    connect(m_cmdRefreshColumns, &QPushButton::clicked, this, &TableColumns::Refresh);
    // Column Name starts checked, which matches filter kind 0.
    m_optColumnName->setChecked(true);
    m_ColumnsList->setEditable(false);
    m_ColumnsList->setOleDragEnabled(true);
    // A drag starts only from the " Pos " cell of a data row and carries the column name.
    connect(m_ColumnsList, &omb::FlexGrid::oleStartDrag, this, [this](QString *text) {
        // Row 0 is the heading, and column 0 holds the name that is carried. Any other cell gives
        // an empty text.
        const int r = m_ColumnsList->row();
        *text = r >= 1 && m_ColumnsList->col() == 1 ? m_ColumnsList->textMatrix(r, 0) : QString();
    });
    // The headings show even before a table is loaded.
    ReDrawColumnHeaders(*m_ColumnsList);
}

void TableColumns::ReDrawColumnHeaders(omb::FlexGrid &grid)
{
    grid.setRedraw(false);
    grid.clear();
    // There is no fixed row here. The heading becomes fixed only in RedrawColumns, and only once a
    // data row has been added.
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setCols(ColumnCount);
    grid.setRow(0);
    grid.setCol(0);
    for (int c = 0; c < ColumnCount; ++c) {
        const QString heading = QString::fromLatin1(Headings[c]);
        grid.setTextMatrix(0, c, heading);
        grid.setColAlignment(c, Alignments[c]);
        // One heading character is 114 units plus 342 of margin. " Column Name " has 13
        // characters, giving 13 * 114 + 342 = 1824, and " Pos " gives 912.
        grid.setColWidth(c, int(heading.size()) * 114 + 342);
        // Every heading cell is centred, whatever the alignment of the column below it.
        grid.setCell(omb::FlexGridModel::CellAlignment, 0, c, omb::flex::AlignCenterCenter);
    }
    grid.setRedraw(true);
}

bool TableColumns::RedrawColumns(
    const QString &library, const QString &table, omb::FlexGrid &grid, const QString &filterText, int filterKind)
{
    // A missing library leaves no table, so both cases end with the same message and false, and
    // the grid is left as it was.
    const LibDefPtr lib = GetLibrary(library);
    const TableDefPtr tbl = lib ? lib->Table(table) : nullptr;
    if (!tbl) {
        ErrDisplay::ErrDisp(QStringLiteral("Input Error"),
            QStringLiteral("Invalid Library or not pointing to a table in the table list"), QString(), QString());
        return false;
    }
    ColumnCollection &columns = tbl->Columns();
    ReDrawColumnHeaders(grid);
    grid.setRedraw(false);
    const SessionOptions &o = Session::instance().options();
    // color carries the band state from row to row. NextRowColor advances it using the session's
    // RowColor1 and RowColor2.
    quint32 color = 0;
    int added = 0;
    for (const ColDefPtr &c : columns) {
        if (!filterText.isEmpty()) {
            // Kind 1 reads the heading and kind 2 the text. Any other kind gives an empty field,
            // but the range test below keeps that column.
            const QString field = filterKind == 0 ? c->Name()
                : filterKind == 1                 ? c->Heading()
                : filterKind == 2                 ? c->Text()
                                                  : QString();
            // The match ignores case and may fall anywhere in the field: "cust" keeps both CUSTNO
            // and NEWCUSTOMER.
            if (filterKind >= 0 && filterKind <= 2 && !field.contains(filterText, Qt::CaseInsensitive))
                continue;
        }
        // When CMaxLng is invalid or a database null, the precision fills the " Len " cell
        // instead.
        const QVariant length = !c->CMaxLng().isValid() || omb::isDbNull(c->CMaxLng()) ? c->nPrec() : c->CMaxLng();
        // The eleven texts follow the Headings order, and the two flags read True or False.
        const int row = grid.addRow(QStringList { c->Name(), QString::number(c->colnum()), c->dtype(),
            valueText(length), valueText(c->nPrec()), valueText(c->nScale()), boolText(c->Nullable()),
            boolText(c->HasDefault()), c->Text(), c->QualName(), c->Heading() });
        NextRowColor(color, o.RowColor1, o.RowColor2);
        // The background covers the whole new row, from column 0 to ColumnCount - 1.
        grid.setCell(omb::FlexGridModel::CellBackColor, row, 0, row, ColumnCount - 1, omb::fromWinColor(color));
        ++added;
    }
    // With no rows the heading stays unfixed and the current row stays 0, which the drag handler
    // treats as no data row.
    if (added > 0) {
        grid.setFixedRows(1);
        grid.setFixedCols(0);
        grid.setRow(1);
        grid.setCol(0);
    }
    grid.setRedraw(true);
    return true;
}

void TableColumns::InvokeColumnsDisplay(const QString &library, const QString &table)
{
    m_myLibrary = library;
    m_myTable = table;
    // Kind 0 with empty text lists every column.
    RedrawColumns(library, table, *m_ColumnsList, QString(), 0);
    setWindowTitle(library + QStringLiteral(" / ") + table);
    Show();
    m_ColumnsList->setFocus();
}

void TableColumns::Show()
{
    MdiChild::show(this);
}

void TableColumns::Refresh()
{
    // Column Header maps to kind 1, Column Text to 2, and Column Name, or no choice, to 0.
    const int kind = m_optDataType->isChecked() ? 1 : m_optColumnText->isChecked() ? 2 : 0;
    // The grid is refilled from the names stored by InvokeColumnsDisplay.
    RedrawColumns(m_myLibrary, m_myTable, *m_ColumnsList, m_txtColumnFilter->text(), kind);
}
