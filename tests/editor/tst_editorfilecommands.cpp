/*
 * Exercises the editor file commands (open, save, save as, recent files, page setup and print,
 * save to member, clipboard edits) through ScriptWindow, a widget that builds File and Edit menus
 * by object name and links the commands to its own file name and caption through three callbacks.
 * Each test queues the user's answers on ScriptedUserPrompt before running a command. It then
 * checks the questions and file dialog specs the prompt recorded, the editor text and the bytes
 * written under a temporary directory. The common dialog, the page layout and the recall values
 * are shared across windows, so tests set them explicitly and reset those they change.
 */
#include "CodeEditor.h"
#include "CommonDialog.h"
#include "EditorFileCommands.h"
#include "EditorTestHelpers.h"
#include "Ombrix40MainMod.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "frmSaveToMember.h"
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

// A window shaped like the SQL editor as far as the commands go: its editor,
// its File and Edit menus with their item names, its file name and caption.
class ScriptWindow : public QWidget
{
public:
    // Every File and Edit item starts disabled, so any enabled state seen later comes from
    // attachMenus, not from this setup.
    explicit ScriptWindow(EditorFileCommands::Kind kind = EditorFileCommands::SqlEditor)
        : editor(new CodeEditor(this))
        , file(new QMenu(this))
        , edit(new QMenu(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(editor);
        // These object names are the ones the commands and the tests look items up by; item()
        // returns null for any other name.
        for (const char *name : { "mnuFileNew", "mnuFileOpen", "mnuFileClose", "mnuFileSave", "mnuFileSaveAs",
                 "mnuFileSaveToMember", "mnuFilePageSetup", "mnuFilePrint" }) {
            QAction *a = file->addAction(QString::fromLatin1(name));
            a->setObjectName(QString::fromLatin1(name));
            a->setEnabled(false);
        }
        // The MRU slot sits between mnuFileBar3 and mnuFileBar4; both the slot and mnuFileBar4
        // start hidden, and the recent-files test expects them to show once files have been
        // opened.
        file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar3"));
        QAction *mru = file->addAction(QString());
        mru->setObjectName(QStringLiteral("mnuMRU"));
        mru->setVisible(false);
        QAction *bar4 = file->addSeparator();
        bar4->setObjectName(QStringLiteral("mnuFileBar4"));
        bar4->setVisible(false);
        file->addAction(QStringLiteral("Exit"))->setObjectName(QStringLiteral("mnuFileExit"));
        for (const char *name : { "mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditFind", "mnuEditReplace",
                 "mnuEditUndo", "mnuEditRedo", "mnuEditRecordMacro" }) {
            QAction *a = edit->addAction(QString::fromLatin1(name));
            a->setObjectName(QString::fromLatin1(name));
            a->setEnabled(false);
        }
        // Set before the commands exist so the caption is already "Unnamed Document...", the name
        // the save question quotes for an unnamed script.
        setFileName(QString());
        // The callbacks are, in order: read the window's file name, rename the window after a
        // save, and open a path.
        commands = new EditorFileCommands(editor, this, kind,
            { [this] { return m_fileName; }, [this](const QString &p) { setFileName(p); },
                [this](const QString &p) {
                    // Only a successful openFile names the window and adds the path to the recent
                    // files, so a missing file leaves the caption, the editor and the list
                    // unchanged.
                    if (editor->openFile(p)) {
                        setFileName(p);
                        // RecentFiles can be null, so it is checked before adding to it.
                        if (RecentFiles)
                            RecentFiles->AddMRUItem(p);
                    }
                } });
        // Called last, once the callbacks and every menu item exist.
        commands->attachMenus(file, edit);
    }

    // Keeps the stored path and the caption in step; an empty path shows the placeholder caption
    // instead.
    void setFileName(const QString &path)
    {
        m_fileName = path;
        setWindowTitle(path.isEmpty() ? QStringLiteral("Unnamed Document...") : path);
    }
    QString fileName() const { return m_fileName; }
    // Linear search over both menus by object name; returns null when nothing matches, and callers
    // dereference the result directly, so the name must be one built above.
    QAction *item(const QString &name) const
    {
        for (QMenu *m : { file, edit })
            for (QAction *a : m->actions())
                if (a->objectName() == name)
                    return a;
        return nullptr;
    }
    // Only visible actions whose names start with mnuMRU count, so the hidden placeholder gives an
    // empty list; order is menu order, newest first.
    QStringList mruCaptions() const
    {
        QStringList out;
        for (QAction *a : file->actions())
            if (a->objectName().startsWith(QLatin1String("mnuMRU")) && a->isVisible())
                out << a->text();
        return out;
    }

    CodeEditor *editor;
    QMenu *file;
    QMenu *edit;
    EditorFileCommands *commands;

private:
    // Read through fileName() and the first callback, written only through setFileName().
    QString m_fileName;
};

// Every test gets its own session, prompt script and temporary directory, removed with its files
// when the fixture is destroyed.
class EditorFileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        startWithoutFrameOrRecentFiles();
    }
    void TearDown() override
    {
        // Clears the save-to-member responder and drops RecentFiles so neither carries over into
        // the next test.
        frmSaveToMember::setResponder({});
        RecentFiles.reset();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // ASSERT_TRUE inside a void helper only returns from the helper; the calling test keeps
    // running.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unopenable file reads as an empty array, so a file that was never written compares equal
    // to empty content.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file dialogs asked so far.
    QList<UserPrompt::FileDialogSpec> calls() const { return m_prompt.fileDialogs(); }

    ScopedSession m_session;
    ScriptedUserPrompt m_prompt;
    QTemporaryDir m_dir;
};

} // namespace

