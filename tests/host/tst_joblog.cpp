#include "tst_joblog_helpers.h"

TEST_F(WYKJobLogTest, NothingIsReadUntilTheLogonCallSucceeded)
{
    WYKJobLog log;
    EXPECT_EQ(log.SPLIB(), "KESTLIB");
    EXPECT_FALSE(log.JobLogAvailable());
    EventLog ev(log);
    log.RJobLog(job().HostJobUser, job().HostJobName, job().HostJobNumber);
    EXPECT_TRUE(ev.events.isEmpty());
    EXPECT_FALSE(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, 1).isValid());
    EXPECT_EQ(local("select count(*) from TempJobLog").value(0).toInt(), 0);

    // A library the host does not have, or text that is no library name at all,
    // leaves the mirror unavailable and reaches the caller.
    for (const QString &lib :
        { QStringLiteral("NOSUCHLIB"), QStringLiteral("KESTLIB/X"), QStringLiteral("KESTLIB') X"), QString() }) {
        log.setSPLIB(lib);
        EXPECT_THROW(log.LogonAndLoad(), OmbError) << lib.toStdString();
        EXPECT_FALSE(log.JobLogAvailable());
    }
    log.setSPLIB(QStringLiteral("kestlib"));
    log.LogonAndLoad();
    EXPECT_TRUE(log.JobLogAvailable());
    // A later failing logon keeps it available.
    log.setSPLIB(QStringLiteral("NOSUCHLIB"));
    EXPECT_THROW(log.LogonAndLoad(), OmbError);
    EXPECT_TRUE(log.JobLogAvailable());
}

TEST_F(WYKJobLogTest, RefreshMirrorsNewMessagesInOrderAndRaisesTheEvents)
{
    WYKJobLog log;
    log.LogonAndLoad();
    send(QStringLiteral("first from the test"));
    send(QStringLiteral("second, with ''quotes'' in it"));
    EventLog ev(log);
    log.Refresh();

    const QStringList hostKeys = [&] {
        QStringList out;
        for (const auto &v : host(QStringLiteral("select msgkey from qsysjob.joblog where job = pg_backend_pid() "
                                                 "order by msgkey")))
            out << v.toString();
        return out;
    }();
    ASSERT_GE(hostKeys.size(), 5); // CPIAD02, the job-identity command, two messages
    ASSERT_LT(hostKeys.size(), 25);
    QStringList expected { "Started" };
    for (int i = 0; i < hostKeys.size(); ++i)
        expected << "New"
                 << "Data";
    expected << "Completed";
    EXPECT_EQ(ev.events, expected);
    EXPECT_EQ(ev.keys, hostKeys);
    // The new message is the mirror's current record while its event runs.
    EXPECT_EQ(ev.current, hostKeys);
    EXPECT_EQ(ev.ids.first(), "CPIAD02");
    // Keys of more than five digits keep every digit in the mirror.
    EXPECT_GT(hostKeys.first().toLongLong(), 99999);
    EXPECT_EQ(log.GetCurrentMsg(), hostKeys.last().toInt());

    QStringList mirrored;
    for (const auto &v : local("select LastMessageNumber from TempJobLog order by rowid"))
        mirrored << v.toString().trimmed();
    EXPECT_EQ(mirrored, hostKeys);
    const auto texts = local("select Message from TempJobLog order by rowid");
    QStringList textList;
    for (const auto &v : texts)
        textList << v.toString();
    EXPECT_TRUE(textList.contains("second, with 'quotes' in it")) << textList.join("|").toStdString();
    const auto sent = local("select Time_Sent from TempJobLog");
    for (const auto &v : sent)
        EXPECT_LE(qAbs(v.toDateTime().secsTo(QDateTime::currentDateTime())), 60) << v.toString().toStdString();

    // Nothing new: one pass that appends nothing.
    ev.clear();
    log.RJobLog(job().HostJobUser, job().HostJobName, job().HostJobNumber);
    EXPECT_EQ(ev.events, QStringList({ "Started", "Completed" }));
}

