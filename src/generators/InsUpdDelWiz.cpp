/*
 * Builds a four-page statement wizard: a table list, a column chooser, a where-clause page and a
 * code generator, stacked in one area above Prev, Next and Finish buttons. m_wizType and m_wizPage
 * steer NextClick and PrevClick. Insert skips the where page, and Delete skips the column page.
 * The current row of m_TableList gives chosenLibrary and chosenTable, which the column load, the
 * statement builders and code generation all read. One process-wide flag, set through BusyScope,
 * makes the navigation, refresh and generate handlers return at once while catalog or connection
 * work runs. Generation builds the statement, asks for confirmation before a DELETE with no where
 * clause, derives its parameters on the main connection, and shows either the client code or the
 * rejected statement.
 */
#include "InsUpdDelWiz.h"

#include "CatalogModel.h"
#include "CodeEditor.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "InsUpdDelWizCatalog.h"
#include "InsUpdDelWizCode.h"
#include "InsUpdDelWizWhere.h"
#include "LibDef.h"
#include "ListGrids.h"
#include "Ombrix40MainMod.h"
#include "ShellUtilities.h"
#include "frmMain.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace {

// Every input complaint in the wizard goes through this one title, with the two trailing
// ErrDisplay arguments left empty.
void inputError(const QString &message)
{
    ErrDisplay::ErrDisp(QStringLiteral("Input Error"), message, QString(), QString());
}

// Creates a label owned by the given page, with an object name so the control can be looked up by
// name like the others on the form.
QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The tooltip is set only when one is given, so passing QString() leaves the button with none.
QPushButton *button(const char *name, const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

// The busy cursor while the catalog loads, and the window's guard against a
// second command started while it lets events run.
class BusyScope
{
public:
    // The flag is raised before BeginBusy and cleared after EndBusy. It therefore stays true for
    // the whole scope, including the early returns made inside it, because the destructor still
    // runs.
    explicit BusyScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
        BeginBusy();
    }
    ~BusyScope()
    {
        EndBusy();
        m_flag = false;
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_flag;
};

// A single flag for the process, shared by every open wizard. Because it lives outside any window,
// leaving a BusyScope stays valid even if the window was destroyed while events ran.
bool s_busy = false;

} // namespace

// The table page must be built before the where page, because InsUpdDelWizWhere is handed
// m_TableList, which buildTablePage creates.
InsUpdDelWiz::InsUpdDelWiz(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InsUpdDelWiz"));
    setWindowTitle(tr("Statement Wizard"));

    m_TableListFrame = buildTablePage();
    m_ColumnListFrame = buildColumnPage();
    m_WhereFrame = new InsUpdDelWizWhere(m_TableList, this);
    m_InsertGeneratorFrame = buildGeneratorPage();
    m_Prevcmd = button("Prevcmd", tr("<-&Prev"), QString(), this);
    m_Nextcmd = button("Nextcmd", tr("&Next->"), QString(), this);
    m_Finishcmd = button("Finishcmd", tr("&Finish"), QString(), this);

    // Pages are added in step order: table, columns, where, generator. showPage switches between
    // them by widget pointer, not by index.
    m_pages = new QStackedLayout;
    for (QWidget *page :
        { m_TableListFrame, m_ColumnListFrame, static_cast<QWidget *>(m_WhereFrame), m_InsertGeneratorFrame })
        m_pages->addWidget(page);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_Prevcmd);
    buttons->addWidget(m_Nextcmd);
    buttons->addWidget(m_Finishcmd);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_Prevcmd, &QPushButton::clicked, this, &InsUpdDelWiz::PrevClick);
    connect(m_Nextcmd, &QPushButton::clicked, this, &InsUpdDelWiz::NextClick);
    // Finish closes the hosting MDI subwindow when there is one, otherwise the wizard itself.
    // ShowWizard sets delete-on-close only for that standalone case.
    connect(m_Finishcmd, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });

    // Finish becomes usable only once enterGenerator reaches the generator page.
    m_Finishcmd->setEnabled(false);
    loadLibraries();
    Ombrix40MainMod::SetupTableListGrid(*m_TableList);
    Ombrix40MainMod::SetupColumnListGrid(*m_ColumnList);
    // Selects the first library only when loadLibraries produced at least one. With none, the
    // refresh handler later rejects the blank name.
    if (m_comboLibList->count() > 0)
        m_comboLibList->setCurrentIndex(0);
    m_wizPage = 1;
    setWindowTitle(tr("Statement Wizard!"));
    showPage(m_TableListFrame);
    m_Prevcmd->setEnabled(false);
    updateKindCaptions();
    // 13500 by 7500 twips is 9.375 by about 5.2 inches at 1440 twips per inch.
    resize(omb::twipsToPixels(13500), omb::twipsToPixels(7500));
}

