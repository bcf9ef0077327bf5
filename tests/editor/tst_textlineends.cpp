// Lines typed into a text end as that text's own lines end, whichever way the
// text came into its editor: opened, put in by another window, generated into
// a code window, written by a wizard, or pasted over everything.
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "Ombrix40MainMod.h"
#include "ProcedureLists.h"
#include "RoutineHandOver.h"
#include "ScriptedUserPrompt.h"
#include "StrayLineEnds.h"
#include "frmDocument.h"
#include "frmProcedureEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The code windows open now.
QList<CodeWindow *> codeWindows()
{
    // Collects only visible CodeWindow top-level widgets, because makeCall decides whether a menu
    // action opened a window by comparing this count before and after, so a hidden window must not
    // be counted.
    QList<CodeWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<CodeWindow *>(w); c && c->isVisible())
            out << c;
    return out;
}

// Closes every code window, SQL document and procedure editor among the top-level widgets, so each
// way in the test starts with none of them open.
void closeWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *c = qobject_cast<CodeWindow *>(w))
            c->close();
        if (auto *d = qobject_cast<frmDocument *>(w)) {
            // The modified flag is cleared before each close because the test has typed into these
            // editors.
            d->editor()->setModified(false);
            d->close();
        }
        if (auto *p = qobject_cast<frmProcedureEditor *>(w)) {
            p->procText()->setModified(false);
            p->close();
        }
    }
    // Processing events and then posting deferred deletes lets windows closed with
    // WA_DeleteOnClose, and objects given to deleteLater, actually go before the next case walks
    // topLevelWidgets again.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TextLineEndTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // Nothing below runs when the base set-up skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        Ombrix40MainMod::MainFrame = nullptr;
        openMainConnection();
        // The temporary directory holds the file that the first way writes, so an invalid
        // directory stops the test before any case uses its path.
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // Windows are closed before the base tear-down runs.
        closeWindows();
        HostSessionTest::TearDown();
    }
    // The code window the procedure editor's call command opens for a demo procedure.
    CodeEditor *makeCall(const char *item)
    {
        // Selects the procedure tab, lists the procedures of demolib, makes the CUST_SUMMARY row
        // current, and then triggers the named menu action.
        frmProcedureEditor *editor = frmProcedureEditor::instance();
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
        editor->lists()->LibCombo()->setEditText(QStringLiteral("demolib"));
        QTest::mouseClick(editor->lists()->cmdProcList(), Qt::LeftButton);
        omb::FlexGrid *grid = editor->lists()->procGrid();
        const int col = grid->colIndex(QStringLiteral("SPECIFIC_NAME"));
        // The scan starts at row 1, so row 0 is never matched. Every row whose trimmed
        // SPECIFIC_NAME is CUST_SUMMARY becomes current, so with duplicates the last match wins.
        // With no match, the grid's current row is left as it was.
        for (int r = 1; r < grid->rows(); ++r) {
            if (grid->textMatrix(r, col).trimmed() == QLatin1String("CUST_SUMMARY")) {
                grid->setRow(r);
                grid->setCol(0);
            }
        }
        // The editor of the last visible code window is returned only when exactly one more window
        // appears, for example 2 before and 3 after; any other count gives nullptr, which the
        // loop's ASSERT_TRUE reports.
        const qsizetype before = codeWindows().size();
        editor->menuAction(QString::fromLatin1(item))->trigger();
        const QList<CodeWindow *> after = codeWindows();
        return after.size() == before + 1 ? after.last()->editor() : nullptr;
    }
    CodeEditor *newCodeWindow(const QString &code)
    {
        // The window deletes itself when closed, so closeWindows frees it without the test keeping
        // a pointer.
        auto *w = new CodeWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->LoadCode(code, QStringLiteral("SQL"));
        w->show();
        return w->editor();
    }
    CodeEditor *paste(CodeEditor *into, const QString &text)
    {
        // The text goes through the clipboard and Ctrl+V. selectAll is called first, so the paste
        // replaces the whole text instead of inserting at the cursor.
        QApplication::clipboard()->setText(text);
        into->setFocus();
        // Ctrl+A is Save As in these windows.
        into->selectAll();
        QTest::keyClick(into, Qt::Key_V, Qt::ControlModifier);
        return into;
    }

    QTemporaryDir m_dir;
};