// One script ends in CRLF with a trailing break, the other in LF with none; each must be written
// back byte for byte.
TEST_F(EditorFileCommandsTest, ScriptsRoundTripWithTheirLineBreaks)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        { "crlf.sql", QByteArray("SELECT *\r\n  FROM T\r\n WHERE A = 'ü';\r\n") },
        { "lf.sql", QByteArray("SELECT *\n  FROM T\n WHERE A = 1;") },
    };
    for (const auto &f : files) {
        ScriptWindow w;
        const QString p = path(QString::fromLatin1(f.name));
        write(p, f.bytes);
        m_prompt.chooseOpen(p);
        ASSERT_TRUE(w.commands->Open());
        EXPECT_EQ(m_prompt.kinds().last(), ScriptedUserPrompt::Kind::OpenFile);
        EXPECT_EQ(calls().last().title, QStringLiteral("Open"));
        // Filters use the "description|pattern" form.
        EXPECT_EQ(calls().last().filter, QStringLiteral("SQL Files (*.SQL)|*.SQL"));
        EXPECT_EQ(w.windowTitle(), p);
        EXPECT_EQ(w.editor->lineText(2).left(9), QStringLiteral(" WHERE A "));
        EXPECT_FALSE(w.editor->isModified());
        // The count of asked items is taken before Save so the check shows a named script is saved
        // without any dialog.
        const qsizetype asked = m_prompt.asked().size();
        ASSERT_TRUE(w.commands->Save());
        EXPECT_EQ(m_prompt.asked().size(), asked) << "a script with a name is saved without a dialog";
        EXPECT_EQ(read(p), f.bytes);
    }
}

// The first Save of an unnamed script asks for a file; later Saves reuse that path without asking.
TEST_F(EditorFileCommandsTest, FirstSaveAsksThenTheWindowKeepsThePath)
{
    ScriptWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Unnamed Document..."));
    w.editor->setText(QStringLiteral("select 1"));
    // The shared common dialog names another file; the Save dialog must still open with an empty
    // name.
    EditorFileCommands::commonDialog().FileName = path("chosen-elsewhere.sql");
    m_prompt.chooseSave(path("first.sql"));
    ASSERT_TRUE(w.commands->Save());
    ASSERT_EQ(m_prompt.kinds(), QList<ScriptedUserPrompt::Kind> { ScriptedUserPrompt::Kind::SaveFile });
    EXPECT_EQ(calls().at(0).title, QStringLiteral("Save"));
    EXPECT_EQ(calls().at(0).fileName, QString()) << "the dialog must not offer another window's file";
    EXPECT_EQ(w.windowTitle(), path("first.sql"));
    w.editor->setText(QStringLiteral("select 2"));
    ASSERT_TRUE(w.commands->Save());
    // Still one dialog: the second Save wrote straight to first.sql.
    EXPECT_EQ(calls().size(), 1);
    EXPECT_EQ(read(path("first.sql")), QByteArray("select 2"));
    // Saving never adds to the recent files.
    EXPECT_EQ(RecentFiles->MRUCount(), 0);
}

