/*
 * Tests for the generic code window. They check that loading text picks the language and save
 * filter by type, that Save keeps asking for a path until Save As has set one, the toolbar, menus
 * and status panels, that the window closes without asking and prints its text, and that saves to
 * a host source member or a full disk fail without losing the old content. File dialogs and
 * message boxes are answered by a ScriptedUserPrompt whose answers are queued before each action.
 * The save-to-member dialog is answered by a responder set inside each test. Host tests create a
 * scratch library and a source file in SetUp and remove both in TearDown.
 */
#include "AS400Utils.h"
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "CommonDialog.h"
#include "EditorFileCommands.h"
#include "HostSessionTest.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ScratchLibrary.h"
#include "ScriptedUserPrompt.h"
#include "SmallDisk.h"
#include "frmSaveToMember.h"
#include <ombODBC400/odbcstmt.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

class CodeWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with no main frame, so the file commands run without a frame to open
        // windows in.
        MainFrame = nullptr;
        ASSERT_TRUE(m_dir.isValid());
    }
    // Clears the responder so an answer set by one test never answers another test's
    // save-to-member dialog.
    void TearDown() override { frmSaveToMember::setResponder({}); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // Returns an empty array when the file cannot be opened, so a file that was never written
        // compares unequal to any expected content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The titles and filters of the file dialogs asked so far.
    QStringList titles() const
    {
        QStringList out;
        for (const UserPrompt::FileDialogSpec &f : m_prompt.fileDialogs())
            out << f.title;
        return out;
    }
    // When no dialog has been asked, the index is -1 and value() returns a default spec, so the
    // filter is empty instead of failing.
    QString lastFilter() const { return m_prompt.fileDialogs().value(m_prompt.fileDialogs().size() - 1).filter; }

    ScriptedUserPrompt m_prompt;
    QTemporaryDir m_dir;
};

} // namespace

