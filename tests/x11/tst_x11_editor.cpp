// The SQL editor, its result windows and the other windows a run opens, on a
// real X server: keys as the keyboard sends them, and where the focus goes.
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "DataWindow.h"
#include "EditorFrameTest.h"
#include "FlexGrid.h"
#include "HostServices.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
#include "SharedMenus.h"
#include "WidgetUserPrompt.h"
#include "frmProcedureResults.h"
#include "myJobLog.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <Qsci/qscilexer.h>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

class X11EditorTest : public EditorFrameTest
{
protected:
    X11EditorTest()
        : EditorFrameTest(QSize(1100, 800), QPoint(40, 40))
    {
    }
    QMdiSubWindow *topmost() const
    {
        const QList<QMdiSubWindow *> stack = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? nullptr : stack.last();
    }
    qsizetype open() const { return frame->mdiArea()->subWindowList().size(); }
};

// Types text as the keyboard sends it, to the window that has the keys.
::testing::AssertionResult typeText(const QString &text)
{
    return XServer::run(QStringLiteral("xdotool"),
        { QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"), QStringLiteral("30"),
            text });
}

// A TAB typed inside a literal, as the keyboard types it, is sent with the
// statement (F5) and stored by the server: the row read back holds it.
TEST_F(X11EditorTest, ATabTypedInALiteralReachesTheServer)
{
    frmDocument *doc = newEditor();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(typeText(QStringLiteral("insert into ITEMS values (3, 'a")));
    ASSERT_TRUE(XServer::pressKeys("Tab"));
    ASSERT_TRUE(typeText(QStringLiteral("b');")));
    const QString typed = QStringLiteral("insert into ITEMS values (3, 'a\tb');");
    ASSERT_TRUE(XServer::becomes([&] { return doc->editor()->text(); }, typed));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(doc); }, true));
    ASSERT_TRUE(XServer::pressKeys("F5"));
    OdbcExec db(connectionString());
    EXPECT_TRUE(
        XServer::becomes([&] { return db.scalar(QStringLiteral("select NAME from ITEMS where ID = 3")).toString(); },
            QStringLiteral("a\tb")));
    EXPECT_EQ(db.scalar(QStringLiteral("select instr(NAME, char(9)) from ITEMS where ID = 3")).toInt(), 2);
    // The row read back in the program, the TAB shown as the editor shows white space.
    doc->editor()->setWhitespaceVisibility(QsciScintilla::WsVisible);
    doc->editor()->setText(
        typed + QStringLiteral("\nselect ID, NAME, instr(NAME, char(9)) as TAB_AT from ITEMS where ID = 3;"));
    doc->editor()->setCaret(1, 0);
    ASSERT_TRUE(XServer::pressKeys("F5"));
    EXPECT_TRUE(XServer::becomes([&] { return children<DataWindow>().size(); }, qsizetype(1)));
    EXPECT_TRUE(XServer::shot("x11_editor_tab.png"));
}

// Right-to-left text in the editor takes its width and the text after it
// follows it, as the result grid shows the same value.
TEST_F(X11EditorTest, RightToLeftTextIsShownInItsPlace)
{
    const QString line = QString::fromUtf8("SELECT 'שלום עולם' AS rtl, 'abc' AS ltr;");
    frmDocument *doc = newEditor(line);
    ASSERT_NE(doc, nullptr);
    CodeEditor *editor = doc->editor();
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
    const auto x = [editor](int column) {
        return editor->SendScintilla(
            QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(editor->positionFromLineColumn(0, column)));
    };
    const QFontMetricsF metrics(editor->lexer()->font(editor->SendScintilla(
        QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(editor->positionFromLineColumn(0, 8)))));
    EXPECT_GE(double(x(18) - x(7)), metrics.horizontalAdvance(line.mid(7, 11)) - 1.0);
    for (int column = 18; column < line.size(); ++column)
        EXPECT_LT(x(column), x(column + 1)) << column;
    EXPECT_TRUE(XServer::shot("x11_editor_rtl.png"));
    // The grid shows the value the editor shows.
    editor->setCaret(0, 0);
    ASSERT_TRUE(XServer::pressKeys("F5"));
    EXPECT_TRUE(XServer::becomes([&] { return children<DataWindow>().size(); }, qsizetype(1)));
    EXPECT_TRUE(XServer::shot("x11_editor_rtl_result.png"));
}

