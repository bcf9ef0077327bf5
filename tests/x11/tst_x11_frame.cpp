// The frame's child windows on a real X server: the close key as the keyboard
// sends it, where the focus goes after a close, and the cascade.
#include "EventWait.h"
#include "Ombrix40MainMod.h"
#include "ScopedSession.h"
#include "SharedCommands.h"
#include "SharedMenus.h"
#include "XServer.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include <ombRuntime/SettingsStore.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

class X11FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::deleteSetting("Ombrix Enterprise", "Settings");
        SharedCommands::registerCommands(&registrations);
        frame = new frmMain;
        MainFrame = frame;
        frame->setGeometry(40, 40, 1100, 800);
        ASSERT_TRUE(XServer::activate(frame));
    }
    void TearDown() override
    {
        delete frame;
        MainFrame = nullptr;
    }
    // A child whose text takes the keys, opened from the window active at the
    // time, as a window the user opens from another.
    QMdiSubWindow *open(const QString &title, QSize size = QSize(420, 300))
    {
        auto *text = new QPlainTextEdit;
        text->setObjectName(title);
        text->setWindowTitle(title);
        text->resize(size);
        QMdiSubWindow *sub = frame->addChild(text);
        sub->show();
        text->setFocus();
        EXPECT_TRUE(XServer::becomes([&] { return active(); }, sub)) << title.toStdString();
        return sub;
    }
    QString focusedChild() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QStringLiteral("(no focus)");
    }
    QMdiSubWindow *active() const { return frame->mdiArea()->activeSubWindow(); }

    QObject registrations;
    frmMain *frame = nullptr;
};

TEST_F(X11FrameTest, CtrlF4ClosesTheFocusedChildAndTheKeysGoBackToTheWindowThatOpenedIt)
{
    QMdiSubWindow *first = open("first");
    QMdiSubWindow *second = open("second");
    open("third");
    // Back in the second window the user opens another one from there.
    frame->mdiArea()->setActiveSubWindow(second);
    ASSERT_TRUE(XServer::becomes([&] { return focusedChild(); }, QString("second")));
    QPointer<QMdiSubWindow> status = open("status");
    EXPECT_TRUE(XServer::shot("x11_frame_before_close.png"));

    // Four children are open, each with Ctrl+F4: the key closes the focused one only.
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status || !status->isVisible(); }, eventwait::kLimitMs));
    EXPECT_TRUE(XServer::becomes([&] { return frame->mdiArea()->subWindowList().size(); }, qsizetype(3)));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, second));
    EXPECT_TRUE(XServer::becomes([&] { return focusedChild(); }, QString("second")));
    // No late activation moves it elsewhere: typing lands in the second window.
    QTest::qWait(300);
    ASSERT_TRUE(XServer::pressKeys("x"));
    EXPECT_TRUE(XServer::becomes(
        [&] { return qobject_cast<QPlainTextEdit *>(second->widget())->toPlainText(); }, QString("x")));
    EXPECT_TRUE(XServer::shot("x11_frame_after_close.png"));

    // The platform's own close key (Ctrl+W under X11) still closes; the second
    // window was opened from the first.
    ASSERT_TRUE(XServer::pressKeys("ctrl+w"));
    EXPECT_TRUE(XServer::becomes([&] { return frame->mdiArea()->subWindowList().size(); }, qsizetype(2)));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, first));
    EXPECT_TRUE(XServer::becomes([&] { return focusedChild(); }, QString("first")));
}

TEST_F(X11FrameTest, CascadeKeepsEachWindowsSizeAndStepsThePositionsInsideTheWorkspace)
{
    const QSize sizes[] = { { 700, 460 }, { 820, 520 }, { 380, 240 }, { 640, 420 } };
    QList<QMdiSubWindow *> subs;
    for (const QSize &s : sizes) {
        subs << open(QString("window %1").arg(subs.size()), s);
        subs.last()->resize(s);
    }
    subs[1]->showMaximized();
    frame->mdiArea()->setActiveSubWindow(subs[2]);
    ASSERT_TRUE(XServer::becomes([&] { return active(); }, subs[2]));
    // Maximised, as the workspace makes every window the user activates while one is.
    ASSERT_TRUE(subs[2]->isMaximized());

    QAction *cascade = frame->findChild<QAction *>("mnuWindowCascade");
    ASSERT_NE(cascade, nullptr);
    cascade->trigger();
    EXPECT_TRUE(XServer::shot("x11_frame_cascade.png"));

    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    for (int i = 0; i < subs.size(); ++i) {
        EXPECT_FALSE(subs[i]->isMaximized()) << i;
        EXPECT_EQ(subs[i]->size(), sizes[i]) << i;
        EXPECT_TRUE(area.contains(subs[i]->geometry())) << i;
    }
    // The active window comes last: in front, and furthest down the steps.
    EXPECT_EQ(active(), subs[2]);
    const QList<QMdiSubWindow *> stack = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(stack.last(), subs[2]);
    for (int i = 1; i < stack.size(); ++i) {
        const QPoint step = stack[i]->pos() - stack[i - 1]->pos();
        EXPECT_GT(step.x(), 0) << i;
        EXPECT_GT(step.y(), 0) << i;
        EXPECT_EQ(step.x(), step.y()) << i;
    }

    // A window taller than what is left below the steps stays whole, at the
    // bottom edge.
    frame->resize(900, 640);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->mdiArea()->viewport()->height() < 600; }, eventwait::kLimitMs));
    cascade->trigger();
    const QSize small = frame->mdiArea()->viewport()->size();
    for (QMdiSubWindow *s : subs) {
        EXPECT_TRUE(QRect(QPoint(0, 0), small).contains(s->geometry()));
        EXPECT_EQ(s->size(), s->size().boundedTo(small));
    }
    EXPECT_EQ(subs[1]->height(), std::min(sizes[1].height(), small.height()));
}

TEST(X11LogonTest, WithoutAHostTheQueryOptionsShowWhyTheyAreOff)
{
    ScopedSession session; // generic ODBC mode
    frmODBCLogon logon;
    logon.show();
    ASSERT_TRUE(XServer::activate(&logon));
    auto *usePrivate = logon.findChild<QCheckBox *>("cbUsePrivateQAQQINI");
    ASSERT_NE(usePrivate, nullptr);
    ASSERT_FALSE(usePrivate->isEnabled());
    // Resting the mouse on the disabled box shows why it is off.
    ASSERT_TRUE(XServer::pointAt(usePrivate));
    EXPECT_TRUE(XServer::becomes(
        [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); }, SharedMenus::needsHostText()));
    EXPECT_TRUE(XServer::shot("x11_logon_generic_tooltip.png"));
    // The boxes that act on every connection stay live.
    EXPECT_TRUE(logon.findChild<QCheckBox *>("cbAutoCommit")->isEnabled());
    ASSERT_TRUE(XServer::pointAt(logon.findChild<QPushButton *>("cmdCancel")));
    XServer::settle();
}

} // namespace
