// Every window with Save As: a save that fails leaves the window named after
// the file that holds its text, and the next save or the closing question
// points at that file, until a save succeeds.
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "EditorTestHelpers.h"
#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include "ScriptedUserPrompt.h"
#include "frmDocument.h"
#include "frmProcedureEditor.h"
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace Ombrix40MainMod;

namespace {

// One window with a Save As, seen the same way for each.
struct SaveAsWindow
{
    QPointer<QWidget> window;
    CodeEditor *text = nullptr;
    std::function<QString()> fileName;
    std::function<void()> saveAs;
};

struct WindowCase
{
    const char *what;
    const char *suffix;
    std::function<SaveAsWindow()> open;
    // After the failed Save As, what the window does next with its text, and
    // the name it uses for that: the question on closing, or the next save.
    enum class Next { CloseAsksAndSavesInPlace, CloseAsksThenSaveOffersTheName, SaveAsOffersTheName } next;
    // Whether the window reports the failure in a message box (else in the error window).
    bool failureInABox;
};

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class SaveAsWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        startWithoutFrameOrRecentFiles();
    }
    void TearDown() override
    {
        ErrDisplay::unload();
        RecentFiles.reset();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    ScriptedUserPrompt m_prompt;
    QTemporaryDir m_dir;
};

TEST_F(SaveAsWindowsTest, AFailedSaveAsKeepsTheOldNameUntilASaveSucceeds)
{
    const WindowCase cases[] = {
        { "SQL editor", ".SQL",
            [] {
                auto *w = new frmDocument;
                return SaveAsWindow { w, w->editor(), [w] { return w->FileName(); },
                    [w] { w->menuAction(QStringLiteral("mnuFileSaveAs"))->trigger(); } };
            },
            WindowCase::Next::CloseAsksAndSavesInPlace, true },
        { "code window", ".sql",
            [] {
                auto *w = new CodeWindow;
                w->LoadCode(QString(), QStringLiteral("SQL"));
                return SaveAsWindow { w, w->editor(), [w] { return w->CodeFilePath(); },
                    [w] { w->menuAction(QStringLiteral("mnuFileSaveAs"))->trigger(); } };
            },
            WindowCase::Next::SaveAsOffersTheName, true },
        { "procedure editor", ".SQLP",
            [] {
                auto *w = new frmProcedureEditor;
                w->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
                return SaveAsWindow { w, w->procText(), [w] { return w->fileName(); },
                    [w] { w->menuAction(QStringLiteral("mnuFileSaveAs"))->trigger(); } };
            },
            WindowCase::Next::CloseAsksThenSaveOffersTheName, false },
    };
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        SaveAsWindow w = c.open();
        ASSERT_NE(w.window, nullptr);
        w.window->show();
        const QString old = path(QStringLiteral("script1") + c.suffix);
        w.text->setText(QStringLiteral("select 1"));
        m_prompt.chooseSave(old);
        w.saveAs();
        ASSERT_EQ(w.fileName(), old);
        ASSERT_EQ(readAll(old), QStringLiteral("select 1"));

        // Save As into a folder that is not there: refused, and said so.
        w.text->setText(QStringLiteral("select 2"));
        const QString refused = path(QStringLiteral("no-such-dir/script2") + c.suffix);
        m_prompt.chooseSave(refused);
        if (c.failureInABox)
            m_prompt.answer(UserPrompt::Ok);
        ErrDisplay::unload();
        const qsizetype asked = m_prompt.questions().size();
        w.saveAs();
        if (c.failureInABox)
            EXPECT_EQ(m_prompt.questions().size(), asked + 1) << "the failure is not shown";
        else
            EXPECT_TRUE(ErrDisplay::exists()) << "the failure is not shown";
        EXPECT_FALSE(QFile::exists(refused));
        EXPECT_EQ(w.fileName(), old);
        EXPECT_EQ(w.window->windowTitle(), old);
        EXPECT_TRUE(w.text->isModified());
        EXPECT_EQ(readAll(old), QStringLiteral("select 1"));

        const qsizetype dialogs = m_prompt.fileDialogs().size();
        switch (c.next) {
        case WindowCase::Next::CloseAsksAndSavesInPlace: {
            // Closing asks about the file the window is named after, and Yes saves there.
            const qsizetype before = m_prompt.questions().size();
            m_prompt.answer(UserPrompt::Yes);
            EXPECT_TRUE(w.window->close());
            ASSERT_GT(m_prompt.questions().size(), before);
            EXPECT_TRUE(m_prompt.questions().at(before).text.endsWith(old))
                << m_prompt.questions().at(before).text.toStdString();
            EXPECT_EQ(m_prompt.fileDialogs().size(), dialogs) << "saved in place, without a dialog";
            EXPECT_EQ(readAll(old), QStringLiteral("select 2"));
            break;
        }
        case WindowCase::Next::CloseAsksThenSaveOffersTheName: {
            // Yes to the closing question offers the window's own file, not the refused one.
            m_prompt.answer(UserPrompt::Yes);
            m_prompt.chooseSave(old);
            EXPECT_TRUE(w.window->close());
            ASSERT_EQ(m_prompt.fileDialogs().size(), dialogs + 1);
            EXPECT_EQ(m_prompt.fileDialogs().at(dialogs).fileName, old);
            EXPECT_EQ(readAll(old), QStringLiteral("select 2"));
            break;
        }
        case WindowCase::Next::SaveAsOffersTheName: {
            m_prompt.chooseSave(old);
            w.saveAs();
            ASSERT_EQ(m_prompt.fileDialogs().size(), dialogs + 1);
            EXPECT_EQ(m_prompt.fileDialogs().at(dialogs).fileName, old);
            EXPECT_EQ(readAll(old), QStringLiteral("select 2"));
            break;
        }
        }
        // Once a save succeeds the window takes the new name.
        const QString renamed = path(QStringLiteral("script3") + c.suffix);
        w.text->setText(QStringLiteral("select 3"));
        m_prompt.chooseSave(renamed);
        if (w.window) {
            w.saveAs();
            EXPECT_EQ(w.fileName(), renamed);
            EXPECT_EQ(readAll(renamed), QStringLiteral("select 3"));
            w.text->setModified(false);
            delete w.window;
        }
    }
}