TEST_F(X11EditorTest, CtrlF4ClosesTheEditorAndOnlyF4AlonePicksTables)
{
    frmDocument *first = newEditor();
    ASSERT_NE(first, nullptr);
    QPointer<frmDocument> second = newEditor("select ID from ITEMS;");
    ASSERT_NE(second, nullptr);

    // F4 alone asks for the quick pick, which has no tables yet.
    prompt.answer(UserPrompt::Ok);
    ASSERT_TRUE(XServer::pressKeys("F4"));
    EXPECT_TRUE(XServer::becomes([&] { return prompt.questions().size(); }, qsizetype(1)));
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "You have not selected any tables for quick pick!");
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(second); }, true));

    // With a modifier F4 is no quick pick; Ctrl+F4 closes the window that has
    // the keys, and they go back to the editor it was opened from.
    ASSERT_TRUE(XServer::pressKeys("shift+F4"));
    QTest::qWait(200);
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return second.isNull(); }, true));
    EXPECT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(first)));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(first); }, true));
    ASSERT_TRUE(XServer::pressKeys("x"));
    EXPECT_TRUE(XServer::becomes([&] { return first->editor()->text(); }, QString("x")));
}

TEST_F(X11EditorTest, AResultComesForwardAndClosingItReturnsToTheEditorThatRanIt)
{
    frmDocument *first = newEditor();
    frmDocument *second = newEditor("select ID, NAME from ITEMS;\nselect NAME from ITEMS where ID = 2;\n");
    ASSERT_TRUE(first && second);
    // The second editor was opened from the first; the user works in the second.
    second->editor()->setCaret(0, 2);

    // F5: the result comes forward with the keys.
    ASSERT_TRUE(XServer::pressKeys("F5"));
    EXPECT_TRUE(XServer::becomes([&] { return children<DataWindow>().size(); }, qsizetype(1)));
    QPointer<DataWindow> single = children<DataWindow>().value(0);
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(single)));
    EXPECT_EQ(topmost(), subOf(single));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(single); }, true));
    EXPECT_TRUE(XServer::shot("x11_editor_f5.png"));

    // Closed, the keys return to the editor that ran it, not to the first editor.
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return single.isNull(); }, true));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(second)));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(second); }, true));
    QTest::qWait(200);
    EXPECT_EQ(active(), subOf(second));

    // Execute All From Cursor Pos: the last result ends in front, as after F5.
    second->editor()->setCaret(0, 0);
    second->menuAction("mnuStatementExecuteAll")->trigger();
    EXPECT_TRUE(XServer::becomes([&] { return children<DataWindow>().size(); }, qsizetype(2)));
    QPointer<DataWindow> last = children<DataWindow>().value(1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(last)));
    EXPECT_EQ(topmost(), subOf(last));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(last); }, true));
    QTest::qWait(200);
    EXPECT_EQ(active(), subOf(last));
    EXPECT_TRUE(XServer::shot("x11_editor_execute_all.png"));

    // Closing the batch's results leads back through them to the editor.
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return last.isNull(); }, true));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(children<DataWindow>().value(0))));
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return children<DataWindow>().size(); }, qsizetype(0)));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(second)));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(second); }, true));
}

TEST_F(X11EditorTest, TheProcedureStatusAndTheJobLogViewerCloseWithCtrlF4)
{
    frmDocument *first = newEditor();
    frmDocument *editor = newEditor("call P;");
    ASSERT_TRUE(first && editor);

    // A run status opened while the procedure's parameter dialog was in front:
    // the dialog goes (its OK), the status stays, and closing it returns to the
    // editor the dialog was opened from.
    auto *parameters = new QWidget;
    parameters->setObjectName("fBindParms");
    QMdiSubWindow *parametersSub = frame->addChild(parameters);
    parametersSub->show();
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, parametersSub));
    QPointer<frmProcedureResults> status = new frmProcedureResults;
    status->Show();
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(status)));
    parametersSub->close();
    frame->mdiArea()->setActiveSubWindow(subOf(status));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(status); }, true));
    EXPECT_TRUE(XServer::shot("x11_editor_procedure_status.png"));
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return status.isNull(); }, true));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(editor)));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(editor); }, true));

    // The job log viewer, opened from the editor (with no job log here it says so first).
    prompt.answer(UserPrompt::Ok);
    HostServices::openJobLogViewer();
    QPointer<myJobLog> viewer = frame->findChild<myJobLog *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(viewer)));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(viewer); }, true));
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return viewer.isNull(); }, true));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(editor)));
    EXPECT_EQ(open(), 2);
}

