/*
 * A single tool window for composing a formula in a code editor, fed from two tabs: a list of
 * functions grouped by class and a grid of a table's columns read from the catalog.
 * Double-clicking a function or a column row inserts its text at the editor's selection, and a
 * right-button drag from the grid carries column names, or a copied cell block, to any drop
 * target. The grid keeps its own lit cell, tracked in m_litRow and m_litCol, which prepareGrid
 * resets and fgColumns_EnterCell moves. The Formula menu's two check items, found by object name
 * in m_menuActions, decide what a drag carries.
 */
#include "FormulaHelper.h"

#include "CatalogModel.h"
#include "CodeEditor.h"
#include "ColDef.h"
#include "EditorAssistHandlers.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "MenuKeys.h"
#include "Ombrix40MainMod.h"
#include "TableDef.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <exception>

namespace {

// The one open window; being a QPointer it becomes null when the window is deleted on close, so
// the next ShowFormulaHelper builds a fresh one.
QPointer<FormulaHelper> s_instance;

// Every layout figure in this file is written in twips and turned into pixels here.
int px(double twips)
{
    return omb::twipsToPixels(twips);
}

// Blue and white as the grid's current cell shows them (Windows colour values).
constexpr quint32 Blue = 16711680;
constexpr quint32 White = 16777215;

// Ten headings and ten alignments, one per grid column; prepareGrid and the width loop in
// cmdColumnsRefresh_Click both count to ten to match.
const char *const Headings[] = { " Column Name ", " Pos ", " Type ", " Len ", " Prec ", " Null? ", " Default? ",
    " Description ", " System Name ", " Header Text " };
const int Alignments[] = { omb::flex::AlignLeftCenter, omb::flex::AlignRightCenter, omb::flex::AlignLeftCenter,
    omb::flex::AlignRightCenter, omb::flex::AlignRightCenter, omb::flex::AlignCenterCenter,
    omb::flex::AlignCenterCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter };

// A null or invalid value gives an empty cell rather than the text of a null variant.
QString nullableText(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// Builds the widgets, lays them out at fixed twip positions, then builds the menus before
// Form_Load, because dragText later looks up the Formula menu's actions by name.
FormulaHelper::FormulaHelper(QWidget *parent)
    : QWidget(parent)
{
    m_ssTab1 = new QTabWidget(this);
    auto *functionsTab = new QWidget;
    auto *columnsTab = new QWidget;
    m_columnFunctions = new QComboBox(functionsTab);
    m_columnFuns = new QListWidget(functionsTab);
    m_libraryList = new QComboBox(columnsTab);
    m_txtTableName = new QLineEdit(columnsTab);
    m_cmdColumnsRefresh = new QPushButton(tr("&Refresh"), columnsTab);
    m_fgColumns = new omb::FlexGrid(columnsTab);
    m_label1 = new QLabel(tr("Current Formula"), this);
    m_rtfText = new CodeEditor(this);

    setObjectName(QStringLiteral("FormulaHelper"));
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    m_columnFunctions->setObjectName(QStringLiteral("ColumnFunctions"));
    m_columnFuns->setObjectName(QStringLiteral("ColumnFuns"));
    m_libraryList->setObjectName(QStringLiteral("LibraryList"));
    m_txtTableName->setObjectName(QStringLiteral("txtTableName"));
    m_cmdColumnsRefresh->setObjectName(QStringLiteral("cmdColumnsRefresh"));
    m_fgColumns->setObjectName(QStringLiteral("fgColumns"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_rtfText->setObjectName(QStringLiteral("rtfText"));

    m_ssTab1->addTab(functionsTab, tr("Functions/Scalars"));
    m_ssTab1->addTab(columnsTab, tr("Columns"));
    m_ssTab1->setGeometry(0, 0, px(6570), px(2610));
    m_columnFunctions->setGeometry(px(72), px(96), px(3960), px(315));
    m_columnFuns->setGeometry(px(72), px(468), px(6360), px(1620));
    m_libraryList->setGeometry(px(48), px(72), px(1788), px(315));
    m_txtTableName->setGeometry(px(1920), px(72), px(1788), px(288));
    m_cmdColumnsRefresh->setGeometry(px(3864), px(90), px(996), px(276));
    m_fgColumns->setGeometry(px(60), px(450), px(6420), px(1830));
    m_label1->move(0, px(2592));
    m_label1->adjustSize();
    m_rtfText->setGeometry(0, px(2760), px(6564), px(1692));
    setFixedSize(px(6585), px(4485));

    m_columnFunctions->setEditable(false);
    m_columnFunctions->setToolTip(tr("Chaning this combo box changes the available functions"));
    m_columnFuns->setToolTip(tr("Clicking a function causes it to be placed in the current where clause"));
    m_libraryList->setEditable(true);
    m_libraryList->setEditText(QStringLiteral("Library"));
    m_txtTableName->setText(QStringLiteral("TableName"));
    m_rtfText->setFont(QFont(QStringLiteral("Courier New")));

    buildMenus();

    connect(m_columnFunctions, &QComboBox::activated, this, [this] { ColumnFunctions_Click(); });
    connect(m_columnFuns, &QListWidget::itemDoubleClicked, this, [this] { ColumnFuns_DblClick(); });
    connect(m_cmdColumnsRefresh, &QPushButton::clicked, this, [this] { cmdColumnsRefresh_Click(); });
    connect(m_fgColumns, &omb::FlexGrid::dblClick, this, [this] { fgColumns_DblClick(); });
    connect(m_fgColumns, &omb::FlexGrid::rowColChange, this, [this] { fgColumns_EnterCell(); });
    // The filter on the grid's viewport is what sees the right-button press, move and release that
    // make up a drag.
    m_fgColumns->viewport()->installEventFilter(this);

    // Closing deletes the window, which also clears s_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Formula Editor"));
    Form_Load();
}

// The menus are created without a parent, so the window owns them through m_menus and deletes them
// here.
FormulaHelper::~FormulaHelper()
{
    qDeleteAll(m_menus);
}

FormulaHelper *FormulaHelper::instance()
{
    return s_instance;
}

// Creates the window only when none exists; with a main frame it lives in an MDI sub-window shown
// as a tool window, otherwise it is a top-level window. Either way it is then shown, raised and,
// in an MDI area, made the active sub-window.
FormulaHelper *FormulaHelper::ShowFormulaHelper()
{
    if (!s_instance) {
        s_instance = new FormulaHelper;
        if (Ombrix40MainMod::MainFrame) {
            QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(s_instance);
            sub->setWindowFlags(
                Qt::SubWindow | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
            sub->adjustSize();
        }
    }
    FormulaHelper *w = s_instance;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
        sub->show();
        sub->raise();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    w->show();
    w->raise();
    return w;
}

// Registers ShowFormulaHelper as the handler of its command, with owner passed along to the
// registry.
void FormulaHelper::registerCommand(QObject *owner)
{
    Commands::registerHandler(
        CommandId::ShowFormulaHelper, [] { ShowFormulaHelper(); }, owner);
}

// Records each item by object name so that dragText and other lookups can find it later.
QAction *FormulaHelper::addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &key)
{
    QAction *a = SharedMenus::addItem(menu, name, caption, key);
    m_menuActions.insert(a->objectName(), a);
    return a;
}

void FormulaHelper::buildMenus()
{
    auto *file = new QMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    // A formula has no file of its own: these stay disabled.
    for (const auto &[name, caption, key] : std::initializer_list<std::tuple<const char *, QString, QKeySequence>> {
             { "mnuFileNew", tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N) },
             { "mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O) },
             { "mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S) },
             { "mnuFileSaveAs", tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A) },
             { "mnuFilePageSetup", tr("Page Set&up..."), QKeySequence() },
             { "mnuFilePrint", tr("&Print..."), QKeySequence() } })
        addMenuItem(file, name, caption, key)->setEnabled(false);
    // Closes the MDI sub-window when there is one, so that the frame and not just the inner widget
    // goes away.
    QAction *close = addMenuItem(file, "mnuFileClose", tr("&Close"));
    connect(close, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            this->close();
    });
    file->addSeparator();
    SharedMenus::bindCommand(addMenuItem(file, "mnuFileExit", tr("E&xit Program")), CommandId::ShutdownProgram);

    auto *edit = new QMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    connect(addMenuItem(edit, "mnuEditCut", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X)), &QAction::triggered, this,
        [this] { mnuEditCut_Click(); });
    connect(addMenuItem(edit, "mnuEditCopy", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)), &QAction::triggered,
        this, [this] { mnuEditCopy_Click(); });
    connect(addMenuItem(edit, "mnuEditPaste", tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)), &QAction::triggered,
        this, [this] { mnuEditPaste_Click(); });
    connect(addMenuItem(edit, "mnuEditFind", tr("&Find"), QKeySequence(Qt::CTRL | Qt::Key_F)), &QAction::triggered,
        this, [this] { m_rtfText->executeCommand(CodeEditor::CmdFind); });
    connect(addMenuItem(edit, "mnuEditReplace", tr("R&eplace"), QKeySequence(Qt::CTRL | Qt::Key_E)),
        &QAction::triggered, this, [this] { m_rtfText->executeCommand(CodeEditor::CmdFindReplace); });
    edit->addSeparator();
    connect(addMenuItem(edit, "mnuEditUndo", tr("&Undo")), &QAction::triggered, this, [this] { m_rtfText->undo(); });
    connect(addMenuItem(edit, "mnuEditRedo", tr("&Redo")), &QAction::triggered, this, [this] { m_rtfText->redo(); });
    edit->addSeparator();
    connect(addMenuItem(edit, "mnuEditRecordMacro", tr("Record &Macro")), &QAction::triggered, this,
        [this] { m_rtfText->executeCommand(CodeEditor::CmdRecordMacro); });

