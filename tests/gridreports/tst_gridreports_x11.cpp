#include "DataWindow.h"
#include "GridReportWindows.h"
#include "MainFrameTest.h"
#include "ModalHelpers.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "SQLStmtRunner.h"
#include "WidgetUserPrompt.h"
#include "XServer.h"
#include "frmGridReportSave.h"
#include "frmMain.h"
#include <ombRuntime/AdoConnection.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The grid report save dialog on a real X server with a window manager: where
// it opens and whether it stays in front are the window system's to decide,
// which the offscreen platform does not model.

namespace {

class GridReportSaveX11Test : public MainFrameTest
{
protected:
    GridReportSaveX11Test()
        : MainFrameTest(QSize(1100, 800))
    {
    }
    void registerWindows() override
    {
        RunnerWindows::registerWindows(&registrations);
        ResultWindows::registerWindows(&registrations);
        GridReportWindows::registerWindows(&registrations);
    }
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        before = UserPrompt::install(&prompt);
        const AdoConnectionPtr con = session->MainConnection();
        con->Execute("create table ITEMS (ID integer primary key, NAME varchar(20))");
        con->Execute("insert into ITEMS values (1, 'one')");
        SQLStmtRunner::create()->RunStatement(QStringLiteral("select ID, NAME from ITEMS"), con, true);
        QTest::qWait(200);
        result = children<DataWindow>().value(0);
        ASSERT_TRUE(result);
    }
    void TearDown() override
    {
        UserPrompt::install(before);
        for (frmGridReportSave *d : frame ? frame->findChildren<frmGridReportSave *>() : QList<frmGridReportSave *>())
            delete d;
        MainFrameTest::TearDown();
    }

    // Save on the result window's toolbar; the file is chosen in the program's
    // own file dialog, as the user does, and the dialog goes away before the
    // save dialog opens.
    frmGridReportSave *save(const QString &file)
    {
        whenModalOpens([file](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(file);
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            if (QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr)
                accept->click();
            if (dialog->isVisible())
                dialog->reject();
        });
        result->toolbarButton(QStringLiteral("Save"))->trigger();
        const QList<frmGridReportSave *> dialogs = frame->findChildren<frmGridReportSave *>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }

    WidgetUserPrompt prompt;
    UserPrompt *before = nullptr;
    DataWindow *result = nullptr;
    QTemporaryDir dir;
};

} // namespace

TEST_F(GridReportSaveX11Test, TheSaveDialogOpensOverTheResultWindowAndStaysInFrontOfTheFrame)
{
    // The result window away from the frame's middle, so that over it is not over the frame.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(result->parentWidget());
    ASSERT_TRUE(sub);
    sub->setGeometry(430, 300, 560, 330);
    QTest::qWait(100);

    QPointer<frmGridReportSave> dialog = save(dir.filePath(QStringLiteral("reports.xml")));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), frame);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::qWait(200);
    EXPECT_TRUE(XServer::shot("grid-report-save-over-result.png"));

    const QPoint resultCentre = sub->mapToGlobal(sub->rect().center());
    const QPoint dialogCentre = dialog->frameGeometry().center();
    EXPECT_LE((dialogCentre - resultCentre).manhattanLength(), 40)
        << "dialog centred at " << dialogCentre.x() << "," << dialogCentre.y() << ", the result window at "
        << resultCentre.x() << "," << resultCentre.y();
    EXPECT_TRUE(XServer::above(dialog, frame));

    // A click on the frame's workspace, beside the dialog, leaves the dialog in front.
    const QRect d = dialog->frameGeometry();
    const QPoint beside(frame->mapToGlobal(QPoint(40, 0)).x(), d.center().y());
    ASSERT_FALSE(d.contains(beside));
    EXPECT_TRUE(XServer::clickAt(beside));
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::qWait(200);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(XServer::above(dialog, frame));
    EXPECT_TRUE(XServer::shot("grid-report-save-after-frame-click.png"));
}