// Each of Save, SaveAs and Open is run with its dialog cancelled while the shared dialog names
// precious.sql.
TEST_F(EditorFileCommandsTest, CancelledDialogsChangeNothing)
{
    const QString precious = path("precious.sql");
    write(precious, "keep me");
    ScriptWindow w;
    w.editor->setText(QStringLiteral("new text"));
    CommonDialog &dlg = EditorFileCommands::commonDialog();

    // The shared dialog still names a file chosen earlier; a cancel must not act on it.
    for (auto run : { &EditorFileCommands::Save, &EditorFileCommands::SaveAs, &EditorFileCommands::Open }) {
        // With the script unmodified, Open goes straight to its file dialog instead of asking to
        // save first.
        if (run == &EditorFileCommands::Open)
            w.editor->setModified(false); // no save prompt before the open dialog
        // Refilled on every pass so each command starts from the stale name.
        dlg.FileName = precious;
        if (run == &EditorFileCommands::Open)
            m_prompt.cancelOpen();
        else
            m_prompt.cancelSave();
        EXPECT_FALSE((w.commands->*run)());
        EXPECT_EQ(read(precious), QByteArray("keep me"));
        EXPECT_EQ(w.fileName(), QString());
        EXPECT_EQ(w.editor->text(), QStringLiteral("new text"));
    }
    // One dialog per command, and none of them acted on the stale file.
    EXPECT_EQ(calls().size(), 3);
    // Save As starts from the window's own file.
    const QString own = path("own.sql");
    // After a successful Save As, the next Save As dialog is seeded with the window's own file.
    m_prompt.chooseSave(own);
    ASSERT_TRUE(w.commands->SaveAs());
    m_prompt.cancelSave();
    EXPECT_FALSE(w.commands->SaveAs());
    EXPECT_EQ(calls().last().fileName, own);
    EXPECT_EQ(calls().last().title, QStringLiteral("Save As"));
    EXPECT_EQ(w.fileName(), own);
}

// In a code window a cancelled Save As, then a cancelled Save, each ask once and leave the window
// unnamed and precious.txt untouched.
TEST_F(EditorFileCommandsTest, CancellingTheCodeWindowsSaveAsKeepsTheLastFileChosen)
{
    const QString precious = path("precious.txt");
    write(precious, "keep me");
    ScriptWindow w(EditorFileCommands::CodeWindow);
    // The first dialog's filter comes from setSaveFilter; its file name stays empty despite the
    // shared dialog.
    w.commands->setSaveFilter(QStringLiteral("C File (*.C)|*.C"));
    w.editor->setText(QStringLiteral("int main() { return 0; }"));
    EditorFileCommands::commonDialog().FileName = precious;
    m_prompt.cancelSave();
    m_prompt.cancelSave();
    EXPECT_FALSE(w.commands->SaveAs());
    EXPECT_FALSE(w.commands->Save());
    EXPECT_EQ(read(precious), QByteArray("keep me"));
    EXPECT_EQ(w.fileName(), QString());
    ASSERT_EQ(calls().size(), 2);
    EXPECT_EQ(calls().at(0).filter, QStringLiteral("C File (*.C)|*.C"));
    EXPECT_EQ(calls().at(0).fileName, QString());
}