    auto *formula = new QMenu(tr("&Formula"));
    formula->setObjectName(QStringLiteral("mnuFormula"));
    // Checked at start: a drag carries column names rather than a block of cells.
    QAction *limit = addMenuItem(formula, "mnuFormulaLimitDrag", tr("&Limit Drag to Column Names"));
    limit->setCheckable(true);
    limit->setChecked(true);
    QAction *alias = addMenuItem(formula, "mnuFormulaIncludeAlias", tr("&Include Text as Alias"));
    alias->setCheckable(true);

    using SharedMenus::WindowKind;
    QMenu *tools = SharedMenus::buildToolsMenu(this, WindowKind::FormulaEditor);
    // Only named Tools items go into the lookup map; unnamed ones such as separators are skipped.
    for (QAction *a : tools->actions())
        if (!a->objectName().isEmpty())
            m_menuActions.insert(a->objectName(), a);
    m_menus = { file, edit, tools, formula, SharedMenus::buildEnvironmentMenu(this, WindowKind::FormulaEditor),
        SharedMenus::buildWindowMenu(this, WindowKind::FormulaEditor),
        SharedMenus::buildHelpMenu(this, WindowKind::FormulaEditor) };
    MenuKeys::install(this, m_menus);
}

// Resets the grid to a single header row with no fixed rows or columns. Each column's design width
// comes from its heading length, so " Pos " with 5 characters gets 5 * 114 + 342 = 912.
void FormulaHelper::prepareGrid()
{
    omb::FlexGrid &g = *m_fgColumns;
    g.setRedraw(false);
    g.clear();
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setRows(1);
    g.setCols(10);
    for (int c = 0; c < 10; ++c) {
        const QString heading = QString::fromLatin1(Headings[c]);
        g.setTextMatrix(0, c, heading);
        g.setColAlignment(c, Alignments[c]);
        g.setColWidth(c, int(heading.size()) * 114 + 342);
        g.setCell(omb::FlexGridModel::CellAlignment, 0, c, omb::flex::AlignCenterCenter);
    }
    g.setAllowUserResizing(1);
    g.setRedraw(true);
    // The old lit cell is gone with the cleared grid, so nothing is left for fgColumns_EnterCell
    // to restore.
    m_litRow = m_litCol = -1;
}

