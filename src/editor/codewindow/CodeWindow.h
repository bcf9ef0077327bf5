#pragma once
#include "SharedMenus.h"

#include <QWidget>

class CodeEditor;
class EditorFileCommands;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
struct CodeRange;

// "Generic Code Editor": the window in which the program shows code it generated
// or fetched, for the user to read, edit, copy, save, print or store in a source
// member. A new window for every use; the caller fills it, shows it and lets go.
// It closes without asking, whatever was changed.
class CodeWindow : public QWidget, public ChildMenus
{
    Q_OBJECT
public:
    explicit CodeWindow(QWidget *parent = nullptr);
    ~CodeWindow() override;

    // Makes a window, loads the code by type, gives it the caption (when not
    // empty), adds it to the frame (when there is one) and shows it. The window
    // belongs to the frame from then on.
    static CodeWindow *OpenCode(const QString &code, const QString &type, const QString &caption = QString());

    // Puts the code in the editor; the type ("SQL", "C", "VB", "Java", "ASP",
    // compared exactly) chooses the editor language and the save dialogs' filter.
    // Any other type keeps the language and offers all files.
    void LoadCode(const QString &code, const QVariant &type);

    qint32 FormType() const { return 1; }
    QString SaveFilter() const;
    // The path chosen by the last Save As; empty before.
    QString CodeFilePath() const { return m_codeFilePath; }

    CodeEditor *editor() const { return m_rtfTexT; }
    EditorFileCommands *commands() const { return m_commands; }
    QToolBar *toolBar() const { return m_tbToolBar; }
    QAction *toolbarButton(const QString &key) const;
    QAction *menuAction(const QString &objectName) const;
    QString panelText(int index) const;
    QList<QMenu *> menus() const override { return m_menus; }

    // Sets the caption of the window (and of its frame in the MDI area).
    void setCaption(const QString &caption);

private:
    void buildToolBar();
    void buildMenus();
    void onSelectionChanged(const CodeRange &range);
    void setCodeFilePath(const QString &path);

    QToolBar *m_tbToolBar;
    CodeEditor *m_rtfTexT;
    QStatusBar *m_stBar;
    QList<QLabel *> m_panels;
    EditorFileCommands *m_commands;
    QList<QMenu *> m_menus;
    QString m_codeFilePath;
};
