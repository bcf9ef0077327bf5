/*
 * Drives the SQL editor window through its own menu items and toolbar buttons and checks what its
 * file commands do with real files in a temporary folder. The scripted prompt takes each reply,
 * file choice or cancel before the action that needs it, and records every question and file
 * dialog so the tests can count and read them afterwards. The fixture starts without a frame or
 * recent files, builds and shows one document, and fetches the file commands the document attached
 * itself. The tests cover the menu and toolbar wiring, the closing question, pipes, devices,
 * folders and oversized files on open, and saves refused by file permissions or a full disk.
 */
#include "CodeEditor.h"
#include "EditorFileCommands.h"
#include "EditorTestHelpers.h"
#include "Ombrix40MainMod.h"
#include "ScriptedUserPrompt.h"
#include "SmallDisk.h"
#include "UnwritableFile.h"
#include "frmDocument.h"
#include <ombRuntime/ScriptFile.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Ombrix40MainMod;

// The SQL editor with the file commands it attaches itself.
class frmDocumentFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path the tests use lives under this folder, so nothing can run without it.
        ASSERT_TRUE(m_dir.isValid());
        // Runs before the document is built, so the window comes up with no frame and an empty
        // recent-file list.
        startWithoutFrameOrRecentFiles();
        doc = new frmDocument;
        frmDocument *d = doc;
        files = d->fileCommands();
        // The menu and toolbar tests below all go through these commands, so a document without
        // them stops the test here.
        ASSERT_NE(files, nullptr);
        doc->show();
    }
    void TearDown() override
    {
        // The guarded pointer is null if the window was already destroyed during the test, so only
        // a surviving window is cleared and deleted.
        if (doc) {
            // Drops the unsaved state so deleting the window does not count as leaving modified
            // text behind.
            doc->editor()->setModified(false);
            delete doc;
        }
        // Empties the shared recent-file list so entries added by one test never appear in the
        // next.
        RecentFiles.reset();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Titles of the file dialogs shown so far, in order, which tells a plain Save dialog apart
    // from a Save As dialog.
    QStringList titles() const
    {
        QStringList out;
        for (const UserPrompt::FileDialogSpec &f : m_prompt.fileDialogs())
            out << f.title;
        return out;
    }

    ScriptedUserPrompt m_prompt;
    QTemporaryDir m_dir;
    QPointer<frmDocument> doc;
    EditorFileCommands *files = nullptr;
};

TEST_F(frmDocumentFilesTest, MenusAndToolbarRunTheFileCommands)
{
    for (const char *name : { "mnuFileOpen", "mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuFileSaveToMember",
             "mnuFilePageSetup", "mnuFilePrint", "mnuEditCut", "mnuEditRecordMacro" })
        EXPECT_TRUE(doc->menuAction(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char *key : { "Open", "Save", "Print", "Cut", "Undo" })
        EXPECT_TRUE(doc->toolbarButton(QString::fromLatin1(key))->isEnabled()) << key;

    doc->editor()->setText(QStringLiteral("SELECT 1\r\n  FROM SYSIBM.SYSDUMMY1"));
    m_prompt.chooseSave(path("one.sql"));
    doc->toolbarButton(QStringLiteral("Save"))->trigger();
    // A document that has never been saved gets a single dialog titled Save, and a successful save
    // names the window after the file.
    EXPECT_EQ(titles(), QStringList { "Save" });
    EXPECT_EQ(doc->windowTitle(), path("one.sql"));
    EXPECT_EQ(doc->FileName(), path("one.sql"));

    // Opening through the menu lists the file in this window's recent-file items.
    m_prompt.chooseOpen(path("one.sql"));
    doc->menuAction(QStringLiteral("mnuFileOpen"))->trigger();
    QAction *first = doc->menuAction(QStringLiteral("mnuMRU"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // The "&1 " prefix makes the digit the item's keyboard mnemonic.
    EXPECT_EQ(first->text(), "&1 " + path("one.sql"));
    EXPECT_TRUE(doc->menuAction(QStringLiteral("mnuFileBar4"))->isVisible());
}

TEST_F(frmDocumentFilesTest, ClosingAModifiedScriptAsksFirst)
{
    doc->editor()->setText(QStringLiteral("unsaved"));
    // Yes answers the closing question, and the queued cancel then closes the Save As dialog that
    // Yes opens.
    m_prompt.answer(UserPrompt::Yes);
    m_prompt.cancelSave();
    doc->menuAction(QStringLiteral("mnuFileClose"))->trigger();
    EXPECT_TRUE(doc->isVisible()) << "Yes with a cancelled Save As keeps the window";
    ASSERT_EQ(m_prompt.questions().size(), 1);
    // The question offers no Cancel button, so the only way back out is to cancel the dialog.
    EXPECT_EQ(m_prompt.questions().at(0).buttons, UserPrompt::Yes | UserPrompt::No);
    EXPECT_EQ(titles(), QStringList { "Save As" });
}

TEST_F(frmDocumentFilesTest, PipesDevicesAndHugeFilesNeitherHangNorExhaustTheEditor)
{
    doc->editor()->setText(QStringLiteral("kept"));
    doc->editor()->setModified(false);
    const QString pipe = path("pipe.sql");
    // A named pipe with no writer would block a plain read, so the open has to reject it before it
    // reads anything.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The three targets are a pipe, an endless character device and a folder, and none of them is
    // a regular file.
    for (const QString &target : { pipe, QStringLiteral("/dev/zero"), m_dir.path() }) {
        SCOPED_TRACE(target.toStdString());
        // The count is taken before each attempt, so each target must add exactly one question.
        const qsizetype asked = m_prompt.questions().size();
        m_prompt.chooseOpen(target);
        m_prompt.answer(UserPrompt::Ok);
        doc->menuAction(QStringLiteral("mnuFileOpen"))->trigger();
        ASSERT_EQ(m_prompt.questions().size(), asked + 1);
        EXPECT_TRUE(m_prompt.questions().last().text.contains("not a regular file"))
            << m_prompt.questions().last().text.toStdString();
        EXPECT_EQ(doc->editor()->text(), "kept");
        EXPECT_TRUE(doc->FileName().isEmpty());
        // The recent-file path reads through the same door.
        m_prompt.answer(UserPrompt::Ok);
        // A second Ok is queued because this call reports the same refusal again.
        EXPECT_FALSE(doc->OpenFile(target));
    }

    // A file above the bound is read only when the user says so; a sparse file
    // has the size without the disk use.
    const QString huge = path("huge.sql");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing without writing any data gives a file that is past the bound in size but uses
        // almost no disk space.
        ASSERT_TRUE(f.resize(ScriptFile::LargeFileBytes + 4096));
    }
    const qsizetype asked = m_prompt.questions().size();
    m_prompt.chooseOpen(huge);
    m_prompt.answer(UserPrompt::No);
    doc->menuAction(QStringLiteral("mnuFileOpen"))->trigger();
    ASSERT_EQ(m_prompt.questions().size(), asked + 1) << "declining says nothing more";
    const UserPrompt::Question question = m_prompt.questions().last();
    EXPECT_EQ(question.buttons, UserPrompt::Yes | UserPrompt::No);
    // No is the default button, so pressing Enter declines the oversized file.
    EXPECT_EQ(question.defaultButton, UserPrompt::No);
    EXPECT_TRUE(question.text.contains("256.0 MB")) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains("Open it anyway?"));
    EXPECT_EQ(doc->editor()->text(), "kept");
    EXPECT_TRUE(doc->FileName().isEmpty());

    // Yes reads the whole file (here with a small bound, so the test stays small).
    const QString big = path("big.sql");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("select 1;\n").repeated(100));
    }
    QString error;
    m_prompt.answer(UserPrompt::No);
    // The bound here is 64 bytes and the file holds 100 lines of 10 bytes, 1000 bytes in all.
    // Declining returns false but leaves the error empty, because the user chose not to open it
    // and nothing failed.
    EXPECT_FALSE(EditorFileCommands::openScript(doc->editor(), big, &error, 64));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(doc->editor()->text(), "kept");
    m_prompt.answer(UserPrompt::Yes);
    EXPECT_TRUE(EditorFileCommands::openScript(doc->editor(), big, &error, 64));
    // The 100 lines each end in a newline, so the editor counts 101 lines, the last one empty.
    EXPECT_EQ(doc->editor()->lineCount(), 101);
    // Every reply queued in this test has been used.
    EXPECT_EQ(m_prompt.pending(), 0);
}