InsUpdDelWiz::~InsUpdDelWiz() = default;

// The side column holds the library chooser, the filter text, the filter target and the
// object-kind check boxes, and the grid takes the remaining width. By default the filter searches
// table names, and physical files, SQL views and SQL tables are checked, while aliases and the
// last kind are not.
QWidget *InsUpdDelWiz::buildTablePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TableListFrame"));
    auto *label1 = label("Label1", tr("Libraries"), page);
    m_comboLibList = new QComboBox(page);
    m_comboLibList->setObjectName(QStringLiteral("comboLibList"));
    m_comboLibList->setEditable(false);
    m_comboLibList->setMinimumContentsLength(12);
    auto *cmdAddLibrary = button("cmdAddLibrary", tr("..."), tr("Add Library to List"), page);
    auto *label14 = label("Label14", tr("Optional Filter Text"), page);
    m_txtTableFilter = new QLineEdit(page);
    m_txtTableFilter->setObjectName(QStringLiteral("txtTableFilter"));
    auto *frame1 = new QGroupBox(tr("Find Filter Text In"), page);
    frame1->setObjectName(QStringLiteral("Frame1"));
    m_optTableName = new QRadioButton(tr("Table Name"), frame1);
    m_optTableName->setObjectName(QStringLiteral("optTableName"));
    m_optTableText = new QRadioButton(tr("Table Text"), frame1);
    m_optTableText->setObjectName(QStringLiteral("optTableText"));
    // The check boxes start without captions, because their text depends on the session mode and
    // is filled in by updateKindCaptions.
    auto check = [page](const char *name) {
        auto *c = new QCheckBox(page);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_chkPhysicalFiles = check("chkPhysicalFiles");
    m_chkSQLViews = check("chkSQLViews");
    m_chkSQLTables = check("chkSQLTables");
    m_chkSQLAlias = check("chkSQLAlias");
    m_chkDDSLogicals = check("chkDDSLogicals");
    auto *refresh = button("cmdRefreshTableList", tr("&Refresh/Filter"), tr("Refresh Table List"), page);
    m_TableList = new omb::FlexGrid(page);
    m_TableList->setObjectName(QStringLiteral("TableList"));

    auto *options = new QVBoxLayout(frame1);
    options->addWidget(m_optTableName);
    options->addWidget(m_optTableText);
    auto *library = new QHBoxLayout;
    library->addWidget(m_comboLibList, 1);
    library->addWidget(cmdAddLibrary);
    auto *side = new QVBoxLayout;
    side->addWidget(label1);
    side->addLayout(library);
    side->addWidget(label14);
    side->addWidget(m_txtTableFilter);
    side->addWidget(frame1);
    for (QCheckBox *c : { m_chkPhysicalFiles, m_chkSQLViews, m_chkSQLTables, m_chkSQLAlias, m_chkDDSLogicals })
        side->addWidget(c);
    side->addWidget(refresh);
    side->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(side);
    layout->addWidget(m_TableList, 1);

    connect(cmdAddLibrary, &QPushButton::clicked, this, &InsUpdDelWiz::cmdAddLibraryClick);
    connect(refresh, &QPushButton::clicked, this, &InsUpdDelWiz::cmdRefreshTableListClick);

    m_optTableName->setChecked(true);
    m_chkPhysicalFiles->setChecked(true);
    m_chkSQLViews->setChecked(true);
    m_chkSQLTables->setChecked(true);
    return page;
}