TEST_F(TextLineEndTest, TypedLinesEndAsTheTextsOwnHoweverTheTextCame)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString lf = QStringLiteral("\n");
    // One way of bringing text into an editor: what labels the failure trace, bring builds the
    // editor given the scripted prompt, and lineEnd is the ending that typed lines must get.
    struct Way
    {
        const char *what;
        std::function<CodeEditor *(ScriptedUserPrompt &)> bring;
        QString lineEnd;
    };
    const Way ways[] = {
        { "a file opened in the SQL editor",
            [&](ScriptedUserPrompt &prompt) -> CodeEditor * {
                // The file is written as raw bytes so that it really holds CR LF. A failed open or
                // write returns nullptr, which the loop's assertion then reports.
                const QString path = m_dir.filePath(QStringLiteral("crlf.sql"));
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly) || f.write("select 1\r\nfrom t") < 0)
                    return nullptr;
                f.close();
                frmDocument *doc = frmDocument::NewSqlEditor();
                // The prompt is scripted before the menu action so that the open dialog is
                // answered with this path.
                prompt.chooseOpen(path);
                doc->menuAction(QStringLiteral("mnuFileOpen"))->trigger();
                return doc->editor();
            },
            crlf },
        { "a script another window puts into the SQL editor (history, query wizard)",
            [&](ScriptedUserPrompt &) {
                frmDocument *doc = frmDocument::NewSqlEditor();
                doc->setScript(QStringLiteral("select 1\r\nfrom t"));
                return doc->editor();
            },
            crlf },
        { "statement code generated into a code window",
            [&](ScriptedUserPrompt &) { return newCodeWindow(QStringLiteral("Dim s\r\ns = \"select 1\"")); }, crlf },
        { "Make VB Call's code", [&](ScriptedUserPrompt &) { return makeCall("mnuProcedureMakeVBCall"); }, crlf },
        { "Make Java Call's code", [&](ScriptedUserPrompt &) { return makeCall("mnuProcedureMakeJavaCall"); }, crlf },
        { "a wizard's statement in the routine editor",
            [&](ScriptedUserPrompt &) {
                frmProcedureEditor *editor = frmProcedureEditor::instance();
                editor->procText()->setText(QString());
                RoutineHandOver::deliver(QStringLiteral("CREATE PROCEDURE P ()\r\nBEGIN\r\nEND"));
                return editor->procText();
            },
            crlf },
        // The editor gives pasted lines the line end typed lines get.
        { "a whole text pasted into an empty code window",
            [&](ScriptedUserPrompt &) { return paste(newCodeWindow(QString()), QStringLiteral("select 1\r\nfrom t")); },
            lf },
        { "a text pasted over a text with other line ends",
            [&](ScriptedUserPrompt &) {
                return paste(newCodeWindow(QStringLiteral("select 1\nfrom t")), QStringLiteral("select 2\r\nfrom u"));
            },
            lf },
        { "a LF text put into a code window that held a CR LF one",
            [&](ScriptedUserPrompt &) {
                // The window starts with CR LF text and setText then gives it LF text; the
                // expected ending is LF, so the ending must follow the latest text, not the first.
                CodeEditor *editor = newCodeWindow(QStringLiteral("select 1\r\nfrom t"));
                editor->setText(QStringLiteral("select 2\nfrom u"));
                return editor;
            },
            lf },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        ScriptedUserPrompt prompt;
        // A fresh prompt is made for each way, so a scripted answer left over from one way cannot
        // reach the next.
        CodeEditor *editor = way.bring(prompt);
        ASSERT_TRUE(editor);
        // Precondition: the text must already hold the expected ending, or counting new endings
        // proves nothing. For example, "select 1\r\nfrom t" holds one CR LF, so after Return and
        // "x" the count must be 2.
        ASSERT_TRUE(editor->text().contains(way.lineEnd)) << qPrintable(editor->text());
        const qsizetype ends = editor->text().count(way.lineEnd);
        editor->setFocus();
        // Ctrl+End puts the cursor after the last character, so Return starts a new last line.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "x");
        // The new line may be indented as the one before it.
        EXPECT_TRUE(editor->text().endsWith(QLatin1Char('x'))) << qPrintable(editor->text());
        EXPECT_EQ(editor->text().count(way.lineEnd), ends + 1) << qPrintable(editor->text());
        // strayLineEnds must return an empty list for the expected ending.
        EXPECT_EQ(strayLineEnds(editor->text(), way.lineEnd), QStringList()) << qPrintable(editor->text());
        // Windows are closed after each way so that makeCall's before-and-after count and the next
        // editor start fresh.
        closeWindows();
    }
}