// Type matching is case-sensitive: "sql", the unlisted "HTML" and the empty type all fall back to
// the SQL language with the all-files filter.
TEST_F(CodeWindowTest, LoadCodeChoosesLanguageAndFilterByType)
{
    const struct
    {
        const char *type;
        const char *language;
        const char *filter;
    } cases[] = {
        { "SQL", "SQL", "SQL File (*.SQL)|*.SQL" },
        { "C", "C/C++", "C File (*.C)|*.C" },
        { "VB", "Basic", "VB Basic File (*.BAS)|*.BAS" },
        { "Java", "Java", "Java Server Pages (*.JSP)|*.JSP" },
        { "ASP", "HTML", "Active Server Pages (*.ASP)|*.ASP" },
        { "sql", "SQL", "All Files (*.*)|*.*" },
        { "HTML", "SQL", "All Files (*.*)|*.*" },
        { "", "SQL", "All Files (*.*)|*.*" },
    };
    for (const auto &c : cases) {
        CodeWindow w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Generic Code Editor"));
        EXPECT_EQ(w.FormType(), 1);
        EXPECT_EQ(w.SaveFilter(), QString());
        w.LoadCode(QStringLiteral("line 1\r\nline 2"), QString::fromLatin1(c.type));
        EXPECT_EQ(w.editor()->languageName(), QString::fromLatin1(c.language)) << c.type;
        EXPECT_EQ(w.SaveFilter(), QString::fromLatin1(c.filter)) << c.type;
        EXPECT_EQ(w.editor()->text(), QStringLiteral("line 1\r\nline 2"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Generic Code Editor"));
    }
    // A window filled directly keeps the caller's language and offers no filter.
    CodeWindow direct;
    direct.editor()->setLanguage(QStringLiteral("C/C++"));
    direct.editor()->setText(QStringLiteral("int x;"));
    // The queued cancel makes Save's dialog return without writing; only the filter it offered is
    // checked.
    m_prompt.cancelSave();
    direct.commands()->Save();
    EXPECT_EQ(direct.editor()->languageName(), QStringLiteral("C/C++"));
    ASSERT_EQ(m_prompt.fileDialogs().size(), 1);
    EXPECT_EQ(lastFilter(), QString());
}

// Before Save As, each Save asks for a path and writes there without adopting it. After Save As,
// Save writes to that path silently.
TEST_F(CodeWindowTest, SaveAsksUntilSaveAsHasChosenAPath)
{
    CodeWindow w;
    w.LoadCode(QStringLiteral("SELECT 1\r\nFROM SYSIBM.SYSDUMMY1"), QStringLiteral("SQL"));
    m_prompt.chooseSave(path("a.sql"));
    m_prompt.chooseSave(path("b.sql"));
    QAction *save = w.toolbarButton(QStringLiteral("Save"));
    ASSERT_TRUE(save);
    // Two triggers raise two dialogs, answered in queue order by a.sql and then b.sql.
    save->trigger();
    save->trigger();
    EXPECT_EQ(titles(), (QStringList { "Save", "Save" }));
    EXPECT_EQ(read(path("a.sql")), QByteArray("SELECT 1\r\nFROM SYSIBM.SYSDUMMY1"));
    EXPECT_EQ(read(path("b.sql")), read(path("a.sql")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Generic Code Editor"));
    EXPECT_EQ(w.CodeFilePath(), QString());

    m_prompt.chooseSave(path("c.sql"));
    w.menuAction(QStringLiteral("mnuFileSaveAs"))->trigger();
    EXPECT_EQ(titles().last(), QStringLiteral("Save As"));
    EXPECT_EQ(w.windowTitle(), path("c.sql"));
    EXPECT_EQ(w.CodeFilePath(), path("c.sql"));
    w.editor()->setText(QStringLiteral("SELECT 2"));
    w.menuAction(QStringLiteral("mnuFileSave"))->trigger();
    // Still three dialogs, because the Save after Save As wrote to c.sql without asking.
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(read(path("c.sql")), QByteArray("SELECT 2"));

    // A cancelled Save As leaves the window's path and the file chosen last alone.
    EditorFileCommands::commonDialog().FileName = path("a.sql");
    m_prompt.cancelSave();
    w.menuAction(QStringLiteral("mnuFileSaveAs"))->trigger();
    EXPECT_EQ(w.CodeFilePath(), path("c.sql"));
    EXPECT_EQ(read(path("a.sql")), QByteArray("SELECT 1\r\nFROM SYSIBM.SYSDUMMY1"));
}

TEST_F(CodeWindowTest, ToolbarMenusAndStatusPanels)
{
    CodeWindow w;
    QStringList keys;
    // Separators have no object name and are skipped, so the list holds only the buttons.
    for (QAction *a : w.toolBar()->actions())
        if (!a->isSeparator())
            keys << a->objectName();
    EXPECT_EQ(keys,
        (QStringList {
            "New", "Open", "Save", "Print", "Cut", "Copy", "Paste", "Find", "Undo", "Redo", "RecordMacro" }));
    // New and Open carry no action: they are shown off, and triggered anyway they ask nothing.
    for (QAction *a : { w.toolbarButton(QStringLiteral("New")), w.toolbarButton(QStringLiteral("Open")),
             w.menuAction(QStringLiteral("mnuFileNew")), w.menuAction(QStringLiteral("mnuFileOpen")) }) {
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        a->trigger();
    }
    EXPECT_TRUE(m_prompt.asked().isEmpty());

    EXPECT_TRUE(w.menuAction(QStringLiteral("mnuToolsSourceRetriever")));
    EXPECT_FALSE(w.menuAction(QStringLiteral("mnuToolsRetrieveQuery400")));
    EXPECT_FALSE(w.menuAction(QStringLiteral("mnuToolsSQLEditor"))->isEnabled());
    EXPECT_FALSE(w.menuAction(QStringLiteral("mnuEnvironmentRecycle")));
    EXPECT_FALSE(w.menuAction(QStringLiteral("mnuMRU")));
    EXPECT_EQ(w.menus().size(), 6);

    EXPECT_EQ(w.panelText(3), QStringLiteral("Ready!"));
    w.LoadCode(QStringLiteral("first\r\nsecond\r\nthird line"), QStringLiteral("SQL"));
    // The caret is zero-based, so (2, 4) shows as line "3" in panel 1 and column "5" in panel 2.
    w.editor()->setCaret(2, 4);
    EXPECT_EQ(w.panelText(1), QStringLiteral("3"));
    EXPECT_EQ(w.panelText(2), QStringLiteral("5"));
}

TEST_F(CodeWindowTest, ClosesWithoutAskingAndPrintsItsText)
{
    auto *w = CodeWindow::OpenCode(QStringLiteral("PGM\r\n  CALL PGM(DEMOLIB/ORDCLOSE)\r\nENDPGM"), QStringLiteral("C"),
        QStringLiteral("Nightly"));
    // The QPointer turns null once the window is deleted, which is how the end of the test sees
    // that Close destroyed it.
    QPointer<CodeWindow> guard(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Nightly"));
    EXPECT_EQ(w->editor()->languageName(), QStringLiteral("C/C++"));

    QPointer<PrintPreview> shown;
    // The preview is caught from the signal, because the print command creates it internally.
    QObject::connect(w->commands(), &EditorFileCommands::previewShown,
        [&shown](QWidget *pv) { shown = qobject_cast<PrintPreview *>(pv); });
    w->toolbarButton(QStringLiteral("Print"))->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->VP().pageCount(), 1);
    const QString page = shown->VP().pageText(1);
    EXPECT_TRUE(page.contains(QStringLiteral("PGM"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("CALL PGM(DEMOLIB/ORDCLOSE)")));
    EXPECT_TRUE(page.contains(QStringLiteral("ENDPGM")));
    shown->close();

    w->editor()->insertTextAt(0, 0, QStringLiteral("changed "));
    ASSERT_TRUE(w->editor()->isModified());
    w->menuAction(QStringLiteral("mnuFileClose"))->trigger();
    // Close only schedules deletion; processing DeferredDelete events is what actually deletes the
    // window before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the code window never asks to save";
}

// Storing a code window's text in a member of the host stand-in.
class CodeWindowHostTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // The base fixture may skip when no host is available or may already have failed; the
        // connection is not touched in either case.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(openOdbcConnection());
        m_check = std::make_unique<OdbcExec>(connectionString());
        m_lib = scratchlibrary::name(QStringLiteral("CWT"));
        ASSERT_TRUE(scratchlibrary::make(*m_check, m_lib)) << m_check->lastError().toStdString();
        // A random number is padded to five digits, for example 42 gives OMBC00042, so every name
        // has the same length.
        m_file = QStringLiteral("OMBC%1").arg(QRandomGenerator::global()->bounded(100000), 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(m_check->exec(call(QStringLiteral("CRTSRCPF FILE(%1/%2) RCDLEN(200)").arg(m_lib, m_file))));
    }
    void TearDown() override
    {
        frmSaveToMember::setResponder({});
        if (m_check && !m_file.isEmpty())
            m_check->exec(call(QStringLiteral("DLTF FILE(%1/%2)").arg(m_lib, m_file)));
        if (m_check && !m_lib.isEmpty())
            scratchlibrary::drop(*m_check, m_lib);
        HostSessionTest::TearDown();
    }
    static QString call(const QString &command)
    {
        // QCMDEXC takes the command and its length, for example "DLTF FILE(A/B)" becomes call
        // qsys.qcmdexc('DLTF FILE(A/B)', 14).
        return QStringLiteral("call qsys.qcmdexc('%1', %2)").arg(command).arg(command.size());
    }
    QStringList lines(const QString &member)
    {
        // The override points the file at the chosen member, so the select reads only that
        // member's records, with their padding trimmed and in sequence order.
        EXPECT_TRUE(m_check->exec(
            call(QStringLiteral("OVRDBF FILE(%2) TOFILE(%1/%2) MBR(%3) OVRSCOPE(*JOB)").arg(m_lib, m_file, member))));
        QStringList out;
        for (const auto &r :
            m_check->query(QStringLiteral("select rtrim(srcdta) from %1.%2 order by srcseq").arg(m_lib, m_file)))
            out << r.value(0).toString();
        return out;
    }

    std::unique_ptr<OdbcExec> m_check;
    QString m_lib;
    QString m_file;
};

TEST_F(CodeWindowHostTest, SaveToMemberStoresTrimmedLinesOfAnyLength)
{
    // These remembered values fill the dialog, which the responder checks as the library and the
    // member.
    session->recall().LastLibraryName = m_lib;
    session->recall().LastMemberFile = m_file;
    session->recall().LastMemberName = QStringLiteral("GENCODE");
    QString info = QStringLiteral("untouched");
    bool overwrite = false;
    frmSaveToMember::setResponder([&](frmSaveToMember &dlg) {
        info = dlg.info();
        overwrite = dlg.overwrite();
        EXPECT_EQ(dlg.library(), m_lib);
        EXPECT_EQ(dlg.member(), QStringLiteral("GENCODE"));
        return true;
    });
    const QString longLine = QString(120, QLatin1Char('x'));
    CodeWindow w;
    w.LoadCode(QStringLiteral("   Dim A\r\n") + longLine + QStringLiteral("\r\n  End  "), QStringLiteral("VB"));
    ASSERT_TRUE(w.commands()->SaveToMember());
    // Leading and trailing spaces are trimmed from each line, and the 120-character line is stored
    // whole. Overwrite comes already checked.
    EXPECT_EQ(info, QString()) << "the code window writes nothing into the label";
    EXPECT_TRUE(overwrite);
    EXPECT_EQ(lines(QStringLiteral("GENCODE")), (QStringList { "Dim A", longLine, "End" }));

    // Saving again over the member is refused without Overwrite?, with a message.
    frmSaveToMember::setResponder([](frmSaveToMember &dlg) {
        // Unchecking Overwrite makes the second save hit an existing member.
        dlg.cbOverwrite()->setChecked(false);
        return true;
    });
    w.editor()->setText(QStringLiteral("other"));
    ScriptedUserPrompt prompt;
    // Ok dismisses the refusal message, whose text is checked below.
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(w.commands()->SaveToMember());
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, QStringLiteral("Member exists and overwrite was not checked"));
    EXPECT_EQ(lines(QStringLiteral("GENCODE")), (QStringList { "Dim A", longLine, "End" }));
}

TEST_F(CodeWindowHostTest, SaveToMemberWhoseJobEndsSaysWhereTheTextIsAndKeepsItModified)
{
    // The member already holds one line, "old", so a failed replace can be seen as that line
    // surviving.
    ASSERT_TRUE(m_check->exec(call(QStringLiteral("ADDPFM FILE(%1/%2) MBR(GENCODE)").arg(m_lib, m_file))));
    ASSERT_TRUE(m_check->exec(
        call(QStringLiteral("OVRDBF FILE(%2) TOFILE(%1/%2) MBR(GENCODE) OVRSCOPE(*JOB)").arg(m_lib, m_file))));
    ASSERT_TRUE(m_check->exec(QStringLiteral("insert into %1.%2 values (1, 100101, 'old')").arg(m_lib, m_file)));
    session->recall().LastLibraryName = m_lib;
    session->recall().LastMemberFile = m_file;
    session->recall().LastMemberName = QStringLiteral("GENCODE");
    frmSaveToMember::setResponder([](frmSaveToMember &) { return true; });

    auto stmt = odbcstmt::create();
    ASSERT_TRUE(stmt->Make(session->MainOdbcConnection()));
    // The job behind the main connection is read through a statement on that connection, so the
    // job ended below is the one doing the save.
    ASSERT_TRUE(stmt->CEX(QStringLiteral("select pg_backend_pid()")) && stmt->Fetch());
    const int pid = stmt->Getc(1).toInt();
    stmt->Kill();
    // The job ends once the new text is in the scratch member, just before the member is replaced.
    OdbcExec *check = m_check.get();
    // The hook is called with the member name before the member is replaced. Ending the job on
    // GENCODE makes the replace fail after the scratch member is written.
    AS400Utils::setReplaceHook([&](const QString &member) {
        if (member == QLatin1String("GENCODE")) {
            EXPECT_TRUE(endJob(*check, pid));
        }
        return true;
    });

    QStringList text;
    for (int i = 1; i <= 40; ++i)
        text << QStringLiteral("line %1").arg(i);
    CodeWindow w;
    w.LoadCode(text.join(QStringLiteral("\r\n")), QStringLiteral("VB"));
    // The text is set again so the editor counts as modified, which the later check requires to
    // still hold after the failure.
    w.editor()->setText(text.join(QStringLiteral("\r\n")));
    ASSERT_TRUE(w.editor()->isModified());
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(w.commands()->SaveToMember());
    // The hook is cleared so that later tests replace members normally.
    AS400Utils::setReplaceHook({});

    EXPECT_TRUE(w.editor()->isModified());
    // GENCODE still holds only its old line, while the message names the scratch member that holds
    // all 40 new lines.
    EXPECT_EQ(lines(QStringLiteral("GENCODE")), QStringList { "old" });
    ASSERT_EQ(prompt.questions().size(), 1);
    const QString message = prompt.questions().at(0).text;
    const QRegularExpressionMatch scratch
        = QRegularExpression(QStringLiteral("complete in member (OMB\\d+)")).match(message);
    ASSERT_TRUE(scratch.hasMatch()) << message.toStdString();
    EXPECT_EQ(lines(scratch.captured(1)), text);
}

TEST_F(CodeWindowTest, GeneratedCodeSavedToAFullDiskKeepsTheOldFile)
{
    SmallDisk disk(QStringLiteral("64k"));
    // The test is skipped when the small disk cannot be mounted, giving the reason.
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString target = disk.filePath("page.asp");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old page");
    }
    CodeWindow w;
    // About 200 KB of generated code: more than the disk holds.
    w.LoadCode(QStringLiteral("Response.Write \"row\"\r\n").repeated(8000), QStringLiteral("ASP"));
    m_prompt.chooseSave(target);
    // Ok dismisses the error message raised by the failed write.
    m_prompt.answer(UserPrompt::Ok);
    w.menuAction(QStringLiteral("mnuFileSaveAs"))->trigger();
    ASSERT_FALSE(m_prompt.questions().isEmpty());
    EXPECT_TRUE(m_prompt.questions().last().text.contains("No space left on device"))
        << m_prompt.questions().last().text.toStdString();
    EXPECT_EQ(read(target), QByteArray("old page"));
    // Only page.asp remains, so no temporary or partial file is left beside it.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "page.asp" }))
        << "no partial file is left";
    EXPECT_TRUE(w.editor()->isModified()) << "the code is not marked saved";
}