TEST_F(WYKJobLogTest, ALongLogIsReadInFullCallsWithNestedPasses)
{
    WYKJobLog log;
    log.LogonAndLoad();
    log.Refresh();
    const int before = local("select count(*) from TempJobLog").value(0).toInt();
    // Each command adds its request and its completion message.
    for (int i = 0; i < 20; ++i)
        send(QStringLiteral("message %1").arg(i));
    const int added = host(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() and "
                                          "msgkey > %1")
                               .arg(log.GetCurrentMsg()))
                          .value(0)
                          .toInt();
    ASSERT_GE(added, 50);
    ASSERT_LT(added, 75);
    EventLog ev(log);
    log.Refresh();
    QStringList expected;
    int left = added;
    int passes = 0;
    for (;;) {
        ++passes;
        expected << "Started";
        const int n = std::min(left, 25);
        for (int i = 0; i < n; ++i)
            expected << "New"
                     << "Data";
        left -= n;
        if (n < 25)
            break;
    }
    for (int i = 0; i < passes; ++i)
        expected << "Completed";
    EXPECT_EQ(ev.events, expected);
    EXPECT_EQ(local("select count(*) from TempJobLog").value(0).toInt(), before + added);
    EXPECT_EQ(local("select count(distinct LastMessageNumber) from TempJobLog").value(0).toInt(), before + added);
}

TEST_F(WYKJobLogTest, AFailingPassEndsQuietlyAndTheNextContinuesAfterTheLastKey)
{
    WYKJobLog log;
    log.LogonAndLoad();
    log.Refresh();
    const qint32 last = log.GetCurrentMsg();
    send(QStringLiteral("after the failure"));
    log.setSPLIB(QStringLiteral("NOSUCHLIB"));
    EventLog ev(log);
    log.Refresh();
    EXPECT_EQ(ev.events, QStringList({ "Started" }));
    EXPECT_EQ(log.GetCurrentMsg(), last);
    log.setSPLIB(QStringLiteral("KESTLIB"));
    ev.clear();
    log.Refresh();
    EXPECT_EQ(ev.events.first(), "Started");
    EXPECT_EQ(ev.events.last(), "Completed");
    EXPECT_TRUE(ev.datas.size() >= 1);
    for (const QString &k : ev.keys)
        EXPECT_GT(k.toInt(), last);
}

TEST_F(WYKJobLogTest, HelpTextIsExpandedCachedAndFailuresAreReported)
{
    WYKJobLog log;
    log.LogonAndLoad();
    // The logon program's message carries second-level help; put one into this job.
    session->MainConnection()->Execute(qcmdexc(QStringLiteral("call KESTLIB/WYKrCUSP")));
    send(QStringLiteral("no help here"));
    EventLog ev(log);
    log.Refresh();
    const int withHelp = ev.ids.indexOf("CPF9898");
    ASSERT_GE(withHelp, 0) << ev.ids.join(",").toStdString();
    const qint32 key = ev.keys.at(withHelp).toInt();
    const QVariant help = log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, key);
    ASSERT_TRUE(help.isValid());
    const QString text = help.toString();
    EXPECT_FALSE(text.contains("&N") || text.contains("&P")) << text.toStdString();
    EXPECT_TRUE(text.contains("ready.\r\nThey return")) << text.toStdString();
    EXPECT_TRUE(text.contains("key on.\r\n\r\nRecovery")) << text.toStdString();

    const qint32 plain = ev.keys.last().toInt();
    const QVariant none = log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, plain);
    EXPECT_TRUE(none.isValid());
    EXPECT_EQ(none.toString(), "");

    // Cached answers need no host: with the programs unreachable they still come.
    log.setSPLIB(QStringLiteral("NOSUCHLIB"));
    EXPECT_EQ(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, key).toString(), text);
    EXPECT_EQ(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, plain).toString(), "");
    // An uncached key fails: the log says so, shows nothing itself and caches nothing.
    const qint32 first = ev.keys.first().toInt();
    ASSERT_NE(first, key);
    ErrDisplay::unload();
    QSignalSpy failed(&log, &WYKJobLog::HelpMessageFailed);
    EXPECT_FALSE(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, first).isValid());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Information...");
    EXPECT_EQ(failed.at(0).at(1).toString(),
        "Job log viewer will not be available as required stored procedures are not installed in the NOSUCHLIB "
        "library or have not been declared.");
    EXPECT_FALSE(ErrDisplay::exists());
    // A library name the host refuses fails the same way, naming it as the options hold it.
    log.setSPLIB(QStringLiteral("MY LIB"));
    EXPECT_NO_THROW(
        EXPECT_FALSE(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, first).isValid()));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(1).at(1).toString(),
        "Job log viewer will not be available as required stored procedures are not installed in the MY LIB "
        "library or have not been declared.");
    log.setSPLIB(QStringLiteral("KESTLIB"));
    EXPECT_TRUE(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, first).isValid());
    // A key the mirror holds gets its help text through the local lookup too.
    EXPECT_EQ(log.RJobLogHelpMsgHTML(job().HostJobUser, job().HostJobName, job().HostJobNumber, key).toString(), text);
    EXPECT_FALSE(log.GetMsgData(key).isValid());
}

