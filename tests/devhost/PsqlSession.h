#pragma once
// psql, a plain libpq client, through the host stand-in's front end (its data
// source's port): each command one Query message of a single session, as an
// application that is no ODBC program sends its statements.
#include "EventWait.h"
#include "OdbcTestEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct PsqlSession
{
    bool ran = false;
    QString out; // the rows of the queries, one a line, columns between "|"
    QString err; // the server's errors, as psql prints them

    // Runs the commands as the program's user, or as the guest.
    static PsqlSession run(const QStringList &commands, bool guest = false)
    {
        PsqlSession s;
        QStringList args = arguments(guest);
        for (const QString &c : commands)
            args << QStringLiteral("-c") << c;
        QProcess p;
        p.setProcessEnvironment(environment(guest));
        p.start(QStringLiteral("psql"), args);
        if (!p.waitForFinished(eventwait::kLimitMs))
            return s;
        s.ran = p.exitStatus() == QProcess::NormalExit;
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }

    // psql's environment for a logon as the program's user or the guest: none
    // of the caller's libpq settings, the user's password.
    static QProcessEnvironment environment(bool guest)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "PGPASSFILE", "PGSERVICE", "PGHOST", "PGUSER", "PGOPTIONS", "PSQLRC" })
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("PGPASSWORD"),
            OdbcTestEnv::hostValue(
                guest ? QStringLiteral("OMBRIX_HOST_GUEST_PWD") : QStringLiteral("OMBRIX_HOST_PWD")));
        // A logon that never answers is a fault, bounded as the suite bounds one.
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"),
            QString::number(std::chrono::duration_cast<std::chrono::seconds>(eventwait::kLimit).count()));
        return env;
    }
    // psql's arguments: no startup file, no password prompt, rows unaligned
    // without headings, the front end's port, the user and the database.
    static QStringList arguments(bool guest)
    {
        return { QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-q"), QStringLiteral("-At"),
            QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PORT")), QStringLiteral("-U"),
            OdbcTestEnv::hostValue(guest ? QStringLiteral("OMBRIX_HOST_GUEST_UID") : QStringLiteral("OMBRIX_HOST_UID")),
            QStringLiteral("-d"), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")) };
    }
};