// The grid on the left lists available columns and the list on the right collects chosen names, at
// a 3:1 width. Clicking a grid row adds a name, and clicking a chosen entry removes it.
QWidget *InsUpdDelWiz::buildColumnPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ColumnListFrame"));
    auto *label2 = label("Label2", tr("Optional Filter Text"), page);
    m_txtColumnFilter = new QLineEdit(page);
    m_txtColumnFilter->setObjectName(QStringLiteral("txtColumnFilter"));
    auto *frame2 = new QGroupBox(tr("Find Filter Text In"), page);
    frame2->setObjectName(QStringLiteral("Frame2"));
    m_optColumnName = new QRadioButton(tr("Column Name"), frame2);
    m_optColumnName->setObjectName(QStringLiteral("optColumnName"));
    m_optDataType = new QRadioButton(tr("Column Header"), frame2);
    m_optDataType->setObjectName(QStringLiteral("optDataType"));
    m_optColumnText = new QRadioButton(tr("Column Text"), frame2);
    m_optColumnText->setObjectName(QStringLiteral("optColumnText"));
    auto *filter = button("cmdRefreshColumns", tr("&Filter"), tr("Refresh Table List"), page);
    auto *clear
        = button("Command4", tr("&Clear List"), tr("Click this button to clear the selected columns list"), page);
    auto *all = button("Command3", tr("&Select All"), tr("Click this button to select all available columns"), page);
    auto *label3 = label("Label3", tr("Available Columns"), page);
    m_ColumnList = new omb::FlexGrid(page);
    m_ColumnList->setObjectName(QStringLiteral("ColumnList"));
    auto *label4 = label("Label4", tr("Chosen Columns"), page);
    m_ColSelectedList = new QListWidget(page);
    m_ColSelectedList->setObjectName(QStringLiteral("ColSelectedList"));
    m_ColSelectedList->setToolTip(tr("Clicking an entry causes the entry to be removed"));

    auto *options = new QVBoxLayout(frame2);
    options->addWidget(m_optColumnName);
    options->addWidget(m_optDataType);
    options->addWidget(m_optColumnText);
    auto *side = new QVBoxLayout;
    side->addWidget(label2);
    side->addWidget(m_txtColumnFilter);
    side->addWidget(frame2);
    side->addWidget(filter);
    side->addWidget(clear);
    side->addWidget(all);
    side->addStretch();
    auto *available = new QVBoxLayout;
    available->addWidget(label3);
    available->addWidget(m_ColumnList, 1);
    auto *chosen = new QVBoxLayout;
    chosen->addWidget(label4);
    chosen->addWidget(m_ColSelectedList, 1);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(side);
    layout->addLayout(available, 3);
    layout->addLayout(chosen, 1);

    connect(filter, &QPushButton::clicked, this, &InsUpdDelWiz::cmdRefreshColumnsClick);
    // Clear List empties the chosen list directly, with no confirmation.
    connect(clear, &QPushButton::clicked, m_ColSelectedList, &QListWidget::clear);
    connect(all, &QPushButton::clicked, this, &InsUpdDelWiz::selectAllColumns);
    connect(m_ColumnList, &omb::FlexGrid::click, this, &InsUpdDelWiz::columnListClicked);
    // A double-click marks the grid's next click to be ignored by columnListClicked, so that click
    // adds no column.
    connect(m_ColumnList, &omb::FlexGrid::dblClick, this, [this] { m_skipColumnClick = true; });
    connect(m_ColSelectedList, &QListWidget::itemClicked, this, &InsUpdDelWiz::colSelectedListClicked);

    m_optColumnName->setChecked(true);
    return page;
}