// Answering Yes to the save question on an unnamed script leads to a Save As dialog; cancelling it
// stops the caller.
TEST_F(EditorFileCommandsTest, SavePromptGuardsOpenAndClose)
{
    ScriptWindow w;
    // Shown so that close() runs the close event and isVisible() reports whether it was refused.
    w.show();
    w.editor->setText(QStringLiteral("changed"));
    ASSERT_TRUE(w.editor->isModified());

    // Yes, with no file and the save dialog cancelled: nothing is opened.
    m_prompt.answer(UserPrompt::Yes);
    m_prompt.cancelSave();
    EXPECT_FALSE(w.commands->Open());
    ASSERT_EQ(m_prompt.questions().size(), 1);
    const UserPrompt::Question question = m_prompt.questions().at(0);
    EXPECT_EQ(question.text, QStringLiteral("Do you want to save the changes you made to Unnamed Document..."));
    EXPECT_EQ(question.title, QStringLiteral("Decision"));
    EXPECT_EQ(question.buttons, UserPrompt::Yes | UserPrompt::No);
    EXPECT_EQ(question.icon, UserPrompt::Icon::Question);
    ASSERT_EQ(calls().size(), 1);
    EXPECT_EQ(calls().at(0).title, QStringLiteral("Save As"));

    // The same on close: the window stays open and modified.
    m_prompt.answer(UserPrompt::Yes);
    m_prompt.cancelSave();
    // close() returns false because the cancelled save refuses the close.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.editor->isModified());

    // No: the window closes without saving.
    m_prompt.answer(UserPrompt::No);
    EXPECT_TRUE(w.close());
    // Answering No asks no file dialog, so the count stays at the two cancelled ones.
    EXPECT_EQ(calls().size(), 2);
}

// A directory that does not exist makes the save fail; Yes answers the save question and Ok the
// error box.
TEST_F(EditorFileCommandsTest, OpenOverAModifiedScriptWithAFailingSaveStops)
{
    ScriptWindow w;
    w.setFileName(path("no-such-dir/x.sql"));
    w.editor->setText(QStringLiteral("changed"));
    m_prompt.answer(UserPrompt::Yes);
    m_prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(w.commands->Open());
    ASSERT_EQ(m_prompt.questions().size(), 2);
    const QString error = m_prompt.questions().at(1).text;
    EXPECT_TRUE(error.startsWith(QStringLiteral("Save Error: "))) << error.toStdString();
    EXPECT_EQ(m_prompt.questions().at(1).title, QStringLiteral("Error Saving File"));
    // The failure stops Open before its file dialog, and the editor keeps its text.
    EXPECT_TRUE(calls().isEmpty()) << "no file dialog follows a failed save";
    EXPECT_EQ(w.editor->text(), QStringLiteral("changed"));
}

// The three save routes share the error title, the Ok button and the critical icon, but differ in
// message prefix.
TEST_F(EditorFileCommandsTest, AFailedSaveIsShownWithTheErrorIcon)
{
    const QString unwritable = path("no-such-dir/x.sql");
    const struct
    {
        const char *what;
        bool named;
        bool (EditorFileCommands::*run)();
        const char *text;
    } saves[] = {
        { "Save of a script with a name", true, &EditorFileCommands::Save, "Save Error: " },
        { "first Save, through the dialog", false, &EditorFileCommands::Save, "Save Error: " },
        { "Save As", false, &EditorFileCommands::SaveAs, "Error Saving File: " },
    };
    for (const auto &s : saves) {
        SCOPED_TRACE(s.what);
        ScriptWindow w;
        // A named script saves without a dialog; an unnamed one gets the unwritable path from its
        // queued dialog answer.
        w.setFileName(s.named ? unwritable : QString());
        w.editor->setText(QStringLiteral("select 1"));
        if (!s.named)
            m_prompt.chooseSave(unwritable);
        m_prompt.answer(UserPrompt::Ok);
        EXPECT_FALSE((w.commands->*s.run)());
        ASSERT_FALSE(m_prompt.questions().isEmpty());
        const UserPrompt::Question q = m_prompt.questions().last();
        EXPECT_TRUE(q.text.startsWith(QLatin1String(s.text))) << q.text.toStdString();
        EXPECT_EQ(q.title, QStringLiteral("Error Saving File"));
        EXPECT_EQ(q.buttons, UserPrompt::Ok);
        EXPECT_EQ(q.icon, UserPrompt::Icon::Critical);
    }
}

