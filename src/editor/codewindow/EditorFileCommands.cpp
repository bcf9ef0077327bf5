/*
 * Runs the file, print and edit commands of an editor window in one of two kinds. The SqlEditor
 * kind also opens files, keeps recent files in the File menu and asks to save before its window
 * closes; the CodeWindow kind does none of this. The owner builds its menus and toolbar, then
 * calls attachMenus and toolbarAction, which find the items by object name and bind them to the
 * command methods. The file name belongs to the host: Save, SaveAs and SavePrompt read and set it
 * through the host callbacks, and a host openFile, when given, takes over opening. All instances
 * share one common dialog and one page layout.
 */
#include "EditorFileCommands.h"

#include "AS400Utils.h"
#include "CodeEditor.h"
#include "CommonDialog.h"
#include "Ombrix40MainMod.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "frmMain.h"
#include "frmSaveToMember.h"
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/UserPrompt.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>

#include <new>

namespace {

// Open always uses this filter. Only the SQL-editor kind starts with it as its save filter.
const char *const SqlFilter = "SQL Files (*.SQL)|*.SQL";

// One layout for every instance, created on first use as Letter portrait with 72-point (one-inch)
// margins.
QPageLayout &sharedLayout()
{
    static QPageLayout layout(
        QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72), QPageLayout::Point);
    return layout;
}

// Searches only the menu's own actions. A null menu finds nothing.
QAction *findAction(QMenu *menu, const QString &name)
{
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

// Shows the shared dialog's save dialog with the extension of the window's
// filter as the default one ("bint" is saved as "bint.SQL", which the Open
// dialog's filter then lists), and leaves the dialog's own default as the next
// user of the shared dialog expects it.
bool showSaveWithDefaultExt(CommonDialog &dlg)
{
    const QString before = dlg.DefaultExt;
    dlg.DefaultExt = UserPrompt::filterSuffix(dlg.Filter);
    const bool chosen = dlg.ShowSave();
    dlg.DefaultExt = before;
    return chosen;
}

// A save that failed: the old file is as it was and the new content is not
// stored anywhere, which the user must not take for a notice.
void showSaveError(const QString &text)
{
    UserPrompt::current().ask(
        { .text = text, .title = QStringLiteral("Error Saving File"), .icon = UserPrompt::Icon::Critical });
}

} // namespace

// The code window gets its save filter later, from its LoadCode.
EditorFileCommands::EditorFileCommands(CodeEditor *editor, QWidget *window, Kind kind, EditorFileHost host)
    : QObject(window)
    , m_editor(editor)
    , m_window(window)
    , m_kind(kind)
    , m_host(std::move(host))
{
    if (m_kind == SqlEditor)
        m_saveFilter = QString::fromLatin1(SqlFilter);
}

EditorFileCommands::~EditorFileCommands() = default;

// With a main frame every instance uses the frame's dialog; without one, they all share one static
// dialog.
CommonDialog &EditorFileCommands::commonDialog()
{
    if (Ombrix40MainMod::MainFrame)
        return Ombrix40MainMod::MainFrame->dlgCommonDialog();
    static CommonDialog own;
    return own;
}

QPageLayout EditorFileCommands::pageLayout()
{
    return sharedLayout();
}

void EditorFileCommands::setPageLayout(const QPageLayout &layout)
{
    // An invalid layout is ignored, and the shared one stays as it was.
    if (layout.isValid())
        sharedLayout() = layout;
}

// ---- attaching --------------------------------------------------------------

QAction *EditorFileCommands::connectItem(QMenu *menu, const char *name, std::function<void()> action)
{
    // A missing item is skipped and gives null. A found one is connected and enabled, which turns
    // on items that the window added disabled.
    QAction *a = findAction(menu, QString::fromLatin1(name));
    if (!a)
        return nullptr;
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
    a->setEnabled(true);
    return a;
}