// The connection and command object names default to adoCon1 and adoCmd1 and are only read when
// code is generated. VBScript is the default option, and the editor shows Basic until generation
// sets the language from the option.
QWidget *InsUpdDelWiz::buildGeneratorPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("InsertGeneratorFrame"));
    const QString nameTip
        = tr("This text will be used in the generated code if you elect to generate VBScript or VB Code");
    auto *label6 = label("Label6", tr("ADO Connection Object Name"), page);
    m_ADOConnectionObjectName = new QLineEdit(QStringLiteral("adoCon1"), page);
    m_ADOConnectionObjectName->setObjectName(QStringLiteral("ADOConnectionObjectName"));
    m_ADOConnectionObjectName->setToolTip(nameTip);
    auto *label7 = label("Label7", tr("ADO Command Object Name"), page);
    m_ADOCommandObjectName = new QLineEdit(QStringLiteral("adoCmd1"), page);
    m_ADOCommandObjectName->setObjectName(QStringLiteral("ADOCommandObjectName"));
    m_ADOCommandObjectName->setToolTip(nameTip);
    auto *label8 = label("Label8", tr("Generation Options"), page);
    m_InsertGenOption1 = new QRadioButton(tr("VBScript Code"), page);
    m_InsertGenOption1->setObjectName(QStringLiteral("InsertGenOption1"));
    m_InsertGenOption2 = new QRadioButton(tr("Visual Basic Code"), page);
    m_InsertGenOption2->setObjectName(QStringLiteral("InsertGenOption2"));
    m_InsertGenOption3 = new QRadioButton(tr("Just the SQL Statement"), page);
    m_InsertGenOption3->setObjectName(QStringLiteral("InsertGenOption3"));
    auto *generate = button(
        "GenerateInsertCode", tr("&Generate Code"), tr("Clicking this button causes the code to be generated"), page);
    auto *copy = button("cmdInsertCopyCode", tr("C&opy Code to Clipboard"),
        tr("This button copies the generated code to the windows clipboard"), page);
    auto *label10 = label("Label10", tr("Generated Code"), page);
    m_InsertCodeText = new CodeEditor(page);
    m_InsertCodeText->setObjectName(QStringLiteral("InsertCodeText"));

    auto *side = new QVBoxLayout;
    side->addWidget(label6);
    side->addWidget(m_ADOConnectionObjectName);
    side->addWidget(label7);
    side->addWidget(m_ADOCommandObjectName);
    side->addWidget(label8);
    side->addWidget(m_InsertGenOption1);
    side->addWidget(m_InsertGenOption2);
    side->addWidget(m_InsertGenOption3);
    side->addWidget(generate);
    side->addWidget(copy);
    side->addStretch();
    auto *code = new QVBoxLayout;
    code->addWidget(label10);
    code->addWidget(m_InsertCodeText, 1);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(side);
    layout->addLayout(code, 1);

    connect(generate, &QPushButton::clicked, this, &InsUpdDelWiz::GenerateInsertCodeClick);
    connect(copy, &QPushButton::clicked, this, &InsUpdDelWiz::copyCode);

    m_InsertGenOption1->setChecked(true);
    m_InsertCodeText->setLanguage(QStringLiteral("Basic"));
    return page;
}

// Each of the three commands opens a new, independent wizard of its kind on every invocation. The
// handlers capture nothing, and owner is passed on to registerHandler.
void InsUpdDelWiz::registerWindows(QObject *owner)
{
    Commands::registerHandler(
        CommandId::ShowInsertWizard, [] { ShowWizard(InsUpdDelWizText::Insert); }, owner);
    Commands::registerHandler(
        CommandId::ShowUpdateWizard, [] { ShowWizard(InsUpdDelWizText::Update); }, owner);
    Commands::registerHandler(
        CommandId::ShowDeleteWizard, [] { ShowWizard(InsUpdDelWizText::Delete); }, owner);
}

// The kind is set before the window shows, because the pages read m_wizType only when navigating
// and generating. Standalone, the wizard deletes itself when closed.
InsUpdDelWiz *InsUpdDelWiz::ShowWizard(int kind)
{
    auto *w = new InsUpdDelWiz;
    w->SetWizType(kind);
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(w);
        // A fixed border without a maximise button.
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        sub->show();
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    return w;
}

// The value is cut to qint16 before it is stored, so for example 70000 becomes 4464. The return
// value is always an empty QVariant.
QVariant InsUpdDelWiz::SetWizType(const QVariant &wizType)
{
    m_wizType = qint16(wizType.toInt());
    return {};
}

// Only the first and last captions change with the AS/400 mode. Whatever their text, those two
// boxes still feed the physical-files and DDS-logicals arguments of FillTableListGrid.
void InsUpdDelWiz::updateKindCaptions()
{
    const bool as400 = Session::instance().AS400SpecificMode();
    m_chkPhysicalFiles->setText(as400 ? tr("Physical Files") : tr("System Views"));
    m_chkSQLViews->setText(tr("SQL Views"));
    m_chkSQLTables->setText(tr("SQL Tables"));
    m_chkSQLAlias->setText(tr("SQL Alias"));
    m_chkDDSLogicals->setText(as400 ? tr("DDS Logicals") : tr("Synonyms"));
}