TEST_F(EditorFileCommandsTest, RecentFilesFillTheMenuAndAskBeforeReplacingAScript)
{
    ScriptWindow w;
    EXPECT_TRUE(w.mruCaptions().isEmpty());
    EXPECT_FALSE(w.item(QStringLiteral("mnuFileBar4"))->isVisible());
    QStringList paths;
    for (const char *name : { "a.sql", "b.sql", "c.sql" }) {
        paths << path(QString::fromLatin1(name));
        write(paths.last(), QByteArray("-- ") + name);
        m_prompt.chooseOpen(paths.last());
        ASSERT_TRUE(w.commands->Open());
    }
    // Captions are "&N path", newest first: after opening a, b, c the list reads c, b, a.
    EXPECT_EQ(w.mruCaptions(), (QStringList { "&1 " + paths[2], "&2 " + paths[1], "&3 " + paths[0] }));
    EXPECT_TRUE(w.item(QStringLiteral("mnuFileBar4"))->isVisible());

    // A modified script is not replaced without asking; Yes with a cancelled dialog keeps it.
    w.setFileName(QString());
    w.editor->setText(QStringLiteral("unsaved work"));
    m_prompt.answer(UserPrompt::Yes);
    m_prompt.cancelSave();
    // The index is zero-based into the caption list: 2 is the third caption, a.sql.
    w.commands->RecentFile(2);
    EXPECT_EQ(w.editor->text(), QStringLiteral("unsaved work"));
    EXPECT_EQ(RecentFiles->ReturnMRUList().first(), paths[2]) << "the list did not move";

    // No: the recent file replaces the text and moves to the front.
    m_prompt.answer(UserPrompt::No);
    // a.sql moves to the front, making the list a, c, b; index 2 is now b.sql.
    w.commands->RecentFile(2);
    EXPECT_EQ(w.editor->text(), QStringLiteral("-- a.sql"));
    EXPECT_EQ(w.mruCaptions().first(), "&1 " + paths[0]);

    // A deleted file opens nothing and stays in the menu.
    QFile::remove(paths[1]);
    // b.sql no longer exists, so the open callback fails and neither the text nor the three
    // captions change.
    w.commands->RecentFile(2);
    EXPECT_EQ(w.editor->text(), QStringLiteral("-- a.sql"));
    EXPECT_EQ(w.mruCaptions().size(), 3);
}

// 150 CRLF-joined lines must run over several pages with none lost.
TEST_F(EditorFileCommandsTest, PrintingPutsEveryLineIntoThePreview)
{
    ScriptWindow w;
    QStringList text;
    for (int i = 1; i <= 150; ++i)
        text << QStringLiteral("SELECT COLUMN_%1 FROM LIB.TABLE_%1").arg(i);
    w.editor->setText(text.join(QStringLiteral("\r\n")));

    // printInto writes between startDoc and endDoc, which close the document before its pages are
    // read.
    PrintDoc doc;
    doc.startDoc();
    w.commands->printInto(doc);
    doc.endDoc();
    ASSERT_GT(doc.pageCount(), 1) << "150 lines do not fit one page";
    QString all;
    for (int p = 1; p <= doc.pageCount(); ++p)
        all += doc.pageText(p) + QLatin1Char('\n');
    EXPECT_TRUE(doc.pageText(1).startsWith(QStringLiteral("SELECT COLUMN_1 FROM LIB.TABLE_1")));
    EXPECT_TRUE(all.contains(QStringLiteral("SELECT COLUMN_150 FROM LIB.TABLE_150")));
    EXPECT_TRUE(doc.find(QStringLiteral("TABLE_77")).found());

    // The page set-up chosen once applies to the next print of any window.
    m_prompt.answerPageSetup([](QPrinter &printer) {
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    w.commands->PageSetup();
    // QPointer becomes null if the preview is destroyed, so ASSERT_TRUE also shows it still
    // exists.
    QPointer<PrintPreview> shown;
    QObject::connect(w.commands, &EditorFileCommands::previewShown,
        [&shown](QWidget *pv) { shown = qobject_cast<PrintPreview *>(pv); });
    w.commands->Print();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->VP().orientation(), PrintDoc::Landscape);
    // Page 1 of the preview holds the second script line and the "Page 1" text.
    EXPECT_TRUE(shown->VP().pageText(1).contains(QStringLiteral("SELECT COLUMN_2 FROM LIB.TABLE_2")));
    EXPECT_TRUE(shown->VP().pageText(1).contains(QStringLiteral("Page 1")));
    shown->close();
    // The layout is shared by all windows, so it is set back to Letter portrait with 72-point
    // margins to keep landscape out of later tests.
    EditorFileCommands::setPageLayout(QPageLayout(
        QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72), QPageLayout::Point));
}

