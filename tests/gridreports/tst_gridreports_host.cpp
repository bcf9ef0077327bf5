/*
 * Runs a saved grid report against the host connection, with prompts taken from the driver's own
 * description of the statement's parameters. The test has the driver describe two parameters,
 * gives them values so the statement can open, and builds a report from the result. It checks how
 * the character prompt was described, saves the report, and runs it by description from a list
 * window. A zero-delay timer answers the prompt dialog while RunReport waits for it.
 */
#include "../results/ResultsTestHelpers.h"

#include "GridReportWindows.h"
#include "GridReportsTestHelpers.h"
#include "HostSessionTest.h"
#include "ResultWindows.h"
#include "ScriptedUserPrompt.h"
#include "frmGridReports.h"
#include "frmUserParm.h"
#include <ombGridReport/ombGridParam.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// A saved report on the AS/400 host stand-in whose prompts came from the
// driver's own description of the statement's parameters.
class GridReportsHostTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // When the host is not reachable the base setup skips the test, and no windows or
        // connection should be set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        ResultWindows::registerWindows(&registrations);
        GridReportWindows::registerWindows(&registrations);
        openMainConnection();
    }
    // The list window in the test is created with no parent, so it is found among the top-level
    // widgets and deleted here before pending deletions are flushed.
    void TearDown() override
    {
        closeAllWindows();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmGridReports *>(w))
                delete w;
        flushDeletes();
        HostSessionTest::TearDown();
    }
    QObject registrations;
    ScriptedUserPrompt prompt;
    QTemporaryDir dir;
};

} // namespace

TEST_F(GridReportsHostTest, PromptsDescribedByTheDriverTakeTheirValues)
{
    const QString sql = QStringLiteral("select cust_no, cust_name, credit_limit from demolib.customer "
                                       "where country <> ? and credit_limit >= ? order by cust_no");
    auto command = AdoCommand::create();
    command->setActiveConnection(session->MainConnection());
    command->setCommandText(sql);
    // Asks the driver to describe the statement's parameters; both "?" markers must come back.
    command->Parameters().Refresh();
    ASSERT_EQ(command->Parameters().Count(), 2);
    // Values that let the statement open: any country other than XX and a credit limit of at least
    // 0.
    command->Parameters().Item(0).setValue(QStringLiteral("XX"));
    command->Parameters().Item(1).setValue(0);
    auto rs = AdoRecordset::create();
    rs->Open(command);
    auto report = std::make_shared<ombGridReport>();
    // Builds the report's fields and prompts from the opened statement, one prompt per described
    // parameter.
    report->SetupFromStatement(*rs);
    rs->Close();
    ASSERT_EQ(report->PromptCount(), 2);
    // Prompts are numbered from 1, so this is the country parameter.
    const ombGridParamPtr country = report->Prompt(1);
    // The driver gives a character parameter a size and no precision.
    EXPECT_FALSE(ombGridParam::isNumericType(country->DataType()));
    EXPECT_EQ(country->ParmPrec(), 0);
    EXPECT_GE(country->ParmLen(), 2);
    report->setStmtDesc(QStringLiteral("Customers"));
    ombGridReportFile file;
    file.writeReport(*report);
    const QString path = dir.filePath(QStringLiteral("host.xml"));
    ASSERT_TRUE(file.save(path));

    auto *list = new frmGridReports;
    list->Setup(path);
    // Takes the last prompt dialog among the top-level windows, types IT and 800 into the value
    // column of rows 1 and 2, and presses OK.
    QTimer::singleShot(0, [] {
        frmUserParm *p = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *u = qobject_cast<frmUserParm *>(w))
                p = u;
        ASSERT_TRUE(p);
        EXPECT_TRUE(typeIntoCell(*p->pGrid(), 1, 2, QStringLiteral("IT")));
        EXPECT_TRUE(typeIntoCell(*p->pGrid(), 2, 2, QStringLiteral("800")));
        p->cmdOK_Click();
    });
    // RunReport waits for the prompt dialog, then opens the result window or returns null.
    DataWindow *w = list->RunReport(QStringLiteral("Customers"));
    // On failure, shows the last message the run put to the user.
    ASSERT_TRUE(w) << (prompt.questions().isEmpty() ? std::string() : prompt.questions().last().text.toStdString());
    EXPECT_EQ(columnTexts(w, QStringLiteral("cust_no")), QStringList({ "1", "2" }));
}
