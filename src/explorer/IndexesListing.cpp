/*
 * Lists a catalog table's indexes in a read-only grid, one row per key column. Each index's rows
 * share one colour, and the name, unique and type cells of its run of rows are merged. DrawIndexes
 * rebuilds everything on each call: headings and design widths, then the keys from the catalog
 * model, then widths grown to fit the text.
 */
#include "IndexesListing.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "FlexGrid.h"
#include "KeyDef.h"
#include "LibDef.h"
#include "MdiChild.h"
#include "ShellUtilities.h"
#include "TableDef.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QVBoxLayout>

namespace {

// Widths holds each heading's design width in twips, index for index, and ColumnCount is taken
// from Headings, so the two arrays must grow together.
const char *const Headings[]
    = { "Index Name", "Unique?", "Type", "Col #", "Column Name", "Dir", "Type", "Len", "Scale", "Prec", "Description" };
const int Widths[] = { 1305, 780, 600, 600, 1305, 495, 1305, 495, 495, 495, 3500 };
constexpr int ColumnCount = int(std::size(Headings));

// An invalid value and a database null both show as a single blank.
QString orBlank(const QVariant &v)
{
    return !v.isValid() || omb::isDbNull(v) ? QStringLiteral(" ") : v.toString();
}

} // namespace

IndexesListing::IndexesListing(QWidget *parent)
    : QWidget(parent)
    , m_IndexesList(new omb::FlexGrid(this))
{
    setObjectName(QStringLiteral("IndexesListing"));
    m_IndexesList->setObjectName(QStringLiteral("IndexesList"));
    setWindowTitle(tr("Indexes"));
    resize(omb::twipsToPixels(11000), omb::twipsToPixels(4000));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_IndexesList);
    m_IndexesList->setEditable(false);
}

void IndexesListing::Show()
{
    MdiChild::show(this);
}

void IndexesListing::DrawIndexes(const QString &library, const QString &table)
{
    setWindowTitle(tr("Indexes: %1 / %2").arg(library, table));
    // When the listing sits in an MDI sub-window, that window's title follows.
    if (parentWidget())
        parentWidget()->setWindowTitle(windowTitle());
    omb::FlexGrid &g = *m_IndexesList;
    g.setRedraw(false);
    g.clear();
    g.setRows(1);
    g.setCols(ColumnCount);
    g.setFixedCols(2);
    g.setColAlignment(0, omb::flex::AlignLeftTop);
    for (int c = 0; c < ColumnCount; ++c) {
        g.setTextMatrix(0, c, QString::fromLatin1(Headings[c]));
        g.setCell(omb::FlexGridModel::CellAlignment, 0, c, omb::flex::AlignCenterCenter);
        g.setColWidth(c, Widths[c]);
    }
    g.setMergeCells(omb::flex::MergeRestrictColumns);
    // Index name, unique flag and index type merge equal neighbouring cells, so each index shows
    // them once.
    for (int c = 0; c < 3; ++c)
        g.setMergeCol(c, true);

    TableDefPtr tbl;
    try {
        tbl = GetLibrary(library)->Table(table);
    } catch (const std::exception &) {
        // A library that cannot be read lists nothing.
    }
    if (tbl) {
        const SessionOptions &o = Session::instance().options();
        quint32 color = 0;
        for (const KeyDefPtr &key : tbl->Keys()) {
            // Called once per index, not per row, so all the rows of one index get the same
            // colour.
            NextRowColor(color, o.RowColor1, o.RowColor2);
            try {
                key->GetBasicStats();
            } catch (const std::exception &) {
                // An index without statistics is listed all the same.
            }
            // Key columns are numbered from 1; a collation of 1 shows as Asc, anything else as
            // Desc.
            for (int i = 1; i <= key->Ncols; ++i) {
                const ColDefPtr col = tbl->Column(key->ColName(i));
                QStringList cells { key->IndexName, key->Unique ? QStringLiteral("True") : QStringLiteral("False"),
                    key->IndexType, QString::number(i), key->ColName(i),
                    key->Collation(i) == 1 ? QStringLiteral("Asc") : QStringLiteral("Desc") };
                // A key column that the table doesn't list keeps only the six index cells, and the
                // rest of its row stays empty.
                if (col)
                    cells << col->dtype() << QString::number(col->Lng()) << orBlank(col->nScale())
                          << orBlank(col->nPrec()) << col->Text();
                const int row = g.addRow(cells);
                g.setRow(row);
                g.setCell(omb::FlexGridModel::CellBackColor, row, 0, row, ColumnCount - 1, omb::fromWinColor(color));
            }
        }
    }
    // The heading row becomes fixed only once at least one data row exists.
    if (g.rows() > 1)
        g.setFixedRows(1);
    // The design widths clip longer names and headings; a column only grows.
    for (int c = 0; c < ColumnCount; ++c) {
        const int designed = g.colWidth(c);
        g.autoSize(c);
        g.setColWidth(c, std::max(designed, g.colWidth(c)));
    }
    g.setRedraw(true);
}