// A rename needs only the folder's right: the file's own is asked first.
TEST_F(frmDocumentFilesTest, SavingAFileTheUserMayNotWriteSaysSoAndKeepsTheTextUnsaved)
{
    const QString target = path("locked.sql");
    UnwritableFile locked(target, "select 'old';");
    // When the unwritable file cannot be made, the test reports the reason and skips.
    if (!locked.made())
        GTEST_SKIP() << locked.reason().toStdString();
    m_prompt.chooseOpen(target);
    doc->menuAction(QStringLiteral("mnuFileOpen"))->trigger();
    ASSERT_EQ(doc->FileName(), target);
    doc->editor()->setText(QStringLiteral("select 'new';"));
    m_prompt.answer(UserPrompt::Ok);
    doc->menuAction(QStringLiteral("mnuFileSave"))->trigger();
    ASSERT_FALSE(m_prompt.questions().isEmpty());
    // The message names the existing file's permission, so the refusal happens before any
    // temporary file is written.
    EXPECT_EQ(m_prompt.questions().last().text,
        QStringLiteral("Save Error: Cannot write \"%1\": the existing file is not writable").arg(target));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("select 'old';"));
    // Hidden entries are listed too, so a leftover temporary file would show up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "locked.sql" }));
    EXPECT_TRUE(doc->editor()->isModified()) << "the text is not marked saved";
}

TEST_F(frmDocumentFilesTest, SavingToAFullDiskKeepsTheOldFileAndTheTextUnsaved)
{
    SmallDisk disk(QStringLiteral("64k"));
    // The test needs a small mounted disk and is skipped when one cannot be made.
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString target = disk.filePath("script.sql");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("select 'old';");
    }
    m_prompt.chooseOpen(target);
    doc->menuAction(QStringLiteral("mnuFileOpen"))->trigger();
    ASSERT_EQ(doc->FileName(), target);
    // About 200 KB of script: more than the disk holds.
    doc->editor()->setText(QStringLiteral("select 'a row of the script';\n").repeated(7000));
    m_prompt.answer(UserPrompt::Ok);
    doc->menuAction(QStringLiteral("mnuFileSave"))->trigger();
    ASSERT_FALSE(m_prompt.questions().isEmpty());
    EXPECT_TRUE(m_prompt.questions().last().text.contains("No space left on device"))
        << m_prompt.questions().last().text.toStdString();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("select 'old';"));
    // Only the original file remains, so the partly written copy was removed after the write
    // failed.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "script.sql" }))
        << "no partial file is left";
    EXPECT_TRUE(doc->editor()->isModified()) << "the text is not marked saved";
}