TEST_F(WYKJobLogTest, ExpandHelpCodesTurnsOnlyUpperCaseCodesIntoBreaks)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        { "a&Nb", "a\r\nb" },
        { "a&Pb", "a\r\n\r\nb" },
        { "&N&P&n&p", "\r\n\r\n\r\n&n&p" },
        { "", "" },
        { "no codes & such", "no codes & such" },
    };
    for (const auto &c : cases) {
        QString text = QString::fromLatin1(c.in);
        EXPECT_EQ(WYKJobLog::ExpandHelpCodes(text), QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(text, QString::fromLatin1(c.out));
    }
}

TEST_F(WYKJobLogTest, CreationEmptiesTheMirrorTableAndDumpReplacesTheFile)
{
    {
        WYKJobLog log;
        log.LogonAndLoad();
        log.Refresh();
        EXPECT_GT(local("select count(*) from TempJobLog").value(0).toInt(), 0);
        const QString old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        log.DumpLog();
        log.DumpLog();
        QDir::setCurrent(old);
        QFile dump(m_dir.filePath("CAJobLog.XML"));
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        EXPECT_TRUE(dump.readAll().contains("CPIAD02"));
    }
    WYKJobLog again;
    EXPECT_EQ(local("select count(*) from TempJobLog").value(0).toInt(), 0);
    EXPECT_EQ(again.GetCurrentMsg(), 0);
}

