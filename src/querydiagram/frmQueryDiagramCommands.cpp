// The node commands of the query diagram: the pop-up menus of table, join and
// table-expression nodes and what their items do.
#include "AS400Utils.h"
#include "CatalogModel.h"
#include "ErrDisplay.h"
#include "FlowChart.h"
#include "FlowNode.h"
#include "ICatalogReports.h"
#include "ITableColumns.h"
#include "LibDef.h"
#include "StatementDiagram.h"
#include "TableDef.h"
#include "frmQueryDiagram.h"
#include "ombPloviksParser.h"
#include "sqlJoin.h"
#include "sqlNestedTE.h"
#include "sqlSimpleTable.h"

#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <vector>

namespace {

// One entry of the table pop-up menu. It holds the object name, which is also the command key that
// tableCommand compares; the caption, before translation; and whether a separator comes before it.
struct TableItem
{
    const char *name;
    const char *caption;
    bool separatorBefore;
};

// In menu order. "Explode View to Diagram" is last.
const TableItem TableItems[] = {
    { "mnuTableShowColumns", "Show Columns Window", false },
    { "mnuTableColumnsReport", "Columns Report", false },
    { "mnuTableBasicAttributesReport", "Basic Table Attributes Report", false },
    { "mnuTableShowIndexes", "Show SQL Usable Indexes", true },
    { "mnuTableDBIndexes", "DB Indexes Report", false },
    { "mnuTableIndexSelectivity", "Index Selectivity Report", false },
    { "mnuTableExtDBRelations", "Extended Database Relations Report", false },
    { "mnuTableUniqueValues", "Unique Values Report", false },
};

// Looks up the catalog-reports service. A lookup that throws becomes nullptr, so the menus and the
// commands treat a failed lookup the same as a missing service.
ICatalogReports *reports()
{
    try {
        return Windows::service<ICatalogReports>();
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Shows the text in a question with only an OK button, through the current user prompt.
void showText(const QString &text, const QString &title)
{
    UserPrompt::Question q;
    q.text = text;
    q.title = title;
    q.buttons = UserPrompt::Ok;
    UserPrompt::current().ask(q);
}

// An OmbError is shown under its own source, or under operation when that source is empty, with
// its description. Any other exception shows its what() text decoded from the local 8-bit
// encoding. Example: an OmbError with an empty source raised during the columns report is titled
// "Columns Report".
void report(const QString &operation, const std::exception &e)
{
    if (const auto *o = dynamic_cast<const OmbError *>(&e))
        ErrDisplay::ErrDisp(o->source().isEmpty() ? operation : o->source(), o->description(), QString(), QString());
    else
        ErrDisplay::ErrDisp(operation, QString::fromLocal8Bit(e.what()), QString(), QString());
}

} // namespace

// The three pop-up menus are children of the window, so menuAction finds their items by name. Only
// "Show SQL Usable Indexes" asks for a separator, so the single separator is named mnuTableSep1.
// Each item's name is copied into its slot, where it selects the command in tableCommand.
void frmQueryDiagram::buildNodeMenus()
{
    m_mnuTable = new QMenu(this);
    m_mnuTable->setObjectName(QStringLiteral("mnuTable"));
    for (const TableItem &i : TableItems) {
        if (i.separatorBefore)
            m_mnuTable->addSeparator()->setObjectName(QStringLiteral("mnuTableSep1"));
        QAction *a = m_mnuTable->addAction(tr(i.caption));
        a->setObjectName(QString::fromLatin1(i.name));
        const QString name = a->objectName();
        connect(a, &QAction::triggered, this, [this, name] { tableCommand(name); });
    }
    QAction *explode = m_mnuTable->addAction(tr("Explode View to Diagram"));
    explode->setObjectName(QStringLiteral("mnuTableExplodeView"));
    connect(explode, &QAction::triggered, this, &frmQueryDiagram::ExplodeView);

    m_mnuJoin = new QMenu(this);
    m_mnuJoin->setObjectName(QStringLiteral("mnuJoin"));
    QAction *combined = m_mnuJoin->addAction(tr("Combined Indexes"));
    combined->setObjectName(QStringLiteral("mnuJoinShowIndexes"));
    connect(combined, &QAction::triggered, this, &frmQueryDiagram::CombinedIndexes);
    QAction *on = m_mnuJoin->addAction(tr("Show On Clause"));
    on->setObjectName(QStringLiteral("mnuJoinShowOn"));
    connect(on, &QAction::triggered, this, &frmQueryDiagram::ShowOnClause);

    m_mnuNest = new QMenu(this);
    m_mnuNest->setObjectName(QStringLiteral("mnuNest"));
    QAction *sql = m_mnuNest->addAction(tr("Show SQL"));
    sql->setObjectName(QStringLiteral("mnuNestShowSQL"));
    connect(sql, &QAction::triggered, this, &frmQueryDiagram::ShowSql);
    refreshNodeCommands();
}

// Called when the menus are built and again before each pop-up, so a change in what the program
// offers shows the next time a menu opens. Show Columns depends on the columns window. The other
// catalog items and Combined Indexes depend on the reports service, and Explode View on
// StatementDiagram. Show On Clause and Show SQL are never disabled here.
void frmQueryDiagram::refreshNodeCommands()
{
    // Commands whose window or report is not in the program stay disabled.
    const bool haveReports = reports() != nullptr;
    for (QAction *a : m_mnuTable->actions()) {
        if (a->isSeparator() || a->objectName() == QLatin1String("mnuTableExplodeView"))
            continue;
        a->setEnabled(a->objectName() == QLatin1String("mnuTableShowColumns") ? Windows::available<ITableColumns>()
                                                                              : haveReports);
    }
    menuAction(QStringLiteral("mnuTableExplodeView"))->setEnabled(StatementDiagram::available());
    menuAction(QStringLiteral("mnuJoinShowIndexes"))->setEnabled(haveReports);
}

// Only button 2 opens a menu. The click is turned into chart coordinates by undoing the zoom and
// adding the scroll: x 300 at 50 % zoom with scrollX 0 gives 600. A click on no node, or on a node
// whose number has no box, does nothing.
void frmQueryDiagram::aFd_MouseDown(int button, int, double x, double y)
{
    if (button != 2)
        return;
    const QPointF point(m_aFd->scrollX() + x * 100 / m_aFd->xZoom(), m_aFd->scrollY() + y * 100 / m_aFd->yZoom());
    FlowNode *node = m_aFd->nodeAt(point);
    if (!node)
        return;
    // The node's user data is the number registerNode gave it.
    const sqlBoxThingPtr box = m_drawnBoxes.value(QString::number(node->userData()));
    if (!box)
        return;
    refreshNodeCommands();
    const QString tag = node->tag();
    QMenu *menu = nullptr;
    // "DDS PHY" tables and tables the catalogue does not know carry the TABLE tag, so every table
    // node lands here. Explode View is shown only for a view the catalogue knows.
    if (tag == QLatin1String("TABLE") || tag == QLatin1String("VIEW") || tag == QLatin1String("LF")) {
        m_currentTable = box->MyTable;
        const bool view = m_currentTable && m_currentTable->CatalogueData && m_currentTable->MyTableDef
            && m_currentTable->MyTableDef->Ttype() == QLatin1String("VIEW");
        menuAction(QStringLiteral("mnuTableExplodeView"))->setVisible(view);
        menu = m_mnuTable;
    } else if (tag == QLatin1String("JOINSYM") || tag == QLatin1String("JBOX")) {
        // Only the member that matches the menu is set; the other two keep what an earlier click
        // left.
        m_currentJoin = box->MyJoin;
        menu = m_mnuJoin;
    } else if (tag == QLatin1String("NTE")) {
        m_currentNestedTE = box->MyNestedTe;
        menu = m_mnuNest;
    }
    // Twips are turned into viewport pixels at 15 twips per pixel before being mapped to screen
    // coordinates.
    if (menu)
        menu->popup(m_aFd->viewport()->mapToGlobal(QPointF(x / 15.0, y / 15.0).toPoint()));
}

// The library is the named schema when there is one and schemas are supported; otherwise it is the
// first library of the list. The table is then looked up in that library. In AS400-specific mode
// both names are upper-cased first. Each of the three misses throws OmbError 32131 naming what was
// not found.
void frmQueryDiagram::GetTableName(const sqlSimpleTable &table, LibDefPtr &library, TableDefPtr &tableDef)
{
    QString schema = table.Schema;
    QString name = table.TableName;
    if (Session::instance().AS400SpecificMode()) {
        schema = schema.toUpper();
        name = name.toUpper();
    }
    const QString source = QStringLiteral("GetTableName");
    LibraryCollection &libraries = GetLibraries();
    if (!schema.isEmpty() && CatalogModel::SchemasSupported()) {
        // Looked up, never registered: an unknown schema is reported, not added empty.
        library = libraries.Item(schema);
        if (!library)
            throw OmbError(32131, source, QStringLiteral("Library: ") + schema + QStringLiteral(" not found"));
    } else {
        if (libraries.isEmpty())
            throw OmbError(32131, source, QStringLiteral("No libraries in library list"));
        // Item is given 1 here to take the first library of the list.
        library = libraries.Item(1);
    }
    tableDef = library->Table(name);
    if (!tableDef)
        throw OmbError(32131, source, QStringLiteral("Table: ") + name + QStringLiteral(" not found"));
}

void frmQueryDiagram::RecurseTables(const sqlTableAbstractPtr &element, QList<std::shared_ptr<sqlSimpleTable>> &tables)
{
    // Depth first, left before right, over a stack of its own: a join chain may be
    // thousands of tables long.
    std::vector<sqlTableAbstractPtr> pending { element };
    while (!pending.empty()) {
        const sqlTableAbstractPtr e = std::move(pending.back());
        pending.pop_back();
        if (!e)
            continue;
        // An element with other than one operand is split into its two operands, with the right
        // pushed first so the left is taken first. One with a single operand and a non-zero join
        // type is followed into that operand. Anything else is kept only if it is a simple table.
        // Null elements, including a null start, add nothing.
        if (e->NJoinees() != 1) {
            pending.push_back(e->Joinees(2));
            pending.push_back(e->Joinees(1));
        } else if (e->JoinType() != 0) {
            pending.push_back(e->Joinees(1));
        } else if (auto t = std::dynamic_pointer_cast<sqlSimpleTable>(e)) {
            tables << t;
        }
    }
}

// Works on the table of the last right-clicked table node and does nothing without one. If the
// catalogue lookup fails, its error is shown and no command runs.
void frmQueryDiagram::tableCommand(const QString &item)
{
    if (!m_currentTable)
        return;
    LibDefPtr library;
    TableDefPtr table;
    try {
        GetTableName(*m_currentTable, library, table);
    } catch (const OmbError &e) {
        ErrDisplay::ErrDisp(e.source(), e.description(), QString(), QString());
        return;
    }
    // The names passed on are the catalogue's, not the ones written in the statement.
    const QString lib = library->Name();
    const QString name = table->Name();
    try {
        if (item == QLatin1String("mnuTableShowColumns")) {
            if (ITableColumns *w = Windows::create<ITableColumns>())
                w->InvokeColumnsDisplay(lib, name);
            return;
        }
        // Without the reports service the report items do nothing, and an item name that matches
        // none of them does nothing too.
        ICatalogReports *r = reports();
        if (!r)
            return;
        if (item == QLatin1String("mnuTableColumnsReport"))
            r->ReportTableColumns(lib, name, true);
        else if (item == QLatin1String("mnuTableBasicAttributesReport"))
            r->ReportBasicFileAttributes(lib, name, true);
        else if (item == QLatin1String("mnuTableShowIndexes"))
            r->ReportSqlUsableIndexes(lib, name, true);
        else if (item == QLatin1String("mnuTableDBIndexes"))
            r->ReportTableIndexes(lib, name, true);
        else if (item == QLatin1String("mnuTableIndexSelectivity"))
            r->ReportIndexStatistics(lib, name, true);
        else if (item == QLatin1String("mnuTableExtDBRelations"))
            r->ReportDatabaseRelations(lib, name, true);
        else if (item == QLatin1String("mnuTableUniqueValues"))
            r->ReportUniqueValues(lib, name, true);
    } catch (const std::exception &e) {
        // Errors are titled with the menu item's caption, or with the item name when no action has
        // that name.
        report(menuAction(item) ? menuAction(item)->text() : item, e);
    }
}

// Collects the tables under the current join, left to right, and passes them to the reports
// service when it is there. With no current join the list is empty and is still passed.
void frmQueryDiagram::CombinedIndexes()
{
    QList<std::shared_ptr<sqlSimpleTable>> tables;
    RecurseTables(m_currentJoin, tables);
    try {
        if (ICatalogReports *r = reports())
            r->ReportCombinedIndexes(tables, true);
    } catch (const std::exception &e) {
        report(tr("Combined Indexes"), e);
    }
}

void frmQueryDiagram::ShowOnClause()
{
    // With no current join the dialog shows empty text.
    showText(m_currentJoin ? m_currentJoin->OnClause : QString(), tr("SQL On Clause"));
}

void frmQueryDiagram::ShowSql()
{
    // Shows the text the nested expression kept from the statement, or empty text when there is no
    // current nested expression.
    showText(m_currentNestedTE ? m_currentNestedTE->ExpressionText() : QString(), tr("Table Expression Text"));
}

// OmbError is caught first so that a failed catalogue lookup shows under its own source. Other
// failures, such as reading the view definition, are titled with the menu caption. The definition
// is then drawn as a statement diagram, and any failure that drawing reports is shown.
void frmQueryDiagram::ExplodeView()
{
    if (!m_currentTable)
        return;
    LibDefPtr library;
    TableDefPtr table;
    QString definition;
    try {
        GetTableName(*m_currentTable, library, table);
        AS400Utils utils;
        definition = utils.GetViewDefinition(library->Name(), table->Name());
    } catch (const OmbError &e) {
        ErrDisplay::ErrDisp(e.source(), e.description(), QString(), QString());
        return;
    } catch (const std::exception &e) {
        report(tr("Explode View to Diagram"), e);
        return;
    }
    if (const auto failure = StatementDiagram::draw(definition))
        ErrDisplay::ErrDisp(failure->operation, failure->description, QString(), QString());
}
