#pragma once
// psql, a plain libpq client, kept running through the host stand-in's front
// end (its data source's port): one job that reads statement after statement
// from its input, each statement one Query message, as a user at psql's prompt
// or a script fed to it sends them. A test that reads many rows through psql
// where a row needs no job of its own logs on once (a logon costs the front end
// a job's set-up); where a row must not see what the last one left in its job,
// PsqlSession starts a job per call.
#include "EventWait.h"
#include "OdbcTestEnv.h"
#include "PsqlSession.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class PsqlJob
{
public:
    // Logs on as the program's user, or as the guest.
    explicit PsqlJob(bool guest = false)
        : m_guest(guest)
    {
        start();
    }
    ~PsqlJob() { stop(); }
    PsqlJob(const PsqlJob &) = delete;
    PsqlJob &operator=(const PsqlJob &) = delete;

    // Runs the statements one after another in this job and gives what psql
    // printed for them, as PsqlSession::run gives a job's: `ran` false when psql
    // failed or gave no answer within the limit. A job that ended is started
    // again for the next call.
    PsqlSession run(const QStringList &statements)
    {
        PsqlSession s;
        if (!m_process || m_process->state() != QProcess::Running) {
            stop();
            start();
        }
        if (!m_process->waitForStarted(eventwait::kLimitMs)) {
            stop();
            return s;
        }
        // A mark psql prints after the statements, to its output and to its
        // error output, so that what came between two marks is one call's.
        const QByteArray mark = "@@omb-psql-mark-" + QByteArray::number(++m_calls);
        QByteArray input;
        for (const QString &statement : statements)
            input += statement.toUtf8() + "\n;\n";
        input += "\\echo " + mark + "\n\\warn " + mark + "\n";
        m_process->write(input);
        QByteArray out;
        QByteArray err;
        const QDeadlineTimer deadline(eventwait::kLimit);
        while (!out.endsWith(mark + '\n') || !err.endsWith(mark + '\n')) {
            if (m_process->state() != QProcess::Running) {
                // psql ended (its job did): what it printed is the answer, as a
                // PsqlSession's, and the next call logs on again.
                out += m_process->readAllStandardOutput();
                err += m_process->readAllStandardError();
                s.ran = m_process->exitStatus() == QProcess::NormalExit;
                s.out = QString::fromUtf8(out);
                s.err = QString::fromUtf8(err);
                stop();
                return s;
            }
            if (deadline.hasExpired()) {
                // What it prints later would be read as the next call's.
                stop();
                return s;
            }
            m_process->waitForReadyRead(20);
            out += m_process->readAllStandardOutput();
            err += m_process->readAllStandardError();
        }
        s.ran = true;
        s.out = QString::fromUtf8(out.chopped(mark.size() + 1));
        s.err = QString::fromUtf8(err.chopped(mark.size() + 1));
        return s;
    }

private:
    void start()
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(PsqlSession::environment(m_guest));
        QStringList args = PsqlSession::arguments(m_guest);
        // Every statement run whatever the one before it answered, as -c runs them.
        args << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=0");
        m_process->start(QStringLiteral("psql"), args);
    }
    void stop()
    {
        if (!m_process)
            return;
        m_process->closeWriteChannel();
        if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(eventwait::kLimitMs)) {
            m_process->kill();
            m_process->waitForFinished(eventwait::kLimitMs);
        }
        m_process.reset();
    }

    bool m_guest;
    quint64 m_calls = 0;
    std::unique_ptr<QProcess> m_process;
};
