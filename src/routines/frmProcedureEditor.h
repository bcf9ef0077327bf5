#pragma once

#include "SharedMenus.h"

#include <QHash>
#include <QList>
#include <QWidget>

class CodeEditor;
class EditorAssistHandlers;
class EditorFileCommands;
class ProcedureCommands;
class ProcedureLists;
class QAction;
class QMenu;
class QTabWidget;
class QToolBar;
namespace omb {
class FlexGrid;
}

// "AS/400 Stored Procedure Editor": the one window in which routines are
// written, loaded, saved and printed, the routines of the server are browsed,
// and compiled, dropped, retrieved and tried out. The history grid logs what
// happened.
class frmProcedureEditor : public QWidget, public ChildMenus
{
    Q_OBJECT
public:
    enum Tab { EditorTab = 0, ProcedureTab = 1, FunctionTab = 2, TriggerTab = 3 };

    explicit frmProcedureEditor(QWidget *parent = nullptr);
    ~frmProcedureEditor() override;

    // The shared window, created, loaded and shown when there is none.
    static frmProcedureEditor *instance();
    static frmProcedureEditor *existing();
    // The frame's "Procedure Editor" command: shows the window with the focus.
    static void ShowProcedureEditor();
    // Registers the language "SQL Procedures" with every code editor, once per run.
    static void RegisterProcLang();

    CodeEditor *procText() const { return m_procText; }
    QTabWidget *SSTab1() const { return m_SSTab1; }
    omb::FlexGrid *fgHist() const { return m_fgHist; }
    ProcedureLists *lists() const { return m_lists; }
    ProcedureCommands *commands() const { return m_commands; }
    QToolBar *toolBar() const { return m_tbToolBar; }
    QAction *toolbarButton(const QString &key) const { return m_buttons.value(key); }
    QAction *menuAction(const QString &objectName) const;
    QList<QMenu *> menus() const override { return m_menus; }

    void LogAction(const QString &aTag, const QString &aDetails);
    // The editor's whole text replaced. A wizard's statement is new work, to be
    // saved; a routine retrieved from the server is the server's text, not a
    // change (changed false): closing right after a retrieve asks nothing.
    void setRoutineText(const QString &text, bool changed = true);
    // Tab 0 forward, the window shown and active.
    void showEditorTab();
    // True when the editor's text may be replaced: it holds no unsaved changes,
    // or the user agrees to lose them.
    bool confirmReplace();
    // Before changed text goes (the window closes, a file replaces it): asks
    // whether to save it. False when it must stay: kept by the user, or a save
    // that did not happen.
    bool savePrompt();

    // File commands; each returns false when it stopped.
    bool Open();
    bool Save();
    bool SaveAs();
    void PageSetup();
    void Print();
    // The routine file last opened or saved; empty before.
    QString fileName() const { return m_fileName; }

    void setHostDebug(bool on);
    void tabChanged(int index);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolBar();
    void buildMenus();
    void toolbarPressed(const QString &key);
    bool saveTo(const QString &title);
    void setFileName(const QString &path);
    void editCommand(void (EditorFileCommands::*command)());

    QToolBar *m_tbToolBar;
    QTabWidget *m_SSTab1;
    CodeEditor *m_procText;
    omb::FlexGrid *m_fgHist;
    ProcedureLists *m_lists;
    ProcedureCommands *m_commands;
    EditorFileCommands *m_fileCommands;
    EditorAssistHandlers *m_assist = nullptr;
    QHash<QString, QAction *> m_buttons;
    QList<QMenu *> m_menus;
    QString m_fileName;
};
