#pragma once
#include <QString>

// What the shell needs of the host job log: connecting logs on to it, and the
// options dialog applies the query options through it. WYKJobLog implements it;
// the host services register it as the program's one job log, a service of the
// window registry (Windows::service<IHostJobLog>()).
class IHostJobLog
{
public:
    virtual ~IHostJobLog() = default;
    virtual bool JobLogAvailable() const = 0;
    virtual void setJobLogAvailable(bool available) = 0;
    virtual QString SPLIB() const = 0;
    virtual void setSPLIB(const QString &library) = 0;
    // Failures are thrown (OmbError) to the caller.
    virtual void LogonAndLoad() = 0;
    virtual bool EnableQAQQINI() = 0;
    virtual void SetQAQQINIMessageDebug(bool on) = 0;
    virtual void SetQAQQINIForceJoinOrder(bool on) = 0;
    virtual void SetQueryTimeOut(qint32 seconds) = 0;
    // Reads the job's new messages into the mirror (synchronously; quiet on failure).
    virtual void RJobLog(const QString &user, const QString &name, const QString &number) = 0;
};