void EditorFileCommands::attachMenus(QMenu *fileMenu, QMenu *editMenu)
{
    m_fileMenu = fileMenu;
    // Only the SQL-editor kind binds Open, so the code window's Open item stays as the window made
    // it.
    if (m_kind == SqlEditor)
        connectItem(fileMenu, "mnuFileOpen", [this] { Open(); });
    connectItem(fileMenu, "mnuFileClose", [this] { Close(); });
    connectItem(fileMenu, "mnuFileSave", [this] { Save(); });
    connectItem(fileMenu, "mnuFileSaveAs", [this] { SaveAs(); });
    connectItem(fileMenu, "mnuFileSaveToMember", [this] { SaveToMember(); });
    connectItem(fileMenu, "mnuFilePageSetup", [this] { PageSetup(); });
    connectItem(fileMenu, "mnuFilePrint", [this] { Print(); });

    connectItem(editMenu, "mnuEditCut", [this] { EditCut(); });
    connectItem(editMenu, "mnuEditCopy", [this] { EditCopy(); });
    connectItem(editMenu, "mnuEditPaste", [this] { EditPaste(); });
    connectItem(editMenu, "mnuEditFind", [this] { EditFind(); });
    connectItem(editMenu, "mnuEditReplace", [this] { EditReplace(); });
    connectItem(editMenu, "mnuEditUndo", [this] { EditUndo(); });
    connectItem(editMenu, "mnuEditRedo", [this] { EditRedo(); });
    connectItem(editMenu, "mnuEditRecordMacro", [this] { EditRecordMacro(); });

    if (m_kind == SqlEditor) {
        // Item 0 of the recent files stands in the menu from the start, hidden and disabled.
        if (QAction *first = findAction(fileMenu, QStringLiteral("mnuMRU"))) {
            connect(first, &QAction::triggered, this, [this] { RecentFile(0); });
            first->setVisible(false);
            first->setEnabled(false);
            m_mruItems << first;
        }
        // Shows and labels as many recent items as the list holds, creating any that are missing.
        RefreshMruMenu();
        // The filter sees the window's close event, so that SavePrompt can stop the close.
        if (m_window)
            m_window->installEventFilter(this);
    }
}

// The keys toolbarAction gives an action for. Open is included only in the SQL-editor kind, and
// New never.
QStringList EditorFileCommands::toolbarKeys() const
{
    QStringList keys { QStringLiteral("Save"), QStringLiteral("Print"), QStringLiteral("Cut"), QStringLiteral("Copy"),
        QStringLiteral("Paste"), QStringLiteral("Find"), QStringLiteral("Undo"), QStringLiteral("Redo"),
        QStringLiteral("RecordMacro") };
    if (m_kind == SqlEditor)
        keys.prepend(QStringLiteral("Open"));
    return keys;
}

std::function<void()> EditorFileCommands::toolbarAction(const QString &key)
{
    // Each returned function holds a guarded pointer, so a button that fires after this object is
    // deleted does nothing.
    const QPointer<EditorFileCommands> self(this);
    const struct
    {
        const char *key;
        void (EditorFileCommands::*run)();
    } plain[] = {
        { "Print", &EditorFileCommands::Print },
        { "Cut", &EditorFileCommands::EditCut },
        { "Copy", &EditorFileCommands::EditCopy },
        { "Paste", &EditorFileCommands::EditPaste },
        { "Find", &EditorFileCommands::EditFind },
        { "Undo", &EditorFileCommands::EditUndo },
        { "Redo", &EditorFileCommands::EditRedo },
        { "RecordMacro", &EditorFileCommands::EditRecordMacro },
    };
    for (const auto &p : plain) {
        if (key == QLatin1String(p.key)) {
            auto run = p.run;
            return [self, run] {
                if (self)
                    (self.data()->*run)();
            };
        }
    }
    if (key == QLatin1String("Save"))
        return [self] {
            if (self)
                self->Save();
        };
    if (key == QLatin1String("Open") && m_kind == SqlEditor)
        return [self] {
            if (self)
                self->Open();
        };
    // Any other key, and Open in the code window, gets an empty function, and the code window then
    // disables that button.
    return {};
}

