#pragma once
#include "IHostJobLog.h"
#include <ombRuntime/AdoConnection.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

class AdoFields;
class odbcstmt;

// Mirrors the server job's job log into the local work table TempJobLog, fetches
// second-level help on demand, and carries the job's private query options and
// the database monitor. One instance lives for the whole run.
class WYKJobLog : public QObject, public IHostJobLog
{
    Q_OBJECT
public:
    // The numbers of the errors the job log raises.
    enum : long {
        HostError = 123321123,
        // TempJobLog cannot be made again: another running copy holds it.
        LockedTableError = 123321124,
    };

    // Drops and re-creates TempJobLog on the session's local connection. A table
    // that cannot be made again raises LockedTableError with lockedTableMessage();
    // the program decides what follows.
    explicit WYKJobLog(QObject *parent = nullptr);
    ~WYKJobLog() override;

    static QString lockedTableMessage();

    bool MonitorOn() const { return m_monitorOn; }
    void setMonitorOn(bool on) { m_monitorOn = on; }
    QString CurrentMonitorFile() const { return m_currentMonitorFile; }
    void setCurrentMonitorFile(const QString &file) { m_currentMonitorFile = file; }
    QString SPLIB() const override { return m_splib; }
    void setSPLIB(const QString &library) override { m_splib = library; }
    bool QAQQINIEnabled() const { return m_qaqqiniEnabled; }
    void setQAQQINIEnabled(bool on) { m_qaqqiniEnabled = on; }
    bool JobLogAvailable() const override { return m_jobLogAvailable; }
    void setJobLogAvailable(bool available) override { m_jobLogAvailable = available; }
    AdoRecordsetPtr JobLogMsg() const { return m_jobLogMsg; }

    // Writes the mirror as ADO XML to "CAJobLog.XML" in the current folder.
    void DumpLog();
    void Refresh();
    void RJobLog(const QString &user, const QString &name, const QString &number) override;
    void LogonAndLoad() override;
    qint32 GetCurrentMsg() const { return m_lastMessageKey; }
    QVariant GetMsgData(const QVariant &mid);
    QVariant RJobLogHelpMsgHTML(
        const QString &userName, const QString &jobName, const QString &jobNumber, qint32 msgid);
    // A failed look-up answers an empty value and reports HelpMessageFailed.
    QVariant RJobLogHelpMsg(const QString &userName, const QString &jobName, const QString &jobNumber, qint32 msgid);
    bool EnableQAQQINI() override;
    void SetQueryTimeOut(qint32 seconds) override;
    void SetQAQQINIForceJoinOrder(bool on) override;
    void SetQAQQINIOptimizationGoal(const QVariant &goal);
    void SetQAQQINICursorLimits(qint32 threshold, qint32 closeCount);
    void SetQAQQINIMessageDebug(bool on) override;
    void StartDatabaseMonitor();
    void EndDatabaseMonitor();

    // When the host sent the message of the current row of a WYKRJOBL result: its
    // "msgsent" column where the program gives one, else the workstation's time now.
    static QVariant sentTime(AdoFields &fields);
    // "&N" becomes a line break, "&P" an empty line; the text is replaced and returned.
    static QString ExpandHelpCodes(QString &text);

signals:
    void JobLogRefreshCompleted();
    void JobLogRefreshStarted();
    void NewJobLogMsg();
    void NewMessageWithData(const QString &MessageID, const QString &MessageNumber, const QString &MessageData);
    // The help text of a message could not be read from the host.
    void HelpMessageFailed(const QString &operation, const QString &description);

private:
    // One call of the message procedure; false when it failed. rows counts every row returned.
    bool readMessages(int *rows);
    bool IsHelpCached(qint32 msgid) const;
    QString procedureLibrary() const;
    QString separator() const;
    void hostCommand(const QString &command);
    void execute(const QString &sql);
    void callMonitor(bool start);

    bool m_monitorOn = false;
    QString m_currentMonitorFile;
    QString m_splib;
    bool m_qaqqiniEnabled = false;
    bool m_jobLogAvailable = false;
    AdoRecordsetPtr m_jobLogMsg;

    qint32 m_lastMessageKey = 0;
    QHash<QString, QString> m_helpCache;
    bool m_refreshing = false;

    bool m_forceJoinOrderRowAdded = false;
    bool m_cursorLimitRowsAdded = false;
    AdoConnectionPtr m_monitorConnection;
    QString m_monitorStartDate;
    QString m_monitorStartTime;
};