void FormulaHelper::Form_Load()
{
    // The grid's selection colours match the lit cell's blue on white set by fgColumns_EnterCell.
    QPalette palette = m_fgColumns->palette();
    palette.setColor(QPalette::Highlight, omb::fromWinColor(Blue));
    palette.setColor(QPalette::HighlightedText, omb::fromWinColor(White));
    m_fgColumns->setPalette(palette);
    m_dragArmed = false;

    try {
        for (const LibDefPtr &lib : GetLibraries())
            m_libraryList->addItem(lib->Name());
    } catch (const std::exception &) {
        // Without a connection the list stays empty; a library can still be typed.
    }
    // Adding the first library to the editable combo makes it current and replaces the edit text,
    // so the prompt text is put back afterwards.
    m_libraryList->setEditText(QStringLiteral("Library"));
    prepareGrid();

    if (const ombEditorCls *assist = Ombrix40MainMod::EditorAssist) {
        m_columnFunctions->addItems(assist->TTClasses());
        // Selecting the first class and filling the function list at once means the Functions tab
        // never opens empty when classes exist.
        if (m_columnFunctions->count() > 0) {
            m_columnFunctions->setCurrentIndex(0);
            ColumnFunctions_Click();
        }
    }
    EditorAssistHandlers::chooseLanguage(m_rtfText, Ombrix40MainMod::EditorAssist);
    m_assistHandlers = new EditorAssistHandlers(m_rtfText, Ombrix40MainMod::EditorAssist, this);
    m_assistHandlers->setDropAction(EditorAssistHandlers::DropTakesFocus);
    m_rtfText->setTabWidth(2);
    m_rtfText->setWrapMode(QsciScintilla::WrapNone);
}

