#pragma once
#include <QMainWindow>
#include <QPointer>

#include <functional>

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

    // Opens a job log viewer, or says it is not available.
    void JoblogViewer();
    void RefreshMruMenu();
    void FileOpen();
    void openRecentItem(int index);

    // How the frame opens an SQL editor on a file (registered by the editor module).
    static void setSqlEditorOpener(std::function<void(const QString &path)> opener);
    // How the frame opens a job log viewer, and whether one is available now.
    static void setJobLogViewer(std::function<bool()> available, std::function<void()> open);
    // How the frame opens a new SQL editor holding a text (the query wizard's statements).
    static void setSqlEditorTextOpener(std::function<void(const QString &text)> opener);
    // What ends the program once the frame has closed (the connections, then the event loop).
    static void setShutdownProcedure(std::function<void()> shutdown);

    // The query wizard generated a statement: it goes to the clipboard and into a new editor.
    void IQW_Finished(const QString &statement);

    // Placement in twips, as kept in the settings store.
    void loadPlacement();
    void savePlacement();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    QAction *addMruItem();
    void showMenusOf(QMdiSubWindow *sub);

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