// The responder stands in for the save-to-member dialog: it counts calls, records the info and
// names it was offered, and returns false as if cancelled.
TEST_F(EditorFileCommandsTest, SaveToMemberChecksLineLengthsInTheSqlEditor)
{
    int asked = 0;
    QString info;
    QStringList names;
    m_session->recall().LastLibraryName = QStringLiteral("MYLIB");
    m_session->recall().LastMemberFile = QStringLiteral("QSQLSRC");
    m_session->recall().LastMemberName = QStringLiteral("LASTMBR");
    frmSaveToMember::setResponder([&](frmSaveToMember &dlg) {
        ++asked;
        info = dlg.info();
        names = QStringList { dlg.library(), dlg.fileName(), dlg.member() };
        return false;
    });
    ScriptWindow w;
    // The first line is 2 spaces plus 81 letters; even trimmed it is 81 characters, over the 80
    // limit.
    w.editor->setText(QStringLiteral("  ") + QString(81, QLatin1Char('A')) + QStringLiteral("\r\nshort"));
    m_prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(w.commands->SaveToMember());
    ASSERT_EQ(m_prompt.questions().size(), 1);
    EXPECT_EQ(m_prompt.questions().at(0).text, QStringLiteral("Highligeted line is > 80 characters in length"));
    EXPECT_EQ(m_prompt.questions().at(0).title, programTitle());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(w.editor->selectionRange().startLine, 0);
    EXPECT_TRUE(w.editor->hasSelection());

    // Lines of 10, 3+40+2 and 20 characters; the info reports MaxLL 40, so lengths are measured
    // after trimming both ends.
    w.editor->setText(QString(10, QLatin1Char('a')) + QStringLiteral("\r\n   ") + QString(40, QLatin1Char('b'))
        + QStringLiteral("  \r\n") + QString(20, QLatin1Char('c')));
    EXPECT_FALSE(w.commands->SaveToMember());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(info, QStringLiteral("3 Lines, MaxLL 40"));
    // The dialog offers the names chosen last in any window.
    EXPECT_EQ(names, (QStringList { "MYLIB", "QSQLSRC", "LASTMBR" }));
    // memberLines holds the trimmed lines that the info counts.
    EXPECT_EQ(w.commands->memberLines()[1], QString(40, QLatin1Char('b')));

    // Exactly 80 characters passes the check, so the dialog is asked a second time.
    w.editor->setText(QString(80, QLatin1Char('A')));
    EXPECT_FALSE(w.commands->SaveToMember());
    EXPECT_EQ(asked, 2);
}

TEST_F(EditorFileCommandsTest, EditFamilyOfTheCodeWindowUsesTheClipboardAsText)
{
    ScriptWindow w(EditorFileCommands::CodeWindow);
    w.editor->setText(QStringLiteral("alpha beta"));
    // Ranges are start line, start column, end line, end column: columns 0 to 5 select "alpha".
    w.editor->setSelectionRange({ 0, 0, 0, 5 });
    w.commands->EditCut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha"));
    EXPECT_EQ(w.editor->text(), QStringLiteral(" beta"));
    w.editor->setSelectionRange({ 0, 1, 0, 5 });
    w.commands->EditCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("beta"));
    // Pasting "beta" over the same selection leaves the text as it was.
    w.commands->EditPaste();
    EXPECT_EQ(w.editor->text(), QStringLiteral(" beta"));
    // Pasting while the clipboard holds no text removes the selection.
    QApplication::clipboard()->clear();
    w.editor->setSelectionRange({ 0, 0, 0, 1 });
    w.commands->EditPaste();
    EXPECT_EQ(w.editor->text(), QStringLiteral("beta"));
    // Undo restores the space removed by the empty paste, and Redo removes it again.
    w.commands->EditUndo();
    EXPECT_EQ(w.editor->text(), QStringLiteral(" beta"));
    w.commands->EditRedo();
    EXPECT_EQ(w.editor->text(), QStringLiteral("beta"));
    // The menu items run the same commands.
    ASSERT_TRUE(w.item(QStringLiteral("mnuEditUndo"))->isEnabled());
    w.item(QStringLiteral("mnuEditUndo"))->trigger();
    EXPECT_EQ(w.editor->text(), QStringLiteral(" beta"));
}

