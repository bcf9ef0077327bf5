/*
 * This window lists one table's columns with a True or False mark in column 0, from which the user
 * builds a query or returns a column list. Setup must run first: it stores the mode, library and
 * table, finds the table, and fills the grid. A click flips the current row's mark, and the two
 * buttons mark or clear every row. Go reads the marked names. In mode 0 it builds a SELECT with
 * QuickSelectStatement and runs it in a new SQL editor; in any other mode it emits Done and
 * closes.
 */
#include "frmQuickSelect.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "MdiChild.h"
#include "Ombrix40MainMod.h"
#include "QuickSelectStatement.h"
#include "TableDef.h"
#include "frmDocument.h"
#include "frmMain.h"
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column 0 holds these texts. Marks are compared as text, so only exactly "True" counts as marked.
const QString True = QStringLiteral("True");
const QString False = QStringLiteral("False");

TableDefPtr findTable(const QString &library, const QString &table)
{
    const LibDefPtr lib = GetLibraries().Item(library);
    if (!lib)
        return nullptr;
    // The library's collection is searched by the given name first.
    if (TableDefPtr t = lib->Table(table))
        return t;
    // In AS/400 mode a table may be named by its system name, which the
    // library's collection is not keyed by.
    for (const TableDefPtr &t : lib->Tables())
        if (t->SysName().trimmed().compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

} // namespace

frmQuickSelect::frmQuickSelect(QWidget *parent)
    : QWidget(parent)
    , m_cmdSelectAll(new QPushButton(tr("Select &All"), this))
    , m_cmdUnselect(new QPushButton(tr("&Unselect All"), this))
    , m_cmdMakeSel(new QPushButton(tr("&Go!"), this))
    , m_Label1(new QLabel(tr("Check the columns that should appear in your query."), this))
    , m_gCols(new omb::FlexGrid(this))
{
    setObjectName(QStringLiteral("frmQuickSelect"));
    m_cmdSelectAll->setObjectName(QStringLiteral("cmdSelectAll"));
    m_cmdUnselect->setObjectName(QStringLiteral("cmdUnselect"));
    m_cmdMakeSel->setObjectName(QStringLiteral("cmdMakeSel"));
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_gCols->setObjectName(QStringLiteral("gCols"));
    setWindowTitle(tr("Quick Select"));
    resize(omb::twipsToPixels(7000), omb::twipsToPixels(5000));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdSelectAll);
    buttons->addWidget(m_cmdUnselect);
    buttons->addWidget(m_cmdMakeSel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_Label1);
    layout->addWidget(m_gCols, 1);

    connect(m_cmdSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(m_cmdUnselect, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(m_cmdMakeSel, &QPushButton::clicked, this, &frmQuickSelect::Go);
    // The whole row flips its mark; the check box itself does not toggle on its own.
    connect(m_gCols, &omb::FlexGrid::beforeEdit, this, [](int, int, bool *cancel) { *cancel = true; });
    connect(m_gCols, &omb::FlexGrid::click, this, [this] {
        const int r = m_gCols->row();
        // The current row's mark flips only when the click landed below the header row.
        if (r >= 1 && r < m_gCols->rows() && m_gCols->mouseRow() >= 1)
            m_gCols->setTextMatrix(r, 0, m_gCols->textMatrix(r, 0) == True ? False : True);
    });

    const char *const headings[] = { " ?", "Column Name", "Seq #", "Data Tye", "Length", "Description", "Heading" };
    // Widths are in twips. Setup later sizes columns 1 to 6 to their contents, leaving column 0 at
    // 315.
    const int widths[] = { 315, 1380, 960, 960, 960, 960, 960 };
    m_gCols->setEditable(false);
    m_gCols->setCols(7);
    m_gCols->setRows(1);
    m_gCols->setFixedRows(1);
    m_gCols->setFixedCols(0);
    for (int c = 0; c < 7; ++c) {
        m_gCols->setTextMatrix(0, c, QString::fromLatin1(headings[c]));
        m_gCols->setColWidth(c, widths[c]);
    }
    // Column 0 is typed boolean for its True and False marks.
    m_gCols->setColDataType(0, omb::flex::TypeBoolean);
}

bool frmQuickSelect::Setup(const QString &table, const QString &library, int mode)
{
    m_mode = mode;
    m_lib = library;
    m_tbl = table;
    // The library, table and mode are stored before the lookup, so a failed Setup still leaves
    // them set.
    const TableDefPtr t = findTable(library, table);
    if (!t) {
        ErrDisplay::ErrDisp(QStringLiteral("Input Error"),
            QStringLiteral("Invalid Library or not pointing to a table in the table list"), QString(), QString());
        return false;
    }
    // The found table's SQL name replaces the name given, which may have been a system name.
    m_tbl = t->Name();
    setWindowTitle(QStringLiteral("Quick Select: ") + library + CatalogModel::Separator() + m_tbl);
    m_gCols->setRedraw(false);
    // Rows past the header are dropped, so a repeated Setup does not add to the old list.
    m_gCols->setRows(1);
    for (const ColDefPtr &c : t->Columns())
        m_gCols->addRow(QStringList { False, c->Name(), QString::number(c->colnum()), c->dtype(),
            QString::number(c->Lng()), c->Text(), c->Heading() });
    m_gCols->autoSize(1, 6);
    // The cursor goes to the first column row, or to the header when the table has no columns.
    m_gCols->setRow(m_gCols->rows() > 1 ? 1 : 0);
    m_gCols->setRedraw(true);
    return true;
}

void frmQuickSelect::Show()
{
    MdiChild::show(this);
}

void frmQuickSelect::closeWindow()
{
    MdiChild::close(this);
}

QStringList frmQuickSelect::markedColumns() const
{
    QStringList out;
    for (int r = 1; r < m_gCols->rows(); ++r)
        if (m_gCols->textMatrix(r, 0) == True)
            out << m_gCols->textMatrix(r, 1);
    return out;
}

void frmQuickSelect::SelectAll(bool on)
{
    m_gCols->setRedraw(false);
    for (int r = 1; r < m_gCols->rows(); ++r)
        m_gCols->setTextMatrix(r, 0, on ? True : False);
    m_gCols->setRedraw(true);
}

void frmQuickSelect::Go()
{
    // Mode 0 runs the query; every other mode returns the marked columns.
    if (m_mode == 0)
        RunQuickSelect();
    else
        ReturnSelectedColumns();
}

QString frmQuickSelect::RunQuickSelect()
{
    const QStringList columns = markedColumns();
    // "SELECT" with no column would only fail on the server.
    if (columns.isEmpty()) {
        UserPrompt::current().ask({ .text = tr("You need to select at least one column to continue."),
            .title = tr("User Error"),
            .icon = UserPrompt::Icon::None });
        return QString();
    }
    // The schemas flag passed to the builder is true in AS/400 mode or when the catalog supports
    // schemas.
    const bool schemas = CatalogModel::AS400Mode() || CatalogModel::SchemasSupported();
    const QString sql = QuickSelectStatement::build(columns, m_lib, m_tbl, schemas, CatalogModel::Separator());
    frmDocument *editor = frmDocument::NewSqlEditor();
    editor->setScript(sql);
    // The new editor runs the statement as soon as it is given.
    editor->ExecuteCurrentStatement();
    return sql;
}

void frmQuickSelect::ReturnSelectedColumns()
{
    const QStringList columns = markedColumns();
    // Without this check, Done would fire with an empty list.
    if (columns.isEmpty()) {
        UserPrompt::current().ask({ .text = tr("You need to select at least one column to continue."),
            .title = tr("User Error"),
            .icon = UserPrompt::Icon::None });
        return;
    }
    // ok is always true here, because the list is known to be non-empty.
    emit Done(columns, true);
    closeWindow();
}