// If the catalog throws, the failure is shown as a catalog error, and the combo keeps whatever
// names were added before the exception.
void InsUpdDelWiz::loadLibraries()
{
    try {
        for (const LibDefPtr &lib : GetLibraries())
            m_comboLibList->addItem(lib->Name());
    } catch (const std::exception &e) {
        ErrDisplay::ErrDisp(QStringLiteral("Catalog Error"), QString::fromUtf8(e.what()), QString(), QString());
    }
}

void InsUpdDelWiz::showPage(QWidget *page)
{
    // The pages share one area: the new page takes it at once rather than at
    // the next layout pass, so that its controls have their places as it shows.
    const QRect area = m_pages->currentWidget()->geometry();
    // Relies on m_pages already having a current widget, which is true once the constructor has
    // added all four pages.
    m_pages->setCurrentWidget(page);
    page->setGeometry(area);
}

void InsUpdDelWiz::cmdRefreshTableListClick()
{
    // Ignored while any wizard is busy, so a second catalog fill cannot start inside the first
    // one's event processing.
    if (s_busy)
        return;
    const QString library = m_comboLibList->currentText();
    if (library.trimmed().isEmpty()) {
        inputError(QStringLiteral("You must specify a library in order to list tables."));
        return;
    }
    // Mode 0 searches names and 2 searches table text. With neither option checked, it falls back
    // to 0.
    const int mode = m_optTableName->isChecked() ? 0 : m_optTableText->isChecked() ? 2 : 0;
    {
        // Only the fill itself is marked busy, so the flag is already cleared when an error dialog
        // below opens.
        BusyScope busy(s_busy);
        Ombrix40MainMod::FillTableListGrid(library, *m_TableList, m_txtTableFilter->text(), mode,
            m_chkPhysicalFiles->isChecked(), m_chkDDSLogicals->isChecked(), m_chkSQLTables->isChecked(),
            m_chkSQLViews->isChecked(), m_chkSQLAlias->isChecked());
    }
    const LibDefPtr lib = GetLibrary(library);
    // A library that failed to load its tables shows its recorded error. A null library or a
    // successful load shows nothing.
    if (lib && !lib->TablesLoaded() && lib->LoadError())
        ErrDisplay::ErrDisp(QStringLiteral("Catalog Error"), lib->LoadError()->description(), QString(), QString());
    // Resets the column grid, because any columns it shows belong to the table of the previous
    // listing.
    Ombrix40MainMod::SetupColumnListGrid(*m_ColumnList);
    m_TableList->setFocus();
}

void InsUpdDelWiz::cmdAddLibraryClick()
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("AddLibraryInput"));
    dialog.setWindowTitle(tr("Add Library"));
    dialog.setLabelText(tr("Enter library name to add to list.  This does not add the library to your list of "
                           "AS/400 libraries, only to the Database Explorer"));
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The name is trimmed and uppercased, so "  mylib " is added as "MYLIB". A blank entry is
    // silently dropped.
    const QString name = dialog.textValue().trimmed().toUpper();
    if (name.isEmpty())
        return;
    // An exact duplicate of an existing entry is ignored without a message, leaving the current
    // selection unchanged.
    for (int i = 0; i < m_comboLibList->count(); ++i)
        if (m_comboLibList->itemText(i) == name)
            return;
    m_comboLibList->addItem(name);
    // The added library becomes current, but the table list is not refreshed until the user asks.
    m_comboLibList->setCurrentIndex(m_comboLibList->count() - 1);
}

bool InsUpdDelWiz::cmdRefreshColumnsClick()
{
    const int row = m_TableList->row();
    // Row 0 is the grid's header and -1 means no row, so only a data row names a table.
    if (row <= 0) {
        inputError(QStringLiteral("Must be pointing at a table in the table view to view the columns"));
        return false;
    }
    // Mode 0 filters on column name, 1 on the option labelled Column Header, and 2 on column text.
    const int mode = m_optColumnName->isChecked() ? 0 : m_optDataType->isChecked() ? 1 : 2;
    Ombrix40MainMod::FillColumnListGrid(chosenLibrary(), chosenTable(), *m_ColumnList, m_txtColumnFilter->text(), mode);
    // Returns false after showing the message, which lets NextClick stop on page 1.
    return true;
}

