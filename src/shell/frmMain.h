#pragma once
#include <QMainWindow>
#include <QPointer>

class CommonDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QAction;

// The program's one MDI frame: main menu, recent files, status bar, window
// arrangement, and the controls it lends to every child window.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    // Adds a window as an MDI child and returns its frame.
    QMdiSubWindow *addChild(QWidget *child);
    // Shows a window and brings it forward: its sub-window active when it is a
    // child of the frame, the window raised otherwise.
    static void bringForward(QWidget *window);
    // The child that was active when this one was added (null when none was,
    // or it has gone): the window a closed child hands the focus back to.
    QMdiSubWindow *openerOf(QMdiSubWindow *sub) const;
    // The size a child opens at in a workspace of the given size: at least its
    // size hint, a window that can be maximised at least a good share of the
    // workspace, and never more than the workspace.
    static QSize openingSize(const QMdiSubWindow *sub, const QSize &area);
    // 0 cascade, 1 tile horizontally (stacked), 2 tile vertically (side by side), 3 arrange minimised windows.
    void Arrange(int code);
    void ArrangeIcons_Click() { Arrange(3); }
    void TileVertical_Click() { Arrange(2); }
    void TileHorizontal_Click() { Arrange(1); }

    void setStatusText(const QString &text);
    QString statusText() const;
    CommonDialog &dlgCommonDialog() { return *m_commonDialog; }

    // The running query-wizard controller, or null while no wizard runs.
    QObject *IQW() const { return m_iqw; }
    void setIQW(QObject *controller) { m_iqw = controller; }
    void IQW_Unload() { m_iqw = nullptr; }
    void IQW_UserCancel() { m_iqw = nullptr; }

    // Opens a job log viewer (the ShowJobLogViewer command), or says it is not available.
    void JoblogViewer();
    void RefreshMruMenu();
    void FileOpen();
    void openRecentItem(int index);

    // The query wizard generated a statement: it goes to the clipboard and into a new editor.
    void IQW_Finished(const QString &statement);

    // Placement in twips, as kept in the settings store.
    void loadPlacement();
    void savePlacement();

signals:
    // The frame has closed for good (every child agreed): whoever made it ends
    // the program, the connections first.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    // The help window at its search page (ShowHelpSearch); no menu item reaches it.
    void HelpSearch();

private:
    // Code 0: steps the windows' positions, each keeping its size.
    void cascade(const QList<QMdiSubWindow *> &windows);
    // Ctrl+F4 closes the child that holds the focus, whatever the platform's keys.
    static void giveCloseKey(QMdiSubWindow *sub);
    // Shrinks and moves a child so that all of it lies inside the workspace.
    void placeInsideWorkspace(QMdiSubWindow *sub) const;
    void sizeOnFirstShow(QMdiSubWindow *sub);
    void buildMenus();
    QAction *addMruItem();
    void showMenusOf(QMdiSubWindow *sub);
    // A new SQL editor on the file; one that cannot read it goes again.
    void openInEditor(const QString &path);

    QMdiArea *m_mdiArea;
    QLabel *m_statusPanel1;
    CommonDialog *m_commonDialog;
    QList<QMenu *> m_ownMenus;
    QMenu *m_fileMenu = nullptr;
    QAction *m_mruBar = nullptr;
    QAction *m_fileOpen = nullptr;
    QList<QAction *> m_mruItems;
    QPointer<QObject> m_iqw;
};
