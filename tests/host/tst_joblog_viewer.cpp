#include "tst_joblog_helpers.h"

class JobLogViewerTest : public WYKJobLogTest
{
protected:
    void SetUp() override
    {
        WYKJobLogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        registrations = std::make_unique<QObject>();
        HostServices::registerServices(registrations.get());
        frame = new frmMain;
        MainFrame = frame;
    }
    void TearDown() override
    {
        delete frame;
        MainFrame = nullptr;
        // The job log goes with its registration, before the connections close.
        registrations.reset();
        HostServices::setLockedTableHandler({});
        ErrDisplay::unload();
        WYKJobLogTest::TearDown();
    }
    WYKJobLog *log() { return dynamic_cast<WYKJobLog *>(Windows::service<IHostJobLog>()); }
    QList<myJobLog *> viewers() { return frame->findChildren<myJobLog *>(); }

    std::unique_ptr<QObject> registrations;
    frmMain *frame = nullptr;
};

TEST_F(JobLogViewerTest, UnavailableJobLogShowsTheMessageAndFillsNothing)
{
    ASSERT_NE(log(), nullptr);
    ErrDisplay::unload();
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    myJobLog viewer;
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(prompt.questions().first().text.startsWith("Job log viewer not available"))
        << prompt.questions().first().text.toStdString();
    EXPECT_EQ(prompt.questions().first().title, "Information");
    EXPECT_FALSE(ErrDisplay::exists()) << "a notice is no error";
    EXPECT_FALSE(session->recall().JobLogViewerOpen);
    EXPECT_NE(viewer.grid()->cols(), 7);
    EXPECT_NE(viewer.grid()->textMatrix(0, 0), "Msg #");
}

TEST_F(JobLogViewerTest, TheViewerCommandFollowsTheJobLogAndTheRefreshReadsTheSessionsJob)
{
    // Asking whether the viewer can open does not make the job log.
    EXPECT_FALSE(Commands::available(CommandId::ShowJobLogViewer));
    EXPECT_EQ(Windows::madeService<IHostJobLog>(), nullptr);
    ASSERT_NE(log(), nullptr);
    EXPECT_EQ(Windows::madeService<IHostJobLog>(), log());
    EXPECT_FALSE(Commands::available(CommandId::ShowJobLogViewer));
    log()->LogonAndLoad();
    EXPECT_TRUE(Commands::available(CommandId::ShowJobLogViewer));

    // The refresh the runner asks for after a statement reads the job's new messages.
    const auto mirrored = [this] {
        return local(
            QStringLiteral("select count(*) from TempJobLog where Message like '%refreshed after a statement%'"))
            .value(0)
            .toInt();
    };
    send(QStringLiteral("refreshed after a statement"));
    EXPECT_EQ(mirrored(), 0);
    ASSERT_TRUE(Commands::available(CommandId::RefreshJobLog));
    Commands::run(CommandId::RefreshJobLog);
    EXPECT_GT(mirrored(), 0);

    log()->setJobLogAvailable(false);
    EXPECT_FALSE(Commands::available(CommandId::ShowJobLogViewer));
}

TEST_F(JobLogViewerTest, TheViewerShowsTheMirrorAndGrowsWithNewMessages)
{
    log()->LogonAndLoad();
    session->MainConnection()->Execute(qcmdexc(QStringLiteral("call KESTLIB/WYKrCUSP")));
    frame->JoblogViewer();
    ASSERT_EQ(viewers().size(), 1);
    myJobLog *viewer = viewers().first();
    EXPECT_EQ(viewer->windowTitle(), "Job Log Viewer");
    EXPECT_TRUE(session->recall().JobLogViewerOpen);
    EXPECT_EQ(viewer->jobLog(), log());
    EXPECT_EQ(viewer->Parent, frame);
    omb::FlexGrid *grid = viewer->grid();
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int mirrored = local("select count(*) from TempJobLog").value(0).toInt();
    ASSERT_GT(mirrored, 0);
    EXPECT_EQ(grid->rows(), mirrored + 1);
    EXPECT_EQ(grid->fixedRows(), 1);
    EXPECT_EQ(grid->fixedCols(), 1);
    const QStringList headings { "Msg #", "Msg ID", "Sev", "Brief Description", "Time", "Msg File", "Msg Lib" };
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid->textMatrix(0, c), headings.at(c));
    EXPECT_EQ(grid->textMatrix(1, 1), "CPIAD02");
    EXPECT_EQ(grid->textMatrix(1, 0).toInt(), local("select min(LastMessageNumber) from TempJobLog").value(0).toInt());

    // The current cell is highlighted and gets its own colours back when left.
    EXPECT_EQ(grid->row(), 1);
    EXPECT_EQ(grid->cell(omb::FlexGridModel::CellBackColor, 1, 1).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(grid->cell(omb::FlexGridModel::CellForeColor, 1, 1).value<QColor>(), QColor(Qt::white));
    const QVariant plainBack = grid->cell(omb::FlexGridModel::CellBackColor, 2, 1);
    grid->setRow(2);
    emit grid->enterCell();
    EXPECT_EQ(grid->cell(omb::FlexGridModel::CellBackColor, 1, 1), plainBack);
    EXPECT_EQ(grid->cell(omb::FlexGridModel::CellBackColor, 2, 1).value<QColor>(), QColor(0, 0, 255));

    // A second viewer opens; a refresh's new messages reach both.
    frame->JoblogViewer();
    ASSERT_EQ(viewers().size(), 2);
    send(QStringLiteral("seen by both"));
    log()->Refresh();
    for (myJobLog *v : viewers()) {
        const int last = v->grid()->rows() - 1;
        EXPECT_EQ(v->grid()->textMatrix(last, 0).toInt(), log()->GetCurrentMsg());
    }
    EXPECT_EQ(viewers().at(0)->grid()->rows(), viewers().at(1)->grid()->rows());

    // Help: the heading row gives none, a message row loads it and shows the help tab.
    int helpRow = -1;
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 1) == "CPF9898")
            helpRow = r;
    ASSERT_GT(helpRow, 0);
    auto *tabs = viewer->findChild<QTabWidget *>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    grid->setRow(0);
    emit grid->dblClick();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(viewer->helpText().isEmpty());
    grid->setRow(helpRow);
    emit grid->dblClick();
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(viewer->helpText().contains("Recovery")) << viewer->helpText().toStdString();
    // Switching tabs: back to the log loads nothing, to the help tab loads the current row's.
    viewer->findChild<QTextEdit *>("MsgHelp")->clear();
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(viewer->helpText().isEmpty());
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(viewer->helpText().contains("Recovery"));

    // The short columns show their whole text.
    const QFontMetrics fm(grid->font());
    for (int r = 1; r < grid->rows(); ++r)
        for (int c : { 0, 1, 4 })
            EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(grid->textMatrix(r, c)))
                << "row " << r << " column " << c << ": " << grid->textMatrix(r, c).toStdString();
    // A message without help text says so instead of showing an empty tab.
    send(QStringLiteral("a message without help"));
    log()->Refresh();
    int plainRow = -1;
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 3).contains("a message without help"))
            plainRow = r;
    ASSERT_GT(plainRow, 0);
    tabs->setCurrentIndex(0);
    grid->setRow(plainRow);
    emit grid->dblClick();
    EXPECT_EQ(viewer->helpText(), "No help text is available for this message.");

    // The runner refreshes while any viewer is open: closing one keeps the flag, closing the last clears it.
    viewers().at(1)->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(viewers().size(), 1);
    EXPECT_TRUE(session->recall().JobLogViewerOpen);
    viewers().at(0)->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(session->recall().JobLogViewerOpen);
}

