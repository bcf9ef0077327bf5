#pragma once
#include "DatabaseConnection.h"
#include "Ombrix40MainMod.h"
#include "PostedEvents.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"
#include "Startup.h"
#include "frmMain.h"
#include <ombRuntime/AdoConnection.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSize>
#include <QTest>

#include <string>

// The frame as the program shows it after a logon to a fresh SQLite data
// source, with the display settings a new user starts with and the windows
// the test registers, as the program's main does, with the test as their owner.
// Needs the shell library (omb_shell) linked.
class MainFrameTest : public SqliteOdbcTest
{
protected:
    explicit MainFrameTest(QSize frameSize = QSize(1100, 760))
        : m_frameSize(frameSize)
    {
    }

    // Registers the windows and commands the test reaches through the frame.
    virtual void registerWindows() = 0;
    // Fills the database before the frame opens and logs on.
    virtual void prepareDatabase() { }

    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        prepareDatabase();
        if (HasFatalFailure())
            return;
        Ombrix40MainMod::LoadDisplaySettings();
        frame = new frmMain;
        Ombrix40MainMod::MainFrame = frame;
        frame->resize(m_frameSize);
        frame->show();
        Ombrix40MainMod::registerShell(&registrations);
        registerWindows();
        session->setLogon({ "DSN=" + dsn() + ";", dsn(), QString(), QString() });
        ASSERT_TRUE(Ombrix40MainMod::ConnectToDatabase());
    }
    void TearDown() override
    {
        if (frame) {
            frame->mdiArea()->closeAllSubWindows();
            QCoreApplication::processEvents();
            delete frame;
            frame = nullptr;
        }
        Ombrix40MainMod::MainFrame = nullptr;
        if (session->MainConnection() && session->MainConnection()->State())
            session->MainConnection()->Close();
        SqliteOdbcTest::TearDown();
    }

    // The frame's child windows of one type, in the order they opened.
    template <typename T> QList<T *> children()
    {
        QList<T *> out;
        for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<T *>(s->widget()))
                out << w;
        return out;
    }
    // The workspace window that holds a child window, and the active one.
    static QMdiSubWindow *subOf(QWidget *w) { return w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr; }
    QMdiSubWindow *active() const { return frame->mdiArea()->activeSubWindow(); }
    // Whether the keyboard's keys go into the window: the frame is the active
    // window and Qt's focus widget lies inside the window.
    static bool keysGoTo(QWidget *window)
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && window && window->isAncestorOf(focus) && focus->window()->isActiveWindow();
    }
    // Where the keys go, to say so when a check fails.
    static std::string focusName()
    {
        QWidget *focus = QApplication::focusWidget();
        return (focus ? QString::fromLatin1(focus->metaObject()->className()) + ' ' + focus->objectName()
                      : QStringLiteral("no widget has the focus"))
            .toStdString();
    }
    // Saves a picture of the frame under artifacts/ for a person to look at.
    void shot(const char *name)
    {
        handlePostedEvents();
        QDir().mkpath(QDir::currentPath() + "/artifacts");
        EXPECT_TRUE(frame->grab().save(QDir::currentPath() + "/artifacts/" + name));
    }

    QObject registrations;
    ScopedSession session;
    frmMain *frame = nullptr;

private:
    QSize m_frameSize;
};