void InsUpdDelWiz::columnListClicked()
{
    if (m_skipColumnClick) {
        m_skipColumnClick = false;
        return;
    }
    // Clicks on the header row, or with no row, are ignored.
    const int row = m_ColumnList->row();
    if (row <= 0)
        return;
    const QString name = m_ColumnList->textMatrix(row, 0);
    // Duplicates are matched exactly and case-sensitively against the name in grid column 0.
    if (!m_ColSelectedList->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        inputError(QStringLiteral("Column already selected."));
        return;
    }
    m_ColSelectedList->addItem(name);
}

void InsUpdDelWiz::colSelectedListClicked(QListWidgetItem *item)
{
    // Deleting a QListWidgetItem also removes it from its list, so this single line is what
    // removes the clicked entry.
    delete item;
}

void InsUpdDelWiz::selectAllColumns()
{
    // Replaces the chosen list with every data row the grid currently shows, in grid order. If the
    // grid is filtered, only the filtered columns are chosen.
    m_ColSelectedList->clear();
    for (int r = 1; r < m_ColumnList->rows(); ++r)
        m_ColSelectedList->addItem(m_ColumnList->textMatrix(r, 0));
}

void InsUpdDelWiz::copyCode()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard is cleared before the editor's text is set, so nothing else remains on it.
    clipboard->clear();
    clipboard->setText(m_InsertCodeText->text());
}

QStringList InsUpdDelWiz::chosenColumns() const
{
    // The order is the order of the list, usually the order of clicking. That order carries into
    // the statement's column list and the parameters.
    QStringList list;
    for (int i = 0; i < m_ColSelectedList->count(); ++i)
        list << m_ColSelectedList->item(i)->text();
    return list;
}

QString InsUpdDelWiz::chosenLibrary() const
{
    // Library comes from grid column 6 and table name from column 0 of the current row. Both are
    // empty when no data row is current.
    const int row = m_TableList->row();
    return row > 0 ? m_TableList->textMatrix(row, 6) : QString();
}

QString InsUpdDelWiz::chosenTable() const
{
    const int row = m_TableList->row();
    return row > 0 ? m_TableList->textMatrix(row, 0) : QString();
}

QString InsUpdDelWiz::tableReference() const
{
    return InsUpdDelWizCatalog::tableReference(chosenLibrary(), chosenTable());
}

bool InsUpdDelWiz::LoadColumnInfo()
{
    // m_columnInfo is cleared by the catalog call even when it fails, so after a false return it
    // is empty.
    const std::optional<QString> error
        = InsUpdDelWizCatalog::loadColumnInfo(chosenLibrary(), chosenTable(), m_columnInfo);
    if (error) {
        ErrDisplay::ErrDisp(QStringLiteral("Catalog Error"), *error, QString(), QString());
        return false;
    }
    return true;
}

void InsUpdDelWiz::keepColumnsOfChosenTable()
{
    // The newline keeps library and table apart, and it means the key never equals the initially
    // empty m_loadedTableKey, so the first load always prunes.
    const QString key = chosenLibrary() + QLatin1Char('\n') + chosenTable();
    if (key == m_loadedTableKey)
        return;
    // Must run after LoadColumnInfo, because pruning checks the chosen names against the newly
    // loaded m_columnInfo.
    m_loadedTableKey = key;
    QStringList names;
    for (const InsUpdDelWizText::ColumnInfo &c : m_columnInfo)
        names << c.columnName.toString();
    // Walks backwards, so takeItem does not shift the positions of items not yet visited.
    for (int i = m_ColSelectedList->count() - 1; i >= 0; --i)
        if (!names.contains(m_ColSelectedList->item(i)->text()))
            delete m_ColSelectedList->takeItem(i);
}