// Every close is accepted; there is nothing in the window to save.
void FormulaHelper::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void FormulaHelper::ColumnFunctions_Click()
{
    // Clears the list first so that an absent assist object leaves it empty rather than stale.
    m_columnFuns->clear();
    if (const ombEditorCls *assist = Ombrix40MainMod::EditorAssist)
        m_columnFuns->addItems(assist->ItemsInClass(m_columnFunctions->currentText()));
}

// Replaces the selection and leaves the caret just after the inserted text. The range is first
// ordered start before end, since a selection made backwards reports its end first. Inserting
// "SUM(" at column 3 puts the caret at column 7; the clamp to the line's length covers inserted
// text that holds a line break.
void FormulaHelper::insertAtSelection(const QString &text)
{
    CodeRange s = m_rtfText->selectionRange();
    if (CodeRange::before(s.endLine, s.endColumn, s.startLine, s.startColumn)) {
        std::swap(s.startLine, s.endLine);
        std::swap(s.startColumn, s.endColumn);
    }
    m_rtfText->replaceSelection(text);
    const int column = std::min(s.startColumn + int(text.size()), int(m_rtfText->lineText(s.startLine).size()));
    m_rtfText->setSelectionRange({ s.startLine, column, s.startLine, column }, false);
}

void FormulaHelper::ColumnFuns_DblClick()
{
    const ombEditorCls *assist = Ombrix40MainMod::EditorAssist;
    const QListWidgetItem *item = m_columnFuns->currentItem();
    // Nothing is inserted when there is no assist object, no current item or an empty replacement,
    // but focus still returns to the editor.
    const QString answer = assist && item ? assist->GetReplaceMentText(item->text()) : QString();
    if (!answer.isEmpty())
        insertAtSelection(answer);
    m_rtfText->setFocus();
}