TEST_F(X11EditorTest, TheFileMenusKeysDoWhatTheMenuSaysWithTheCaretInTheText)
{
    // A key pressed with the focus in a window's editor, or elsewhere in the window:
    // the file dialog the menu gives it, and the text untouched.
    auto press = [this](const char *keys, const QString &dialog, CodeEditor *editor, QWidget *focus) {
        SCOPED_TRACE(std::string(keys) + " in " + focus->objectName().toStdString());
        const QString text = editor->text();
        const qsizetype before = prompt.fileDialogs().size();
        editor->setCaret(0, 3);
        focus->setFocus();
        ASSERT_TRUE(XServer::becomes([] { return QApplication::focusWidget(); }, focus));
        if (dialog == QLatin1String("Open"))
            prompt.cancelOpen();
        else
            prompt.cancelSave();
        ASSERT_TRUE(XServer::pressKeys(QString::fromLatin1(keys)));
        EXPECT_TRUE(XServer::becomes([&] { return prompt.fileDialogs().size(); }, before + 1));
        EXPECT_EQ(prompt.fileDialogs().value(before).title, dialog);
        EXPECT_FALSE(editor->hasSelectedText()) << "the editor took the key as well";
        EXPECT_EQ(editor->text(), text);
    };
    frmDocument *doc = newEditor("select ID from ITEMS;");
    ASSERT_NE(doc, nullptr);
    // The editor's own Ctrl+A would select all the text.
    press("ctrl+a", "Save As", doc->editor(), doc->editor());
    press("ctrl+s", "Save", doc->editor(), doc->editor());
    press("ctrl+o", "Open", doc->editor(), doc->editor());
    press("ctrl+a", "Save As", doc->editor(), doc->historyGrid());

    // The code window's File menu shows the same keys.
    CodeWindow *code = CodeWindow::OpenCode("PGM\r\nENDPGM", "C", "ORDCLOSE");
    ASSERT_TRUE(XServer::becomes([&] { return active(); }, subOf(code)));
    auto *text = code->findChild<CodeEditor *>();
    ASSERT_NE(text, nullptr);
    text->setModified(false);
    press("ctrl+a", "Save As", text, text);
}

TEST_F(X11EditorTest, WithoutAHostTheJobLogViewerKeyShowsWhyItIsOff)
{
    frmDocument *editor = newEditor();
    ASSERT_NE(editor, nullptr);
    QAction *key = editor->toolbarButton("JobLogViewer");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->isEnabled());
    QWidget *button = editor->findChild<QToolBar *>()->widgetForAction(key);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(XServer::pointAt(button));
    EXPECT_TRUE(XServer::becomes(
        [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); }, SharedMenus::needsHostText()));
    EXPECT_TRUE(XServer::shot("x11_editor_joblog_tooltip.png"));
}

// The question before a changed text is closed, left by the keyboard's Escape
// and by the window manager's close (Alt+F4 in openbox, what the title bar's
// close button does): both keep the editor open with its text.
TEST_F(X11EditorTest, EscapeAndTheWindowManagersCloseKeepTheTextOfTheSaveQuestion)
{
    const struct
    {
        const char *what;
        const char *keys;
    } ways[] = { { "Escape", "Escape" }, { "the window manager's close", "alt+F4" } };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        QPointer<frmDocument> doc = newEditor();
        ASSERT_TRUE(doc);
        ASSERT_TRUE(XServer::pressKeys("a"));
        ASSERT_TRUE(XServer::becomes([&] { return doc->editor()->text(); }, QString("a")));

        WidgetUserPrompt boxes;
        UserPrompt *scripted = UserPrompt::install(&boxes);
        bool asked = false;
        whenModalOpens([&](QWidget *box) {
            asked = qobject_cast<QMessageBox *>(box) != nullptr;
            EXPECT_TRUE(XServer::becomes([&] { return QApplication::activeWindow(); }, box));
            EXPECT_TRUE(XServer::pressKeys(QString::fromLatin1(way.keys)));
            if (!XServer::becomes([&] { return box->isVisible(); }, false)) {
                ADD_FAILURE() << "the question stayed open";
                box->close();
            }
        });
        ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
        EXPECT_TRUE(XServer::becomes([&] { return asked; }, true));
        QTest::qWait(200);
        UserPrompt::install(scripted);
        ASSERT_TRUE(doc) << "the editor was closed";
        EXPECT_TRUE(doc->isVisible());
        EXPECT_EQ(doc->editor()->text(), "a");
        EXPECT_TRUE(doc->editor()->isModified());
        EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(doc); }, true));
        doc->editor()->setModified(false);
        subOf(doc)->close();
    }
}

} // namespace