bool EditorFileCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Only the SQL-editor kind asks. When SavePrompt returns false, the ignored event and the
    // return value of true keep the window open.
    if (watched == m_window && event->type() == QEvent::Close && m_kind == SqlEditor) {
        if (!SavePrompt()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- files ------------------------------------------------------------------

QString EditorFileCommands::caption() const
{
    return m_window ? m_window->windowTitle() : QString();
}

void EditorFileCommands::showMessage(const QString &text, const QString &title) const
{
    UserPrompt::current().ask({ .text = text, .title = title.isEmpty() ? programTitle() : title });
}

// Three outcomes: true once the file is written; false with an empty error when the user declines
// UTF-8; false with the editor's error when the write fails. Callers show a message only for a
// non-empty error.
bool EditorFileCommands::writeTo(const QString &path, QString *error)
{
    error->clear();
    const CodeEditor::FileEncoding encoding = m_editor->fileEncoding();
    if (!m_editor->fileEncodingHoldsText()) {
        const auto answer = UserPrompt::current().ask(
            { .text = QStringLiteral("The text has characters that %1 cannot hold.\n\nSave %2 as UTF-8?")
                          .arg(CodeEditor::encodingName(encoding), QFileInfo(path).fileName()),
                .title = programTitle(),
                .buttons = UserPrompt::Yes | UserPrompt::No,
                .icon = UserPrompt::Icon::Question });
        // Declined: nothing is written and there is no error to show.
        if (answer != UserPrompt::Yes)
            return false;
        m_editor->setFileEncoding(CodeEditor::Utf8);
    }
    if (m_editor->saveFile(path))
        return true;
    // A failed write puts back the encoding from before the question, so the switch to UTF-8 stays
    // only when the file was written.
    m_editor->setFileEncoding(encoding);
    *error = m_editor->lastError();
    return false;
}

// The first try is within bound. Only a TooLarge status leads to the question, and any other
// failure returns the editor's error. Declining gives false with an empty error, for which
// openPath shows nothing.
bool EditorFileCommands::openScript(CodeEditor *editor, const QString &path, QString *error, qint64 bound)
{
    error->clear();
    if (editor->openFile(path, bound))
        return true;
    if (editor->lastOpenStatus() != ScriptFile::Status::TooLarge) {
        *error = editor->lastError();
        return false;
    }
    const auto answer = UserPrompt::current().ask({ .text = editor->lastError()
            + QStringLiteral(".\n\nReading a file this large takes a while and much memory. Open it anyway?"),
        .title = programTitle(),
        .buttons = UserPrompt::Yes | UserPrompt::No,
        .icon = UserPrompt::Icon::Question,
        .defaultButton = UserPrompt::No });
    if (answer != UserPrompt::Yes)
        return false;
    try {
        // The second try passes -1 as the bound. Running out of memory there becomes an error
        // message rather than leaving this method.
        if (editor->openFile(path, -1))
            return true;
        *error = editor->lastError();
    } catch (const std::bad_alloc &) {
        *error = QStringLiteral("Cannot open \"%1\": there is not enough memory for it").arg(path);
    }
    return false;
}

void EditorFileCommands::openPath(const QString &path)
{
    // A host openFile callback takes the whole job, and none of the steps below run.
    if (m_host.openFile) {
        m_host.openFile(path);
        return;
    }
    QString error;
    if (!openScript(m_editor, path, &error)) {
        if (!error.isEmpty())
            showMessage(error, QString());
        return;
    }
    // The host learns the new name only after the file has loaded, and only then is it added to
    // the recent files.
    if (m_host.setFileName)
        m_host.setFileName(path);
    if (Ombrix40MainMod::RecentFiles)
        Ombrix40MainMod::RecentFiles->AddMRUItem(path);
}

bool EditorFileCommands::SavePrompt()
{
    // Without an editor, or with unmodified text, there is nothing to ask.
    if (!m_editor || !m_editor->isModified())
        return true;
    return UserPrompt::saveBeforeLeaving(
        { .text = QStringLiteral("Do you want to save the changes you made to ") + caption(),
            .title = QStringLiteral("Decision"),
            .buttons = UserPrompt::Yes | UserPrompt::No,
            .icon = UserPrompt::Icon::Question },
        [this] {
            // With no name yet, the save goes through Save As. It counts as done only when the
            // editor is no longer modified afterwards, so a cancelled dialog or a failed write
            // makes SavePrompt report failure.
            const QString current = m_host.fileName ? m_host.fileName() : QString();
            if (current.isEmpty())
                SaveAs();
            else
                Save();
            return !m_editor->isModified();
        });
}

bool EditorFileCommands::Open()
{
    // A code window never opens a file. A SQL editor first offers to save its current text, and a
    // refusal or failed save stops the open.
    if (m_kind != SqlEditor || !SavePrompt())
        return false;
    CommonDialog &dlg = commonDialog();
    dlg.DialogTitle = QStringLiteral("Open");
    dlg.CancelError = false;
    dlg.Filter = QString::fromLatin1(SqlFilter);
    // Only a confirmed choice counts: a cancelled dialog may still hold an older name.
    if (!dlg.ShowOpen() || dlg.FileName.isEmpty())
        return false;
    openPath(dlg.FileName);
    // Refreshed because openPath may have added the file to the recent list.
    RefreshMruMenu();
    return true;
}

bool EditorFileCommands::Save()
{
    // With a name from the host the file is written there without any dialog. Without one, the
    // user is asked for a path, as in Save As but starting from an empty name.
    const QString current = m_host.fileName ? m_host.fileName() : QString();
    QString error;
    if (!current.isEmpty()) {
        if (writeTo(current, &error))
            return true;
        if (!error.isEmpty())
            showSaveError(QStringLiteral("Save Error: ") + error);
        return false;
    }
    CommonDialog &dlg = commonDialog();
    dlg.DialogTitle = QStringLiteral("Save");
    dlg.CancelError = false;
    dlg.Filter = m_saveFilter;
    // Never offer a file that some other window chose last.
    dlg.FileName.clear();
    if (!showSaveWithDefaultExt(dlg) || dlg.FileName.isEmpty())
        return false;
    const QString path = dlg.FileName;
    if (!writeTo(path, &error)) {
        if (!error.isEmpty())
            showSaveError(QStringLiteral("Save Error: ") + error);
        return false;
    }
    // The code window keeps no name from a plain Save: its next Save asks again.
    if (m_kind == SqlEditor && m_host.setFileName)
        m_host.setFileName(path);
    return true;
}

bool EditorFileCommands::SaveAs()
{
    CommonDialog &dlg = commonDialog();
    dlg.DialogTitle = QStringLiteral("Save As");
    dlg.CancelError = false;
    // The dialog starts at the current name, which is empty in a window that has none.
    dlg.FileName = m_host.fileName ? m_host.fileName() : QString();
    dlg.Filter = m_saveFilter;
    if (!showSaveWithDefaultExt(dlg) || dlg.FileName.isEmpty())
        return false;
    const QString path = dlg.FileName;
    QString error;
    if (!writeTo(path, &error)) {
        if (!error.isEmpty())
            showSaveError(QStringLiteral("Error Saving File: ") + error);
        // The window stays named after the file that holds its text, if any: a
        // later Save or the closing question must not point at a file never written.
        return false;
    }
    // Only a written file renames the host. For the code window this also sets the caption to the
    // path.
    if (m_host.setFileName)
        m_host.setFileName(path);
    return true;
}

void EditorFileCommands::Close()
{
    if (!m_window)
        return;
    // In an MDI area the whole subwindow is closed, not just the widget inside it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
        sub->close();
    else
        m_window->close();
}

void EditorFileCommands::RefreshMruMenu()
{
    if (m_kind != SqlEditor || !m_fileMenu)
        return;
    const QStringList list
        = Ombrix40MainMod::RecentFiles ? Ombrix40MainMod::RecentFiles->ReturnMRUList() : QStringList();
    const int n = int(list.size());
    // New items go just before mnuFileBar4 when it exists, otherwise at the menu's end. The
    // separator shows only when the list is not empty.
    QAction *bar4 = findAction(m_fileMenu, QStringLiteral("mnuFileBar4"));
    if (bar4)
        bar4->setVisible(n > 0);
    for (int i = 0; i < n; ++i) {
        if (m_mruItems.size() <= i) {
            auto *a = new QAction(m_fileMenu);
            a->setObjectName(QStringLiteral("mnuMRU_%1").arg(i));
            connect(a, &QAction::triggered, this, [this, i] { RecentFile(i); });
            if (bar4)
                m_fileMenu->insertAction(bar4, a);
            else
                m_fileMenu->addAction(a);
            m_mruItems << a;
        }
        QAction *a = m_mruItems.at(i);
        a->setEnabled(true);
        a->setVisible(true);
        // Item i gets the accelerator i + 1: item 0 reads "&1 " followed by its path.
        a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(list.at(i)));
    }
}

void EditorFileCommands::RecentFile(int index)
{
    // A modified script is not replaced without asking.
    if (SavePrompt() && Ombrix40MainMod::RecentFiles) {
        // index is 0-based, while OpenMRUItem takes a 1-based position, so item 0 opens entry 1.
        // An empty path opens nothing.
        const QString path = Ombrix40MainMod::RecentFiles->OpenMRUItem(index + 1);
        if (!path.isEmpty())
            openPath(path);
    }
    // Runs even when the save question was refused, so the menu always shows the current list.
    RefreshMruMenu();
}

// ---- printing ----------------------------------------------------------------

void EditorFileCommands::PageSetup()
{
    QPrinter printer;
    printer.setPageLayout(pageLayout());
    // The layout is kept only when the dialog is confirmed.
    if (UserPrompt::current().pageSetup(printer))
        setPageLayout(printer.pageLayout());
}

void EditorFileCommands::printInto(PrintDoc &doc) const
{
    if (!m_editor)
        return;
    const QList<QList<CodeEditorPrintRun>> lines = m_editor->printLines(false);
    for (const QList<CodeEditorPrintRun> &line : lines) {
        QList<PrintTextRun> runs;
        runs.reserve(line.size());
        for (const CodeEditorPrintRun &r : line)
            runs.append({ r.text, r.font, r.foreground, r.background });
        // A line with no runs still prints as an empty paragraph, so blank lines stay in the
        // printout.
        if (runs.isEmpty())
            doc.paragraph(QString());
        else
            doc.paragraphRuns(runs);
    }
}

void EditorFileCommands::Print()
{
    if (!m_editor)
        return;
    // The preview has no parent; it is handed out through previewShown after it is shown.
    auto *pv = new PrintPreview;
    PrintDoc &vp = pv->VP();
    const QPageLayout layout = pageLayout();
    // Points to twips.
    const QSizeF paper = layout.pageSize().size(QPageSize::Point);
    // 20 twips to the point: Letter, 612 x 792 points, becomes 12240 x 15840 twips.
    vp.setPaperSize(paper.width() * 20, paper.height() * 20);
    vp.setOrientation(layout.orientation() == QPageLayout::Landscape ? PrintDoc::Landscape : PrintDoc::Portrait);
    const QMarginsF m = layout.margins(QPageLayout::Point);
    vp.setMarginLeft(m.left() * 20);
    vp.setMarginTop(m.top() * 20);
    vp.setMarginRight(m.right() * 20);
    vp.setMarginBottom(m.bottom() * 20);
    vp.setFooter(QStringLiteral("||Page %d"));
    vp.startDoc();
    printInto(vp);
    vp.endDoc();
    pv->setWindowTitle(caption());
    pv->showPreview();
    emit previewShown(pv);
}

// ---- save to member ------------------------------------------------------------

QStringList EditorFileCommands::memberLines() const
{
    QStringList lines;
    if (!m_editor)
        return lines;
    const int n = m_editor->lineCount();
    lines.reserve(n);
    // Each line is trimmed at both ends, so the member loses its indentation, and the lengths in
    // SaveToMember are measured on trimmed lines.
    for (int i = 0; i < n; ++i)
        lines << m_editor->lineText(i).trimmed();
    return lines;
}

bool EditorFileCommands::SaveToMember()
{
    if (!m_editor)
        return false;
    const QStringList lines = memberLines();
    int longest = 0;
    for (int i = 0; i < lines.size(); ++i) {
        longest = std::max(longest, int(lines.at(i).size()));
        // Only the SQL-editor kind enforces MaxMemberLineLength. The first line over it is
        // selected over its untrimmed length, and the save stops before the dialog opens.
        if (m_kind == SqlEditor && longest > MaxMemberLineLength) {
            m_editor->setSelectionRange({ i, 0, i, int(m_editor->lineText(i).size()) }, true);
            showMessage(QStringLiteral("Highligeted line is > 80 characters in length"), QString());
            m_editor->setFocus();
            return false;
        }
    }

    frmSaveToMember dlg(m_window);
    if (m_kind == SqlEditor)
        dlg.setInfo(QString::number(lines.size()) + QStringLiteral(" Lines, MaxLL ") + QString::number(longest));
    const SessionRecall &recall = Session::instance().recall();
    // The fields start from the file, library and member the session recalls.
    dlg.setFileName(recall.LastMemberFile);
    dlg.setLibrary(recall.LastLibraryName);
    dlg.setMember(recall.LastMemberName);
    if (dlg.exec() != QDialog::Accepted)
        return false;

    AS400Utils utils;
    // On failure the message is the utility's errorText, and the dialog's answers are lost.
    if (!utils.SaveToMember(dlg.library(), dlg.fileName(), dlg.member(), dlg.overwrite(), lines)) {
        showMessage(utils.errorText(), QString());
        return false;
    }
    return true;
}

// ---- edit ------------------------------------------------------------------

void EditorFileCommands::EditCut()
{
    if (!m_editor)
        return;
    // The SQL-editor kind clears the clipboard and uses the editor's own cut. The code window puts
    // the selection on the clipboard as plain text and then deletes it.
    if (m_kind == SqlEditor) {
        QApplication::clipboard()->clear();
        m_editor->cut();
        return;
    }
    QApplication::clipboard()->setText(m_editor->selectedText());
    m_editor->replaceSelection(QString());
}

void EditorFileCommands::EditCopy()
{
    if (!m_editor)
        return;
    if (m_kind == SqlEditor) {
        QApplication::clipboard()->clear();
        m_editor->copy();
        return;
    }
    QApplication::clipboard()->setText(m_editor->selectedText());
}

void EditorFileCommands::EditPaste()
{
    if (!m_editor)
        return;
    // The code window pastes only the clipboard's plain text, in place of the selection.
    if (m_kind == SqlEditor)
        m_editor->paste();
    else
        m_editor->replaceSelection(QApplication::clipboard()->text());
}

void EditorFileCommands::EditFind()
{
    // Find, Replace and Record Macro go through the editor's command dispatch, with no dialog of
    // their own here.
    if (m_editor)
        m_editor->executeCommand(CodeEditor::CmdFind);
}

void EditorFileCommands::EditReplace()
{
    if (m_editor)
        m_editor->executeCommand(CodeEditor::CmdReplace);
}

void EditorFileCommands::EditUndo()
{
    if (m_editor)
        m_editor->undo();
}

void EditorFileCommands::EditRedo()
{
    if (m_editor)
        m_editor->redo();
}

void EditorFileCommands::EditRecordMacro()
{
    if (m_editor)
        m_editor->executeCommand(CodeEditor::CmdRecordMacro);
}