// The script is read in a single-byte code page; saving must ask before switching to UTF-8.
TEST_F(EditorFileCommandsTest, SavingTextTheFilesCodePageCannotHoldAsksForUtf8)
{
    const QString file = path("old.sql");
    const QByteArray old("-- \x80 M\xfcller");
    write(file, old);
    ScriptWindow w;
    ASSERT_TRUE(w.editor->openFile(file));
    w.setFileName(file);

    // Unedited, the script goes back byte for byte without a question.
    w.editor->setModified(true);
    EXPECT_TRUE(w.commands->Save());
    EXPECT_EQ(read(file), old);
    EXPECT_TRUE(m_prompt.questions().isEmpty());

    w.editor->setCaret(0, 0);
    // Inserts a character the file's code page cannot hold, at the start of the script.
    w.editor->replaceSelection(QString::fromUtf8("\u65e5 "));
    // No: nothing is written, no error follows, and closing stops.
    m_prompt.answer(UserPrompt::No);
    EXPECT_FALSE(w.commands->Save());
    ASSERT_EQ(m_prompt.questions().size(), 1);
    const UserPrompt::Question question = m_prompt.questions().at(0);
    EXPECT_TRUE(question.text.contains(QStringLiteral("Windows-1252"))) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(QStringLiteral("UTF-8"))) << question.text.toStdString();
    EXPECT_EQ(question.buttons, UserPrompt::Yes | UserPrompt::No);
    EXPECT_EQ(read(file), old);
    EXPECT_TRUE(w.editor->isModified());
    // SavePrompt: Yes to saving the changes, then No to the UTF-8 question, so it returns false
    // and a close would stop.
    m_prompt.answer(UserPrompt::Yes);
    m_prompt.answer(UserPrompt::No);
    EXPECT_FALSE(w.commands->SavePrompt());
    EXPECT_EQ(read(file), old);

    // Yes: the script is written as UTF-8 from then on.
    m_prompt.answer(UserPrompt::Yes);
    EXPECT_TRUE(w.commands->Save());
    EXPECT_EQ(read(file), QByteArray("\xe6\x97\xa5 -- \xe2\x82\xac M\xc3\xbcller"));
    EXPECT_FALSE(w.editor->isModified());
    EXPECT_EQ(w.editor->fileEncoding(), CodeEditor::Utf8);
    EXPECT_EQ(m_prompt.questions().size(), 4);
}

