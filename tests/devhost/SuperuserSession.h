#pragma once
// The stand-in's superuser, reached as the user who started the stand-in
// reaches it: psql through the server's socket, past the front end.
#include "OdbcTestEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The answer of the superuser to a script: the rows, one a line, columns
// between "|", or "failed: " and psql's error.
inline QString asSuperuser(const QString &script)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGHOST", "PGUSER", "PGOPTIONS" })
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
            OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_SOCK")), QStringLiteral("-p"),
            OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")), QStringLiteral("-U"),
            QStringLiteral("postgres"), QStringLiteral("-d"), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")),
            QStringLiteral("-f"), QStringLiteral("-") });
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
