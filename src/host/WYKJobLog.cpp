#include "WYKJobLog.h"

#include "HostNames.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcstmt.h>
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/ClText.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/SqlText.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/TextPad.h>

#include <QDateTime>
#include <QFile>

namespace {

// A call that returns this many rows may have left messages behind.
constexpr int FullCall = 25;

const char *const CreateTable
    = "create table TempJobLog (LastMessageNumber char(5),Message_ID char(7),Message_Type char(2),Time_Sent "
      "datetime,Message_File_Name char(10),Message_File_Library char(10),Message_Severity integer,Message text "
      ",MessageData memo)";

template <typename F> void ignoring(F &&f)
{
    try {
        f();
    } catch (const std::exception &) {
    }
}

OmbError hostError(const QString &description, long number = WYKJobLog::HostError)
{
    return OmbError(number, QStringLiteral("WYKJobLog"), description);
}

// Binds every parameter's own default first, so that a parameter the call does
// not set explicitly still carries a value of its type.
bool bindDefaults(odbcstmt &stmt)
{
    for (int c = 1; c <= stmt.Nparms(); ++c)
        if (!stmt.BindProcParm(stmt.ProcParmDefault(c), c))
            return false;
    return true;
}

} // namespace

QString WYKJobLog::lockedTableMessage()
{
    return QStringLiteral("The temporary table TempJobLog in OmbrixTemp.MDB is locked or in use.  Please clear the "
                          "lock before attempting to continue.");
}

WYKJobLog::WYKJobLog(QObject *parent)
    : QObject(parent)
{
    m_splib = GetStartupSetting(QStringLiteral("ProcedureLibrary"), QStringLiteral("KESTLIB"));
    const AdoConnectionPtr local = Session::instance().LocalConnection();
    if (!local)
        throw hostError(QStringLiteral("The local work database is not open."));

    ignoring([&] { local->Execute(QStringLiteral("drop table TempJobLog")); });
    local->Errors().Clear();
    ignoring([&] { local->Execute(QString::fromLatin1(CreateTable)); });
    if (local->Errors().Count() > 0)
        throw hostError(lockedTableMessage(), LockedTableError);

    local->Execute(QStringLiteral("create index tempjoblog1 on tempjoblog (lastmessagenumber)"));
    m_jobLogMsg = AdoRecordset::create();
    m_lastMessageKey = 0;
    m_jobLogMsg->Open(QStringLiteral("TempJobLog"), local, adOpenDynamic, adLockOptimistic);
}

WYKJobLog::~WYKJobLog()
{
    EndDatabaseMonitor();
}

QString WYKJobLog::procedureLibrary() const
{
    QString error;
    const QString library = HostNames::checked(m_splib, QStringLiteral("Procedure library"), &error);
    if (library.isEmpty())
        throw hostError(error);
    return library;
}