TEST_F(JobLogViewerTest, ALockedMirrorTableEndsTheRunThroughTheProgramsHandler)
{
    session->LocalConnection()->Execute(QStringLiteral("create view TempJobLog as select 1 as x"));
    int called = 0;
    HostServices::setLockedTableHandler([&] { ++called; });
    // The handler returned: the error goes on to the connect, which reports it.
    EXPECT_THROW(Windows::service<IHostJobLog>(), OmbError);
    EXPECT_EQ(called, 1);
    session->LocalConnection()->Execute(QStringLiteral("drop view TempJobLog"));
    EXPECT_NE(log(), nullptr);
    EXPECT_EQ(called, 1);
}

TEST_F(JobLogViewerTest, AHelpTextTheHostCannotGiveIsToldInAnInformationBox)
{
    log()->LogonAndLoad();
    frame->JoblogViewer();
    ASSERT_EQ(viewers().size(), 1);
    omb::FlexGrid *grid = viewers().first()->grid();
    ASSERT_GT(grid->rows(), 1);
    // A library the host does not have, and a name it refuses ("MY LIB"): the viewer
    // reports it and goes on.
    for (const QString &library : { QStringLiteral("NOSUCHLIB"), QStringLiteral("MY LIB") }) {
        SCOPED_TRACE(library.toStdString());
        log()->setSPLIB(library);
        ErrDisplay::unload();
        ScriptedUserPrompt prompt;
        prompt.answer(UserPrompt::Ok);
        grid->setRow(1);
        emit grid->dblClick();
        EXPECT_TRUE(viewers().first()->helpText().isEmpty());
        ASSERT_EQ(prompt.questions().size(), 1);
        EXPECT_TRUE(prompt.questions().first().text.startsWith("Job log viewer will not be available"))
            << prompt.questions().first().text.toStdString();
        EXPECT_EQ(prompt.questions().first().icon, UserPrompt::Icon::Information);
        EXPECT_FALSE(ErrDisplay::exists());
    }
}

// A "400" host command of the SQL editor refreshes an open viewer at once, so the
// command's own messages show with it.
TEST_F(JobLogViewerTest, AHostCommandRefreshesTheViewer)
{
    log()->LogonAndLoad();
    frame->JoblogViewer();
    ASSERT_EQ(viewers().size(), 1);
    ASSERT_TRUE(session->recall().JobLogViewerOpen);
    omb::FlexGrid *grid = viewers().first()->grid();
    const int before = grid->rows();
    const auto runner = SQLStmtRunner::create();
    QSignalSpy done(runner.get(), &SQLStmtRunner::RunComplete);
    runner->RunStatement(QStringLiteral("400 SNDMSG MSG('sent by a host command')"), session->MainConnection(), false);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(
        local("select count(*) from TempJobLog where Message like '%sent by a host command%'").value(0).toInt(), 2);
    EXPECT_GE(grid->rows(), before + 3) << "the message, the request and its completion";
    QStringList texts;
    for (int r = 1; r < grid->rows(); ++r)
        texts << grid->textMatrix(r, 3);
    EXPECT_TRUE(texts.contains(QStringLiteral("sent by a host command"))) << texts.join("|").toStdString();

    // A command the host refuses shows its messages too.
    QSignalSpy failed(runner.get(), &SQLStmtRunner::StatementError);
    runner->RunStatement(QStringLiteral("400 NOSUCHCMD"), session->MainConnection(), false);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_GT(local("select count(*) from TempJobLog where Message_ID = 'CPD0030'").value(0).toInt(), 0);
}