// A script saved under a name typed without an extension gets the extension of
// the window's filter, so that the Open dialog, which lists only that one,
// shows it; a name with an extension is kept as typed. The shared dialog's own
// default is left for its next user.
TEST_F(EditorFileCommandsTest, ANameWithoutAnExtensionGetsTheFiltersOne)
{
    // A dot in the directory name must not count as an extension of the file inside it.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("v1.2")));
    const struct
    {
        EditorFileCommands::Kind kind;
        // The four code-window cases set their own filter; the SQL editor cases keep the window's.
        const char *filter; // empty: the window's own
        bool saveAs;
        const char *typed;
        const char *saved;
    } cases[] = {
        { EditorFileCommands::SqlEditor, "", false, "bint", "bint.SQL" },
        { EditorFileCommands::SqlEditor, "", true, "a.txt", "a.txt" },
        { EditorFileCommands::SqlEditor, "", true, "v1.2/bint", "v1.2/bint.SQL" },
        { EditorFileCommands::CodeWindow, "SQL File (*.SQL)|*.SQL", true, "gen", "gen.SQL" },
        { EditorFileCommands::CodeWindow, "C File (*.C)|*.C", false, "prog", "prog.C" },
        { EditorFileCommands::CodeWindow, "All Files (*.*)|*.*", true, "notes", "notes" },
        { EditorFileCommands::CodeWindow, "SQL Procedures (*.SQLP)|*.SQLP", true, "proc", "proc.SQLP" },
    };
    CommonDialog &dlg = EditorFileCommands::commonDialog();
    // A non-empty default on the shared dialog shows it is neither used for these names nor
    // changed by them.
    dlg.DefaultExt = QStringLiteral("XML");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptWindow w(c.kind);
        if (*c.filter)
            w.commands->setSaveFilter(QString::fromLatin1(c.filter));
        w.editor->setText(QStringLiteral("select 1 from sysibm.sysdummy1"));
        m_prompt.chooseSave(path(QString::fromLatin1(c.typed)));
        ASSERT_TRUE(c.saveAs ? w.commands->SaveAs() : w.commands->Save());
        const QString saved = path(QString::fromLatin1(c.saved));
        EXPECT_EQ(read(saved), QByteArray("select 1 from sysibm.sysdummy1"));
        // When an extension was added, no file may exist under the name as typed.
        if (QString::fromLatin1(c.typed) != QString::fromLatin1(c.saved)) {
            EXPECT_FALSE(QFile::exists(path(QString::fromLatin1(c.typed))));
        }
        // The dialog's suffix is always the one derived from its own filter.
        EXPECT_EQ(calls().last().defaultSuffix, UserPrompt::filterSuffix(calls().last().filter));
        if (c.kind == EditorFileCommands::SqlEditor) {
            EXPECT_EQ(w.fileName(), saved);
        }
        EXPECT_EQ(dlg.DefaultExt, QStringLiteral("XML"));
    }
    // Cleared so later tests see the shared dialog without a default extension.
    dlg.DefaultExt.clear();

    // The SQL editor's Open dialog lists what its filter matches: the scripts
    // saved as "bint" and "gen", and "bint" opens.
    ScriptWindow reader;
    m_prompt.chooseOpen(path(QStringLiteral("bint.SQL")));
    ASSERT_TRUE(reader.commands->Open());
    // The pattern part after "|" may list several patterns split by ";"; only files in the
    // directory itself are listed, so v1.2/bint.SQL and the directory are left out.
    const QString patterns = calls().last().filter.section(QLatin1Char('|'), 1, 1);
    EXPECT_EQ(QDir(m_dir.path()).entryList(patterns.split(QLatin1Char(';')), QDir::Files),
        QStringList({ "bint.SQL", "gen.SQL" }));
    EXPECT_EQ(reader.editor->text(), QStringLiteral("select 1 from sysibm.sysdummy1"));
}

// The suffix goes only onto a file name part without a dot; an empty suffix or an empty path comes
// back unchanged.
TEST(UserPromptSuffixTest, TheDefaultExtensionGoesOnlyToANameWithoutOne)
{
    const struct
    {
        const char *path;
        const char *suffix;
        const char *result;
    } cases[] = {
        { "/tmp/x/bint", "SQL", "/tmp/x/bint.SQL" },
        { "/tmp/x/a.txt", "SQL", "/tmp/x/a.txt" },
        { "/tmp/x/a.sql", "SQL", "/tmp/x/a.sql" },
        { "/tmp/v1.2/bint", "SQL", "/tmp/v1.2/bint.SQL" },
        { "bint", "SQLP", "bint.SQLP" },
        { "bint", "", "bint" },
        { "", "SQL", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserPrompt::withDefaultSuffix(QString::fromLatin1(c.path), QString::fromLatin1(c.suffix)),
            QString::fromLatin1(c.result))
            << c.path;
    // The suffix comes from the first "*.ext" pattern; "*.*", a pattern with two dots and an empty
    // filter give none.
    const struct
    {
        const char *filter;
        const char *suffix;
    } filters[] = {
        { "SQL Files (*.SQL)|*.SQL", "SQL" },
        { "SQL Procedures (*.SQLP)|*.SQLP", "SQLP" },
        { "HTML Files|*.html;*.htm", "html" },
        { "All Files (*.*)|*.*", "" },
        { "Archives|*.tar.gz", "" },
        { "", "" },
    };
    for (const auto &f : filters)
        EXPECT_EQ(UserPrompt::filterSuffix(QString::fromLatin1(f.filter)), QString::fromLatin1(f.suffix)) << f.filter;
}
