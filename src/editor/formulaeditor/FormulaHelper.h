#pragma once
#include "SharedMenus.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPoint>
#include <QWidget>

#include <functional>

class CodeEditor;
class EditorAssistHandlers;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
namespace omb {
class FlexGrid;
}

// "Formula Editor": the one window in which the user builds an SQL expression
// from a table's columns (read from the catalog) and the assist's functions and
// snippets, in a small SQL editor of its own. Column names go into the editor
// by double click or are dragged as text (right button) into any editor.
class FormulaHelper : public QWidget, public ChildMenus
{
    Q_OBJECT
public:
    explicit FormulaHelper(QWidget *parent = nullptr);
    ~FormulaHelper() override;

    // The open window, or null.
    static FormulaHelper *instance();
    // Shows the one window, making it first when there is none, and brings it to the front.
    static FormulaHelper *ShowFormulaHelper();
    // The ShowFormulaHelper command; start-up calls this once.
    static void registerCommand(QObject *owner = nullptr);

    QList<QMenu *> menus() const override { return m_menus; }
    QAction *menuAction(const QString &objectName) const { return m_menuActions.value(objectName); }

    // --- handlers, as the user's actions run them
    void ColumnFunctions_Click();
    void ColumnFuns_DblClick();
    void cmdColumnsRefresh_Click();
    void fgColumns_DblClick();
    void mnuEditCopy_Click();
    void mnuEditCut_Click();
    void mnuEditPaste_Click();

    // The text a drag of the selected grid rows offers, by the Formula menu's marks.
    QString dragText() const;
    // Whether a move to `at` (twips) `elapsedMs` after an armed right-button press starts a drag.
    bool dragDue(qint64 elapsedMs, const QPoint &at) const;
    bool dragArmed() const { return m_dragArmed; }
    // How a drag is carried out (tests replace the system drag).
    void setDragStarter(std::function<void(const QString &)> starter) { m_dragStarter = std::move(starter); }

    CodeEditor *editor() const { return m_rtfText; }
    omb::FlexGrid *columnsGrid() const { return m_fgColumns; }
    QComboBox *functionClasses() const { return m_columnFunctions; }
    QListWidget *functionList() const { return m_columnFuns; }
    QComboBox *libraryList() const { return m_libraryList; }
    QLineEdit *tableName() const { return m_txtTableName; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &key = {});
    void prepareGrid();
    void Form_Load();
    // Puts text in place of the editor's selection and leaves the caret after it on the start line.
    void insertAtSelection(const QString &text);
    void fgColumns_EnterCell();
    void startDrag();

    QTabWidget *m_ssTab1;
    QComboBox *m_columnFunctions;
    QListWidget *m_columnFuns;
    QComboBox *m_libraryList;
    QLineEdit *m_txtTableName;
    QPushButton *m_cmdColumnsRefresh;
    omb::FlexGrid *m_fgColumns;
    QLabel *m_label1;
    CodeEditor *m_rtfText;
    EditorAssistHandlers *m_assistHandlers = nullptr;

    QList<QMenu *> m_menus;
    QHash<QString, QAction *> m_menuActions;

    bool m_dragArmed = false;
    QElapsedTimer m_pressClock;
    QPoint m_pressAt;
    int m_litRow = -1;
    int m_litCol = -1;
    std::function<void(const QString &)> m_dragStarter;
};
