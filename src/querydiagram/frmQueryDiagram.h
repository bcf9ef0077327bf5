#pragma once
#include "IQueryDiagram.h"
#include "SharedMenus.h"
#include "sqlBoxThing.h"
#include "sqlTableAbstract.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>

class FlowChart;
class FlowNode;
class LibDef;
class PrintPreview;
class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class TableDef;
class ombPloviksParser;
class sqlJoin;
class sqlNestedTE;
class sqlSimpleTable;

// "Ombrix Query Diagram": the FROM clause of one statement drawn as tables, join
// symbols with their results and nested table expressions, with catalog commands
// on every node (right click), zoom and printing. A new window per diagram; it
// keeps the parser, and with it the trees, while it is open.
class frmQueryDiagram : public QWidget, public IQueryDiagram, public ChildMenus
{
    Q_OBJECT
public:
    explicit frmQueryDiagram(QWidget *parent = nullptr);
    ~frmQueryDiagram() override;

    // Registers the window with the window registry (IQueryDiagram).
    static void registerWindow(QObject *owner = nullptr);

    // Adds the window to the frame (a window of its own without one) and shows it.
    void Show() override;
    void DrawQuery(const QString &text, std::shared_ptr<ombPloviksParser> parser) override;

    // Every table element under the element, left to right, nested ones included.
    static void RecurseTables(const sqlTableAbstractPtr &element, QList<std::shared_ptr<sqlSimpleTable>> &tables);
    // The catalog library and table of a parsed table; raises OmbError 32131 when
    // there is no library or no such table. Never registers a library.
    static void GetTableName(
        const sqlSimpleTable &table, std::shared_ptr<LibDef> &library, std::shared_ptr<TableDef> &tableDef);

    QList<QMenu *> menus() const override { return m_menus; }
    FlowChart *flowChart() const { return m_aFd; }
    QComboBox *zoomList() const { return m_cZoom; }
    QToolBar *toolBar() const { return m_toolbar; }
    QMenu *tableMenu() const { return m_mnuTable; }
    QMenu *joinMenu() const { return m_mnuJoin; }
    QMenu *nestMenu() const { return m_mnuNest; }
    QAction *menuAction(const QString &objectName) const;
    QString queryText() const { return m_queryText; }
    // The box of a drawn node by its number; nullptr for another number.
    sqlBoxThingPtr drawnBox(int number) const { return m_drawnBoxes.value(QString::number(number)); }
    int drawnCount() const { return int(m_drawnBoxes.size()); }
    std::shared_ptr<sqlSimpleTable> currentTable() const { return m_currentTable; }
    std::shared_ptr<sqlJoin> currentJoin() const { return m_currentJoin; }
    std::shared_ptr<sqlNestedTE> currentNestedTE() const { return m_currentNestedTE; }

    // The zoom list's choice: index 0 to 7 for 25 % to 200 %.
    void applyZoom(int index);
    // The statement and the diagram into a new print preview, which is shown and returned.
    PrintPreview *Print();
    void PrintProperties();
    // Mouse-down on the diagram control, in the control's units (twips of the unzoomed window).
    void aFd_MouseDown(int button, int shift, double x, double y);

    // The node commands.
    void tableCommand(const QString &item);
    void CombinedIndexes();
    void ShowOnClause();
    void ShowSql();
    void ExplodeView();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildNodeMenus();
    void refreshNodeCommands();
    // Draws the boxes' nodes through the parser's walk of the box tree.
    class BoxDrawing;
    void DrawBoxTree(const sqlBoxThingPtr &box, int &counter);
    void registerNode(FlowNode *node, const sqlBoxThingPtr &box, int &counter);

    QToolBar *m_toolbar;
    QComboBox *m_cZoom;
    QWidget *m_E1;
    FlowChart *m_aFd;
    QMenu *m_mnuTable = nullptr;
    QMenu *m_mnuJoin = nullptr;
    QMenu *m_mnuNest = nullptr;
    QList<QMenu *> m_menus;

    QString m_queryText;
    std::shared_ptr<ombPloviksParser> m_queryParser;
    QHash<QString, sqlBoxThingPtr> m_drawnBoxes;
    std::shared_ptr<sqlSimpleTable> m_currentTable;
    std::shared_ptr<sqlJoin> m_currentJoin;
    std::shared_ptr<sqlNestedTE> m_currentNestedTE;
};