TEST_F(WYKJobLogTest, PrivateQueryOptionsActOnTheCopyAndTheJob)
{
    WYKJobLog log;
    // Before the copy: options that need it send nothing, the time limit reaches the job.
    log.SetQAQQINIMessageDebug(true);
    log.SetQAQQINIForceJoinOrder(true);
    log.SetQAQQINICursorLimits(5, 6);
    log.SetQueryTimeOut(45);
    EXPECT_EQ(jobAttribute("QRYTIMLMT"), "45");
    log.SetQueryTimeOut(0);
    EXPECT_EQ(jobAttribute("QRYTIMLMT"), "*NOMAX");
    EXPECT_TRUE(host("select count(*) from qsysjob.qtemp_files where job = pg_backend_pid() and name = 'QAQQINI'")
                    .value(0)
                    .toInt()
        == 0);

    EXPECT_TRUE(log.EnableQAQQINI());
    EXPECT_TRUE(log.QAQQINIEnabled());
    EXPECT_EQ(jobAttribute("QRYOPTLIB"), "QTEMP");
    EXPECT_EQ(option("MESSAGES_DEBUG"), "*DEFAULT");

    log.SetQAQQINIMessageDebug(false);
    EXPECT_EQ(option("MESSAGES_DEBUG"), "*DEFAULT");
    log.SetQAQQINIMessageDebug(true);
    EXPECT_EQ(option("MESSAGES_DEBUG"), "*YES");

    log.SetQAQQINIForceJoinOrder(false);
    EXPECT_EQ(option("FORCE_JOIN_ORDER"), "");
    log.SetQAQQINIForceJoinOrder(true);
    log.SetQAQQINIForceJoinOrder(true);
    EXPECT_EQ(host("select count(*) from qtemp.qaqqini where qqparm = 'FORCE_JOIN_ORDER'").value(0).toInt(), 1);
    EXPECT_EQ(option("FORCE_JOIN_ORDER"), "*YES");

    log.SetQAQQINICursorLimits(10, 20);
    log.SetQAQQINICursorLimits(11, 21);
    EXPECT_EQ(option("OPEN_CURSOR_THRESHOLD"), "11");
    EXPECT_EQ(option("OPEN_CURSOR_CLOSE_COUNT"), "21");

    log.SetQueryTimeOut(30);
    EXPECT_EQ(option("QUERY_TIME_LIMIT"), "30");
    EXPECT_EQ(jobAttribute("QRYTIMLMT"), "30");
    log.SetQueryTimeOut(0);
    EXPECT_EQ(option("QUERY_TIME_LIMIT"), "*NOMAX");
    EXPECT_EQ(jobAttribute("QRYTIMLMT"), "*NOMAX");

    // The copy is made once a run: without it in QTEMP, a second enable still
    // answers at once, and the options written to it now fail to the caller.
    session->MainConnection()->Execute(qcmdexc(QStringLiteral("DLTF FILE(QTEMP/QAQQINI)")));
    EXPECT_TRUE(log.EnableQAQQINI());
    EXPECT_TRUE(host("select count(*) from qsysjob.qtemp_files where job = pg_backend_pid() and name = 'QAQQINI'")
                    .value(0)
                    .toInt()
        == 0);
    EXPECT_THROW(log.SetQueryTimeOut(60), std::exception);
    EXPECT_EQ(jobAttribute("QRYTIMLMT"), "*NOMAX"); // the command after the failed update is not sent
    EXPECT_THROW(log.SetQAQQINIMessageDebug(true), std::exception);
    EXPECT_NO_THROW(log.SetQAQQINIForceJoinOrder(true));
}

TEST_F(WYKJobLogTest, ALogonStartsAfreshInTheNewJob)
{
    WYKJobLog log;
    log.LogonAndLoad();
    for (int i = 0; i < 3; ++i)
        send(QStringLiteral("before the reconnect %1").arg(i));
    log.Refresh();
    EXPECT_GT(log.GetCurrentMsg(), 0);
    const qint32 oldKey = log.GetCurrentMsg();
    ASSERT_TRUE(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, oldKey).isValid());
    ASSERT_TRUE(log.EnableQAQQINI());
    log.SetQAQQINIForceJoinOrder(true);

    // The connections are made again, as RecycleConnection does: a new host job.
    session->MainOdbcConnection()->Disconnect();
    session->setOdbcConnection(nullptr, nullptr);
    session->MainConnection()->Close();
    openMainConnection();
    ASSERT_TRUE(openOdbcConnection());
    Ombrix40MainMod::GetServerInfo();
    log.LogonAndLoad();
    EXPECT_EQ(log.GetCurrentMsg(), 0);
    // Help texts were kept by the old job's keys, which name other messages in the new
    // job: the key is asked of the host again (which cannot answer without its programs).
    log.setSPLIB(QStringLiteral("NOSUCHLIB"));
    EXPECT_FALSE(log.RJobLogHelpMsg(job().HostJobUser, job().HostJobName, job().HostJobNumber, oldKey).isValid());
    log.setSPLIB(QStringLiteral("KESTLIB"));
    EXPECT_FALSE(log.QAQQINIEnabled());
    // The new job's options copy is made, and its rows are added, not updated.
    ASSERT_TRUE(log.EnableQAQQINI());
    log.SetQAQQINIForceJoinOrder(true);
    EXPECT_EQ(option("FORCE_JOIN_ORDER"), "*YES");
    log.SetQAQQINICursorLimits(3, 4);
    EXPECT_EQ(option("OPEN_CURSOR_THRESHOLD"), "3");
    // The new job's messages are read from its first one.
    send(QStringLiteral("after the reconnect"));
    log.Refresh();
    // The command's request and its message.
    EXPECT_EQ(local("select count(*) from TempJobLog where Message like '%after the reconnect%'").value(0).toInt(), 2);
}

