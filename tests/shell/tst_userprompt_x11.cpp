#include "EventWait.h"
#include "ModalHelpers.h"
#include "Ombrix40MainMod.h"
#include "WidgetUserPrompt.h"
#include "XServer.h"
#include "frmMain.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The program's prompt on a real X server with a window manager: which window
// the activation and the focus go back to after a question is something only
// the window system decides, and the offscreen platform does not model it.

namespace {

// The frame with an editor opened first and a wizard-like window opened after
// it, active: its button asks a question and, on Yes, does what the export
// wizard does then: disables the button that had the focus and hides the page
// it is on.
class PromptFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new frmMain;
        Ombrix40MainMod::MainFrame = frame;
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, eventwait::kLimitMs));

        editor = new QPlainTextEdit;
        editor->setObjectName("editor");
        editorSub = frame->addChild(editor);
        editorSub->resize(600, 400);
        editorSub->show();
        editor->setFocus();

        wizard = new QWidget;
        wizard->setObjectName("wizard");
        auto *layout = new QVBoxLayout(wizard);
        page = new QWidget(wizard);
        auto *pageLayout = new QVBoxLayout(page);
        name = new QLineEdit(page);
        exportButton = new QPushButton("Export", page);
        pageLayout->addWidget(name);
        pageLayout->addWidget(exportButton);
        layout->addWidget(page);
        progress = new QLabel("Creating Table...", wizard);
        progress->setObjectName("progress");
        progress->hide();
        layout->addWidget(progress);
        QObject::connect(exportButton, &QPushButton::clicked, [this] {
            answer = m_prompt.ask({ .text = "The database /tmp/x.mdb does not exist. Create a blank database there?",
                .title = "Export Wizard",
                .buttons = UserPrompt::Yes | UserPrompt::No,
                .icon = UserPrompt::Icon::Question });
            if (answer != UserPrompt::Yes)
                return;
            exportButton->setEnabled(false);
            page->hide();
            progress->show();
        });
        wizardSub = frame->addChild(wizard);
        wizardSub->resize(400, 300);
        wizardSub->move(150, 100);
        wizardSub->show();
        XServer::settle();
        frame->mdiArea()->setActiveSubWindow(wizardSub);
        exportButton->setFocus();
        XServer::settle();
        ASSERT_EQ(frame->mdiArea()->activeSubWindow(), wizardSub);
    }
    void TearDown() override
    {
        Ombrix40MainMod::MainFrame = nullptr;
        delete frame;
    }

    // The window in front of the frame's workspace.
    QMdiSubWindow *topChild() const
    {
        const QList<QMdiSubWindow *> stack = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? nullptr : stack.last();
    }
    static QMdiSubWindow *childOf(QWidget *w)
    {
        for (; w; w = w->parentWidget())
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
                return sub;
        return nullptr;
    }
    WidgetUserPrompt m_prompt;
    frmMain *frame = nullptr;
    QPlainTextEdit *editor = nullptr;
    QMdiSubWindow *editorSub = nullptr;
    QWidget *wizard = nullptr;
    QWidget *page = nullptr;
    QLineEdit *name = nullptr;
    QPushButton *exportButton = nullptr;
    QLabel *progress = nullptr;
    QMdiSubWindow *wizardSub = nullptr;
    UserPrompt::Answer answer = UserPrompt::NoButton;
};

} // namespace

TEST_F(PromptFocusTest, AfterTheQuestionTheWindowThatAskedStaysInFrontWithTheFocus)
{
    const struct
    {
        UserPrompt::Answer click;
        // Another child comes forward while the box is up, as the workspace's
        // own activation does when the focus chain passes through it.
        bool editorComesForward;
    } cases[] = { { UserPrompt::No, false }, { UserPrompt::No, true }, { UserPrompt::Yes, true },
        { UserPrompt::Yes, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.click == UserPrompt::Yes ? "Yes" : "No")
            + (c.editorComesForward ? ", the editor came forward" : ""));
        exportButton->setEnabled(true);
        page->show();
        progress->hide();
        frame->mdiArea()->setActiveSubWindow(wizardSub);
        exportButton->setFocus();
        QWidget *boxParent = nullptr;
        QWidget *activeWhileAsked = nullptr;
        whenModalOpens([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            boxParent = box->parentWidget();
            // The box really has the window system's focus, as when a user answers it.
            EXPECT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, eventwait::kLimitMs));
            activeWhileAsked = QApplication::activeWindow();
            if (c.editorComesForward) {
                editorSub->raise();
                frame->mdiArea()->setActiveSubWindow(editorSub);
            }
            QTest::mouseClick(
                box->button(c.click == UserPrompt::Yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        });
        QTest::mouseClick(exportButton, Qt::LeftButton);
        // The box answered and gone, the window manager gives the frame back its activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame, eventwait::kLimitMs));
        XServer::settle();
        EXPECT_EQ(answer, c.click);
        EXPECT_EQ(boxParent, frame);
        EXPECT_NE(activeWhileAsked, frame) << "the box took the activation";
        EXPECT_TRUE(frame->isActiveWindow());
        EXPECT_EQ(frame->mdiArea()->activeSubWindow(), wizardSub);
        EXPECT_EQ(topChild(), wizardSub);
        QWidget *focus = QApplication::focusWidget();
        EXPECT_EQ(childOf(focus), wizardSub) << (focus ? focus->metaObject()->className() : "no focus");
        if (c.click == UserPrompt::No) {
            EXPECT_EQ(focus, exportButton);
        }
    }
}
