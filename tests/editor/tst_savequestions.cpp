// Every question that guards unsaved text, answered on the real message box in
// each way a user can leave it: Yes saves and goes on, No goes on without the
// text, and Escape or the box's own close button keep the window and its text.
#include "CodeEditor.h"
#include "EditorFileCommands.h"
#include "FileBytes.h"
#include "MainFrameTest.h"
#include "MessageBoxExits.h"
#include "ModalHelpers.h"
#include "ScriptedUserPrompt.h"
#include "WidgetUserPrompt.h"
#include "frmDocument.h"
#include "frmProcedureEditor.h"
#include "mruListClass.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace {

// Message boxes are the program's own (Qt's box, as the user sees it); the file
// dialogs that follow a Yes are answered from the script.
class RealBoxes : public ScriptedUserPrompt
{
public:
    // Records each question in boxes before m_widgets shows it as a real box, so the test can
    // check that exactly one question came before the text was let go.
    Answer ask(const Question &question) override
    {
        boxes << question;
        return m_widgets.ask(question);
    }
    // Kept in the order asked; the test reads the title and text of entry 0.
    QList<Question> boxes;

private:
    WidgetUserPrompt m_widgets;
};

using Way = BoxExit;

enum class Window { SqlEditor, ProcedureEditor };
// What the question stands before.
enum class Action { FileClose, CtrlF4, ExitProgram, FileOpen, RecentFile };

struct Guard
{
    const char *name;
    Window window;
    Action action;
};

// RecentFile appears only with SqlEditor, because that case casts the window to frmDocument and
// would get null for a procedure editor. Eight guards times the four ways gives 32 cases.
const Guard Guards[] = {
    { "SqlEditorFileClose", Window::SqlEditor, Action::FileClose },
    { "SqlEditorCtrlF4", Window::SqlEditor, Action::CtrlF4 },
    { "SqlEditorExitProgram", Window::SqlEditor, Action::ExitProgram },
    { "SqlEditorFileOpen", Window::SqlEditor, Action::FileOpen },
    { "SqlEditorRecentFile", Window::SqlEditor, Action::RecentFile },
    { "ProcedureEditorFileClose", Window::ProcedureEditor, Action::FileClose },
    { "ProcedureEditorExitProgram", Window::ProcedureEditor, Action::ExitProgram },
    { "ProcedureEditorFileOpen", Window::ProcedureEditor, Action::FileOpen },
};

// With Yes this text must reach the saved file byte for byte as UTF-8. With Escape or the close
// button it must still be in the editor and still be marked modified.
const QString Changed = QStringLiteral("select 'not saved yet' from t");

} // namespace

class SaveQuestionTest : public MainFrameTest, public ::testing::WithParamInterface<std::tuple<Guard, Way>>
{
protected:
    void registerWindows() override { frmDocument::registerWindow(&registrations); }
    // The temporary directory is checked before the frame is built. HasFatalFailure is needed
    // because a failed ASSERT in the base SetUp only returns from that function. The recent list
    // holds other.sql as its only entry, so RecentFile(0) opens it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        MainFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_other = m_dir.filePath(QStringLiteral("other.sql"));
        ASSERT_TRUE(writeAll(m_other, "select 'the other file' from t"));
        Ombrix40MainMod::RecentFiles = std::make_unique<mruListClass>();
        Ombrix40MainMod::RecentFiles->AddMRUItem(m_other);
    }
    // Text left changed would ask again as the frame closes.
    void TearDown() override
    {
        for (frmDocument *doc : children<frmDocument>())
            doc->editor()->setModified(false);
        for (frmProcedureEditor *p : children<frmProcedureEditor>())
            p->procText()->setModified(false);
        MainFrameTest::TearDown();
        Ombrix40MainMod::RecentFiles.reset();
    }

    // Answers the next message box as the user would, and notes the buttons it showed.
    void answerTheBox(Way way)
    {
        // Any modal that is not a message box fails the test and is closed, so the test does not
        // wait on it.
        whenModalOpens([this, way](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                ADD_FAILURE() << "not a message box: " << w->metaObject()->className();
                w->close();
                return;
            }
            // Only visible buttons count, so the set matches what the user could click.
            for (QAbstractButton *b : box->buttons())
                if (!b->isHidden())
                    m_shown.insert(box->standardButton(b));
            leaveMessageBox(box, way);
            // A box that stays up would leave the test waiting.
            if (box->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                // done(0) ends the modal loop so the action that opened the box can return.
                box->done(0);
            }
        });
    }

    QTemporaryDir m_dir;
    QString m_other;
    // Filled by answerTheBox; compared whole against {Yes, No} for the SQL editor.
    std::set<QMessageBox::StandardButton> m_shown;
};