TEST_F(WYKJobLogTest, PrivateOptionsUseTheSystemNamingSeparator)
{
    session->setCatalogSeparator(QStringLiteral("/"));
    WYKJobLog log;
    ASSERT_TRUE(log.EnableQAQQINI());
    log.SetQAQQINIForceJoinOrder(true);
    log.SetQAQQINICursorLimits(7, 8);
    log.SetQAQQINICursorLimits(9, 10);
    log.SetQAQQINIMessageDebug(true);
    EXPECT_EQ(option("FORCE_JOIN_ORDER"), "*YES");
    EXPECT_EQ(option("OPEN_CURSOR_THRESHOLD"), "9");
    EXPECT_EQ(option("OPEN_CURSOR_CLOSE_COUNT"), "10");
    EXPECT_EQ(option("MESSAGES_DEBUG"), "*YES");
}

TEST_F(WYKJobLogTest, AFailedCopyLeavesThePrivateOptionsOff)
{
    WYKJobLog log;
    // The copy already there: the duplicate fails, so the option library is not changed.
    session->MainConnection()->Execute(
        qcmdexc(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*YES)")));
    EXPECT_FALSE(log.EnableQAQQINI());
    EXPECT_FALSE(log.QAQQINIEnabled());
    EXPECT_EQ(jobAttribute("QRYOPTLIB"), "");
    log.SetQAQQINIMessageDebug(true);
    EXPECT_EQ(option("MESSAGES_DEBUG"), "*DEFAULT");
    // Without the copy a failing time limit command is ignored.
    session->MainConnection()->Close();
    EXPECT_NO_THROW(log.SetQueryTimeOut(10));
}

TEST_F(WYKJobLogTest, TheMonitorStartsOnceAndEndsWithTheObject)
{
    QString file;
    {
        WYKJobLog log;
        log.StartDatabaseMonitor();
        EXPECT_TRUE(log.MonitorOn());
        file = log.CurrentMonitorFile();
        EXPECT_TRUE(file.startsWith("QUSRSYS/QZG")) << file.toStdString();
        log.StartDatabaseMonitor();
        EXPECT_EQ(log.CurrentMonitorFile(), file);
        EXPECT_EQ(
            host(QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where trim(saved00001) = '%1'").arg(file))
                .value(0)
                .toInt(),
            1);
        EXPECT_EQ(
            host(QStringLiteral("select active0001 from qusrsys.qaugdbpmd2 where trim(saved00001) = '%1'").arg(file))
                .value(0)
                .toString(),
            "Y");
    }
    EXPECT_EQ(host(QStringLiteral("select active0001 from qusrsys.qaugdbpmd2 where trim(saved00001) = '%1'").arg(file))
                  .value(0)
                  .toString(),
        "N");
    // Never started: nothing to end.
    WYKJobLog idle;
    EXPECT_FALSE(idle.MonitorOn());
    idle.EndDatabaseMonitor();
}

// The viewer over the program's own job log object, inside a frame.

TEST_F(WYKJobLogTest, AMirrorTableThatCannotBeMadeAgainFailsWithTheLockMessage)
{
    // Something that is no table holds the name, so dropping and creating both fail,
    // as they do while another running copy holds the table.
    session->LocalConnection()->Execute(QStringLiteral("create view TempJobLog as select 1 as x"));
    EXPECT_EQ(WYKJobLog::lockedTableMessage(),
        "The temporary table TempJobLog in OmbrixTemp.MDB is locked or in use.  Please clear the lock before "
        "attempting to continue.");
    try {
        WYKJobLog log;
        ADD_FAILURE() << "the mirror was made over a view";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), WYKJobLog::LockedTableError);
        EXPECT_EQ(e.description(), WYKJobLog::lockedTableMessage());
    }
    // Once the name is free the mirror is made again.
    session->LocalConnection()->Execute(QStringLiteral("drop view TempJobLog"));
    WYKJobLog log;
    EXPECT_EQ(local("select count(*) from TempJobLog").value(0).toInt(), 0);
}