// Checks the library, then the table, each with its own message, and only then asks the catalog.
void FormulaHelper::cmdColumnsRefresh_Click()
{
    const QString library = m_libraryList->currentText().trimmed();
    if (library.isEmpty()) {
        ErrDisplay::ErrDisp(QStringLiteral("User Error"),
            QStringLiteral("You must select or enter a library and table name to retrieve columns."), QString(),
            QString());
        return;
    }
    const QString table = m_txtTableName->text().trimmed();
    if (table.isEmpty()) {
        ErrDisplay::ErrDisp(QStringLiteral("User Error"),
            QStringLiteral("You must enter a table name to retrieve columns."), QString(), QString());
        return;
    }
    ColumnCollection *columns = nullptr;
    try {
        // Only a library the catalog knows: a mistyped name must not become a
        // library of the program-wide catalog.
        if (GetLibraries().Contains(library)) {
            if (const TableDefPtr t = GetLibrary(library)->Table(table))
                columns = &t->Columns();
        }
    } catch (const std::exception &) {
        // A catalog error is reported the same way as an unknown library or table.
        columns = nullptr;
    }
    if (!columns) {
        ErrDisplay::ErrDisp(
            QStringLiteral("User Error"), QStringLiteral("Bad Library/Table Name"), QString(), QString());
        return;
    }
    prepareGrid();
    omb::FlexGrid &g = *m_fgColumns;
    g.setRedraw(false);
    for (const ColDefPtr &c : *columns) {
        g.addRow(QStringList { c->Name(), QString::number(c->colnum()), c->dtype(), nullableText(c->CMaxLng()),
            nullableText(c->nPrec()), boolText(c->Nullable()), boolText(c->HasDefault()), c->Text(), c->QualName(),
            c->Heading() });
    }
    // The header row becomes fixed only now, after the rows are added, so the headings stay on top
    // while scrolling.
    g.setFixedRows(1);
    g.setFixedCols(0);
    // Wider than the design where a column's texts need it, never narrower.
    for (int c = 0; c < 10; ++c) {
        const int design = g.colWidth(c);
        g.autoSize(c);
        g.setColWidth(c, std::max(design, g.colWidth(c)));
    }
    // With data, the first data row is selected and the grid takes focus; with only the header,
    // the header cell is selected, which fgColumns_EnterCell then leaves unlit.
    if (g.rows() > 1) {
        g.select(1, 0);
        g.setFocus();
    } else {
        g.select(0, 0);
    }
    g.setRedraw(true);
    fgColumns_EnterCell();
}

// Restores the previous lit cell to black on white if it still lies inside the grid, then lights
// the current cell in white on blue unless it is in a fixed row.
void FormulaHelper::fgColumns_EnterCell()
{
    omb::FlexGrid &g = *m_fgColumns;
    if (m_litRow >= 0 && m_litRow < g.rows() && m_litCol >= 0 && m_litCol < g.cols()) {
        g.setCell(omb::FlexGridModel::CellBackColor, m_litRow, m_litCol, omb::fromWinColor(White));
        g.setCell(omb::FlexGridModel::CellForeColor, m_litRow, m_litCol, omb::fromWinColor(0));
    }
    m_litRow = g.row();
    m_litCol = g.col();
    if (m_litRow >= g.fixedRows() && m_litRow < g.rows() && m_litCol >= 0 && m_litCol < g.cols()) {
        g.setCell(omb::FlexGridModel::CellBackColor, m_litRow, m_litCol, omb::fromWinColor(Blue));
        g.setCell(omb::FlexGridModel::CellForeColor, m_litRow, m_litCol, omb::fromWinColor(White));
    }
}

void FormulaHelper::fgColumns_DblClick()
{
    // Inserts the Column Name of the current data row; a double-click on the header row inserts
    // nothing.
    const omb::FlexGrid &g = *m_fgColumns;
    if (g.row() >= g.fixedRows() && g.row() < g.rows())
        insertAtSelection(g.textMatrix(g.row(), 0));
    m_rtfText->setFocus();
}

void FormulaHelper::mnuEditCopy_Click()
{
    // When focus is in the grid, the selected cell block is copied, with its corners ordered so
    // that a selection made upward or leftward still gives a valid rectangle; otherwise the
    // editor's selection is copied, if any.
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == m_fgColumns || m_fgColumns->isAncestorOf(focus))) {
        const omb::FlexGrid &g = *m_fgColumns;
        QGuiApplication::clipboard()->setText(g.gridModel()->clipText({ std::min(g.row(), g.rowSel()),
            std::min(g.col(), g.colSel()), std::max(g.row(), g.rowSel()), std::max(g.col(), g.colSel()) }));
        return;
    }
    if (m_rtfText->hasSelection())
        QGuiApplication::clipboard()->setText(m_rtfText->selectedText());
}

