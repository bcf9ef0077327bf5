#include "DataWindow.h"
#include "EventWait.h"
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
#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/AdoConnection.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, eventwait::kLimitMs));
        before = UserPrompt::install(&prompt);
        const AdoConnectionPtr con = session->MainConnection();
        con->Execute("create table ITEMS (ID integer primary key, NAME varchar(20))");
        con->Execute("insert into ITEMS values (1, 'one')");
        SQLStmtRunner::create()->RunStatement(QStringLiteral("select ID, NAME from ITEMS"), con, true);
        ASSERT_TRUE(XServer::becomes([&] { return children<DataWindow>().isEmpty(); }, false));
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
        whenModalOpens([this, file](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            fileDialogSuffix = dialog->defaultSuffix();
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

    // Types text through the X server into the window holding the X focus.
    static ::testing::AssertionResult type(const QString &text)
    {
        return XServer::run(
            QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--clearmodifiers"), text });
    }
    static QWidget *focused() { return QApplication::focusWidget(); }

    WidgetUserPrompt prompt;
    QString fileDialogSuffix;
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
    XServer::settle();

    QPointer<frmGridReportSave> dialog = save(dir.filePath(QStringLiteral("reports.xml")));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), frame);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, eventwait::kLimitMs));

    // The dialog is moved over the result window once it is shown; the window
    // manager may make it active before it has carried out that move.
    const QPoint resultCentre = sub->mapToGlobal(sub->rect().center());
    EXPECT_TRUE(XServer::becomes(
        [&] { return (dialog->frameGeometry().center() - resultCentre).manhattanLength() <= 40; }, true));
    const QPoint dialogCentre = dialog->frameGeometry().center();
    EXPECT_LE((dialogCentre - resultCentre).manhattanLength(), 40)
        << "dialog centred at " << dialogCentre.x() << "," << dialogCentre.y() << ", the result window at "
        << resultCentre.x() << "," << resultCentre.y();
    EXPECT_TRUE(XServer::shot("grid-report-save-over-result.png"));
    EXPECT_TRUE(XServer::above(dialog, frame));

    // A click on the frame's workspace, beside the dialog, leaves the dialog in front.
    // The window manager maps a window in the screen's corner before it moves it
    // where the program asked, and the program may hear of that corner after the
    // move: the dialog's geometry is read once that news is handled.
    const QPoint beside(frame->mapToGlobal(QPoint(40, 0)).x(), resultCentre.y());
    ASSERT_TRUE(XServer::becomes([&] { return dialog->frameGeometry().contains(beside); }, false));
    EXPECT_TRUE(XServer::clickAt(beside));
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame, eventwait::kLimitMs));
    QTest::qWait(200);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(XServer::above(dialog, frame));
    EXPECT_TRUE(XServer::shot("grid-report-save-after-frame-click.png"));
}

// The Grid Reports Open dialog lists *.XML files only: a name typed without an
// extension in the file dialog is saved with it, as the file dialog names it.
TEST_F(GridReportSaveX11Test, ANameTypedWithoutAnExtensionIsSavedAsAnXmlFile)
{
    QPointer<frmGridReportSave> dialog = save(dir.filePath(QStringLiteral("Demo")));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(fileDialogSuffix, QStringLiteral("XML"));
    EXPECT_EQ(dialog->txtFileName(), dir.filePath(QStringLiteral("Demo.XML")));
    dialog->findChild<QLineEdit *>(QStringLiteral("txtReportDescription"))->setText(QStringLiteral("Items"));
    ASSERT_TRUE(dialog->cmdOK_Click());
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.XML") }, QDir::Files),
        QStringList { QStringLiteral("Demo.XML") });
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Demo"))));
}

// The class box offers the class the report was last saved under; what is typed
// there replaces it, whether the box has the focus as the dialog opens or takes
// it by Tab or by a click.
TEST_F(GridReportSaveX11Test, TheClassIsTypedOverWhenItTakesTheFocus)
{
    result->gridReport()->setStmtClass(QStringLiteral("Demo"));
    QPointer<frmGridReportSave> dialog = save(dir.filePath(QStringLiteral("reports.XML")));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, eventwait::kLimitMs));
    auto *cls = dialog->findChild<QLineEdit *>(QStringLiteral("txtClass"));
    auto *subClass = dialog->findChild<QLineEdit *>(QStringLiteral("txtSubClass"));
    ASSERT_TRUE(cls && subClass);
    ASSERT_TRUE(XServer::becomes(focused, static_cast<QWidget *>(cls)));
    EXPECT_EQ(cls->text(), QStringLiteral("Demo"));

    ASSERT_TRUE(type(QStringLiteral("Sales")));
    EXPECT_TRUE(XServer::becomes([&] { return cls->text(); }, QStringLiteral("Sales")));

    ASSERT_TRUE(XServer::pressKeys(QStringLiteral("Tab")));
    ASSERT_TRUE(XServer::becomes(focused, static_cast<QWidget *>(subClass)));
    ASSERT_TRUE(XServer::pressKeys(QStringLiteral("shift+Tab")));
    ASSERT_TRUE(XServer::becomes(focused, static_cast<QWidget *>(cls)));
    ASSERT_TRUE(type(QStringLiteral("Stock")));
    EXPECT_TRUE(XServer::becomes([&] { return cls->text(); }, QStringLiteral("Stock")));

    // Clicked into from the subclass box, at the end of its text or in its middle.
    for (const QPoint at : { QPoint(cls->width() - 4, cls->height() / 2), cls->rect().center() }) {
        ASSERT_TRUE(XServer::clickAt(subClass->mapToGlobal(subClass->rect().center())));
        ASSERT_TRUE(XServer::becomes(focused, static_cast<QWidget *>(subClass)));
        ASSERT_TRUE(XServer::clickAt(cls->mapToGlobal(at)));
        ASSERT_TRUE(XServer::becomes(focused, static_cast<QWidget *>(cls)));
        EXPECT_TRUE(XServer::becomes([&] { return cls->selectedText(); }, cls->text()));
        ASSERT_TRUE(type(QStringLiteral("Orders")));
        EXPECT_TRUE(XServer::becomes([&] { return cls->text(); }, QStringLiteral("Orders")));
    }
    EXPECT_TRUE(XServer::shot("grid-report-save-class-typed-over.png"));

    // A click in a box that has the focus already only moves the cursor.
    ASSERT_TRUE(XServer::clickAt(cls->mapToGlobal(QPoint(cls->width() - 4, cls->height() / 2))));
    XServer::settle();
    ASSERT_TRUE(type(QStringLiteral("X")));
    EXPECT_TRUE(XServer::becomes([&] { return cls->text(); }, QStringLiteral("OrdersX")));
}
