// The export wizard in the frame on a real X server with a window manager, as
// a user sees it: after a run, and after a run that failed, it keeps its size
// and its help text is whole; the status bar's figures say what they are; the
// Errors grid has its column headings. Pictures of the display before and
// after are saved under artifacts/.
#include "ErrDisplay.h"
#include "ExportLastInputs.h"
#include "ExportTestHelpers.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "WizExport3.h"
#include "XServer.h"
#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class WizExport3X11Test : public ExportDemoTest
{
protected:
    void SetUp() override
    {
        ExportDemoTest::SetUp();
        ExportLastInputs::instance() = {};
        m_frame = new frmMain;
        Ombrix40MainMod::MainFrame = m_frame;
        m_frame->setGeometry(40, 40, 1100, 800);
        ASSERT_TRUE(XServer::activate(m_frame));
    }
    void TearDown() override
    {
        delete m_wizard.data();
        ErrDisplay::unload();
        Ombrix40MainMod::MainFrame = nullptr;
        delete m_frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ExportDemoTest::TearDown();
    }

    WizExport3 *wizard(const QString &sql)
    {
        m_wizard = new WizExport3;
        m_wizard->Show();
        m_wizard->SetStmt(open(sql));
        return m_wizard;
    }
    template <class T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    QMdiSubWindow *sub() const { return qobject_cast<QMdiSubWindow *>(m_wizard->parentWidget()); }
    // The layouts a change posted (a tab shown, the status bar shown after a
    // run), done: an export ends before its click returns, so what follows it
    // is posted events, never a time to wait.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The help text on the first tab, shown whole: as tall as its lines need
    // at its width, and all of it inside the window.
    ::testing::AssertionResult helpTextWhole()
    {
        auto *tabs = child<QTabWidget>(m_wizard, "SSTab1");
        tabs->setCurrentIndex(WizExport3::ChooseDestination);
        settle();
        QLabel *help = child<QLabel>(m_wizard, "Label3");
        const int needed = help->heightForWidth(help->width());
        if (help->height() < needed)
            return ::testing::AssertionFailure()
                << "the help text has " << help->height() << " pixels of the " << needed << " its lines need";
        const QRect inWindow(help->mapTo(sub(), QPoint(0, 0)), help->size());
        if (!sub()->rect().contains(inWindow))
            return ::testing::AssertionFailure() << "the help text reaches past the window";
        return ::testing::AssertionSuccess();
    }

    QPointer<frmMain> m_frame;
    QPointer<WizExport3> m_wizard;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(WizExport3X11Test, AfterARunAndAfterAFailureTheWizardKeepsItsSizeAndItsHelpText)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT REGION_ID, NAME FROM REGION ORDER BY REGION_ID"));
    ASSERT_TRUE(sub());
    settle();
    const QSize ready = sub()->size();
    EXPECT_TRUE(helpTextWhole());
    EXPECT_TRUE(XServer::shot("export_wizard_x11_before.png"));

    // A run that fails once it has begun: the table's file is there already.
    const QString taken = m_dir.filePath(QStringLiteral("REGIONS.txt"));
    QFile(taken).open(QIODevice::WriteOnly);
    child<QComboBox>(w, "Combo2")->setCurrentIndex(14);
    child<QLineEdit>(w, "txtTable")->setText(QStringLiteral("REGIONS"));
    child<QLineEdit>(w, "TargetFileName")->setText(m_dir.path());
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
    QTest::mouseClick(child<QPushButton>(w, "cmdExport"), Qt::LeftButton);
    ErrDisplay::unload();
    settle();
    EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());
    EXPECT_EQ(sub()->size(), ready);
    EXPECT_TRUE(helpTextWhole());
    EXPECT_TRUE(XServer::shot("export_wizard_x11_after_failure.png"));

    // A complete run with three names too long for VarChar(4): their rows are
    // written with NAME empty and listed on the "Errors" tab.
    omb::FlexGrid *eg = w->tableGrid();
    eg->setTextMatrix(2, 2, QStringLiteral("VarChar(4)"));
    ASSERT_TRUE(QFile::remove(taken));
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
    QTest::mouseClick(child<QPushButton>(w, "cmdExport"), Qt::LeftButton);
    settle();
    ASSERT_EQ(child<QLabel>(w, "Panel1")->text(), QStringLiteral("Complete!"));
    EXPECT_EQ(child<QLabel>(w, "Panel2")->text(), QStringLiteral("Read: 5"));
    EXPECT_EQ(child<QLabel>(w, "Panel3")->text(), QStringLiteral("Written: 5"));
    EXPECT_EQ(child<QLabel>(w, "Panel4")->text(), QStringLiteral("Errors: 3"));
    EXPECT_TRUE(child<QLabel>(w, "Panel5")->text().startsWith(u"Rows/s: "))
        << child<QLabel>(w, "Panel5")->text().toStdString();
    // As wide as before, and taller by the status bar below the tabs.
    EXPECT_EQ(sub()->width(), ready.width());
    EXPECT_GT(sub()->height(), ready.height());
    EXPECT_TRUE(helpTextWhole());
    EXPECT_TRUE(XServer::shot("export_wizard_x11_after_run.png"));

    auto *tabs = child<QTabWidget>(w, "SSTab1");
    ASSERT_TRUE(tabs->isTabEnabled(WizExport3::Errors));
    tabs->setCurrentIndex(WizExport3::Errors);
    omb::FlexGrid *errG = w->errorGrid();
    EXPECT_EQ(errG->fixedRows(), 1);
    EXPECT_EQ(QStringList({ errG->textMatrix(0, 0), errG->textMatrix(0, 1), errG->textMatrix(0, 2) }),
        QStringList({ QStringLiteral("#"), QStringLiteral("REGION_ID"), QStringLiteral("NAME") }));
    EXPECT_TRUE(XServer::shot("export_wizard_x11_errors.png"));
}
