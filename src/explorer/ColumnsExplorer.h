#pragma once
#include "SharedMenus.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

class ExplorerDiagramCommands;
class QAction;
class QMenu;
class QStatusBar;
class TableListToolBar;
class frmQuickSelect;
namespace omb {
class FlexGrid;
}

// "Database Explorer": the one shared window in which the user picks a library,
// sees its objects in the table listing grid, narrows them by kind and text,
// and runs the commands of the Explorer menu on the table of the current row.
// Rows of relational tables drag out as "table TAB library" with Ctrl held.
class ColumnsExplorer : public QWidget, public ChildMenus
{
    Q_OBJECT
public:
    explicit ColumnsExplorer(QWidget *parent = nullptr);
    ~ColumnsExplorer() override;

    // The shared window, shown (loaded first when it is not); the frame's command.
    static ColumnsExplorer *ShowDatabaseExplorer();
    // The shared window if it is loaded.
    static ColumnsExplorer *shared();

    QString CurrentTableName() const;
    QString CurrentSystemName() const;
    QString CurrentLibrary() const;
    bool hasCurrentTable() const;

    void ListTables();
    void ReloadLibrary();
    void AddLibrary();
    void RefreshLibraryList();
    void UpdateListStatus();
    void RetrieveCreateStatement();
    void ShowColumns();
    void ShowIndexes();
    void QuickSelect();
    void Sort(bool ascending);
    // The current row's table in the one shared columns window.
    void ShowColumnsInSharedWindow();

    // The drag text of a press, or empty when the press starts no drag: only the
    // left button with Ctrl alone (grid codes), over a data row, in the column
    // keyed "TableName" or "SystemName", of a table whose pRelational is "Y".
    static QString DragText(int button, int shift, int mouseRow, const QString &columnKey, const QString &relational,
        const QString &table, const QString &library);

    omb::FlexGrid *grid() const { return m_TableList; }
    TableListToolBar *toolBar() const { return m_tbToolBar; }
    QStatusBar *statusBar() const { return m_StatusBar1; }
    QMenu *explorerMenu() const { return m_mnuExplorer; }
    QAction *menuAction(const QString &objectName) const;
    ExplorerDiagramCommands *diagramCommands() const { return m_diagrams; }
    QList<QMenu *> menus() const override { return m_menus; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildExplorerMenu();
    void toggleKind(const QString &key, QAction *item);
    void toggleFilterField();
    void syncKindFromToolbar(const QString &key);
    void Show();
    QString pressDragText(const QPoint &viewportPos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) const;

    TableListToolBar *m_tbToolBar;
    omb::FlexGrid *m_TableList;
    QStatusBar *m_StatusBar1;
    QMenu *m_mnuExplorer = nullptr;
    QList<QMenu *> m_menus;
    ExplorerDiagramCommands *m_diagrams;
    bool m_firstBuild = true;
    bool m_filterByName = true;
    // The drag a qualifying press armed, started once the mouse moves far enough.
    QString m_dragText;
    QPoint m_dragFrom;
};
