#pragma once
#include "SharedMenus.h"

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
// Rows drag out as "table TAB library" (AS/400 mode).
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

    // The drag text of a press, or empty when the press starts no drag: none in
    // generic mode, from the heading row, with Ctrl+Shift, or with the left
    // button in the " Description " column.
    static QString DragText(bool as400Mode, int button, int shift, int mouseRow, int mouseCol, const QString &table,
        const QString &library);

    omb::FlexGrid *grid() const { return m_TableList; }
    TableListToolBar *toolBar() const { return m_tbToolBar; }
    QStatusBar *statusBar() const { return m_StatusBar1; }
    QMenu *explorerMenu() const { return m_mnuExplorer; }
    QAction *menuAction(const QString &objectName) const;
    ExplorerDiagramCommands *diagramCommands() const { return m_diagrams; }
    QList<QMenu *> menus() const override { return m_menus; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildExplorerMenu();
    void toggleKind(const QString &key, QAction *item);
    void toggleFilterField();
    void syncKindFromToolbar(const QString &key);
    void Show();

    TableListToolBar *m_tbToolBar;
    omb::FlexGrid *m_TableList;
    QStatusBar *m_StatusBar1;
    QMenu *m_mnuExplorer = nullptr;
    QList<QMenu *> m_menus;
    ExplorerDiagramCommands *m_diagrams;
    bool m_firstBuild = true;
    bool m_filterByName = true;
    int m_pressButton = 0;
    int m_pressShift = 0;
    int m_pressRow = -1;
    int m_pressCol = -1;
};
