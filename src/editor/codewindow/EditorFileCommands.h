#pragma once
#include "EditorFileHost.h"
#include <ombRuntime/ScriptFile.h>

#include <QHash>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QStringList>

#include <functional>

class CodeEditor;
class CommonDialog;
class PrintDoc;
class QAction;
class QMenu;
class QWidget;

// The File and Edit commands of a window built around a code editor: open, save,
// save as, recent files, page set-up, printing through the print preview, saving
// into a source member, and the Edit menu family. The SQL editor and the code
// window differ in a few of them; the kind says which.
//
// Attach it to the window's menus (items found by object name) and toolbar; for
// the SQL editor it also runs the save prompt whenever the window is about to close.
class EditorFileCommands : public QObject
{
    Q_OBJECT
public:
    enum Kind { SqlEditor, CodeWindow };

    static constexpr int MaxMemberLineLength = 80;

    EditorFileCommands(CodeEditor *editor, QWidget *window, Kind kind, EditorFileHost host);
    ~EditorFileCommands() override;

    Kind kind() const { return m_kind; }

    // Connects and enables the items of the window's File and Edit menus that this
    // class handles ("mnuFileOpen", "mnuFileSave", ..., "mnuEditCut", ...), builds
    // the recent-file items of the SQL editor and, for the SQL editor, installs the
    // closing check on the window.
    void attachMenus(QMenu *fileMenu, QMenu *editMenu);
    // The toolbar keys this class runs ("Open", "Save", "Print", "Cut", ...) and their actions.
    QStringList toolbarKeys() const;
    std::function<void()> toolbarAction(const QString &key);

    // The filter of the save dialogs; the SQL editor's is fixed, the code window's
    // follows its code type.
    void setSaveFilter(const QString &filter) { m_saveFilter = filter; }
    QString saveFilter() const { return m_saveFilter; }

    // --- File. Each returns false when it stopped (cancelled, refused or failed).
    bool Open();
    bool Save();
    bool SaveAs();
    // Yes/No prompt when the text is modified; false when the caller must stop
    // (Yes was answered and the text is still not saved).
    bool SavePrompt();
    void Close();
    void RecentFile(int index);
    void RefreshMruMenu();
    void PageSetup();
    void Print();
    bool SaveToMember();

    // --- Edit family.
    void EditCut();
    void EditCopy();
    void EditPaste();
    void EditFind();
    void EditReplace();
    void EditUndo();
    void EditRedo();
    void EditRecordMacro();

    // The editor's text, one paragraph per line in its colours, into an open document.
    void printInto(PrintDoc &doc) const;
    // The lines a member gets: each editor line without blanks around it.
    QStringList memberLines() const;

    // The page set-up shared by every editor window for the run of the program.
    static QPageLayout pageLayout();
    static void setPageLayout(const QPageLayout &layout);
    // The common dialog: the frame's, or one of the program's own without a frame.
    static CommonDialog &commonDialog();
    // Reads a script into editor through the one script reader. A file above
    // bound is read, without a bound, only when the user agrees; a pipe, a
    // device or a folder is refused at once. False with *error saying why, or
    // with *error empty when the user chose not to open a large file.
    static bool openScript(
        CodeEditor *editor, const QString &path, QString *error, qint64 bound = ScriptFile::LargeFileBytes);

signals:
    // A print preview was filled and shown.
    void previewShown(QWidget *preview);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool writeTo(const QString &path, QString *error);
    QAction *connectItem(QMenu *menu, const char *name, std::function<void()> action);
    void openPath(const QString &path);
    QString caption() const;
    void showMessage(const QString &text, const QString &title) const;

    QPointer<CodeEditor> m_editor;
    QPointer<QWidget> m_window;
    Kind m_kind;
    EditorFileHost m_host;
    QString m_saveFilter;
    QPointer<QMenu> m_fileMenu;
    QList<QAction *> m_mruItems;
};
