/*
 * A modal dialog for choosing a table from a library. The toolbar picks the library and the
 * filters, and the grid below lists the tables that pass them. Setup fills the library list,
 * selects the given library and filter text, and then lists. Every later toolbar change lists
 * again through refreshlist. A double-click, or OK with a selected table, accepts and sets the
 * exit action to -1. choice checks that value before reading the current row's name and library.
 * choose wraps the whole sequence: it loads the library's tables if needed, runs the dialog, and
 * returns the choice, or nothing on cancel.
 */
#include "frmTableList.h"

#include "CatalogModel.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "Ombrix40MainMod.h"
#include "ShellUtilities.h"
#include "TableListGrid.h"
#include "TableListToolBar.h"
#include "frmMain.h"
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/WinColor.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

frmTableList::frmTableList(QWidget *parent)
    : QDialog(parent)
    , m_tbToolBar(new TableListToolBar(false, this))
    , m_Label1(new QLabel(tr("Double click or hightlight multiple tables useing CTRL+Click and presss OK."), this))
    , m_TableList(new omb::FlexGrid(this))
    , m_Label2(new QLabel(this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmTableList"));
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_TableList->setObjectName(QStringLiteral("TableList"));
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    setWindowTitle(tr("Choose a table(s)"));
    setModal(true);
    resize(omb::twipsToPixels(7965), omb::twipsToPixels(4605));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_Label2, 1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(m_tbToolBar);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->addWidget(m_Label1);
    body->addWidget(m_TableList, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    m_cmdOK->setDefault(true);
    m_TableList->setEditable(false);
    // A click selects one row, Ctrl+click adds or removes rows.
    m_TableList->setSelectionMode(omb::flex::SelectionListBox);
    // Chosen rows in white on pure blue, whatever the desktop's colours.
    QPalette look = m_TableList->palette();
    look.setColor(QPalette::Highlight, QColor(0, 0, 255));
    look.setColor(QPalette::HighlightedText, Qt::white);
    m_TableList->setPalette(look);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmTableList::ok);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_TableList, &omb::FlexGrid::dblClick, this, [this] {
        // A double-click on a row that holds no table does nothing.
        if (TableListGrid::hasCurrentTable(*m_TableList))
            chooseCurrent();
    });
    connect(m_tbToolBar, &TableListToolBar::libraryChosen, this, &frmTableList::refreshlist);
    connect(m_tbToolBar, &TableListToolBar::filterEdited, this, [this] { refreshlist(); });
    connect(m_tbToolBar, &TableListToolBar::buttonClicked, this, [this](const QString &key) {
        // "RELOAD" drops the library, "ADDLIB" lets the user add a library, and any other key
        // refreshes the list.
        if (key == QLatin1String("RELOAD"))
            reload();
        else if (key == QLatin1String("ADDLIB"))
            m_tbToolBar->AddLibrary();
        else
            refreshlist();
    });
    TableListGrid::SetupTableGrid(*m_TableList);
}

void frmTableList::Setup(const LibDefPtr &library, const QString &pattern)
{
    // The exit action is reset, so a dialog set up again does not report an earlier choice.
    m_exitAction = 0;
    m_tbToolBar->fillLibraries();
    const bool as400 = Session::instance().AS400SpecificMode();
    m_tbToolBar->applyModeTooltips(as400);
    if (library) {
        // A library missing from the toolbar's list is added, then selected.
        if (!m_tbToolBar->selectLibrary(library->Name())) {
            m_tbToolBar->libraryBox()->addItem(library->Name());
            m_tbToolBar->selectLibrary(library->Name());
        }
    }
    if (!pattern.isEmpty())
        m_tbToolBar->filterBox()->setText(pattern);
    refreshlist();
}

void frmTableList::refreshlist()
{
    // A blank library name stops here with an error, and the grid keeps its old rows.
    if (m_tbToolBar->library().trimmed().isEmpty()) {
        ErrDisplay::ErrDisp(QStringLiteral("User Error"),
            QStringLiteral("You must specify a library in order to list tables."), QString(), QString());
        return;
    }
    // The chooser matches the text in the name, the system name and the description alike.
    TableListing::Filter filter = m_tbToolBar->filter(TableListing::AnyField);
    // The guard lets the code stop without touching members if the dialog was deleted while the
    // grid was being filled.
    QPointer<frmTableList> self(this);
    try {
        const TableListGrid::FillResult r = TableListGrid::FillTableGrid(
            m_tbToolBar->library(), *m_TableList, filter, Session::instance().AS400SpecificMode());
        // When the grid was not filled, colours and the status line keep their old values.
        if (!self || !r.filled)
            return;
        const SessionOptions &o = Session::instance().options();
        m_TableList->setBackColor(omb::fromWinColor(o.RowColor1));
        m_TableList->setBackColorAlt(omb::fromWinColor(o.RowColor2));
        m_TableList->setGridLinesFixed(o.GridLinesFixedStyle);
        m_Label2->setText(TableListing::statusText(m_tbToolBar->library(), r.shown, r.total));
        // The rows read are listed; what is missing is said.
        if (!r.failure.isEmpty())
            ErrDisplay::ErrDisp(QStringLiteral("List Tables"), r.failure, QString(), QString());
    } catch (const std::exception &) {
        // A library that cannot be read lists what was read.
    }
    // Focus returns to the grid whether or not the fill succeeded.
    m_TableList->setFocus();
}

void frmTableList::reload()
{
    // The library is only dropped and the window repainted here. The grid is refilled the next
    // time refreshlist runs.
    DropLibrary(m_tbToolBar->library());
    repaint();
}

void frmTableList::chooseCurrent()
{
    // -1 marks an accepted table; choice returns nothing for any other value.
    m_exitAction = -1;
    accept();
}

void frmTableList::ok()
{
    // OK needs both a selected row and a current row that holds a table.
    if (m_TableList->selectedRows() > 0 && TableListGrid::hasCurrentTable(*m_TableList)) {
        chooseCurrent();
        return;
    }
    UserPrompt::current().ask(
        { .text = tr("No table selected!"), .title = tr("User Error"), .icon = UserPrompt::Icon::None });
}

std::optional<frmTableList::Choice> frmTableList::choice() const
{
    // Cancel, or a current row without a table, gives no choice.
    if (m_exitAction != -1 || !TableListGrid::hasCurrentTable(*m_TableList))
        return std::nullopt;
    // The cells are read by column key, not by position, from the grid's current row.
    return Choice { TableListGrid::currentCell(*m_TableList, QStringLiteral("TableName")),
        TableListGrid::currentCell(*m_TableList, QStringLiteral("Library")) };
}

std::optional<frmTableList::Choice> frmTableList::choose(const QString &library, const QString &pattern, QWidget *owner)
{
    const LibDefPtr lib = GetLibrary(library);
    // The tables are loaded once, before the dialog lists them.
    if (!lib->TablesLoaded())
        lib->LoadTables();
    // A stack dialog owned by the given widget or else by the main frame; exec blocks until it
    // closes.
    frmTableList dialog(owner ? owner : Ombrix40MainMod::MainFrame);
    dialog.Setup(lib, pattern);
    dialog.exec();
    // The choice is read after exec returns, while the dialog still exists.
    return dialog.choice();
}