QString InsUpdDelWiz::CreateInsertStatement() const
{
    // Insert and update text depends on the AS/400 session mode. Delete needs only the table and
    // the where text.
    return InsUpdDelWizText::insertStatement(
        tableReference(), chosenColumns(), Session::instance().AS400SpecificMode());
}

QString InsUpdDelWiz::CreateUpdateStatement() const
{
    return InsUpdDelWizText::updateStatement(
        tableReference(), chosenColumns(), m_WhereFrame->whereText(), Session::instance().AS400SpecificMode());
}

QString InsUpdDelWiz::CreateDeleteStatement() const
{
    return InsUpdDelWizText::deleteStatement(tableReference(), m_WhereFrame->whereText());
}

void InsUpdDelWiz::make_parms(QStringList &lines) const
{
    // Combines the chosen columns with their loaded catalog details and the command object name
    // typed on the generator page.
    InsUpdDelWizText::makeParms(chosenColumns(), m_columnInfo, m_ADOCommandObjectName->text(), lines);
}

void InsUpdDelWiz::enterGenerator(const QString &caption)
{
    showPage(m_InsertGeneratorFrame);
    setWindowTitle(caption);
    // Clears code left from earlier choices, so the editor shows nothing until Generate is pressed
    // again.
    m_InsertCodeText->setText(QString());
    m_Nextcmd->setEnabled(false);
    m_Finishcmd->setEnabled(true);
}

void InsUpdDelWiz::NextClick()
{
    if (s_busy)
        return;
    // Page numbers by kind are: Insert 1, 2, 3 (generator); Update 1, 2, 3 (where), 4 (generator);
    // Delete 1, 3 (where), 4 (generator).
    const bool isDelete = m_wizType == InsUpdDelWizText::Delete;
    switch (m_wizPage) {
    case 1: {
        const int row = m_TableList->row();
        if (row == -1 || row == 0) {
            inputError(QStringLiteral("Please select a table before selecting the next button"));
            return;
        }
        // The busy scope may let events run, during which the window can be closed and deleted.
        // The guard stops the code below from touching a destroyed wizard.
        const QPointer<InsUpdDelWiz> self(this);
        {
            BusyScope busy(s_busy);
            // Either failure has already shown its own message, and the early return still clears
            // the busy flag through the scope's destructor.
            if (!cmdRefreshColumnsClick() || !LoadColumnInfo())
                return;
        }
        if (!self)
            return;
        // Pruning and the where-page refresh run on every advance from page 1, so changing the
        // table on return drops choices it cannot support.
        keepColumnsOfChosenTable();
        m_WhereFrame->RefreshWhereColumns();
        if (isDelete) {
            m_wizPage = 3;
            setWindowTitle(tr("Statement Wizard - Where Clause"));
            showPage(m_WhereFrame);
        } else {
            m_wizPage = 2;
            setWindowTitle(tr("Statement Wizard - Choose Columns"));
            showPage(m_ColumnListFrame);
        }
        m_Prevcmd->setEnabled(true);
        break;
    }
    case 2:
        // At least one chosen column is required. Update gets the longer wording, Insert the short
        // one.
        if (m_ColSelectedList->count() == 0) {
            inputError(m_wizType == InsUpdDelWizText::Update
                    ? QStringLiteral("No columns Selected! Please select some columns before attempting to continue.")
                    : QStringLiteral("No columns selected!"));
            return;
        }
        m_wizPage = 3;
        if (m_wizType == InsUpdDelWizText::Update) {
            setWindowTitle(tr("Statement Wizard - Where Clause"));
            showPage(m_WhereFrame);
        } else {
            enterGenerator(tr("Statement Wizard - Insert Statement Generator"));
        }
        break;
    case 3:
        // For an insert, page 3 is already the generator, so there is no further page.
        if (m_wizType == InsUpdDelWizText::Insert)
            return;
        m_wizPage = 4;
        enterGenerator(isDelete ? tr("Statement Wizard - Delete Statement Generator")
                                : tr("Statement Wizard - Update Statement Generator"));
        break;
    default:
        break;
    }
}

