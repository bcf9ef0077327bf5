/*
 * This window keeps the list of quick tables. It shows them in a four-column grid, adds a table
 * from a library and table name, removes one on double-click, and edits each alias in place. One
 * instance is held in g_shared and reused by showShared. Adds and removes change QuickTables at
 * once and are mirrored in the grid row by row, with no full redraw. An alias edit is checked by
 * the validateEdit handler, and then afterEdit writes the accepted text into the matching
 * QuickTables item. The include-alias checkbox is written back only by OK.
 */
#include "frmQuickPickSetup.h"

#include "CatalogModel.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "MdiChild.h"
#include "QuickTables.h"
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A guarded pointer that becomes null when the shared window is deleted, so showShared then builds
// a new one.
QPointer<frmQuickPickSetup> g_shared;
// The grid column of the alias, which is the only column the user may edit.
constexpr int AliasColumn = 3;

} // namespace

frmQuickPickSetup::frmQuickPickSetup(QWidget *parent)
    : QWidget(parent)
    , m_Label2(new QLabel(this))
    , m_comboLibList(new QComboBox(this))
    , m_txtTable(new QLineEdit(this))
    , m_cmdTableAdd(new QPushButton(tr("&Add to List"), this))
    , m_cbIncludeAlias(new QCheckBox(tr("Include Alias when picking?"), this))
    , m_gridQuickTables(new omb::FlexGrid(this))
    , m_Command1(new QPushButton(tr("&OK"), this))
{
    setObjectName(QStringLiteral("frmQuickPickSetup"));
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_comboLibList->setObjectName(QStringLiteral("comboLibList"));
    m_txtTable->setObjectName(QStringLiteral("txtTable"));
    m_cmdTableAdd->setObjectName(QStringLiteral("cmdTableAdd"));
    m_cbIncludeAlias->setObjectName(QStringLiteral("cbIncludeAlias"));
    m_gridQuickTables->setObjectName(QStringLiteral("gridQuickTables"));
    m_Command1->setObjectName(QStringLiteral("Command1"));
    setWindowTitle(tr("Setup QuickPick!"));
    // Minimise and maximise buttons are removed from the title bar.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    resize(omb::twipsToPixels(7200), omb::twipsToPixels(5400));
    m_cmdTableAdd->setToolTip(tr("Click to add table to Quicktables"));
    m_comboLibList->setEditable(true);
    m_Label2->setWordWrap(true);

    auto *label1 = new QLabel(tr("Library"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label3 = new QLabel(tr("Table Name"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    auto *label4 = new QLabel(tr("Current QuickPick Table List"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    auto *entry = new QGridLayout;
    entry->addWidget(label1, 0, 0);
    entry->addWidget(label3, 0, 1);
    entry->addWidget(m_comboLibList, 1, 0);
    entry->addWidget(m_txtTable, 1, 1);
    entry->addWidget(m_cmdTableAdd, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_Label2);
    layout->addLayout(entry);
    layout->addWidget(m_cbIncludeAlias);
    layout->addWidget(label4);
    layout->addWidget(m_gridQuickTables, 1);
    layout->addWidget(m_Command1, 0, Qt::AlignRight);

    connect(m_cmdTableAdd, &QPushButton::clicked, this, &frmQuickPickSetup::AddTable);
    connect(m_Command1, &QPushButton::clicked, this, &frmQuickPickSetup::OK);
    connect(m_gridQuickTables, &omb::FlexGrid::dblClick, this, [this] {
        const int r = m_gridQuickTables->mouseRow();
        // A double-click on a data row removes it unless it lands on the alias column, which is
        // kept for editing.
        if (r >= 1 && m_gridQuickTables->mouseCol() != AliasColumn)
            RemoveRow(r);
    });
    connect(m_gridQuickTables, &omb::FlexGrid::beforeEdit, this,
        [](int, int col, bool *cancel) { *cancel = col != AliasColumn; });
    // An alias goes before column names in SQL text: only a name is taken.
    connect(m_gridQuickTables, &omb::FlexGrid::validateEdit, this, [](int, int col, bool *cancel, QString *text) {
        if (col != AliasColumn)
            return;
        *text = text->trimmed();
        if (QuickTables::isValidAlias(*text))
            return;
        *cancel = true;
        UserPrompt::current().ask({ .text = tr("An alias must be a name: a letter, then letters, digits or \"_\"."),
            .title = tr("Input Error") });
    });
    connect(m_gridQuickTables, &omb::FlexGrid::afterEdit, this, [this](int row, int col) {
        if (col != AliasColumn)
            return;
        // The grid row number goes straight to QuickTables::Item, so this depends on grid rows
        // keeping the list's order. An empty pointer leaves the list alone.
        if (const QuickTables::TablePtr t = QuickTables::Item(row))
            t->Alias = m_gridQuickTables->textMatrix(row, col);
    });

    m_Label2->setText(tr("QuickPick allows Ombrix to popup a quick list of tables while you are editing statements "
                         "and stored procedures.  Double click and entry to remove it from the quicktables list or "
                         "select a library and type in a table name to add that table to the QuickPick list."));
    // When the libraries cannot be read, the box keeps whatever was added before the failure. The
    // user can still type a name because the combo is editable.
    try {
        for (const LibDefPtr &lib : GetLibraries())
            m_comboLibList->addItem(lib->Name());
    } catch (const std::exception &) {
        // The user can still type a library.
    }
    // The first library is selected so that Add has one by default.
    if (m_comboLibList->count() > 0)
        m_comboLibList->setCurrentIndex(0);
    m_cbIncludeAlias->setChecked(QuickTables::IncludeAlias());
    RedrawQuickTables();
}

frmQuickPickSetup *frmQuickPickSetup::shared()
{
    return g_shared;
}

frmQuickPickSetup *frmQuickPickSetup::showShared()
{
    if (!g_shared)
        g_shared = new frmQuickPickSetup;
    MdiChild::show(g_shared);
    return g_shared;
}

void frmQuickPickSetup::RedrawQuickTables()
{
    omb::FlexGrid &g = *m_gridQuickTables;
    g.setRedraw(false);
    g.clear();
    g.setRows(1);
    g.setCols(4);
    g.setFixedCols(0);
    g.setFixedRows(1);
    g.setTextMatrix(0, 0, tr("Library"));
    g.setTextMatrix(0, 1, tr("Table Name"));
    // Fifteen blanks pad the heading, which widens the column when it is sized to its text.
    g.setTextMatrix(0, 2, tr("Description") + QString(15, QLatin1Char(' ')));
    g.setTextMatrix(0, 3, tr("Alias"));
    g.setEditable(true);
    // One row per quick table, in list order, which the afterEdit handler relies on.
    for (const QuickTables::TablePtr &t : QuickTables::tables())
        g.addRow(QStringList { t->Library, t->TableName, t->TableDescription, t->Alias });
    g.autoSize(0, 3);
    g.setRedraw(true);
}

void frmQuickPickSetup::AddTable()
{
    const QString library = m_comboLibList->currentText();
    const QString table = m_txtTable->text();
    QuickTables::TablePtr added;
    QuickTables::AddResult result;
    try {
        // Generic sources have no host cross-reference: the catalog model reads their schema rowsets.
        result = Session::instance().AS400SpecificMode()
            ? QuickTables::AddFromHost(library, table, m_gridQuickTables->rows(), &added)
            : QuickTables::AddFromCatalog(library, table, m_gridQuickTables->rows(), &added);
    } catch (const OmbError &e) {
        ErrDisplay::ErrDisp(QStringLiteral("Add to QuickPick"), e.description(), QString(), QString());
        return;
    } catch (const std::exception &e) {
        ErrDisplay::ErrDisp(QStringLiteral("Add to QuickPick"), QString::fromLocal8Bit(e.what()), QString(), QString());
        return;
    }
    // A duplicate or missing table leaves the grid and the typed name unchanged.
    if (result == QuickTables::AddResult::Duplicate) {
        UserPrompt::current().ask({ .text = tr("Table already exists in quicktables!"), .title = tr("Information") });
        return;
    }
    if (result == QuickTables::AddResult::NotFound) {
        UserPrompt::current().ask({ .text = tr("Table ") + table + tr(" is not found in libary ") + library,
            .title = tr("Table not found") });
        return;
    }
    // The new row is built from the entry the add call stored in added.
    m_gridQuickTables->addRow(QStringList { added->Library, added->TableName, added->TableDescription, added->Alias });
    m_gridQuickTables->autoSize(0, 3);
    // Only the table box is cleared, ready for the next name; the library stays chosen.
    m_txtTable->clear();
}

void frmQuickPickSetup::RemoveRow(int row)
{
    // Row 0 is the header. It and rows past the end are ignored.
    if (row < 1 || row >= m_gridQuickTables->rows())
        return;
    const QString library = m_gridQuickTables->textMatrix(row, 0);
    const QString table = m_gridQuickTables->textMatrix(row, 1);
    const UserPrompt::Answer a = UserPrompt::current().ask({ .text = tr("Delete table ") + table + tr(" from list?"),
        .title = tr("Decision"),
        .buttons = UserPrompt::Ok | UserPrompt::Cancel,
        .icon = UserPrompt::Icon::None });
    if (a != UserPrompt::Ok)
        return;
    // The entry's key joins the first two grid columns with a dot: MYLIB and CUSTMAST give
    // "MYLIB.CUSTMAST".
    QuickTables::Remove(library + QLatin1Char('.') + table);
    // The grid row is removed after the list entry, so both keep the same order.
    m_gridQuickTables->removeItem(row);
}

void frmQuickPickSetup::OK()
{
    // The include-alias option is saved only here. Closing the window another way leaves the
    // stored option unchanged.
    QuickTables::setIncludeAlias(m_cbIncludeAlias->isChecked());
    MdiChild::close(this);
}
