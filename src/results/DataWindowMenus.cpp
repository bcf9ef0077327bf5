// The result window's menus and toolbar. Every item is made here, disabled
// unless a command family connects it: each family finds its items by name.
#include "DataWindow.h"

#include "MenuKeys.h"
#include "ToolbarIcons.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

QAction *DataWindow::addMenuItem(
    QMenu *menu, const char *name, const QString &caption, const QKeySequence &key, bool enabled)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setEnabled(enabled);
    m_menuActions.insert(a->objectName(), a);
    return a;
}

void DataWindow::bindItem(QAction *item, std::function<void()> command)
{
    if (!item)
        return;
    item->setEnabled(true);
    connect(item, &QAction::triggered, this, [command = std::move(command)] { command(); });
}

void DataWindow::buildMenus()
{
    // New, Open, Save, Save As, Page Setup and Print stay disabled: a result
    // window has no file of its own. Close and Exit: DataWindowFileCommands.
    auto *file = new QMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addMenuItem(file, "mnuFileNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    addMenuItem(file, "mnuFileOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    addMenuItem(file, "mnuFileClose", QStringLiteral("&Close"));
    addMenuItem(file, "mnuFileSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    addMenuItem(file, "mnuFileSaveAs", QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    file->addSeparator();
    addMenuItem(file, "mnuFilePageSetup", QStringLiteral("Page Set&up..."));
    addMenuItem(file, "mnuFilePrint", QStringLiteral("&Print..."));
    file->addSeparator();
    addMenuItem(file, "mnuFileExit", QStringLiteral("E&xit Program"));

    // Cut, Copy, Paste, Select All and the HTML copy belong to the clipboard
    // commands; Find, Replace, Undo, Redo and Record Macro have no use here.
    auto *edit = new QMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    addMenuItem(edit, "mnuEditCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    addMenuItem(edit, "mnuEditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addMenuItem(edit, "mnuEditPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    addMenuItem(edit, "mnuEditFind", QStringLiteral("&Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    addMenuItem(edit, "mnuEditReplace", QStringLiteral("R&eplace"), QKeySequence(Qt::CTRL | Qt::Key_E));
    addMenuItem(edit, "mnuEditSelectAll", QStringLiteral("&Select All (Including Headers)"));
    addMenuItem(edit, "mnuEditHTMLCopy", QStringLiteral("Copy Data as &HTML Table"));
    edit->addSeparator();
    addMenuItem(edit, "mnuEditUndo", QStringLiteral("&Undo"));
    addMenuItem(edit, "mnuEditRedo", QStringLiteral("&Redo"));
    addMenuItem(edit, "mnuEditRecordMacro", QStringLiteral("Record &Macro"));

    m_dataWindowMenu = new QMenu(QStringLiteral("&Data Window"));
    m_dataWindowMenu->setObjectName(QStringLiteral("mnuDataWindow"));
    QMenu *dw = m_dataWindowMenu;
    // The property sheets, and the CREATE TABLE text with the clipboard commands.
    addMenuItem(dw, "mnuDWConnectionProperties", QStringLiteral("&Connection Properties"));
    addMenuItem(dw, "mnuDWCommandProperties", QStringLiteral("C&ommand Properties"));
    addMenuItem(dw, "mnuDWRecordsetProperties", QStringLiteral("&Recordset Properties"));
    addMenuItem(dw, "mnuDWFieldInformation", QStringLiteral("Field &Information"));
    addMenuItem(dw, "mnuDWParmInformation", QStringLiteral("&Parameter Information"));
    addMenuItem(dw, "mnuDWBuildSQLCreate", QStringLiteral("Build Create Table Statement from Output"));
    dw->addSeparator();
    // Reading: DataWindowReader. Charts of the selection.
    addMenuItem(dw, "mnuDWFetchRemaining", QStringLiteral("&Fetch Remaining Records"));
    addMenuItem(dw, "mnuDWGraphSelectedCells", QStringLiteral("Graph Selected Cells"));
    dw->addSeparator();
    // Totals, column formats, groups, record numbers and merging.
    QMenu *total = dw->addMenu(QStringLiteral("Total Current Column"));
    total->setObjectName(QStringLiteral("mnuDWTotal"));
    addMenuItem(total, "mnuDWTotalSum", QStringLiteral("Sum"), QKeySequence(Qt::CTRL | Qt::Key_T));
    addMenuItem(total, "mnuDWTotalMin", QStringLiteral("Minimum"));
    addMenuItem(total, "mnuDWTotalMax", QStringLiteral("Maximum"));
    addMenuItem(total, "mnuDWTotalPercent", QStringLiteral("Percent"));
    addMenuItem(total, "mnuDWTotalStdDev", QStringLiteral("Standard Deviation"));
    addMenuItem(total, "mnuDWTotalVar", QStringLiteral("Variance"));
    addMenuItem(total, "mnuDWTotalCount", QStringLiteral("Count"));
    QMenu *format = dw->addMenu(QStringLiteral("&Format Column"));
    format->setObjectName(QStringLiteral("mnuDWFormat"));
    addMenuItem(format, "mnuDWFormatPercentage", QStringLiteral("Percentage"));
    addMenuItem(format, "mnuDWFormatNoDecimals", QStringLiteral("No Decimals"));
    addMenuItem(format, "mnuDWFormatFixed2", QStringLiteral("Fixed, 2 decimal"));
    addMenuItem(format, "mnuDWFormatCurrency", QStringLiteral("&Currency"));
    addMenuItem(dw, "mnuDWGroupBy", QStringLiteral("Group by Current Column"), QKeySequence(Qt::CTRL | Qt::Key_G));
    QAction *hide = addMenuItem(
        dw, "mnuDWHideRecordNumbers", QStringLiteral("Hide Record Numbers"), QKeySequence(Qt::CTRL | Qt::Key_H));
    hide->setCheckable(true);
    addMenuItem(dw, "mnuDWMergeColumn", QStringLiteral("Merge Current Column"), QKeySequence(Qt::CTRL | Qt::Key_M));

    using SharedMenus::WindowKind;
    m_menus = { file, edit, m_dataWindowMenu, SharedMenus::buildToolsMenu(this, WindowKind::ResultWindow),
        SharedMenus::buildEnvironmentMenu(this, WindowKind::ResultWindow),
        SharedMenus::buildWindowMenu(this, WindowKind::ResultWindow),
        SharedMenus::buildHelpMenu(this, WindowKind::ResultWindow) };
    // The keys reach their items from the grid and every other control, and only
    // in the result window the user works in.
    MenuKeys::install(this, m_menus);
}

void DataWindow::buildToolBar()
{
    // Copy: the clipboard commands; Print, Save, SortRec, ViewReport and
    // SortAsc: the grid-report commands; FetchRest: DataWindowReader.
    const struct
    {
        const char *key;
        const char *tip;
    } buttons[] = {
        { "Copy", "Copy selected cell(s) to clipboard" },
        { nullptr, nullptr },
        { "Print", "Setup Print" },
        { "Save", "Save results" },
        { nullptr, nullptr },
        { "SortRec", "Sort by R#" },
        { "FetchRest", "Retrieve remaining records" },
        { "ViewReport", "Configure Grid/Report" },
        { nullptr, nullptr },
        { "SortAsc", "Toggle Sort" },
    };
    for (const auto &b : buttons) {
        if (!b.key) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction *a = m_toolBar->addAction(ToolbarIcons::icon(QString::fromLatin1(b.key)), QString::fromLatin1(b.key));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setEnabled(false);
        m_toolbarButtons.insert(a->objectName(), a);
    }
}
