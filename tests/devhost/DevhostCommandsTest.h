#pragma once
// The command processor, trigger and catalog tests' fixture: a library of the
// test's own, the server's clock, and the times and job names the host gives.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class DevhostCommandsTest : public DevhostLibraryTest
{
protected:
    // The library list as the ODBC driver's catalog call gives it to a user.
    static QStringList libraryList(const QString &connectionString) { return OdbcExec(connectionString).schemas(); }

    // Catalog timestamps come as text, "2026-01-02 03:04:05".
    static QDateTime timestamp(const QVariant &v)
    {
        return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // A date and time of an outfile: century digit, YYMMDD and HHMMSS.
    static QDateTime outfileTime(const QVariant &century, const QVariant &yymmdd, const QVariant &hhmmss)
    {
        return QDateTime::fromString(
            (century.toString() == QLatin1String("0") ? QStringLiteral("19") : QStringLiteral("20")) + yymmdd.toString()
                + hhmmss.toString(),
            QStringLiteral("yyyyMMddHHmmss"));
    }

    DevhostCommandsTest()
        : DevhostLibraryTest("DHC")
    {
    }
    // The server's clock, cut to the second as the catalog's times are.
    QDateTime serverNow()
    {
        return timestamp(m_db->scalar(QStringLiteral("select date_trunc('second', localtimestamp)::timestamp(0)")));
    }
    // The qualified job name number/user/name of a connection's host job.
    static QString qualifiedJob(OdbcExec &db)
    {
        const QString ident = db.scalar(QStringLiteral("select qsys.job_ident()")).toString();
        return ident.mid(20, 6) + QLatin1Char('/') + ident.mid(10, 10).trimmed() + QLatin1Char('/')
            + ident.left(10).trimmed();
    }
};