// Cut and paste act only on the editor; the grid is read-only.
void FormulaHelper::mnuEditCut_Click()
{
    if (!m_rtfText->hasSelection())
        return;
    QGuiApplication::clipboard()->setText(m_rtfText->selectedText());
    m_rtfText->replaceSelection(QString());
}

void FormulaHelper::mnuEditPaste_Click()
{
    m_rtfText->replaceSelection(QGuiApplication::clipboard()->text());
}

// With the Formula menu's limit item unchecked, a drag carries the selected cell block as clip
// text. Checked, it carries the Column Name of each selected row, one per line joined by " ,\r\n",
// and with the alias item checked a non-empty Description is added, so a row CUSTNO described
// "Customer" gives CUSTNO AS "Customer".
QString FormulaHelper::dragText() const
{
    const omb::FlexGrid &g = *m_fgColumns;
    // The row range is ordered and its start kept at zero or above.
    const int r1 = std::max(std::min(g.row(), g.rowSel()), 0);
    const int r2 = std::max(g.row(), g.rowSel());
    QAction *limit = m_menuActions.value(QStringLiteral("mnuFormulaLimitDrag"));
    QAction *alias = m_menuActions.value(QStringLiteral("mnuFormulaIncludeAlias"));
    if (!limit->isChecked())
        return g.gridModel()->clipText({ r1, std::min(g.col(), g.colSel()), r2, std::max(g.col(), g.colSel()) });
    QStringList items;
    for (int r = r1; r <= r2 && r < g.rows(); ++r) {
        QString item = g.textMatrix(r, 0);
        const QString description = g.textMatrix(r, 7).trimmed();
        if (alias->isChecked() && !description.isEmpty())
            item += QStringLiteral(" AS \"") + description + QLatin1Char('"');
        items << item;
    }
    return items.join(QStringLiteral(" ,\r\n"));
}

// A drag starts only after a right press, at least 250 ms later and once the pointer has moved at
// least 10 twips summed over x and y: a press at (100, 100) and a move to (104, 107) gives 4 + 7 =
// 11, enough.
bool FormulaHelper::dragDue(qint64 elapsedMs, const QPoint &at) const
{
    return m_dragArmed && elapsedMs >= 250 && std::abs(at.x() - m_pressAt.x()) + std::abs(at.y() - m_pressAt.y()) >= 10;
}

// The grid is disabled while the drag runs. A set m_dragStarter replaces the QDrag path entirely.
// Afterwards the arm is cleared so the next move does not start a second drag, and the grid is
// enabled again.
void FormulaHelper::startDrag()
{
    const QString text = dragText();
    m_fgColumns->setEnabled(false);
    if (m_dragStarter) {
        m_dragStarter(text);
    } else {
        auto *drag = new QDrag(m_fgColumns);
        auto *mime = new QMimeData;
        mime->setText(text);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
    m_dragArmed = false;
    if (m_fgColumns)
        m_fgColumns->setEnabled(true);
}

// Press and move positions are turned into twips before comparing, so the distance threshold in
// dragDue is in twips.
bool FormulaHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_fgColumns->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            // Only the right button arms a drag; left clicks keep their usual grid selection.
            if (e->button() == Qt::RightButton) {
                m_dragArmed = true;
                m_pressClock.start();
                m_pressAt = QPoint(
                    int(omb::pixelsToTwips(int(e->position().x()))), int(omb::pixelsToTwips(int(e->position().y()))));
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            const QPoint at(
                int(omb::pixelsToTwips(int(e->position().x()))), int(omb::pixelsToTwips(int(e->position().y()))));
            if (m_dragArmed && dragDue(m_pressClock.elapsed(), at)) {
                startDrag();
                // The move that starts a drag is consumed and does not reach the grid.
                return true;
            }
            break;
        }
        // Releasing any button disarms, so a press followed by a slow release without enough
        // movement never drags.
        case QEvent::MouseButtonRelease:
            m_dragArmed = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