void InsUpdDelWiz::PrevClick()
{
    if (s_busy)
        return;
    // Going back changes only the page, title and buttons. The chosen columns, where text and
    // generated code stay as they were.
    const QString chooseTable = tr("Statement Wizard - Choose Table");
    const QString chooseColumns = tr("Statement Wizard - Choose Columns");
    switch (m_wizPage) {
    case 4:
        m_wizPage = 3;
        setWindowTitle(tr("Statement Wizard - Where Clause"));
        showPage(m_WhereFrame);
        m_Nextcmd->setEnabled(true);
        m_Finishcmd->setEnabled(false);
        break;
    case 3:
        m_Finishcmd->setEnabled(false);
        m_Nextcmd->setEnabled(true);
        // A delete has no column page, so going back from its where page returns to the table
        // page.
        if (m_wizType == InsUpdDelWizText::Delete) {
            m_wizPage = 1;
            setWindowTitle(chooseTable);
            showPage(m_TableListFrame);
            m_Prevcmd->setEnabled(false);
        } else {
            // For an insert this leaves the generator (its page 3). For an update it leaves the
            // where page.
            m_wizPage = 2;
            setWindowTitle(chooseColumns);
            showPage(m_ColumnListFrame);
        }
        break;
    case 2:
        m_wizPage = 1;
        m_Prevcmd->setEnabled(false);
        setWindowTitle(chooseTable);
        showPage(m_TableListFrame);
        break;
    default:
        break;
    }
}

void InsUpdDelWiz::GenerateInsertCodeClick()
{
    if (s_busy)
        return;
    QString statement;
    // Any kind other than Insert or Update builds a delete statement.
    switch (m_wizType) {
    case InsUpdDelWizText::Insert:
        statement = CreateInsertStatement();
        break;
    case InsUpdDelWizText::Update:
        statement = CreateUpdateStatement();
        break;
    default:
        statement = CreateDeleteStatement();
        break;
    }
    // Only a delete whose where text has no condition, according to hasWhere, asks for
    // confirmation. No is the default answer, and anything but Yes abandons generation.
    if (m_wizType == InsUpdDelWizText::Delete && !InsUpdDelWizText::hasWhere(m_WhereFrame->whereText())) {
        UserPrompt::Question question;
        question.title = tr("Statement Wizard");
        question.text = tr("The DELETE statement has no where clause: it deletes every row of the table.\n\n"
                           "Generate it anyway?");
        question.buttons = UserPrompt::Yes | UserPrompt::No;
        question.icon = UserPrompt::Icon::Warning;
        question.defaultButton = UserPrompt::No;
        if (UserPrompt::current().ask(question) != UserPrompt::Yes)
            return;
    }
    // The first checked option wins. With neither of the first two checked, only the statement is
    // produced.
    const InsUpdDelWizCode::Option option = m_InsertGenOption1->isChecked() ? InsUpdDelWizCode::VBScript
        : m_InsertGenOption2->isChecked()                                   ? InsUpdDelWizCode::VisualBasic
                                                                            : InsUpdDelWizCode::StatementOnly;
    InsUpdDelWizCode::Derived derived;
    {
        BusyScope busy(s_busy);
        // The main connection is used only to derive the statement's parameters, and that call is
        // what marks the window busy.
        derived = InsUpdDelWizCode::deriveParameters(Session::instance().MainConnection(), statement);
    }
    if (!derived.ok) {
        ErrDisplay::ErrDisp(QStringLiteral("Statement Generator Error"),
            QStringLiteral("The statement is invalid.  I have placed it into the box.  Here is the error: ")
                + derived.error,
            QString(), QString());
        // On failure the raw statement is shown as SQL so it can be corrected by hand, and the
        // chosen option is not applied.
        m_InsertCodeText->setLanguage(QStringLiteral("SQL"));
        m_InsertCodeText->setText(statement);
        return;
    }
    // The statement is turned into Basic literal text and then wrapped. codeText receives both the
    // raw and the wrapped form, with the object names, the chosen columns and the derived
    // parameters.
    const QString wrapped = WrapStatementForVB(InsUpdDelWizCode::basicLiteralText(statement));
    m_InsertCodeText->setLanguage(InsUpdDelWizCode::language(option));
    m_InsertCodeText->setText(InsUpdDelWizCode::codeText(m_wizType, option, statement, wrapped,
        m_ADOConnectionObjectName->text(), m_ADOCommandObjectName->text(), chosenColumns(), derived.parameters));
}