TEST_P(SaveQuestionTest, OnlyYesAndNoLetTheTextGo)
{
    const auto [guard, way] = GetParam();
    RealBoxes prompt;

    // The window, with text that was never saved.
    QPointer<QWidget> window;
    CodeEditor *text = nullptr;
    if (guard.window == Window::SqlEditor) {
        frame->findChild<QAction *>(QStringLiteral("mnuFileNew"))->trigger();
        frmDocument *doc = children<frmDocument>().value(0);
        ASSERT_TRUE(doc);
        window = doc;
        text = doc->editor();
    } else {
        frmProcedureEditor *editor = frmProcedureEditor::instance();
        ASSERT_TRUE(editor);
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
        window = editor;
        text = editor->procText();
    }
    text->setText(Changed);
    text->setModified(true);
    // Focus on the editor and an active frame make the Ctrl+F4 key click reach this editor.
    text->setFocus();
    QApplication::setActiveWindow(frame);
    QCoreApplication::processEvents();

    // The save dialog is scripted only for Yes. With No, Escape or the close button nothing may be
    // written, so readAll(saved) must give an empty array.
    const QString saved = m_dir.filePath(guard.window == Window::SqlEditor ? "saved.sql" : "saved.SQLP");
    const bool goesOn = way == Way::Yes || way == Way::No;
    // FileOpen and RecentFile load other.sql into the same window instead of closing it. For
    // example, SqlEditorRecentFile with No gives goesOn true and replaces true, so the window must
    // remain and show the other file's text.
    const bool replaces = guard.action == Action::FileOpen || guard.action == Action::RecentFile;
    if (way == Way::Yes)
        prompt.chooseSave(saved);
    // Only FileOpen reaches a file dialog after the question. RecentFile takes its path from the
    // list.
    if (goesOn && guard.action == Action::FileOpen)
        prompt.chooseOpen(m_other);

    // Installed before the action is triggered, because the modal box blocks inside trigger or
    // keyClick.
    answerTheBox(way);
    auto menu = [&](const char *name) {
        QAction *a = nullptr;
        if (auto *doc = qobject_cast<frmDocument *>(window.data()))
            a = doc->menuAction(QString::fromLatin1(name));
        else if (auto *p = qobject_cast<frmProcedureEditor *>(window.data()))
            a = p->menuAction(QString::fromLatin1(name));
        // This ASSERT returns only from the lambda. The test then goes on and fails at the box
        // count.
        ASSERT_TRUE(a) << name;
        a->trigger();
    };
    switch (guard.action) {
    case Action::FileClose:
        menu("mnuFileClose");
        break;
    case Action::CtrlF4:
        QTest::keyClick(text, Qt::Key_F4, Qt::ControlModifier);
        break;
    case Action::ExitProgram:
        menu("mnuFileExit");
        break;
    case Action::FileOpen:
        menu("mnuFileOpen");
        break;
    case Action::RecentFile:
        qobject_cast<frmDocument *>(window.data())->fileCommands()->RecentFile(0);
        break;
    }
    QCoreApplication::processEvents();

    // Zero would mean the text went without a question, and two would mean it was asked twice.
    ASSERT_EQ(prompt.boxes.size(), 1) << "one question before the text goes";
    // The question offers the two answers the design gives it: Escape and the
    // close button need no button of their own.
    if (guard.window == Window::SqlEditor) {
        EXPECT_EQ(m_shown, (std::set { QMessageBox::Yes, QMessageBox::No }));
        EXPECT_EQ(prompt.boxes.at(0).title, QStringLiteral("Decision"));
        EXPECT_TRUE(prompt.boxes.at(0).text.startsWith(QStringLiteral("Do you want to save the changes you made to ")));
    }
    EXPECT_EQ(readAll(saved), way == Way::Yes ? Changed.toUtf8() : QByteArray());

    // Escape and the close button keep everything: the window, its text, the modified flag and the
    // program. No file dialog may have been opened.
    if (!goesOn) {
        ASSERT_TRUE(window) << "the window was closed";
        EXPECT_TRUE(window->isVisible()) << "the window was closed";
        EXPECT_EQ(text->text(), Changed);
        EXPECT_TRUE(text->isModified());
        EXPECT_TRUE(frame->isVisible()) << "the program ended";
        EXPECT_TRUE(prompt.fileDialogs().isEmpty());
        return;
    }
    if (replaces) {
        ASSERT_TRUE(window);
        EXPECT_EQ(text->text(), QStringLiteral("select 'the other file' from t"));
        return;
    }
    // QPointer turns null once the window is deleted, so either deletion or hiding counts as
    // closed.
    EXPECT_TRUE(!window || !window->isVisible()) << "the window stayed open";
    if (guard.action == Action::ExitProgram) {
        EXPECT_FALSE(frame->isVisible()) << "the program went on";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryQuestionEveryWayOut, SaveQuestionTest,
    ::testing::Combine(
        ::testing::ValuesIn(Guards), ::testing::Values(Way::Yes, Way::No, Way::Escape, Way::CloseButton)),
    [](const ::testing::TestParamInfo<std::tuple<Guard, Way>> &param) {
        // Gives names such as SqlEditorCtrlF4_ followed by boxExitName of the way.
        return std::string(std::get<0>(param.param).name) + "_" + boxExitName(std::get<1>(param.param));
    });
