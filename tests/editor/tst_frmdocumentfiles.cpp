#include "CodeEditor.h"
#include "EditorFileCommands.h"
#include "Ombrix40MainMod.h"
#include "ScriptedUserPrompt.h"
#include "frmDocument.h"
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

// The SQL editor with the file commands it attaches itself.
class frmDocumentFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        MainFrame = nullptr;
        SettingsStore::deleteSetting(programTitle(), QStringLiteral("MRUFiles"));
        RecentFiles = std::make_unique<mruListClass>();
        doc = new frmDocument;
        frmDocument *d = doc;
        files = d->fileCommands();
        ASSERT_NE(files, nullptr);
        doc->show();
    }
    void TearDown() override
    {
        if (doc) {
            doc->editor()->setModified(false);
            delete doc;
        }
        RecentFiles.reset();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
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
    EXPECT_EQ(titles(), QStringList { "Save" });
    EXPECT_EQ(doc->windowTitle(), path("one.sql"));
    EXPECT_EQ(doc->FileName(), path("one.sql"));

    // Opening through the menu lists the file in this window's recent-file items.
    m_prompt.chooseOpen(path("one.sql"));
    doc->menuAction(QStringLiteral("mnuFileOpen"))->trigger();
    QAction *first = doc->menuAction(QStringLiteral("mnuMRU"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), "&1 " + path("one.sql"));
    EXPECT_TRUE(doc->menuAction(QStringLiteral("mnuFileBar4"))->isVisible());
}

TEST_F(frmDocumentFilesTest, ClosingAModifiedScriptAsksFirst)
{
    doc->editor()->setText(QStringLiteral("unsaved"));
    m_prompt.answer(UserPrompt::Yes);
    m_prompt.cancelSave();
    doc->menuAction(QStringLiteral("mnuFileClose"))->trigger();
    EXPECT_TRUE(doc->isVisible()) << "Yes with a cancelled Save As keeps the window";
    ASSERT_EQ(m_prompt.questions().size(), 1);
    EXPECT_EQ(m_prompt.questions().at(0).buttons, UserPrompt::Yes | UserPrompt::No);
    EXPECT_EQ(titles(), QStringList { "Save As" });
}