QString WYKJobLog::separator() const
{
    const QString separator = Session::instance().CatalogSeparator();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

void WYKJobLog::hostCommand(const QString &command)
{
    QString text = command;
    execute(MakeQcmdexcCall(text, separator()));
}

void WYKJobLog::execute(const QString &sql)
{
    const AdoConnectionPtr main = Session::instance().MainConnection();
    if (!main)
        throw hostError(QStringLiteral("There is no connection to the host."));
    main->Execute(sql);
}

void WYKJobLog::DumpLog()
{
    const QString file = QStringLiteral("CAJobLog.XML");
    // The persisted format refuses to overwrite; a dump replaces the previous one.
    QString why;
    if (!SafeFileWriter::removeFile(file, &why))
        throw hostError(QStringLiteral("%1 cannot be replaced: %2").arg(file, why));
    m_jobLogMsg->Save(file, adPersistXML);
}

void WYKJobLog::Refresh()
{
    const HostJob &job = Session::instance().job();
    RJobLog(job.HostJobUser, job.HostJobName, job.HostJobNumber);
}

void WYKJobLog::LogonAndLoad()
{
    // A logon starts a new host job: its job log and its QTEMP start empty, so
    // neither the last key read, nor the help texts kept by key (the new job's keys
    // name other messages), nor the private options of the job before count.
    m_lastMessageKey = 0;
    m_helpCache.clear();
    m_qaqqiniEnabled = false;
    m_forceJoinOrderRowAdded = false;
    m_cursorLimitRowsAdded = false;
    const std::shared_ptr<odbccon> con = Session::instance().MainOdbcConnection();
    if (!con)
        throw hostError(QStringLiteral("There is no ODBC connection to the host."));
    QString command = QStringLiteral("call ") + procedureLibrary() + QStringLiteral("/WYKrCUSP");
    const QString call = MakeQcmdexcCall(command, separator());
    auto stmt = odbcstmt::create();
    if (!stmt->Make(con))
        throw hostError(stmt->ErrorDescription());
    bool ok = stmt->ProcPrep(call) && stmt->Execute();
    const QString error = ok ? QString() : stmt->ErrorDescription();
    stmt->Kill();
    if (!ok)
        throw hostError(error.isEmpty() ? QStringLiteral("The job log programs could not be called.") : error);
    m_jobLogAvailable = true;
}

void WYKJobLog::RJobLog(const QString &user, const QString &name, const QString &number)
{
    Q_UNUSED(user);
    Q_UNUSED(name);
    Q_UNUSED(number);
    // A listener that yields to the event loop could start a second pass over
    // the same statement state; the running pass picks up its messages anyway.
    if (!m_jobLogAvailable || m_refreshing)
        return;
    m_refreshing = true;
    // Each full call starts a nested pass whose completion is reported before
    // the outer one's; a failed pass reports no completion of its own.
    int completed = 0;
    for (;;) {
        emit JobLogRefreshStarted();
        int rows = 0;
        if (!readMessages(&rows))
            break;
        ++completed;
        if (rows < FullCall)
            break;
    }
    m_refreshing = false;
    for (int i = 0; i < completed; ++i)
        emit JobLogRefreshCompleted();
}

// When the host sent the message, where its job log program says so (a "msgsent"
// column); the workstation's time of reading otherwise.
QVariant WYKJobLog::sentTime(AdoFields &fields)
{
    const int at = fields.indexOf(QStringLiteral("msgsent"));
    if (at >= 0) {
        const QVariant value = fields.Item(at).Value();
        QDateTime sent = value.toDateTime();
        if (!sent.isValid())
            sent = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (sent.isValid())
            return sent;
    }
    return QDateTime::currentDateTime();
}

bool WYKJobLog::readMessages(int *rows)
{
    std::shared_ptr<odbcstmt> stmt;
    AdoRecordsetPtr result;
    try {
        const Session &session = Session::instance();
        const std::shared_ptr<odbccon> con = session.MainOdbcConnection();
        if (!con)
            return false;
        const HostJob &job = session.job();
        const QString call
            = QStringLiteral("{CALL ") + procedureLibrary() + separator() + QStringLiteral("WYKRJOBL (?,?,?,?)}");
        stmt = odbcstmt::create();
        if (!stmt->Make(con) || !stmt->ProcPrep(call, 10) || !bindDefaults(*stmt)
            || !stmt->BindProcParm(job.HostJobName, 1) || !stmt->BindProcParm(job.HostJobUser, 2)
            || !stmt->BindProcParm(job.HostJobNumber, 3) || !stmt->BindProcParm(m_lastMessageKey, 4) || !stmt->Execute()
            || !stmt->ProcSRS())
            throw hostError(stmt->ErrorDescription());
        result = stmt->GetRecordSet();
        if (!result)
            throw hostError(QStringLiteral("The job log call returned no result set."));
        stmt->PopulateRecSetNext(*result, true);
        if (!result->Eof())
            result->MoveFirst();
        AdoFields &f = result->Fields();
        while (!result->Eof()) {
            ++*rows;
            bool numeric = false;
            const qint64 key = f.Item(QStringLiteral("msgkey")).Value().toLongLong(&numeric);
            if (!numeric)
                throw hostError(QStringLiteral("A job log message has no message key."));
            if (key != m_lastMessageKey) {
                const QVariant msgid = f.Item(QStringLiteral("msgid")).Value();
                const QVariant msgdata = f.Item(QStringLiteral("msgdata")).Value();
                m_jobLogMsg->AddNew();
                AdoFields &out = m_jobLogMsg->Fields();
                out.Item(QStringLiteral("LastMessageNumber")).setValue(key);
                out.Item(QStringLiteral("Message_ID")).setValue(msgid);
                out.Item(QStringLiteral("Message_Type")).setValue(f.Item(QStringLiteral("msgtype")).Value());
                out.Item(QStringLiteral("Time_Sent")).setValue(sentTime(f));
                out.Item(QStringLiteral("Message_File_Name")).setValue(f.Item(QStringLiteral("msgfilen")).Value());
                out.Item(QStringLiteral("Message_File_Library")).setValue(f.Item(QStringLiteral("msgfilel")).Value());
                out.Item(QStringLiteral("Message_Severity")).setValue(f.Item(QStringLiteral("msgsev")).Value());
                out.Item(QStringLiteral("Message")).setValue(f.Item(QStringLiteral("msghelp")).Value());
                out.Item(QStringLiteral("MessageData")).setValue(msgdata);
                m_jobLogMsg->Update();
                m_lastMessageKey = out.Item(QStringLiteral("LastMessageNumber")).Value().toInt();
                emit NewJobLogMsg();
                // A null value reaches the listeners as an empty text.
                emit NewMessageWithData(msgid.toString(), QString::number(key), msgdata.toString());
            }
            result->MoveNext();
        }
        result->Close();
        stmt->Kill();
        return true;
    } catch (const std::exception &) {
        result.reset();
        if (stmt)
            stmt->Kill();
        return false;
    }
}

QVariant WYKJobLog::GetMsgData(const QVariant &mid)
{
    Q_UNUSED(mid);
    return {};
}

QVariant WYKJobLog::RJobLogHelpMsgHTML(
    const QString &userName, const QString &jobName, const QString &jobNumber, qint32 msgid)
{
    auto rs = AdoRecordset::create();
    rs->Open(QStringLiteral("select message_id,MessageData from TempJobLog where LastMessageNumber = ")
            + QString::number(msgid),
        Session::instance().LocalConnection());
    // A message the mirror holds has its help text as much as one it does not hold yet.
    rs->Close();
    return RJobLogHelpMsg(userName, jobName, jobNumber, msgid);
}

bool WYKJobLog::IsHelpCached(qint32 msgid) const
{
    return m_jobLogAvailable && m_helpCache.contains(QString::number(msgid));
}

QVariant WYKJobLog::RJobLogHelpMsg(
    const QString &userName, const QString &jobName, const QString &jobNumber, qint32 msgid)
{
    Q_UNUSED(userName);
    if (!m_jobLogAvailable)
        return {};
    const QString key = QString::number(msgid);
    if (IsHelpCached(msgid))
        return m_helpCache.value(key);
    std::shared_ptr<odbcstmt> stmt;
    try {
        const std::shared_ptr<odbccon> con = Session::instance().MainOdbcConnection();
        if (!con)
            throw hostError(QStringLiteral("There is no ODBC connection to the host."));
        const QString call
            = QStringLiteral("{CALL ") + procedureLibrary() + separator() + QStringLiteral("WYKRJOBM (?,?,?,?)}");
        stmt = odbcstmt::create();
        if (!stmt->Make(con) || !stmt->ProcPrep(call, 1) || !bindDefaults(*stmt) || !stmt->BindProcParm(jobName, 1)
            || !stmt->BindProcParm(Session::instance().job().HostJobUser, 2) || !stmt->BindProcParm(jobNumber, 3)
            || !stmt->BindProcParm(msgid, 4) || !stmt->Execute() || !stmt->ProcSRS())
            throw hostError(stmt->ErrorDescription());
        AdoRecordsetPtr rs = stmt->GetRecordSet();
        if (!rs)
            throw hostError(QStringLiteral("The help call returned no result set."));
        stmt->PopulateRecSetNext(*rs, true);
        if (!rs->Eof())
            rs->MoveFirst();
        stmt->Kill();
        QVariant out;
        if (!rs->Eof()) {
            if (rs->Fields().Item(2).Value().toDouble() > 0) {
                QString text = rs->Fields().Item(3).Value().toString();
                m_helpCache.insert(key, ExpandHelpCodes(text));
            } else {
                m_helpCache.insert(key, QString());
            }
            out = m_helpCache.value(key);
        }
        rs->Close();
        return out;
    } catch (const std::exception &) {
        // The library as it stands in the options: a name the host refuses is why we are here.
        emit HelpMessageFailed(QStringLiteral("Information..."),
            QStringLiteral("Job log viewer will not be available as required stored procedures are "
                           "not installed in the %1 library or have not been declared.")
                .arg(m_splib.trimmed()));
        if (stmt)
            ignoring([&] { stmt->Kill(); });
        return {};
    }
}

QString WYKJobLog::ExpandHelpCodes(QString &text)
{
    text.replace(QLatin1String("&N"), QLatin1String("\r\n"));
    text.replace(QLatin1String("&P"), QLatin1String("\r\n\r\n"));
    return text;
}

bool WYKJobLog::EnableQAQQINI()
{
    if (m_qaqqiniEnabled)
        return true;
    try {
        hostCommand(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*YES)"));
        hostCommand(QStringLiteral("CHGQRYA QRYOPTLIB(QTEMP)"));
    } catch (const std::exception &) {
        return false;
    }
    m_qaqqiniEnabled = true;
    return true;
}

void WYKJobLog::SetQueryTimeOut(qint32 seconds)
{
    const QString value = seconds == 0 ? QStringLiteral("*NOMAX") : QString::number(seconds);
    const QString command = QStringLiteral("chgqrya QRYTIMLMT(%1)").arg(value);
    if (m_qaqqiniEnabled) {
        execute(QStringLiteral("Update QTEMP") + separator() + QStringLiteral("QAQQINI SET QQVAL=")
            + omb::sqlLiteral(value) + QStringLiteral(" WHERE QQPARM='QUERY_TIME_LIMIT'  with none"));
        hostCommand(command);
    } else {
        ignoring([&] { hostCommand(command); });
    }
}

void WYKJobLog::SetQAQQINIForceJoinOrder(bool on)
{
    if (!on || !m_qaqqiniEnabled)
        return;
    if (m_forceJoinOrderRowAdded) {
        ignoring([&] {
            execute(QStringLiteral("UPDATE QTEMP") + separator()
                + QStringLiteral("QAQQINI SET QQVAL = '*YES' WHERE QQPARM='FORCE_JOIN_ORDER'  with none"));
        });
    } else {
        ignoring([&] {
            execute(QStringLiteral("INSERT INTO QTEMP") + separator()
                + QStringLiteral("QAQQINI (QQPARM, QQVAL) VALUES ('FORCE_JOIN_ORDER','*YES')  with none"));
        });
        m_forceJoinOrderRowAdded = true;
    }
}

void WYKJobLog::SetQAQQINIOptimizationGoal(const QVariant &goal)
{
    Q_UNUSED(goal);
}

void WYKJobLog::SetQAQQINICursorLimits(qint32 threshold, qint32 closeCount)
{
    if (!m_qaqqiniEnabled)
        return;
    const QString th = QString::number(threshold);
    const QString cc = QString::number(closeCount);
    if (m_cursorLimitRowsAdded) {
        execute((QStringLiteral("UPDATE QTEMP") + separator()
            + QStringLiteral("QAQQINI SET QQVAL = '%1' WHERE QQPARM = 'OPEN_CURSOR_THRESHOLD'  with none"))
                    .arg(th));
        execute((QStringLiteral("UPDATE QTEMP") + separator()
            + QStringLiteral("QAQQINI SET QQVAL = '%1' WHERE QQPARM = 'OPEN_CURSOR_CLOSE_COUNT'  with none"))
                    .arg(cc));
    } else {
        execute((QStringLiteral("INSERT INTO QTEMP") + separator()
            + QStringLiteral("QAQQINI (QQPARM, QQVAL) VALUES ('OPEN_CURSOR_THRESHOLD','%1')  with none"))
                    .arg(th));
        execute((QStringLiteral("INSERT INTO QTEMP") + separator()
            + QStringLiteral("QAQQINI (QQPARM, QQVAL) VALUES ('OPEN_CURSOR_CLOSE_COUNT','%1')  with none"))
                    .arg(cc));
        m_cursorLimitRowsAdded = true;
    }
}

void WYKJobLog::SetQAQQINIMessageDebug(bool on)
{
    if (!on || !m_qaqqiniEnabled)
        return;
    execute(QStringLiteral("Update QTEMP") + separator()
        + QStringLiteral("QAQQINI SET QQVAL='*YES' WHERE QQPARM='MESSAGES_DEBUG' with none"));
}

void WYKJobLog::callMonitor(bool start)
{
    auto pad = [](const QString &text, int width) { return PadRight(text, width).toString(); };
    auto blanks = [](int width) { return QString(width, QLatin1Char(' ')); };
    QString endDate = blanks(9);
    QString endTime = blanks(7);
    if (!start) {
        const QDateTime now = QDateTime::currentDateTime();
        endDate = now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ');
        endTime = now.toString(QStringLiteral("HHmmss")) + QLatin1Char(' ');
    }
    struct P
    {
        int type;
        int direction;
        long size;
        QVariant value;
    };
    const QList<P> parms = {
        { adChar, adParamInput, 2, start ? QStringLiteral("07") : QStringLiteral("08") },
        { adChar, adParamInput, 30, pad(QStringLiteral("OMBRIX1"), 30) },
        { adChar, adParamInput, 5200, pad(Session::instance().job().HostJobString, 5200) },
        { adChar, adParamInput, 20, start ? pad(QStringLiteral("0000000000000000010"), 20) : blanks(20) },
        { adChar, adParamInput, 10, start ? pad(QStringLiteral("0"), 10) : blanks(10) },
        { adChar, adParamInput, 10, pad(QStringLiteral("QUSRSYS"), 10) },
        { adChar, adParamInput, 3, start ? pad(QStringLiteral("1"), 3) : blanks(3) },
        { adChar, adParamInput, 10, start ? pad(Session::instance().logon().LogonUser, 10) : blanks(10) },
        { adChar, adParamInput, 10, start ? pad(QStringLiteral("*LRU"), 10) : blanks(10) },
        { adChar, adParamInput, 9, m_monitorStartDate },
        { adChar, adParamInput, 7, m_monitorStartTime },
        { adChar, adParamOutput, 200, blanks(200) },
        { adChar, adParamOutput, 200, blanks(200) },
        { adSmallInt, adParamOutput, 0, 0 },
        { adChar, adParamInput, 9, endDate },
        { adChar, adParamInput, 7, endTime },
    };
    auto cmd = AdoCommand::create();
    cmd->setActiveConnection(m_monitorConnection);
    cmd->setCommandText(
        QStringLiteral("{Call QIWS") + separator() + QStringLiteral("QZDGDBPM (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}"));
    for (int i = 0; i < parms.size(); ++i) {
        const P &p = parms.at(i);
        cmd->Parameters().Append(
            cmd->CreateParameter(QStringLiteral("P%1").arg(i + 1), p.type, p.direction, p.size, p.value));
    }
    cmd->Execute();
}

void WYKJobLog::StartDatabaseMonitor()
{
    if (m_monitorOn)
        return;
    m_monitorConnection = Session::instance().MainConnection();
    if (!m_monitorConnection)
        throw hostError(QStringLiteral("There is no connection to the host."));
    const QDateTime now = QDateTime::currentDateTime();
    m_monitorStartDate = now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ');
    m_monitorStartTime = now.toString(QStringLiteral("HHmmss")) + QLatin1Char(' ');
    callMonitor(true);

    auto rs = AdoRecordset::create();
    rs->Open(QStringLiteral("SELECT trim(SAVED00001), DATE_00001, TIME_00001 FROM QUSRSYS") + separator()
            + QStringLiteral("QAUGDBPMD2 WHERE NAME_00001 = 'OMBRIX1' and DATE_00001='") + m_monitorStartDate
            + QStringLiteral("' and TIME_00001='") + m_monitorStartTime + QStringLiteral("'"),
        m_monitorConnection, adOpenForwardOnly, adLockReadOnly);
    if (rs->Eof()) {
        rs->Close();
        throw hostError(QStringLiteral("The database monitor did not record its start."));
    }
    m_currentMonitorFile = rs->Fields().Item(0).Value().toString();
    rs->Close();
    m_monitorOn = true;
}

void WYKJobLog::EndDatabaseMonitor()
{
    if (!m_monitorOn || !m_monitorConnection)
        return;
    ignoring([&] { callMonitor(false); });
}
